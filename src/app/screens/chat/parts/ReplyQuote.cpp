/*
 * Boils an answered message down to a title, accent colour and one-line text, then measures and
 * paints that as a quote. replyQuoteContent() makes the choices and returns plain data; a
 * ReplyQuote takes that data over, and layout() and paint() work from it alone. Formatted text
 * goes through a MessageText built in the constructor, other text is drawn directly. layout() has
 * to run before paint(), because the formatted line gets its room and height there. Both derive
 * their spacing from look() and their line heights from the same styles, so a change to one
 * measure must reach both.
 */
#include "screens/chat/parts/ReplyQuote.h"

#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/parts/MediaImage.h"
#include "screens/chat/list/MessageRules.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include <limits>

namespace quillmar::chat {

namespace {

// With a thumbnail the texts start 36 + 8 = 44 px further right.
constexpr double kThumb = 36, kThumbGap = 8;

theme::TextStyle excerptStyle(const QColor &colour)
{
    return theme::ChatRoles::quote(colour);
}

// Weight and line height depend on the look, so measuring and painting must pass the same one.
// Colour has no part in the size, which is why layout() can measure in black.
theme::TextStyle titleStyle(const QColor &colour, ReplyQuoteLook look = ReplyQuoteLook::frame)
{
    if (look == ReplyQuoteLook::bar)
        return theme::ChatRoles::quote(colour).withWeight(700).withLineHeight(1.25);
    return theme::ChatRoles::quote(colour).withWeight(600);
}

// The media's own kind wins, then that of the local file, and the message's kind is the fallback
// when both are missing or empty.
QString kindOf(const ChatMessage &m)
{
    if (m.media && !m.media->kind.isEmpty())
        return m.media->kind;
    if (m.local && !m.local->kind.isEmpty())
        return m.local->kind;
    return m.kind;
}

} // namespace

QString replyExcerpt(const ChatMessage &message)
{
    return ChatSending::quote(message);
}

// With a length of 10, an entity at offset 8 of length 5 is cut to 2, and one at offset 10 is
// dropped. Negative offsets and empty entities go too. The order is kept.
QList<TextEntity> entitiesWithin(const QList<TextEntity> &entities, qsizetype length)
{
    QList<TextEntity> out;
    for (TextEntity entity : entities) {
        if (entity.offset < 0 || entity.offset >= length || entity.length <= 0)
            continue;
        // The offset is below the length here, so the difference is at least 1. Subtracting also
        // avoids adding offset and length, a sum that could overflow with huge values.
        entity.length = std::min<qint64>(entity.length, length - entity.offset);
        out.append(entity);
    }
    return out;
}

ReplyQuoteContent replyQuoteContent(const ReplyQuoteInputs &in)
{
    // Built on the first call and kept, so that further quotes don't build a theme each time.
    static const theme::Theme light = theme::buildTheme(Brightness::Light, true);
    static const theme::Theme dark = theme::buildTheme(Brightness::Dark, true);
    const theme::Theme &theme = in.dark ? dark : light;
    ReplyQuoteContent out;
    const ChatMessage *r = in.replied;
    const bool channel = in.chat && in.chat->isChannel();
    // A channel speaks under its own name. Without a senderName callback the title stays empty,
    // and the quote then has no title line at all.
    if (r)
        out.title = channel ? in.chat->displayName() : in.senderName ? in.senderName(*r) : QString();
    // Only a loaded message in a group takes its sender's colour; elsewhere the link colour is
    // used, which depends on whether the bubble is one's own.
    out.accent = r && in.chat && in.chat->isGroup() ? senderColor(r->senderId, in.dark) : theme::linkColorOf(theme, in.mine);
    // Leaves thumb and formatted false, so the fixed text is drawn as a plain line.
    if (!r) {
        out.text = QStringLiteral("Earlier message");
        return out;
    }
    const QString kind = kindOf(*r);
    // A sticker may carry the kind of a photo, hence the look into `extra` as well. A photo can
    // also do with its local file, while a video needs media with a preview.
    out.thumb = !r->deleted && !(kind == QLatin1String("sticker") || (r->extra && r->extra->contains(QLatin1String("sticker")))) && (kind == QLatin1String("photo") || kind == QLatin1String("video"))
                && ((r->media && r->media->hasPreview) || (kind == QLatin1String("photo") && r->local));
    // Beside a thumbnail the caption is shown, and a word for the kind only when there is none.
    if (out.thumb) {
        if (!r->text.isEmpty())
            out.text = r->text;
        else if (kind == QLatin1String("photo"))
            out.text = QStringLiteral("Photo");
        else
            out.text = r->media && r->media->animated ? QStringLiteral("GIF") : QStringLiteral("Video");
    } else {
        out.text = replyExcerpt(*r);
    }
    // One character replaces one character, so the entity offsets still point at the same places.
    out.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Entities count positions in the message's own text, so they apply only while the excerpt is
    // just as long. A photo without a caption reads "Photo", 5 characters against 0, and stays
    // plain.
    out.formatted = !r->deleted && ((!r->media && !r->local) || out.thumb) && out.text.size() == r->text.size();
    if (out.formatted) {
        const QJsonValue raw = r->extra ? r->extra->value(QLatin1String("entities")) : QJsonValue();
        // Peers may send entities reaching past the text: they are cut to it first.
        for (const TextEntity &entity : entitiesWithin(TextEntity::listFrom(raw), r->text.size()))
            if (!entity.isQuote() && entity.type != QLatin1String("spoiler"))
                out.entities.append(entity);
    }
    return out;
}

ReplyQuote::ReplyQuote(ReplyQuoteContent content, const QColor &textColour, MediaImage *thumb, ReplyQuoteLook look)
    : m_content(std::move(content)), m_textColour(textColour), m_look(look)
{
    if (m_look == ReplyQuoteLook::bar)
        m_content.thumb = false; // the side panel shows no thumbnail
    // Not owned: the image must outlive this quote. It may be null while the content wants a
    // thumbnail; the room is then still kept and left blank.
    m_thumb = m_content.thumb ? thumb : nullptr;
    if (m_content.formatted) {
        // Links take the text's colour, so they don't stand out inside a quote.
        text::MessageTextOptions options{.style = excerptStyle(m_textColour), .linkColor = m_textColour};
        options.maxLines = 1;
        options.elide = true;
        m_rich = std::make_unique<text::MessageText>(m_content.text, m_content.entities, options);
    }
}

ReplyQuote::~ReplyQuote() = default;

text::QuoteFrameLook ReplyQuote::look() const
{
    text::QuoteFrameLook look;
    look.color = m_content.accent;
    look.showMark = false;
    look.radius = 6;
    // The left inset shrinks beside a thumbnail, from 10 px to 6.
    look.inset = QMarginsF(m_content.thumb ? 6 : 10, 4, 8, 5);
    if (m_look == ReplyQuoteLook::bar)
        look.inset = QMarginsF(kBarWidth + kBarGap, 0, 0, 0);
    return look;
}

// The excerpt is given what is left after the frame and thumbnail. size() is held to `maxWidth`,
// whereas intrinsicWidth() can exceed it for a long title or plain text. A formatted excerpt is
// measured after being cut, so its share of the intrinsic width depends on the room offered.
void ReplyQuote::layout(double maxWidth)
{
    const QMarginsF spacing = look().spacing();
    const double lead = m_content.thumb ? kThumb + kThumbGap : 0;
    // A very narrow bubble would give a negative room, so it stops at 0.
    const double room = std::max(0.0, maxWidth - spacing.left() - spacing.right() - lead);
    const double titleW =
        m_content.title.isEmpty() ? 0 : ui::textSize(titleStyle(Qt::black, m_look), m_content.title).width();
    double textW = 0, textH = excerptStyle(Qt::black).lineHeightPx();
    if (m_rich) {
        // Laid out to its room: one line, cut with an ellipsis when longer (its width is then
        // the room's). Laid out to no width, a one-line text keeps only its first character.
        m_rich->layout(room, m_state);
        textW = m_rich->naturalWidth();
        textH = m_rich->height();
    } else {
        textW = ui::textSize(excerptStyle(Qt::black), m_content.text).width();
    }
    const double natural = std::max(titleW, textW);
    m_textWidth = std::min(natural, room);
    const double columnH = (m_content.title.isEmpty() ? 0 : titleStyle(Qt::black, m_look).lineHeightPx()) + textH;
    // A thumbnail keeps the quote at least 36 px high inside, even when the texts are lower.
    const double innerH = std::max(columnH, m_content.thumb ? kThumb : 0.0);
    m_intrinsic = spacing.left() + lead + natural + spacing.right();
    m_size = QSizeF(std::min(m_intrinsic, maxWidth), spacing.top() + innerH + spacing.bottom());
}

// Everything is placed from `box`, not from the stored size; thumbnail and texts are centred
// vertically, so a taller box leaves them in the middle.
void ReplyQuote::paint(QPainter &painter, const QRectF &box, qreal pixelRatio) const
{
    const text::QuoteFrameLook frame = look();
    if (m_look == ReplyQuoteLook::bar) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_content.accent);
        painter.drawRoundedRect(QRectF(box.left(), box.top(), kBarWidth, box.height()), kBarWidth / 2, kBarWidth / 2);
        painter.restore();
    } else {
        text::paintQuoteFrame(painter, box, frame);
    }
    const QRectF inner = box.marginsRemoved(frame.spacing());
    double x = inner.left();
    if (m_content.thumb) {
        const QRectF thumb(x, inner.center().y() - kThumb / 2, kThumb, kThumb);
        // The rounded clip must end before the texts are drawn, or they would be cut away.
        // Intersecting keeps a clip the caller has already set.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(thumb, 4, 4);
        painter.setClipPath(clip, Qt::IntersectClip);
        if (m_thumb)
            m_thumb->paint(painter, thumb, pixelRatio);
        painter.restore();
        x += kThumb + kThumbGap;
    }
    const double width = std::max(0.0, inner.right() - x);
    const double titleH = m_content.title.isEmpty() ? 0 : titleStyle(Qt::black, m_look).lineHeightPx();
    const double textH = m_rich ? m_rich->height() : excerptStyle(Qt::black).lineHeightPx();
    // Title and excerpt are centred as one block: with 36 px inside and 30 px of text, the title
    // starts 3 px down.
    double y = inner.center().y() - (titleH + textH) / 2;
    if (titleH > 0) {
        const QColor titleColour = m_look == ReplyQuoteLook::bar ? QColor(Qt::white) : m_content.accent;
        ui::drawText(painter, QRectF(x, y, width, titleH), titleStyle(titleColour, m_look), m_content.title,
                     Qt::AlignLeft | Qt::AlignVCenter);
        y += titleH;
    }
    // The formatted line keeps the width it was given in layout(), so `width` matters only to the
    // plain one.
    if (m_rich)
        m_rich->paint(painter, QPointF(x, y));
    else
        ui::drawText(painter, QRectF(x, y, width, textH), excerptStyle(m_textColour), m_content.text,
                     Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace quillmar::chat
