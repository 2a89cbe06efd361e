#pragma once
// The reply quote as a part of a message row's layout: made with the layout, placed at the top
// of the bubble's column (under the sender's name) and spanning the column, 6 px above what
// follows. Stickers and round video notes get none here: their reply stands beside them.

#include "screens/chat/parts/ReplyQuote.h"

#include <QRect>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QEvent;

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

class ContentTiles;

// Hands a message list's pointer events to its content tiles and reply quotes: a press, the
// moves of a drag a tile took (wherever the pointer goes) and the release; a tap on a quote
// asks for the jump unless messages are being selected.
class ContentPointer {
public:
    struct Hooks {
        std::function<int(QPoint)> rowAt;
        std::function<QRect(int row)> tileRect;  // in the viewport; empty without a tile
        std::function<QRect(int row)> quoteRect; // in the viewport; empty without a quote
        std::function<QString(int row)> rowKey;
        std::function<int(const QString &key)> rowOfKey;
        std::function<std::optional<qint64>(int row)> answered; // the seq a row's message answers
        std::function<bool()> selecting;
        std::function<void()> tapped;          // a tile took a tap: the bubble's press ends
        std::function<void(qint64 seq)> jump;  // a quote was tapped
    };
    ContentPointer(ContentTiles &tiles, Hooks hooks) : m_tiles(tiles), m_hooks(std::move(hooks)) {}
    // True when the event was taken.
    bool filter(QEvent *event);

private:
    ContentTiles &m_tiles;
    Hooks m_hooks;
    QString m_pressed; // the row whose tile took a drag
};

} // namespace quillmar::chat
