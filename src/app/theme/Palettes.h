#pragma once
// The fixed colour sets of the app, as named roles: the chat list's set (its bars, tab strip and
// tiles; the home screen and the chat screen take colours from it too) and the desktop layout's
// set (the shell, its rail and menu, the context menu, the sign-in page). One set for a dark theme
// and one for a light theme; `of(widget)` picks by the brightness of the theme the widget paints
// with. Also the named text styles of those surfaces.

#include "theme/Theme.h"

#include <QColor>
#include <QList>

#include <utility>

class QWidget;

namespace quillmar::theme {

struct ChatListColors {
    bool dark = false;
    QColor bar, background, accent, onAccent, tabText, tabBadge, buttonFill, buttonIcon, title, subtitle, meta,
        divider, tint, line, mutedBadge, navBar, navSelected, navIndicator;
    QColor openTile;     // the tile of the chat open in the pane
    QColor archivedFill; // the archived row's circle and idle pill
    QColor online, star, verified; // the online dot, the favourite's star, the verified mark
    QColor granted;                // a permission that is in place (the call set-up's checks)
    QList<std::pair<QColor, QColor>> avatars; // (fill, letter), six pairs
    QColor notesFill, notesIcon;

    static const ChatListColors &darkSet();
    static const ChatListColors &lightSet();
    // The dark set when the widget's theme is dark, else the light set.
    static const ChatListColors &of(const QWidget *widget);
    static const ChatListColors &forDark(bool dark) { return dark ? darkSet() : lightSet(); }

    // The (fill, letter) pair at |id| mod 6.
    std::pair<QColor, QColor> avatarFor(qint64 chatId) const;
};

struct DesktopColors {
    QColor rail;    // rail background, search field fill, ring of the rail's unread badges
    QColor surface; // shell background, menu panel background
    QColor divider; // lines between the shell's columns and inside the menu
    QColor muted;   // rail icons and labels that are not chosen, the search field's icon and text
    QColor menu;          // the context menu's panel
    QColor menuHighlight; // its highlighted row
    QColor danger;        // its destructive entries
    QColor brand;         // the sign-in page's brand panel
    QColor signInPage;    // the sign-in page's background
    QColor codeCard;      // the QR card (white in both themes, so the code stays dark on light)
    QColor codeCardBorder;
    QColor codeModules; // the QR code's modules

    static const DesktopColors &dark();
    static const DesktopColors &light();
    // The set that matches the brightness of the theme `context` paints with.
    static const DesktopColors &of(const QWidget *context);
};

// The text styles of the chat list's tiles and rows.
struct ChatListType {
    static TextStyle name();           // a tile's chat name
    static TextStyle preview();        // the last message
    static TextStyle previewLead();    // "Draft: "
    static TextStyle time(bool lit);   // the last message's time (tabular figures)
    static TextStyle badge();          // the unread count (tabular figures)
    static TextStyle pill();           // the archived row's count
    static TextStyle rowSubtitle();    // the unavailable tile's line
    static TextStyle letter();         // an avatar's initial
    static TextStyle section();        // a heading inside the list
    static TextStyle barLabel(int weight); // the unread-only strip
};

// The text styles of the desktop shell.
struct DesktopType {
    static TextStyle searchHint();  // "Search" in the search pill
    static TextStyle searchKeys();  // its "Ctrl+F"
    static TextStyle prompt();      // the empty pane's prompt
    static TextStyle railLabel();   // a rail item's label
    static TextStyle railBadge();   // a rail item's unread count
    static TextStyle menuLabel();   // a context menu entry
    static TextStyle brandTitle();  // the sign-in page's brand title
};

} // namespace quillmar::theme
