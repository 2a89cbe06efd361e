// The bubble painter: the bubble with its shadow, the sender's name and avatar, the forward and reply
// heads, the content tile (or the part a flight covers), the text, the link card, the meta row,
// the chips and the bot keyboard.
#include "screens/chat/list/RowDelegate.h"

#include "screens/chat/list/BubbleBorder.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/ContentTiles.h"
#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/MediaTile.h"
#include "screens/chat/parts/MediaTiles.h"
#include "screens/chat/parts/RoundNotes.h"
#include "screens/chat/parts/StickerBox.h"
#include "media/PhotoLoader.h"
#include "theme/Palettes.h"
#include "ui/Paint.h"
#include "widgets/Avatar.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

// Draws the tile through `draw`, leaving out the part hiddenPart reports and filling that part
// with a faint placeholder instead. Without such a part `draw` runs with the painter's clip
// untouched.
template <typename Draw>
void MessageRowDelegate::paintTileUncovered(QPainter &painter, const RowLayout &l, const QRectF &box, Draw &&draw) const
{
    const std::optional<QRectF> hole = hiddenPart(l, box);
    if (!hole) {
        draw();
        return;
    }
    painter.save();
    QPainterPath rest;
    // The clip reaches 40 px beyond the box, so what a tile paints just outside its edges still
    // shows; only the hole is cut away.
    rest.addRect(box.adjusted(-40, -40, 40, 40));
    QPainterPath cut;
    cut.addRect(*hole);
    painter.setClipPath(rest.subtracted(cut), Qt::IntersectClip);
    draw();
    painter.restore();
    // The first clip excludes the hole, so it has to be dropped before the hole can be filled. The
    // new one follows the tile's rounded corners, which matters when the hole touches them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12); // the tiles' corners
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(*hole, QColor(0, 0, 0, int(255 * 0.12))); // a tile with nothing loaded yet
    painter.restore();
}

// Finds the area of the message whose "media-" tag equals *hiddenMedia: the whole box for a single
// message, one cell for an album of two or more. Nothing is hidden when the tag is unset or empty,
// or belongs to another row.
std::optional<QRectF> MessageRowDelegate::hiddenPart(const RowLayout &l, const QRectF &box) const
{
    if (!hiddenMedia || hiddenMedia->isEmpty() || !l.message)
        return std::nullopt;
    const auto covered = [this](const ChatMessage &m) { return QLatin1String("media-") + m.clientMsgId == *hiddenMedia; };
    if (l.album.size() < 2)
        return covered(*l.message) ? std::optional(box) : std::nullopt;
    std::vector<double> aspects;
    for (const MessagePtr &m : l.album)
        aspects.push_back(albumAspect(*m));
    // The cells come from the album's own layout functions at the box's width, so the hole falls
    // on the tile as drawn. They start at the origin: a cell at (0, 100) in a box at (50, 200)
    // belongs at (50, 300).
    const std::vector<QRectF> cells = albumCells(aspects, box.width());
    for (std::size_t i = 0; i < cells.size() && i < std::size_t(l.album.size()); ++i)
        if (covered(*l.album[qsizetype(i)]))
            return cells[i].translated(box.topLeft());
    return std::nullopt;
}

