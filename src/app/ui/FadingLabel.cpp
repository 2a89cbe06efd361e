/*
 * Lays a caption out lazily and draws it either straight onto the painter or through a faded
 * offscreen layer. A setter that changes a value drops the kept layout, and the next measurement
 * or paint rebuilds it through laid(), which also refreshes the cached width, height and baseline;
 * those numbers are therefore read only after laid() has run. The widget forwards its setters to
 * its caption and, when one reports a change, renews its accessible name, geometry and pixels.
 */
#include "ui/FadingLabel.h"

#include "platform/TextScale.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmar::ui {

FadingCaption::FadingCaption(QString text, theme::TextStyle style, double scale, double fade)
    : m_text(std::move(text)), m_style(std::move(style)), m_scale(scale), m_fade(fade)
{
}

// Defined here because the header only forward-declares QTextLayout, and unique_ptr needs the
// complete type to delete it.
FadingCaption::~FadingCaption() = default;

void FadingCaption::reset() { m_laid.reset(); }

bool FadingCaption::setText(const QString &text)
{
    if (text == m_text)
        return false;
    m_text = text;
    reset();
    return true;
}

bool FadingCaption::setStyle(const theme::TextStyle &style)
{
    if (style == m_style)
        return false;
    m_style = style;
    reset();
    return true;
}

bool FadingCaption::setScale(double scale)
{
    if (scale == m_scale)
        return false;
    m_scale = scale;
    reset();
    return true;
}

// Const so that measuring and painting can call it: the layout and its metrics are mutable caches.
// The returned reference lasts until a setter changes something.
const QTextLayout &FadingCaption::laid() const
{
    if (m_laid)
        return *m_laid;
    // The scale goes into a copy, so m_style keeps the unscaled size and successive scale changes
    // do not compound.
    const theme::TextStyle scaled = m_style.withSize(m_style.size * m_scale);
    auto layout = std::make_unique<QTextLayout>(m_text, scaled.font());
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setNumColumns(int(m_text.size())); // one line, however long
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    m_width = line.isValid() ? line.naturalTextWidth() : 0;
    m_height = scaled.lineHeightPx();
    // The line box's baseline with even leading, where QTextLine draws at its ascent.
    m_baseline = scaled.baselineInLine() - (line.isValid() ? line.ascent() : 0);
    m_laid = std::move(layout);
    ++m_layouts;
    return *m_laid;
}

double FadingCaption::textWidth() const
{
    laid();
    return m_width;
}

double FadingCaption::textHeight() const
{
    laid();
    return m_height;
}

QSizeF FadingCaption::naturalSize() const { return QSizeF(std::ceil(textWidth()), textHeight()); }

double FadingCaption::fadeLength(double width, double fade)
{
    // With a fade of 26, a label 100 wide gets 26, one 40 wide gets 20 and one 10 wide gets 5: the
    // half-width cap is applied last and beats the minimum of 8.
    return std::min(std::max(fade, 8.0), width / 2);
}

void FadingCaption::paint(QPainter &painter, const QRectF &rect) const
{
    const QTextLayout &layout = laid();
    const double y = rect.top() + (rect.height() - m_height) / 2 + m_baseline;
    painter.save();
    painter.setPen(m_style.color);
    if (!overflows(rect.width())) {
        layout.draw(&painter, QPointF(rect.left() + (rect.width() - m_width) / 2, y));
        painter.restore();
        return;
    }
    // The layer: the caption clipped to the label, then its alpha kept up to the fade's start
    // and taken down to nothing at the right edge.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(std::max(1, int(std::ceil(rect.width() * ratio))), std::max(1, int(std::ceil(rect.height() * ratio))));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage has uninitialised pixels, which would show through around the glyphs.
    layer.fill(Qt::transparent);
    {
        // The block ends this painter before the layer is drawn onto the outer one.
        QPainter inside(&layer);
        inside.setRenderHints(painter.renderHints());
        inside.setPen(m_style.color);
        const QRectF local(0, 0, rect.width(), rect.height());
        inside.setClipRect(local);
        layout.draw(&inside, QPointF(0, y - rect.top()));
        const double f = fadeLength(rect.width(), m_fade);
        // On a label 100 wide with f = 26 the ramp runs from 63.6 to 100. Left of its start the
        // gradient pads with the first stop, so the text there stays fully opaque.
        QLinearGradient gradient(local.right() - 1.4 * f, 0, local.right(), 0);
        gradient.setColorAt(0, QColor(0, 0, 0, 255));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        // Destination-in keeps the layer's own colour and multiplies it by the gradient's alpha,
        // so the gradient's black is never seen. On the outer painter it would also cut into
        // whatever is already painted behind the caption.
        inside.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        inside.fillRect(local, gradient);
    }
    painter.drawImage(rect.topLeft(), layer);
    painter.restore();
}

FadingLabel::FadingLabel(QString text, theme::TextStyle style, QWidget *parent)
    : QWidget(parent), m_caption(std::move(text), std::move(style))
{
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName(m_caption.text());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The app's text scale, followed as it changes.
    setTextScale(TextScale::app().factor());
    connect(&TextScale::app(), &TextScale::changed, this, &FadingLabel::setTextScale);
}

void FadingLabel::changed()
{
    setAccessibleName(m_caption.text());
    updateGeometry();
    update();
}

void FadingLabel::setText(const QString &text)
{
    if (m_caption.setText(text))
        changed();
}

void FadingLabel::setStyle(const theme::TextStyle &style)
{
    if (m_caption.setStyle(style))
        changed();
}

void FadingLabel::setTextScale(double scale)
{
    if (m_caption.setScale(scale))
        changed();
}

QSize FadingLabel::sizeHint() const
{
    const QSizeF natural = m_caption.naturalSize();
    return QSize(int(natural.width()), int(std::ceil(natural.height())));
}

// A layout may squeeze the label to any width, since the caption then fades; the height is held.
QSize FadingLabel::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void FadingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_caption.paint(painter, QRectF(rect()));
}

} // namespace quillmar::ui
