/*
 * Measures and paints the count badge, either as a widget of its own or directly into another
 * widget's painting, as NavigationBar does. The static text(), size() and paint() share
 * badgeStyle(), so the measured width and the drawn digits stay in step.
 */
#include "ui/Badge.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QPainter>

#include <cmath>

namespace quillmar::ui {

namespace {
// The label style at 600 on a 16 px line, with tabular figures.
theme::TextStyle badgeStyle()
{
    theme::TextStyle style =
        theme::CurrentTheme::instance().theme().textTheme.labelSmall.withWeight(600).withLetterSpacing(0);
    // lineHeight is a factor of the font size: at size 10 it becomes 1.6, which keeps the line at
    // 16 px.
    style.lineHeight = 16.0 / style.size;
    style.tabularFigures = true;
    return style;
}
} // namespace

Badge::Badge(int count, QWidget *parent) : QWidget(parent), m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
    setAccessibleName(text(count));
}

void Badge::setCount(int count)
{
    m_count = count;
    setAccessibleName(text(count));
    // More or fewer digits can change the width, so the layout has to ask sizeHint() again.
    updateGeometry();
    update();
}

QString Badge::text(int count)
{
    if (count < 0)
        return {};
    return count > 999 ? QStringLiteral("999+") : QString::number(count);
}

QSizeF Badge::size(int count)
{
    if (count < 0)
        return {6, 6};
    const theme::TextStyle style = badgeStyle();
    const double width = tabularWidth(style.font(), text(count));
    // Leaves 4 px on each side of the text but never gets narrower than high: a 7.2 px text gives
    // 8 + 8 = 16, a circle, and a 20.3 px text gives 29.
    return {std::max(16.0, std::ceil(width) + 8), 16};
}

QSizeF Badge::paint(QPainter &painter, QPointF at, int count, const theme::ColorScheme &scheme)
{
    const QSizeF box = size(count);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(QRectF(at, box), box.height() / 2), scheme.error);
    if (count >= 0) {
        theme::TextStyle style = badgeStyle();
        style.color = scheme.onError;
        drawText(painter, QRectF(at, box), style, text(count), Qt::AlignCenter, 1);
    }
    painter.restore();
    return box;
}

QSize Badge::sizeHint() const
{
    return size(m_count).toSize();
}

void Badge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_count, schemeOf(this));
}

} // namespace quillmar::ui
