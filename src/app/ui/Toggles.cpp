/*
 * Checkable keeps a checked flag and a progress between 0 and 1 that trails it by animation; the
 * three subclasses only paint that progress. Both user activation and code go through
 * setChecked(), which flips the flag, starts or skips the motion and then emits toggled().
 * Painting also reads the pressed, overlay and focus state that Control supplies.
 */
#include "ui/Toggles.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QPainter>
#include <QVariantAnimation>

namespace quillmar::ui {

Checkable::Checkable(QWidget *parent) : Control(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_motion = new QVariantAnimation(this);
    m_motion->setDuration(140);
    m_motion->setEasingCurve(theme::motion::standard());
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        update();
    });
}

// Setting the present state does nothing and emits nothing, so two controls that set each other
// from toggled() come to rest. After a change isChecked() is new at once, while progress() still
// moves.
void Checkable::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    setAccessibleDescription(checked ? QStringLiteral("checked") : QStringLiteral("not checked"));
    m_motion->stop();
    // The motion starts from where the mark is: switched back at 0.4, it runs from 0.4 to 0. A
    // hidden control jumps to the end, so it does not animate when it is shown later.
    if (isVisible()) {
        m_motion->setStartValue(m_progress);
        m_motion->setEndValue(checked ? 1.0 : 0.0);
        m_motion->start();
    } else {
        m_progress = checked ? 1.0 : 0.0;
    }
    update();
    // Comes last, so a listener finds the flag and the motion already settled and may call
    // setChecked() again.
    emit toggled(checked);
}

// A radio that is on ignores the user, yet setChecked(false) from code still turns it off. Turning
// others in a group off is not done here.
void Checkable::activate()
{
    if (m_checked && !canUncheckByUser())
        return;
    setChecked(!m_checked);
}

Switch::Switch(QWidget *parent) : Checkable(parent) {}

void Switch::paintEvent(QPaintEvent *)
{
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(0, 0, 52, 32).translated((width() - 52) / 2.0, (height() - 32) / 2.0);
    const double t = progress();
    const bool enabled = isEnabled();
    const QColor trackOn = enabled ? s.primary : withOpacity(s.onSurface, 0.12);
    const QColor trackOff = enabled ? s.surfaceContainerHighest : withOpacity(s.surfaceContainerHighest, 0.12);
    const QPainterPath shape = roundedRect(track, 16);
    painter.fillPath(shape, blend(trackOff, trackOn, t));
    // The outline fades out as the track fills. Its 2 pixel pen is centred on the path, so the
    // path lies 1 inside the track and the corner radius drops from 16 to 15.
    if (t < 1) {
        painter.setPen(QPen(withOpacity(enabled ? s.outline : s.onSurface, (1 - t) * (enabled ? 1 : 0.12)), 2));
        painter.drawPath(roundedRect(track.adjusted(1, 1, -1, -1), 15));
    }
    // The thumb grows from 8 to 12 and gains 2 while pressed. Its centre runs from 16 to 36, which
    // is 16 from either end of the 52 wide track; halfway it has radius 10 at 26.
    const double radius = 8 + 4 * t + (isPressed() ? 2 : 0);
    const QPointF centre(track.left() + 16 + t * 20, track.center().y());
    if (overlayOpacity() > 0) {
        painter.setPen(Qt::NoPen);
        // The tint changes as the thumb passes the middle, not at the moment of the click.
        painter.setBrush(withOpacity(t > 0.5 ? s.primary : s.onSurface, overlayOpacity()));
        painter.drawEllipse(centre, 20, 20);
    }
    const QColor thumbOn = enabled ? s.onPrimary : s.surface;
    const QColor thumbOff = enabled ? s.outline : withOpacity(s.onSurface, 0.38);
    painter.setPen(Qt::NoPen);
    painter.setBrush(blend(thumbOff, thumbOn, t));
    painter.drawEllipse(centre, radius, radius);
    if (hasVisibleFocus())
        drawFocusRing(painter, roundedRect(track.adjusted(-3, -3, 3, 3), 19), s.primary);
}

Checkbox::Checkbox(QWidget *parent) : Checkable(parent) {}

void Checkbox::paintEvent(QPaintEvent *)
{
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 18 pixel box sits in the middle of a 40 pixel control, which leaves room for the overlay
    // circle of radius 20.
    const QRectF box(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
    const double t = progress();
    const bool enabled = isEnabled();
    if (overlayOpacity() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(isChecked() ? s.primary : s.onSurface, overlayOpacity()));
        painter.drawEllipse(box.center(), 20, 20);
    }
    const QColor on = enabled ? s.primary : withOpacity(s.onSurface, 0.38);
    const QColor off = enabled ? s.onSurfaceVariant : withOpacity(s.onSurface, 0.38);
    // Fill and outline cross-fade: the fill has opacity t and the outline 1 - t, so at either end
    // just one of them is drawn.
    if (t > 0)
        painter.fillPath(roundedRect(box, 2), withOpacity(on, t));
    if (t < 1) {
        painter.setPen(QPen(withOpacity(off, 1 - t), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedRect(box.adjusted(1, 1, -1, -1), 2));
    }
    if (t > 0) {
        // The check mark draws itself in as the box fills.
        QPainterPath mark;
        mark.moveTo(box.left() + 4, box.top() + 9.5);
        mark.lineTo(box.left() + 7.5, box.top() + 13);
        mark.lineTo(box.left() + 14, box.top() + 5.5);
        painter.setPen(QPen(enabled ? s.onPrimary : s.surface, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        // Draws the first t of the mark's length as 20 short lines. Steps are measured by length
        // and converted to the path's percent, so the pen moves evenly over both strokes. The bend
        // lies about a third of the way along (4.9 of 14.9), so up to t = 0.33 only the short
        // stroke shows.
        const double length = mark.length();
        QPainterPath partial;
        partial.moveTo(mark.pointAtPercent(0));
        for (int i = 1; i <= 20; ++i) {
            const double at = t * i / 20.0;
            partial.lineTo(mark.pointAtPercent(mark.percentAtLength(at * length)));
        }
        painter.drawPath(partial);
    }
    if (hasVisibleFocus()) {
        QPainterPath ring;
        ring.addEllipse(box.center(), 20, 20);
        drawFocusRing(painter, ring, s.primary);
    }
}

Radio::Radio(QWidget *parent) : Checkable(parent) {}

void Radio::paintEvent(QPaintEvent *)
{
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double t = progress();
    const bool enabled = isEnabled();
    if (overlayOpacity() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(isChecked() ? s.primary : s.onSurface, overlayOpacity()));
        painter.drawEllipse(centre, 20, 20);
    }
    const QColor on = enabled ? s.primary : withOpacity(s.onSurface, 0.38);
    const QColor off = enabled ? s.onSurfaceVariant : withOpacity(s.onSurface, 0.38);
    // The ring stays in place and changes colour; the dot inside has its full colour from the
    // start and grows, with radius 3 at t = 0.6.
    painter.setPen(QPen(blend(off, on, t), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 9, 9);
    if (t > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(on);
        painter.drawEllipse(centre, 5 * t, 5 * t);
    }
    if (hasVisibleFocus()) {
        QPainterPath ring;
        ring.addEllipse(centre, 20, 20);
        drawFocusRing(painter, ring, s.primary);
    }
}

} // namespace quillmar::ui
