/*
 * Builds the reply quote of a message row, then places and paints it. make() lays the quote out
 * once within the given width; place() must run before paint(), which draws into the box place()
 * sets. Without a reply, or for a deleted message, sticker or round note, the RowQuote stays empty
 * and both do nothing.
 */
#include "screens/chat/RowExtras.h"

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
    out.m_quote->layout(maxWidth);
    return out;
}

void RowQuote::place(const QPointF &topLeft, double columnWidth)
{
    // Width is the column's, height the one laid out in make().
    if (m_quote)
        m_box = QRectF(topLeft, QSizeF(columnWidth, m_quote->size().height()));
}

void RowQuote::paint(QPainter &painter, qreal pixelRatio) const
{
    if (m_quote)
        m_quote->paint(painter, m_box, pixelRatio);
}

} // namespace quillmar::chat
