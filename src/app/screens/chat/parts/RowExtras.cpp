/*
 * Makes, places and paints the reply quote of a message row, and routes a list's mouse events to
 * content tiles and quotes. Painting uses the box that placing stored, so the calls go in that
 * order. When a tile accepts a press, its row key is remembered and the moves and release that
 * follow go to that row's tile. Without such a press, a left release is offered to the tile under
 * it first and then to the quote.
 */
#include "screens/chat/parts/RowExtras.h"

#include "screens/chat/parts/ContentTiles.h"

#include <QMouseEvent>

namespace quillmar::chat {

RowQuote RowQuote::make(const ChatMessage &message, const ChatMessage *replied, const Chat &chat, bool mine, bool dark,
                        const QColor &textColour, double maxWidth, std::function<QString(const ChatMessage &)> senderName,
                        MediaImage *thumb)
{
    RowQuote out;
    if (!message.replyToSeq || message.deleted)
        return out;
    // Stickers and round video notes show their reply beside them, not in a bubble.
    if (message.kind == QLatin1String("sticker") || (message.extra && message.extra->contains(QLatin1String("sticker")))
        || message.isQuickVideo())
        return out;
    ReplyQuoteContent content = replyQuoteContent(
        {.replied = replied, .chat = &chat, .mine = mine, .dark = dark, .senderName = std::move(senderName)});
    out.m_quote = std::make_shared<ReplyQuote>(std::move(content), textColour, thumb);
    // Laid out here because `space` and `place` read the quote's height; placing it in another
    // column width changes only the box.
    out.m_quote->layout(maxWidth);
    return out;
}

void RowQuote::place(const QPointF &topLeft, double columnWidth)
{
    if (m_quote)
        m_box = QRectF(topLeft, QSizeF(columnWidth, m_quote->size().height()));
}

void RowQuote::paint(QPainter &painter, qreal pixelRatio) const
{
    if (m_quote)
        m_quote->paint(painter, m_box, pixelRatio);
}

bool ContentPointer::filter(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const auto tileAt = [this](int row, QRect *box) -> ContentTile * {
        if (row < 0)
            return nullptr;
        *box = m_hooks.tileRect(row);
        return box->isEmpty() ? nullptr : m_tiles.existing(m_hooks.rowKey(row));
    };
    if (!m_pressed.isEmpty() && type != QEvent::MouseButtonPress) {
        // A drag the tile took: every move and the release go to it, wherever they are.
        QRect box;
        // The row is looked up by key for each event, since its index may change during a drag.
        // With the row or its tile gone, the event is still taken but reaches no tile.
        ContentTile *tile = tileAt(m_hooks.rowOfKey(m_pressed), &box);
        if (type == QEvent::MouseButtonRelease)
            m_pressed.clear();
        if (tile) {
            const QRectF local(QPointF(0, 0), QSizeF(box.size()));
            // Positions are relative to the tile: with its box at (40, 300), a pointer at (55,
            // 320) arrives as (15, 20), and one left of or above the box goes negative.
            if (type == QEvent::MouseMove)
                tile->move(local, mouse->position() - QPointF(box.topLeft()));
            else
                tile->release(local, mouse->position() - QPointF(box.topLeft()));
        }
        return true;
    }
    if (type == QEvent::MouseMove || mouse->button() != Qt::LeftButton)
        return false;
    const int row = m_hooks.rowAt(pos);
    QRect box;
    if (ContentTile *tile = tileAt(row, &box); tile && box.contains(pos)) {
        const QRectF local(QPointF(0, 0), QSizeF(box.size()));
        if (type == QEvent::MouseButtonPress) {
            if (tile->press(local, mouse->position() - QPointF(box.topLeft()))) {
                m_pressed = m_hooks.rowKey(row);
                return true;
            }
            return false;
        }
        // No tile took the press, so this release is a tap on the one under it, taken whatever the
        // tile does with it.
        tile->release(local, mouse->position() - QPointF(box.topLeft()));
        if (m_hooks.tapped)
            m_hooks.tapped();
        return true;
    }
    // The row is tested first so that `quoteRect` is not asked about a negative one. A row that
    // answers nothing leaves the event untaken.
    if (type == QEvent::MouseButtonRelease && row >= 0 && !(m_hooks.selecting && m_hooks.selecting())
        && m_hooks.quoteRect(row).contains(pos))
        if (const std::optional<qint64> seq = m_hooks.answered(row)) {
            if (m_hooks.jump)
                m_hooks.jump(*seq);
            return true;
        }
    return false;
}

} // namespace quillmar::chat
