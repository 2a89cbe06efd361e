/*
 * Builds, measures and paints the forward line and the story quote that head a bubble.
 * `RowHeads::make` measures the text and prepares the preview once; `width` and `space` then tell
 * the layout what the parts need, `place` fixes their boxes, and the paint methods draw from those
 * boxes without measuring again. The forward line stands above the story quote, and either may be
 * absent. The helpers at the top hold the shared text styles, the quote's outline and the
 * preview's scaling.
 */
#include "screens/chat/parts/RowHeads.h"
#include "screens/chat/parts/StoryThumb.h"

#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillmar::chat {

namespace {

constexpr double forwardIcon = 14, forwardGap = 4;
// The quote's height is not computed from these: `padY` twice and `previewH` make 5 + 42 + 5 = 52,
// which must stay equal to `StoryQuoteView::kHeight`.
constexpr double padStart = 6, padEnd = 10, padY = 5, previewW = 30, previewH = 42, previewGap = 9, barWidth = 3;

theme::TextStyle small(const QColor &colour)
{
    return theme::TextStyle{.families = theme::fonts::textFamilies(), .size = 12.5, .color = colour};
}

theme::TextStyle forwardStyle(const QColor &colour)
{
    return small(colour).withItalic();
}

theme::TextStyle headingStyle(const QColor &accent)
{
    return small(accent).withWeight(500);
}

theme::TextStyle labelStyle(const QColor &text)
{
    return small(ui::withOpacity(text, 0.75));
}

// The end corners rounded, the start corners square.
QPainterPath endRounded(const QRectF &box, double radius)
{
    QPainterPath path;
    path.moveTo(box.topLeft());
    path.lineTo(box.right() - radius, box.top());
    // Each arc starts where the line before it ends, so no extra edge appears: from 90° at the top
    // a quarter turn clockwise to the right side, then from 0° down to the bottom edge.
    path.arcTo(QRectF(box.right() - 2 * radius, box.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(box.right(), box.bottom() - radius);
    path.arcTo(QRectF(box.right() - 2 * radius, box.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    path.lineTo(box.bottomLeft());
    path.closeSubpath();
    return path;
}

// The story's small picture scaled to cover the preview box at `ratio`, its corners rounded 5.
QImage coverPreview(const QString &base64, qreal ratio)
{
    // Counted in device pixels and rounded up: a ratio of 1.25 turns 30 × 42 into 38 × 53, not
    // 37.5 × 52.5.
    const QSize target(int(std::ceil(previewW * ratio)), int(std::ceil(previewH * ratio)));
    const QImage decoded = decodeStoryThumb(base64, target);
    // The null image is what makes `paint` fall back to the icon on a tinted box.
    if (decoded.isNull())
        return {};
    const QImage scaled = decoded.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(ui::roundedRect(QRectF(QPointF(0, 0), QSizeF(target)), 5 * ratio));
    // The scaled picture covers the target and may overhang it on one axis; a negative offset
    // centres it. A square picture for a 45 × 63 target becomes 63 × 63 and is drawn at x = -9,
    // losing 9 on each side.
    painter.drawImage(QPointF((target.width() - scaled.width()) / 2.0, (target.height() - scaled.height()) / 2.0), scaled);
    painter.end();
    // Set only after the drawing, which counts in device pixels; set earlier, it would make the
    // painter scale everything by the ratio once more.
    out.setDevicePixelRatio(ratio);
    return out;
}

} // namespace

QString storyLabel(const StoryRef &story, qint64 myId, const Chat &chat, const std::function<QString(qint64)> &nameOf)
{
    if (story.ownerId == myId)
        return QStringLiteral("Your story");
    QString owner;
    if (chat.peer && chat.peer->id == story.ownerId)
        owner = chat.peer->displayName();
    else if (nameOf)
        owner = nameOf(story.ownerId);
    // Cut at the first space, so "Anna Maria" gives "Anna's story"; a name without a space is used
    // whole.
    const qsizetype space = owner.indexOf(QLatin1Char(' '));
    return (space >= 0 ? owner.left(space) : owner) + QStringLiteral("'s story");
}

// The expiry is read once, from the member because the parameter has been moved from by then. It
// stays as it was at that moment, so the heading measured here is the one painted later.
StoryQuoteView::StoryQuoteView(StoryRef story, QString label, QColor accent, QColor textColour, double maxWidth,
                               qreal pixelRatio)
    : m_story(std::move(story)), m_label(std::move(label)), m_accent(accent), m_text(textColour),
      m_expired(m_story.expired())
{
    if (m_story.thumb && !m_story.thumb->isEmpty())
        m_preview = coverPreview(*m_story.thumb, pixelRatio);
    const double column = std::max(ui::textSize(headingStyle(m_accent), heading()).width(),
                                   ui::textSize(labelStyle(m_text), m_label).width());
    // The parts around the text take 6 + 30 + 9 + 10 = 55. A widest line of 80.3 counts as 81 and
    // gives 136; under a `maxWidth` of 120 the quote is 120 wide and `paint` leaves the text 65.
    m_width = std::min(maxWidth, padStart + previewW + previewGap + std::ceil(column) + padEnd);
}

void StoryQuoteView::paint(QPainter &painter, const QPointF &topLeft) const
{
    const QRectF box(topLeft, QSizeF(m_width, kHeight));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPainterPath shape = endRounded(box, 6);
    painter.fillPath(shape, ui::withOpacity(m_text, 0.06));
    // The bar fills the start edge to its corners, which is why the outline is square there. It
    // lies inside `padStart`, leaving 3 between bar and preview.
    painter.fillRect(QRectF(box.left(), box.top(), barWidth, box.height()), m_accent);
    const QRectF preview(box.left() + padStart, box.top() + padY, previewW, previewH);
    if (m_preview.isNull()) {
        painter.setBrush(ui::withOpacity(m_accent, 0.18));
        painter.drawRoundedRect(preview, 5, 5);
        ui::drawIcon(painter, preview, QStringLiteral("amp_stories"), m_accent, 16);
    } else {
        painter.drawImage(preview.topLeft(), m_preview);
        // Expiry is tested first, so an expired video gets the veil and no play icon.
        if (m_expired) {
            painter.setBrush(QColor(0, 0, 0, 115)); // a veil of black at 45 %
            painter.drawRoundedRect(preview, 5, 5);
        } else if (m_story.kind == QLatin1String("video")) {
            ui::drawIcon(painter, preview, QStringLiteral("play_arrow"), Qt::white, 18);
        }
    }
    const double textX = preview.right() + previewGap;
    const double textW = std::max(0.0, box.right() - padEnd - textX);
    const double line = 17;
    // Two lines of 17 meet at the box's middle: in a height of 52 they run from 9 to 26 and from
    // 26 to 43.
    const double top = box.center().y() - line;
    ui::drawText(painter, QRectF(textX, top, textW, line), headingStyle(m_accent), heading());
    ui::drawText(painter, QRectF(textX, top + line, textW, line), labelStyle(m_text), m_label);
    painter.restore();
}

RowHeads RowHeads::make(const Inputs &in)
{
    RowHeads out;
    const ChatMessage *m = in.message;
    if (!m || m->deleted)
        return out;
    out.m_accent = in.accent;
    if (m->forward) {
        out.m_forward = QStringLiteral("Forwarded from ") + m->forward->name;
        const QSizeF text = ui::textSize(forwardStyle(in.accent), *out.m_forward);
        // Rounding up keeps the text's room at least as wide as measured unless `maxWidth` cuts
        // it: text 100.2 wide gives 14 + 4 + 101 = 119.
        out.m_forwardWidth = std::min(in.maxWidth, forwardIcon + forwardGap + std::ceil(text.width()));
        out.m_forwardHeight = std::max(forwardIcon, std::ceil(text.height()));
    }
    if (const std::optional<StoryRef> story = m->storyReply())
        out.m_story.emplace(*story, in.storyLabel, in.accent, in.textColour, in.maxWidth, in.pixelRatio);
    return out;
}

double RowHeads::width() const
{
    return std::max(m_forward ? m_forwardWidth : 0.0, m_story ? m_story->width() : 0.0);
}

double RowHeads::space() const
{
    return (m_forward ? m_forwardHeight + kForwardBelow : 0) + (m_story ? StoryQuoteView::kHeight + kStoryBelow : 0);
}

// Must run before painting or hit-testing, as both use the boxes set here. The steps down match
// those `space` counts, so what follows can start right below.
void RowHeads::place(const QPointF &topLeft, double columnWidth)
{
    double y = topLeft.y();
    if (m_forward) {
        m_forwardBox = QRectF(topLeft.x(), y, std::min(columnWidth, m_forwardWidth), m_forwardHeight);
        y += m_forwardHeight + kForwardBelow;
    }
    if (m_story)
        m_storyBox = QRectF(topLeft.x(), y, std::min(columnWidth, m_story->width()), StoryQuoteView::kHeight);
}

void RowHeads::paintPressed(QPainter &painter, Part part, const QColor &textColour) const
{
    const QColor veil = ui::withOpacity(textColour, 0.10);
    // The veil reaches 4 past the line at the sides and 2 above and below, which stays within the
    // gap of 4 under it.
    if (part == Part::forward && m_forward)
        painter.fillPath(ui::roundedRect(m_forwardBox.adjusted(-4, -2, 4, 2), 6), veil);
    else if (part == Part::story && m_story)
        painter.fillPath(endRounded(QRectF(m_storyBox.topLeft(), QSizeF(m_story->width(), StoryQuoteView::kHeight)), 6),
                         veil);
}

void RowHeads::paint(QPainter &painter) const
{
    if (m_forward) {
        const QRectF box = m_forwardBox;
        ui::drawIcon(painter, QRectF(box.left(), box.center().y() - forwardIcon / 2, forwardIcon, forwardIcon),
                     QStringLiteral("shortcut"), m_accent, forwardIcon);
        const double textX = box.left() + forwardIcon + forwardGap;
        // The text gets what the placed box leaves after icon and gap, never less than zero in a
        // very narrow column.
        ui::drawText(painter, QRectF(textX, box.top(), std::max(0.0, box.right() - textX), box.height()),
                     forwardStyle(m_accent), *m_forward);
    }
    if (m_story)
        m_story->paint(painter, m_storyBox.topLeft());
}

} // namespace quillmar::chat
