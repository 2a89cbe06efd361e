/*
 * Paints a bar or a ring from one optional value: when set, it is the filled share; when empty, a
 * looping animation supplies a phase from 0 to 1 that moves the segment. The animation is started
 * only for an empty value on a visible widget, so setValue, showEvent and hideEvent together
 * decide when it runs.
 */
#include "ui/Progress.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillmar::ui {

Progress::Progress(Shape shape, QWidget *parent) : QWidget(parent), m_shape(shape)
{
    setSizePolicy(shape == Shape::Linear ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(shape == Shape::Linear ? 1800 : 1400);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toDouble();
        update();
    });
    setAccessibleName(QStringLiteral("Progress"));
}

void Progress::setValue(std::optional<double> value)
{
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    m_value = value;
    // The description is a whole percentage: 0.456 gives "46%".
    setAccessibleDescription(value ? QString::number(int(std::lround(*value * 100))) + "%" : QString());
    // A hidden widget is left alone here, since showEvent starts the animation. Starting one that
    // already runs does nothing, so a repeated empty value does not make the segment jump.
    if (value)
        m_spin->stop();
    else if (isVisible())
        m_spin->start();
    update();
}

QSize Progress::sizeHint() const
{
    return m_shape == Shape::Linear ? QSize(200, 4) : QSize(40, 40);
}

void Progress::showEvent(QShowEvent *event)
{
    if (!m_value)
        m_spin->start();
    QWidget::showEvent(event);
}

void Progress::hideEvent(QHideEvent *event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

void Progress::paintEvent(QPaintEvent *)
{
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_shape == Shape::Linear) {
        const QRectF track(0, height() / 2.0 - 2, width(), 4);
        painter.fillPath(roundedRect(track, 2), s.secondaryContainer);
        double from = 0, to = m_value.value_or(0);
        if (!m_value) {
            // The tail trails the head by 0.6 of the track: phase 0.5 fills 0.2 to 0.8. At phase 1
            // both are at 1, so the segment has left before the loop restarts.
            const double head = std::min(1.0, m_phase * 1.6);
            const double tail = std::max(0.0, m_phase * 1.6 - 0.6);
            from = tail;
            to = head;
        }
        painter.fillPath(roundedRect(QRectF(track.left() + from * track.width(), track.top(),
                                            (to - from) * track.width(), track.height()), 2),
                         s.primary);
        return;
    }
    // The margin of 8 leaves room for the 4 px pen, half of which falls outside the ring.
    const double side = std::min(width(), height()) - 8;
    const QRectF ring(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
    painter.setPen(QPen(m_value ? s.secondaryContainer : Qt::transparent, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(ring);
    painter.setPen(QPen(s.primary, 4, Qt::SolidLine, Qt::RoundCap));
    if (m_value) {
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. This
        // starts at the top and runs clockwise: 0.25 spans -1440, a quarter turn.
        painter.drawArc(ring, 90 * 16, -int(std::lround(*m_value * 360 * 16)));
    } else {
        // A sweep that grows and shrinks while the whole ring turns.
        const double sweep = 30 + 240 * (0.5 - 0.5 * std::cos(m_phase * 2 * M_PI));
        // Two whole turns per loop, and a sweep going from 30 to 270 degrees and back, make phase
        // 1 meet phase 0 without a jump.
        const double start = 90 - m_phase * 720;
        painter.drawArc(ring, int(start * 16), -int(sweep * 16));
    }
}

} // namespace quillmar::ui
