// Painting a row: its transitions, the day and service chips, the jump and selection tints, the
// selection column and the edit flash around the bubble.
#include "screens/chat/list/RowDelegate.h"

#include "screens/chat/list/BubbleBorder.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/chat/list/SwipeToReply.h"
#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/ContentTiles.h"
#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/MediaTile.h"
#include "screens/chat/parts/MediaTiles.h"
#include "screens/chat/parts/RoundNotes.h"
#include "screens/chat/parts/StickerBox.h"
#include "theme/Palettes.h"
#include "ui/Paint.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

double MessageRowDelegate::opacityOf(const MessageRow &row) const
{
    if (!transitions)
        return 1;
    using Channel = RowTransitions::Channel;
    // A row turned to dust leaves nothing behind but its room.
    const double opacity = std::clamp(appearOf(row).opacity, 0.0, 1.0);
    if (!pressShown)
        return opacity;
    const bool pressed = pressedKey && *pressedKey == row.key;
    return opacity * transitions->valueOr(row.key, Channel::press, pressed ? 0.8 : 1);
}

void MessageRowDelegate::paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &) const
{
    const MessageRow &row = rowOf(index);
    const auto l = layoutOf(index, rect.width());
    const theme::Theme &theme = themeFor(dark);
    painter.save();
    painter.setClipRect(rect); // a row growing or collapsing shows what fits
    painter.setOpacity(painter.opacity() * opacityOf(row));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    if (swipe && row.message) {
        // A row pulled to reply: the mark in the room it uncovers, the row shifted left.
        swipe->paintMark(painter, row.key, rect.width(), rect.height(), dark, theme.scheme);
        painter.translate(-swipe->offsetOf(row.key), 0);
    }
    if (const AppearLook look = appearOf(row); look.height < 1 || look.scale != 1 || look.shift != 0) {
        // A collapsing row holds its content at its centre, a growing one at its top, moved down
        // by its shift and scaled about its lower corner on the bubble's side.
        if (row.leaving)
            painter.translate(0, (rect.height() - l->height) / 2.0);
        painter.translate(0, look.shift * l->height);
        const QPointF pivot(l->mine ? l->width : 0, l->height);
        painter.translate(pivot);
        painter.scale(look.scale, look.scale);
        painter.translate(-pivot);
        if (look.scale != 1 && paintFromShot(painter, row, l, theme)) {
            painter.restore();
            return;
        }
    } else if (!shots.isEmpty()) {
        shots.remove(row.key); // come to rest: drawn live again
    }
    paintLayout(painter, row, *l, theme);
    painter.restore();
}

bool MessageRowDelegate::paintFromShot(QPainter &painter, const MessageRow &row, const std::shared_ptr<RowLayout> &l,
                                       const theme::Theme &theme) const
{
    if (!l->message || l->tile || l->note || l->sticker || l->card || l->side || l->avatarPhoto || column > 0)
        return false;
    // What else paints differently from frame to frame stays live too.
    if ((highlight && *highlight == row.key) || (selected && selected->contains(messageKey(*l->message)))
        || (pressedKey && *pressedKey == row.key) || (pressedHead && pressedHead->first == row.key))
        return false;
    using Channel = RowTransitions::Channel;
    if (transitions && transitions->valueOr(row.key, Channel::tint, 0) > 0)
        return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    RowShot &shot = shots[row.key];
    if (shot.layout != l || shot.dark != dark || shot.ratio != ratio || shot.picture.isNull()) {
        if (shots.size() > 64) { // many rows arriving at once: keep only this one's
            shots.clear();
            return paintFromShot(painter, row, l, theme);
        }
        QPixmap picture(QSize(int(std::ceil(l->width * ratio)), int(std::ceil(l->height * ratio))).expandedTo(QSize(1, 1)));
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter into(&picture);
            into.setRenderHint(QPainter::Antialiasing);
            paintLayout(into, row, *l, theme);
        }
        shot = {l, dark, ratio, std::move(picture)};
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF(0, 0), shot.picture);
    return true;
}