// Paints one row from its finished layout, back to front. The layout must hold a message, as it is
// dereferenced at once. `y` walks down the bubble by the heights of the parts present, so a part
// that paints without advancing it by the space the layout reserved would shift the text and the
// meta row.
void MessageRowDelegate::paintBubble(QPainter &painter, const RowLayout &layout, const theme::Theme &theme) const
{
    const RowLayout *l = &layout;
    const theme::ColorScheme &scheme = theme.scheme;
    const ChatMessage &m = *l->message;
    if (l->avatar) {
        QPixmap photo;
        if (l->avatarPhoto && inputs.photos) {
            const int side = int(std::ceil(avatarBox(*l).width() * painter.device()->devicePixelRatioF()));
            photo = inputs.photos->photo(*l->avatarPhoto, QSize(side, side));
        }
        widgets::Avatar::paintListed(painter, avatarBox(*l), theme::ChatListColors::forDark(dark), m.senderId,
                                     l->avatarName, false, photo);
    }
    // Notes and stickers have no bubble: they return here, after the avatar and before the fill,
    // heads and text.
    if (l->note) {
        paintNote(painter, *l, scheme);
        return;
    }
    if (l->sticker) {
        paintSticker(painter, *l, theme);
        return;
    }
    const QPainterPath &outline = l->outline;
    if (!dark) {
        // The shadow is the outline one pixel lower: all of it that shows lies along the
        // bottom corners, so only that band is filled (a tall antialiased fill is the
        // costliest thing a row paints).
        painter.save();
        // Set before the translation, so the band stays in row coordinates: from 20 px above the
        // bubble's bottom to 2 px below, enough for the outline moved down by one.
        painter.setClipRect(QRectF(l->bubble.left() - 8, l->bubble.bottom() - 20, l->bubble.width() + 16, 22),
                            Qt::IntersectClip);
        painter.translate(0, 1);
        painter.fillPath(outline, QColor::fromRgba(0x1F1B2A3A));
        painter.restore();
    }
    QColor fill = l->mine ? scheme.primaryContainer
                          : (dark ? scheme.surfaceContainerHighest : scheme.surfaceContainerLowest);
    painter.fillPath(outline, fill);
    const QColor text = textColour(scheme, l->mine);
    QColor meta = text;
    meta.setAlphaF(0.6f);
    double y = l->bubble.top() + padTop;
    const double x = l->bubble.left() + padLeft;
    if (l->showName) {
        ui::drawText(painter, QRectF(x, y, l->bubble.width() - padLeft - padRight, nameHeight),
                     theme::ChatType::sender(senderColor(m.senderId, dark)), l->name);
        y += nameHeight;
    }
    if (l->heads) {
        l->heads.paint(painter);
        if (pressedHead && pressedHead->first == l->key)
            l->heads.paintPressed(painter, pressedHead->second, text);
        y += l->heads.space();
    }
    if (l->quote) {
        l->quote.paint(painter, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        y += l->quote.space();
    }
    ContentTile *other = l->mediaSize && content ? content->tileFor(l->key, l->message, l->album) : nullptr;
    MediaTile *media = l->mediaSize && tiles && !other ? tiles->tileFor(l->key, l->message) : nullptr;
    if (other) {
        const QRectF box = tileBox(*l);
        other->show();
        paintTileUncovered(painter, *l, box, [&] {
            other->paint(painter, box, text, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        });
        // Set from the box rather than added to, since tileBox decides where the tile really sits;
        // 4 px separate it from what follows.
        y = box.bottom() + 4;
    } else if (media) {
        const QRectF box = tileBox(*l);
        media->show();
        paintTileUncovered(painter, *l, box, [&] {
            media->paint(painter, box, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        });
        y = box.bottom() + 4;
    } else if (l->tile) {
        // A stand-in for the content tile: a box naming its kind.
        const QRectF box(x, y, std::min(tileWidth, l->bubble.width() - padLeft - padRight), tileHeight);
        QColor boxFill = text;
        boxFill.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(boxFill);
        painter.drawRoundedRect(box, 8, 8);
        const QString label = l->albumSize >= 2 ? QStringLiteral("album of %1").arg(l->albumSize) : m.kind;
        ui::drawText(painter, box, theme::ChatType::meta(meta), label, Qt::AlignCenter);
        y += tileHeight + 4;
    }
    // Rich text and the link card are placed from textAt, the card cardTop below it, so they don't
    // depend on `y`. Plain text does, and is drawn only when no card was.
    if (l->rich)
        l->rich->paint(painter, l->textAt);
    if (l->card && cards) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QColor accent = chat.isGroup() && !l->mine ? senderColor(m.senderId, dark) : theme::linkColorOf(theme, l->mine);
        paintLinkCard(painter, l->textAt + QPointF(0, l->cardTop), l->card->layout, accent,
                      cards->pictureFor(l->card->layout, ratio));
    }
    else if (l->text)
        l->text->draw(painter, QPointF(x, y), meta);
    // Placed from the text's top: with `y` at 100, metaTop 20 and an offset of 4 the row starts at
    // 124.
    paintMetaRow(painter,
                 QRectF(x + l->placement.metaOffset.x(), y + l->metaTop + l->placement.metaOffset.y(),
                        l->metaSize.width(), l->metaSize.height()),
                 l->meta, theme::ChatType::meta(meta), meta, scheme);
    paintChips(painter, *l, theme, text);
    // The tiles already carry row coordinates, so no offset is added. The key must come from
    // messageKey, as in BotKeyboardPresses::tap, or a running press would not show its spinner.
    if (l->keyboard)
        paintBotKeyboard(painter, *l->keyboard, keyboardFill, presses, messageKey(m));
}

} // namespace quillmar::chat
