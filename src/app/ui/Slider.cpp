/*
 * Turns pointer positions and keys into a value on a range and paints that value as a handle on a
 * track. Both kinds of input end in setValue, which clamps, snaps and signals only a real change.
 * Painting maps the value back to a position over the same track rectangle that the pointer code
 * reads, so the handle and the pointer agree. The released signal comes from the mouse alone; key
 * changes are reported through valueChanged.
 */
#include "ui/Slider.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::ui {

Slider::Slider(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
}

// A maximum below the minimum collapses the range: (5, 2) becomes 5 to 5. Setting the value again
// moves it into the new range and may emit valueChanged.
void Slider::setRange(double minimum, double maximum)
{
    m_min = minimum;
    m_max = std::max(minimum, maximum);
    setValue(m_value);
}

// A negative step counts as 0, which turns snapping off. The current value is snapped to the new
// step at once.
void Slider::setStep(double step)
{
    m_step = std::max(0.0, step);
    setValue(m_value);
}

// Steps are counted from m_min. With range 0 to 10 and step 4, 5 is 1.25 steps and snaps to 4; 10
// is 2.5 steps, rounds to 3 and gives 12, which the second clamp brings back to 10.
double Slider::snapped(double value) const
{
    value = std::clamp(value, m_min, m_max);
    if (m_step > 0)
        value = std::clamp(m_min + std::round((value - m_min) / m_step) * m_step, m_min, m_max);
    return value;
}

void Slider::setValue(double value)
{
    value = snapped(value);
    // Compared after snapping, so a drag within one step emits nothing. The value is stored before
    // the signal, so a slot that reads value() gets the new one.
    if (value == m_value)
        return;
    m_value = value;
    setAccessibleDescription(QString::number(value));
    update();
    emit valueChanged(value);
}

// The 12 px kept free at each end hold the handle, whose radius is 10, inside the widget at both
// extremes.
QRectF Slider::track() const
{
    return QRectF(12, height() / 2.0 - 2, std::max(0, width() - 24), 4);
}

// In a widget 224 px wide the track runs from 12 to 212, so x = 62 is a fraction of 0.25, or 2 on
// a range of 0 to 8. A track without width gives the minimum instead of dividing by zero.
double Slider::valueAt(double x) const
{
    const QRectF t = track();
    const double fraction = t.width() > 0 ? std::clamp((x - t.left()) / t.width(), 0.0, 1.0) : 0;
    return m_min + fraction * (m_max - m_min);
}

double Slider::keyStep() const
{
    return m_step > 0 ? m_step : (m_max - m_min) / 100;
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    setValue(valueAt(event->position().x()));
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        setValue(valueAt(event->position().x()));
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    // The value may not have changed, so the drag halo needs its own repaint to go away.
    update();
    emit released(m_value);
}

void Slider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        setValue(m_value + keyStep());
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        setValue(m_value - keyStep());
        break;
    case Qt::Key_PageUp:
        setValue(m_value + 10 * keyStep());
        break;
    case Qt::Key_PageDown:
        setValue(m_value - 10 * keyStep());
        break;
    case Qt::Key_Home:
        setValue(m_min);
        break;
    case Qt::Key_End:
        setValue(m_max);
        break;
    default:
        // Other keys go to the base class and skip the accept below, so they can still reach the
        // parent.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void Slider::paintEvent(QPaintEvent *)
{
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF t = track();
    const double fraction = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0;
    const double x = t.left() + fraction * t.width();
    const bool enabled = isEnabled();
    painter.fillPath(roundedRect(t, 2), enabled ? s.secondaryContainer : withOpacity(s.onSurface, 0.12));
    painter.fillPath(roundedRect(QRectF(t.left(), t.top(), x - t.left(), t.height()), 2),
                     enabled ? s.primary : withOpacity(s.onSurface, 0.38));
    // Dots are drawn for at most 20 steps. The 1e-9 absorbs the error of repeated addition: three
    // times 0.1 sums to slightly more than 0.3 and would lose the last dot of a range ending
    // there.
    if (m_step > 0 && (m_max - m_min) / m_step <= 20) {
        for (double v = m_min; v <= m_max + 1e-9; v += m_step) {
            const double tx = t.left() + (v - m_min) / (m_max - m_min) * t.width();
            painter.setPen(Qt::NoPen);
            painter.setBrush(v <= m_value ? s.onPrimary : s.onSecondaryContainer);
            painter.drawEllipse(QPointF(tx, t.center().y()), 1, 1);
        }
    }
    if (hasFocus() || m_dragging) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(s.primary, m_dragging ? 0.14 : 0.12));
        painter.drawEllipse(QPointF(x, t.center().y()), 20, 20);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? s.primary : withOpacity(s.onSurface, 0.38));
    painter.drawEllipse(QPointF(x, t.center().y()), 10, 10);
}

} // namespace quillmar::ui
