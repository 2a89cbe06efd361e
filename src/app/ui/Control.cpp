/*
 * Turns mouse, key, hover, focus and enabled changes into a few flags, and those flags into two
 * visuals: an overlay opacity and an ink ripple. The handlers set the flags first and then call
 * updateOverlay, which picks a single target level and animates toward it. Activation by pointer
 * and by key both end in click, which runs the subclass hook before the signal. Control paints
 * nothing itself; a subclass draws from overlayOpacity and ink when the animations ask for a
 * repaint.
 */
#include "ui/Control.h"
#include "ui/Accessible.h"

#include "ui/Look.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::ui {

// Parented to the widget it repaints, so it is deleted along with it; both animations are children
// in turn.
Ink::Ink(QWidget *widget) : QObject(widget), m_widget(widget)
{
    m_grow = new QVariantAnimation(this);
    m_grow->setStartValue(0.0);
    m_grow->setEndValue(1.0);
    m_grow->setDuration(280);
    m_grow->setEasingCurve(theme::motion::standard());
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_radius = v.toDouble();
        m_widget->update();
    });
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(200);
    m_fade->setEasingCurve(QEasingCurve::Linear);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        m_widget->update();
    });
}

void Ink::press(QPointF at)
{
    m_centre = at;
    // A fade left from an earlier press has to stop first, or its next frame would lower the
    // opacity just set to 1.
    m_fade->stop();
    m_opacity = 1;
    m_grow->stop();
    m_grow->start();
}

void Ink::release()
{
    // Nothing is showing, so there is nothing to fade; this makes a release without a press
    // harmless.
    if (m_opacity <= 0)
        return;
    m_fade->stop();
    // Fading from the current opacity avoids a jump when a fade is already under way.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

bool Ink::isActive() const
{
    return m_opacity > 0;
}

void Ink::paint(QPainter &painter, const QPainterPath &shape, const QColor &colour, double opacity) const
{
    if (m_opacity <= 0)
        return;
    const QRectF box = shape.boundingRect();
    // Distance from the press point to the farthest corner, so the full circle covers the whole
    // shape. In a 100 by 40 box pressed at (20, 10) this is hypot(80, 30), about 85.
    const double reach = std::hypot(std::max(m_centre.x() - box.left(), box.right() - m_centre.x()),
                                    std::max(m_centre.y() - box.top(), box.bottom() - m_centre.y()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set on the painter.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colour, opacity * m_opacity));
    // The circle starts at a fifth of its reach: with a reach of 85 it grows from 17 to 85.
    const double r = reach * (0.2 + 0.8 * m_radius);
    painter.drawEllipse(m_centre, r, r);
    painter.restore();
}

Control::Control(QWidget *parent) : QWidget(parent)
{
    installAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_ink = new Ink(this);
    m_overlayAnimation = new QVariantAnimation(this);
    m_overlayAnimation->setDuration(int(theme::ButtonStyle{}.stateAnimation.count()));
    connect(m_overlayAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_overlay = v.toDouble();
        update();
    });
    followTheme(this);
}

void Control::setOverlayLevels(double pressed, double focused, double hovered)
{
    m_pressedLevel = pressed;
    m_focusedLevel = focused;
    m_hoveredLevel = hovered;
    updateOverlay();
}

void Control::updateOverlay()
{
    // One level wins, they are not added: pressed, then visible focus, then hover. A disabled
    // control aims for 0.
    double target = 0;
    if (isEnabled()) {
        if (m_pressed)
            target = m_pressedLevel;
        else if (hasVisibleFocus())
            target = m_focusedLevel;
        else if (m_hovered)
            target = m_hoveredLevel;
    }
    m_overlayAnimation->stop();
    // A hidden control takes the target at once, so it doesn't appear in mid-animation when shown.
    if (!isVisible()) {
        m_overlay = target;
        return;
    }
    // Starting from the present value keeps a change of direction smooth: a hover leaving at 0.04
    // goes back from 0.04, not from 0.06.
    m_overlayAnimation->setStartValue(m_overlay);
    m_overlayAnimation->setEndValue(target);
    m_overlayAnimation->start();
}

void Control::click()
{
    if (!isEnabled())
        return;
    // The hook runs first, so slots on clicked() see the state it has already changed.
    activate();
    emit clicked();
}

bool Control::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        m_hovered = true;
        updateOverlay();
        break;
    case QEvent::HoverLeave:
        m_hovered = false;
        updateOverlay();
        break;
    default:
        break;
    }
    // The base still gets the event, as it dispatches to the specific handlers below.
    return QWidget::event(event);
}

void Control::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_ink->press(event->position());
    updateOverlay();
    event->accept();
}

void Control::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging out cancels the press for good. Coming back in doesn't set the flag again, so
    // letting go there doesn't click.
    if (m_pressed && !rect().contains(event->position().toPoint())) {
        m_pressed = false;
        m_ink->release();
        updateOverlay();
    }
    event->accept();
}

void Control::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Remembered before the flag is cleared, so that click() can come last, when the pressed state
    // is already settled for the slots it runs.
    const bool was = m_pressed;
    m_pressed = false;
    m_ink->release();
    updateOverlay();
    event->accept();
    if (was && rect().contains(event->position().toPoint()))
        click();
}

void Control::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        // A held key repeats; only its first press starts the ripple. The repeats are still
        // accepted, so they don't travel on to the parent.
        if (!event->isAutoRepeat()) {
            m_keyPressed = true;
            m_pressed = true;
            // A key has no position, so the ripple grows from the centre.
            m_ink->press(QPointF(width() / 2.0, height() / 2.0));
            updateOverlay();
        }
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void Control::keyReleaseEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        // Only a key that went down here activates. If Enter was pressed elsewhere and focus moved
        // here before its release, nothing is clicked.
        if (!event->isAutoRepeat() && m_keyPressed) {
            m_keyPressed = false;
            m_pressed = false;
            m_ink->release();
            updateOverlay();
            click();
        }
        event->accept();
        return;
    default:
        QWidget::keyReleaseEvent(event);
    }
}

void Control::focusInEvent(QFocusEvent *event)
{
    // The ring shows for focus that came from the keyboard, not for a click or a page giving focus.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                      || event->reason() == Qt::ShortcutFocusReason;
    updateOverlay();
    QWidget::focusInEvent(event);
}

void Control::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    // Losing focus abandons a press by mouse or key: the later release finds the flags cleared and
    // doesn't click.
    m_pressed = false;
    m_keyPressed = false;
    updateOverlay();
    QWidget::focusOutEvent(event);
}

void Control::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            m_pressed = false;
            m_hovered = false;
        }
        updateOverlay();
    }
    QWidget::changeEvent(event);
}

} // namespace quillmar::ui
