#pragma once
// The new menu: the card of four creation choices (chat, group, channel, bot) that grows out of
// the home's floating button and answers the kind chosen.

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace quillmar::home {

struct NewMenuItem {
    QString id;
    QString icon;
    QString title;
    QString subtitle;
    QColor colour;
};
const QList<NewMenuItem> &newMenuItems();

// The floating button's place when no anchor is given: 56 across, 16 from the right edge and
// 16 above a 66-high bottom bar.
QRect defaultNewAnchor(QSize screen);
// The card over a screen of `screen`: min(W - 32, 312) wide, its right edge max(W - anchor
// right, 16) from the screen's right, its bottom 12 above the anchor's top.
QRect newMenuCard(QSize screen, std::optional<QRect> anchor, int height);

// The floating button's disc over all of `button`: the accent circle and its icon (the new
// menu's close button is drawn in the same place with the cross).
void paintFloatingDisc(QPainter &painter, const QWidget &button, const QString &icon);

// Opens the card over the navigator nearest `context` (anchor in that navigator's coordinates, or
// none) and answers "chat", "group", "channel" or "bot", or none when closed without a choice.
QCoro::Task<std::optional<QString>> showNewMenu(QWidget *context, std::optional<QRect> anchor);

} // namespace quillmar::home
