/*
 * Draws a line of text at its natural size, or shrunk evenly once the widget is narrower than the
 * text. Changes of text, style or font go through measure(), which stores the unscaled width; the
 * size hint and the painting work from that number, and the scale is worked out afresh from the
 * current width.
 */
#include "widgets/FitText.h"

#include "ui/Look.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::widgets {

FitText::FitText(QString text, theme::TextStyle style, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_style(std::move(style))
{
    // The layout decides the width whatever the hint says, so the widget can become narrower than
    // its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ui::followTheme(this);
    measure();
}

void FitText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    measure();
}

void FitText::setStyle(const theme::TextStyle &style)
{
    m_style = style;
    measure();
}

void FitText::setColorRole(ColorRole role)
{
    m_role = role;
    update();
}

void FitText::setColor(std::optional<QColor> colour)
{
    m_colour = std::move(colour);
    update();
}

void FitText::measure()
{
    m_natural = QFontMetricsF(m_style.font()).horizontalAdvance(m_text);
    updateGeometry();
    update();
}

double FitText::scale() const
{
    // Never enlarges, and gives 1 for empty text or no width. Text 200 wide in a width of 100
    // gives 0.5.
    if (m_natural <= 0 || width() <= 0 || m_natural <= width())
        return 1;
    return width() / m_natural;
}

QSize FitText::sizeHint() const
{
    return {int(std::ceil(m_natural)), int(std::ceil(m_style.lineHeightPx()))};
}

QSize FitText::minimumSizeHint() const
{
    return {0, int(std::ceil(m_style.lineHeightPx()))};
}

void FitText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measure();
    QWidget::changeEvent(event);
}

void FitText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_style.font());
    painter.setPen(m_colour ? *m_colour : ui::schemeOf(this).*m_role);
    const double factor = scale();
    const double lineHeight = m_style.lineHeightPx();
    // Shrunk text stays centred on the line.
    painter.translate(0, (height() - lineHeight * factor) / 2);
    // Scaled after the move, so the offset above stays in widget units: height and line height 20
    // at factor 0.5 start the text 5 down.
    painter.scale(factor, factor);
    painter.drawText(QPointF(0, m_style.baselineInLine()), m_text);
}

} // namespace quillmar::widgets
