#pragma once
// The quote of the answered message near the top of a bubble: the sender's name (the channel's
// title in a channel), a one-line excerpt with the formatting that still fits, and for photos and
// videos a small thumbnail, inside the tinted quote frame (no mark, radius 6). A tap on it jumps
// to the answered message. Painted, no widget: the row's layout keeps it.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "models/TextEntity.h"
#include "screens/text/MessageText.h"
#include "screens/text/QuoteFrame.h"

#include <QColor>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace quillmar::chat {

class MediaImage;

// What the quote shows of the answered message `replied` (none: not loaded).
struct ReplyQuoteContent {
    QString title;
    QColor accent;
    bool thumb = false;
    QString text;
    bool formatted = false;
    QList<TextEntity> entities; // when formatted: the answered message's, cut to its text, without quotes and spoilers
};
struct ReplyQuoteInputs {
    const ChatMessage *replied = nullptr;
    const Chat *chat = nullptr;
    bool mine = false;
    bool dark = false;
    std::function<QString(const ChatMessage &)> senderName; // the answered sender's name, never "You"
};
ReplyQuoteContent replyQuoteContent(const ReplyQuoteInputs &inputs);
// The excerpt of the answered message as the composer's reply bar words it.
QString replyExcerpt(const ChatMessage &message);
// The entities that fit inside a text of `length` characters: each cut to its end, those
// starting at or past it dropped.
QList<TextEntity> entitiesWithin(const QList<TextEntity> &entities, qsizetype length);

// How the quote is drawn: in the bubble's tinted frame, or (beside a sticker or a round note, on
// the dark side panel) as a 2.5 px bar with the texts 7 px after it, the title at weight 700.
enum class ReplyQuoteLook { frame, bar };

class ReplyQuote {
public:
    static constexpr double kBarWidth = 2.5, kBarGap = 7;
    // `thumb` draws the thumbnail when the content wants one (the owner keeps it across layouts).
    ReplyQuote(ReplyQuoteContent content, const QColor &textColour, MediaImage *thumb,
               ReplyQuoteLook look = ReplyQuoteLook::frame);
    ~ReplyQuote();

    // Lays the quote out for at most `maxWidth`; its width is then the widest it needs.
    void layout(double maxWidth);
    QSizeF size() const { return m_size; }
    double intrinsicWidth() const { return m_intrinsic; }
    void paint(QPainter &painter, const QRectF &box, qreal pixelRatio) const;
    const ReplyQuoteContent &content() const { return m_content; }
    const text::MessageText *excerpt() const { return m_rich.get(); }
    text::QuoteFrameLook look() const;

private:
    ReplyQuoteContent m_content;
    QColor m_textColour;
    MediaImage *m_thumb = nullptr;
    ReplyQuoteLook m_look = ReplyQuoteLook::frame;
    std::unique_ptr<text::MessageText> m_rich;
    text::MessageTextState m_state;
    QSizeF m_size;
    double m_intrinsic = 0;
    double m_textWidth = 0;
};

} // namespace quillmar::chat
