#pragma once
// The reply quote as a part of a message row's layout: made with the layout, placed at the top
// of the bubble's column (under the sender's name) and spanning the column, 6 px above what
// follows. Stickers and round video notes get none here: their reply stands beside them.

#include "screens/chat/ReplyQuote.h"

#include <QRectF>

#include <memory>

namespace quillmar::chat {

class RowQuote {
public:
    static constexpr double kBelow = 6;

    static RowQuote make(const ChatMessage &message, const ChatMessage *replied, const Chat &chat, bool mine, bool dark,
                         const QColor &textColour, double maxWidth,
                         std::function<QString(const ChatMessage &)> senderName, MediaImage *thumb);

    explicit operator bool() const { return bool(m_quote); }
    double width() const { return m_quote ? m_quote->intrinsicWidth() : 0; }
    // The height it takes in the column, with the gap under it.
    double space() const { return m_quote ? m_quote->size().height() + kBelow : 0; }
    void place(const QPointF &topLeft, double columnWidth);
    const QRectF &box() const { return m_box; }
    const ReplyQuote *quote() const { return m_quote.get(); }
    void paint(QPainter &painter, qreal pixelRatio) const;

private:
    std::shared_ptr<ReplyQuote> m_quote;
    QRectF m_box;
};

} // namespace quillmar::chat
