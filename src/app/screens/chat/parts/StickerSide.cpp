/*
 * Measures, places and paints a dark panel of up to two stacked blocks, the forward's source above
 * the reply quote. make() decides whether a message gets a panel, and the constructor takes what
 * it needs from the inputs. place() then fixes the box that forwardBox(), replyBox() and paint()
 * work from, so it has to run before them; until then paint() draws nothing. Measuring also lays
 * out the reply quote, so the last width given to it decides how it is drawn.
 */
#include "screens/chat/parts/StickerSide.h"

#include "screens/chat/parts/ReplyQuote.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QPainter>

#include <algorithm>

namespace quillmar::chat {

namespace {

constexpr double kPadLeft = 8, kPadTop = 6, kPadRight = 10, kPadBottom = 6;
constexpr double kBetween = 5; // under the forward block when a reply block follows

theme::TextStyle forwardStyle(int weight = 400)
{
    return theme::ChatRoles::sideText(Qt::white).withWeight(weight);
}

QString forwardedFrom() { return QStringLiteral("Forwarded from"); }

} // namespace

std::shared_ptr<StickerSide> StickerSide::make(const Inputs &inputs)
{
    const ChatMessage *m = inputs.message;
    if (!m || m->deleted || (!m->forward && !m->replyToSeq))
        return nullptr;
    return std::make_shared<StickerSide>(inputs);
}

double StickerSide::maxWidth(double rowWidth, double stickerSide)
{
    // With a sticker side of 160, a row of 400 leaves 168, a row of 600 leaves 368 and is cut to
    // 260, and a row of 300 leaves 68 and is raised to 120.
    return std::max(120.0, std::min(rowWidth - stickerSide - 72, 260.0));
}

StickerSide::StickerSide(const Inputs &in) : m_dark(in.dark)
{
    // `message` must not be null here; make() checks that before constructing.
    const ChatMessage &m = *in.message;
    if (m.forward) {
        m_forward = true;
        m_forwardName = m.forward->name;
    }
    if (m.replyToSeq) {
        ReplyQuoteContent content = replyQuoteContent(
            {.replied = in.replied, .chat = in.chat, .mine = false, .dark = in.dark, .senderName = in.senderName});
        if (!in.replied)
            content.title = QStringLiteral("Message");
        if (content.thumb) // no thumbnail here: the line is the excerpt the composer's reply bar shows
            content.text = replyExcerpt(*in.replied).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // One plain line, cut with an ellipsis.
        content.thumb = false;
        content.formatted = false;
        content.entities.clear();
        // Replaces the accent chosen for the quote, since the panel is dark in both themes.
        content.accent = QColor(255, 255, 255, 191); // the bar: white at 75 %
        m_reply = std::make_unique<ReplyQuote>(std::move(content), QColor(255, 255, 255, 230), nullptr,
                                               ReplyQuoteLook::bar);
    }
}

// Defined here because the header only declares ReplyQuote, and unique_ptr needs the complete type
// to delete it.
StickerSide::~StickerSide() = default;

double StickerSide::forwardHeight() const
{
    return m_forward ? 2 * forwardStyle().lineHeightPx() : 0;
}

QSizeF StickerSide::naturalSize(double maxWidth) const
{
    // The paddings take 18, so a `maxWidth` of 260 leaves 242 for the blocks.
    const double room = std::max(0.0, maxWidth - kPadLeft - kPadRight);
    double width = 0, height = forwardHeight();
    if (m_forward)
        width = std::max(ui::textSize(forwardStyle(), forwardedFrom()).width(),
                         ui::textSize(forwardStyle(700), m_forwardName).width());
    if (m_reply) {
        // Const only for the panel itself: this changes the quote's layout, which the width and
        // height read below depend on.
        m_reply->layout(room);
        width = std::max(width, m_reply->intrinsicWidth());
        height += (m_forward ? kBetween : 0) + m_reply->size().height();
    }
    // Contents 100 wide give a panel 118 wide; wider contents stop at the room.
    return QSizeF(std::min(width, room) + kPadLeft + kPadRight, height + kPadTop + kPadBottom);
}

void StickerSide::place(const QPointF &topLeft, double width)
{
    const QSizeF natural = naturalSize(width);
    m_box = QRectF(topLeft, QSizeF(std::min(width, natural.width()), natural.height()));
    if (m_reply)
        m_reply->layout(std::max(0.0, m_box.width() - kPadLeft - kPadRight));
}

QRectF StickerSide::forwardBox() const
{
    if (!m_forward)
        return {};
    return QRectF(m_box.left() + kPadLeft, m_box.top() + kPadTop, m_box.width() - kPadLeft - kPadRight, forwardHeight());
}

QRectF StickerSide::replyBox() const
{
    if (!m_reply)
        return {};
    // Stacks the same parts as the height in naturalSize(); the two must change together or the
    // quote leaves the panel.
    const double top = m_box.top() + kPadTop + (m_forward ? forwardHeight() + kBetween : 0);
    return QRectF(m_box.left() + kPadLeft, top, m_box.width() - kPadLeft - kPadRight, m_reply->size().height());
}

void StickerSide::paint(QPainter &painter, qreal pixelRatio) const
{
    if (m_box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The same two alphas as the meta chip in paintSticker(), so panel and chip match.
    painter.setBrush(QColor(0, 0, 0, m_dark ? 97 : 56));
    painter.drawRoundedRect(m_box, 12, 12);
    // Keeps the blocks inside the panel; intersecting leaves the caller's own clip in force.
    painter.setClipRect(m_box, Qt::IntersectClip);
    if (m_forward) {
        const QRectF block = forwardBox();
        const double line = forwardStyle().lineHeightPx();
        ui::drawText(painter, QRectF(block.left(), block.top(), block.width(), line), forwardStyle(), forwardedFrom());
        ui::drawText(painter, QRectF(block.left(), block.top() + line, block.width(), line), forwardStyle(700),
                     m_forwardName);
    }
    if (m_reply)
        m_reply->paint(painter, replyBox(), pixelRatio);
    painter.restore();
}

} // namespace quillmar::chat