void MessageRowDelegate::paintLayout(QPainter &painter, const MessageRow &row, const RowLayout &layout, const theme::Theme &theme) const
{
    const RowLayout *l = &layout;
    const theme::ColorScheme &scheme = theme.scheme;
    using Channel = RowTransitions::Channel;
    if (!l->chipText.isEmpty() || !l->message) {
        // A service line on the secondary container at 70 %, a day label on the highest surface.
        const bool service = bool(l->message);
        const QRectF box = chipBox(*l, theme);
        painter.setPen(Qt::NoPen);
        QColor fill = service ? scheme.secondaryContainer : scheme.surfaceContainerHighest;
        if (service)
            fill.setAlphaF(0.7f);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 12, 12);
        ui::drawText(painter, box.adjusted(12, 5, -12, -5), chipStyle(theme, service), l->chipText, Qt::AlignCenter, 0);
        if (l->sayHi) {
            painter.setBrush(theme::Buttons::tonalFill(scheme));
            painter.drawRoundedRect(l->sayHiButton, 18, 18);
            ui::drawText(painter, l->sayHiButton, theme::Buttons::words(theme.textTheme).withColor(scheme.onSecondaryContainer),
                         sayHiText(), Qt::AlignCenter);
        }
        return;
    }
    // The jump target's tint across the row's width.
    const double tint = transitions ? transitions->valueOr(row.key, Channel::tint, highlight && *highlight == row.key ? 1 : 0)
                                    : (highlight && *highlight == row.key ? 1 : 0);
    if (tint > 0) {
        QColor fill = scheme.primary;
        fill.setAlphaF(float(0.14 * tint));
        painter.fillRect(QRectF(0, 0, l->width, l->height), fill);
    }
    // A selected message: a tint across the row.
    const bool picked = selected && row.message && selected->contains(messageKey(*row.message));
    if (picked) {
        QColor fill = scheme.primary;
        fill.setAlphaF(0.10f);
        painter.fillRect(QRectF(0, 0, l->width, l->height), fill);
    }
    // In selection mode the row starts with its check circle, and others' messages stand
    // right of it (one's own keep the right edge).
    if (column > 0) {
        paintCheck(painter, row, *l, picked, scheme);
        painter.translate(shiftOf(*l), 0);
    }
    // The edit flash: a rise over 130 ms, then an eased fall, scaling about the bubble's edge.
    if (const auto t = transitions ? transitions->value(row.key, Channel::flash) : std::nullopt) {
        const double strength = *t < 0.25 ? *t / 0.25 : 1 - QEasingCurve(QEasingCurve::OutQuad).valueForProgress((*t - 0.25) / 0.75);
        const QPointF pivot(l->mine ? l->bubble.right() : l->bubble.left(), l->bubble.center().y());
        painter.translate(pivot);
        painter.scale(1 + 0.025 * strength, 1 + 0.025 * strength);
        painter.translate(-pivot);
        paintBubble(painter, *l, theme);
        QColor overlay = scheme.primary;
        overlay.setAlphaF(float(0.16 * strength));
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(l->bubble, 16, 16);
        return;
    }
    paintBubble(painter, *l, theme);
}

void MessageRowDelegate::paintCheck(QPainter &painter, const MessageRow &row, const RowLayout &l, bool picked,
                const theme::ColorScheme &scheme) const
{
    if (l.message->deleted)
        return;
    const double middle = l.bubble.center().y();
    painter.save();
    painter.setClipRect(QRectF(0, middle - 12, column, 24), Qt::IntersectClip);
    const QRectF box(2, middle - 11, 22, 22);
    const auto circle = [&](bool filled, double scale) {
        if (scale <= 0)
            return;
        const QRectF at(box.center() - QPointF(11 * scale, 11 * scale), QSizeF(22 * scale, 22 * scale));
        ui::drawIcon(painter, at, filled ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                     filled ? scheme.primary : scheme.outline, std::max(1, int(std::lround(22 * scale))));
    };
    const std::optional<double> swap =
        transitions ? transitions->value(row.key, RowTransitions::Channel::check) : std::nullopt;
    if (swap) {
        circle(!picked, 1 - *swap);
        circle(picked, *swap);
    } else {
        circle(picked, 1);
    }
    painter.restore();
}

} // namespace quillmar::chat
