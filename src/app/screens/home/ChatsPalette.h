#pragma once
// The chat list's fixed colour sets, one for the dark and one for the light theme. The home
// screen's bars, the tab strip and the chat screen take their colours from here too.

#include <QColor>
#include <QList>
#include <utility>

class QWidget;

namespace quillmar::home {

struct ChatsPalette {
    bool dark = false;
    QColor bar, background, accent, onAccent, tabText, tabBadge, buttonFill, buttonIcon, title, subtitle, meta,
        divider, tint, line, mutedBadge, navBar, navSelected, navIndicator;
    QList<std::pair<QColor, QColor>> avatars; // (fill, letter), six pairs
    QColor notesFill, notesIcon;

    static const ChatsPalette &darkSet();
    static const ChatsPalette &lightSet();
    // The dark set when the widget's theme is dark, else the light set.
    static const ChatsPalette &of(const QWidget *widget);
    static const ChatsPalette &forDark(bool dark) { return dark ? darkSet() : lightSet(); }

    // The (fill, letter) pair at |id| mod 6.
    std::pair<QColor, QColor> avatarFor(qint64 chatId) const;
};

} // namespace quillmar::home
