/*
 * Turns touch events anywhere inside a target widget into one horizontal drag. An application-wide
 * event filter hands the target's touches to handleTouch, which feeds press, move, release and
 * cancel; these run a small state machine that goes from Tracking to Dragging or Rejected and back
 * to Idle, and emit the signals. The touch belongs either to a child, which is sent a cancel once
 * the drag starts, or to the target itself, in which case a tap is replayed as a mouse click.
 */
#include "ui/HorizontalDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>

#include <cmath>

namespace quillmar::ui {

namespace {
bool startsDrags(const QPointingDevice *device)
{
    if (!device)
        return true; // unspecified kind
    switch (device->type()) {
    case QInputDevice::DeviceType::Mouse:
    case QInputDevice::DeviceType::TouchPad:
        return false;
    default:
        return true;
    }
}

// A tap that the drag held back reaches the widget under the finger as a click.
void deliverClick(QWidget *target, QPointF globalPos)
{
    // Another window may lie on top at this point, so a hit outside the target falls back to the
    // target itself. The mouse events sent below do not re-enter the drag, because the filter
    // handles touch events only.
    QWidget *under = QApplication::widgetAt(globalPos.toPoint());
    if (!under || (under != target && !target->isAncestorOf(under)))
        under = target;
    const QPointF local = under->mapFromGlobal(globalPos);
    QMouseEvent press(QEvent::MouseButtonPress, local, globalPos, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(under, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, globalPos, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(under, &release);
}
} // namespace

HorizontalDrag::HorizontalDrag(QWidget *target, std::function<bool(double)> accepts)
    : QObject(target), m_target(target), m_accepts(std::move(accepts))
{
    target->setAttribute(Qt::WA_AcceptTouchEvents);
    // The filter sits on the application because touches go to the child under the finger, and a
    // filter on the target alone would not see them.
    qApp->installEventFilter(this);
}

HorizontalDrag::~HorizontalDrag()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void HorizontalDrag::press(QPointF position, qint64 timeMs)
{
    m_state = State::Tracking;
    m_last = position;
    m_dx = 0;
    m_dy = 0;
    m_velocity = 0;
    m_lastTime = timeMs;
}

bool HorizontalDrag::move(QPointF position, qint64 timeMs)
{
    if (m_state == State::Idle || m_state == State::Rejected)
        return false;
    const QPointF delta = position - m_last;
    m_last = position;
    m_dx += delta.x();
    m_dy += delta.y();
    const qint64 elapsed = timeMs - m_lastTime;
    // Two samples with the same timestamp would divide by zero; such a move still counts towards
    // the distance.
    if (elapsed > 0) {
        const double instant = delta.x() * 1000.0 / double(elapsed);
        // Smooths the speed towards the newest sample: 10 px in 10 ms gives 1000 px/s, and a
        // following 20 px in 10 ms gives 0.6 * 2000 + 0.4 * 1000 = 1600.
        m_velocity = m_velocity == 0 ? instant : 0.6 * instant + 0.4 * m_velocity;
        m_lastTime = timeMs;
    }
    if (m_state == State::Tracking) {
        // Exactly 18 px is not yet enough. The horizontal sum is tested first, so a single move to
        // (20, 30) still asks m_accepts. On acceptance started(20) is followed at once by
        // updated(20): the slop is not subtracted from the sum.
        if (std::abs(m_dx) > touchSlop) {
            if (!m_accepts || m_accepts(m_dx)) {
                m_state = State::Dragging;
                emit started(m_dx);
            } else {
                m_state = State::Rejected;
                return false;
            }
        } else if (std::abs(m_dy) > touchSlop) {
            m_state = State::Rejected; // a vertical movement won
            return false;
        } else {
            return false;
        }
    }
    emit updated(m_dx);
    return true;
}

void HorizontalDrag::release(qint64)
{
    // The state is reset before the signal goes out, so a slot that asks isDragging() already gets
    // false.
    const bool wasDragging = m_state == State::Dragging;
    m_state = State::Idle;
    if (wasDragging)
        emit finished(m_velocity);
}

void HorizontalDrag::cancel()
{
    const bool wasDragging = m_state == State::Dragging;
    m_state = State::Idle;
    if (wasDragging)
        emit cancelled();
}

bool HorizontalDrag::inTarget(QObject *object) const
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && m_target && (widget == m_target || m_target->isAncestorOf(widget));
}

bool HorizontalDrag::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (inTarget(watched))
            return handleTouch(static_cast<QWidget *>(watched), static_cast<QTouchEvent *>(event));
        break;
    default:
        break;
    }
    return false;
}

bool HorizontalDrag::handleTouch(QWidget *receiver, QTouchEvent *event)
{
    const auto &points = event->points();
    const qint64 now = qint64(event->timestamp());
    switch (event->type()) {
    case QEvent::TouchBegin: {
        // A begin that does not qualify leaves the state Idle, which makes the later updates of
        // that touch fall through.
        if (!m_enabled || points.size() != 1 || !startsDrags(event->pointingDevice())) {
            m_state = State::Idle;
            return false;
        }
        // The press travels up from the deepest widget that takes touches until one accepts it;
        // the filter sees each step, and the last receiver is the one that gets the updates.
        m_touchReceiver = receiver;
        m_targetOwnsTouch = receiver == m_target;
        m_pressGlobal = points.first().globalPosition();
        press(points.first().globalPosition(), now);
        if (m_targetOwnsTouch) {
            event->accept(); // keep the updates coming; nothing inside wanted the touch
            return true;
        }
        return false;
    }
    case QEvent::TouchUpdate: {
        if (m_state == State::Idle || points.isEmpty())
            return false;
        if (receiver != m_touchReceiver)
            return false;
        const bool wasDragging = m_state == State::Dragging;
        const bool dragging = move(points.first().globalPosition(), now);
        // Runs once per drag, on the move that starts it, so the child lets go of its pressed or
        // scrolling state before its updates stop arriving.
        if (dragging && !wasDragging && !m_targetOwnsTouch && m_touchReceiver) {
            // The cancel is the child's; this filter sees it too and must not end the drag.
            QTouchEvent cancelEvent(QEvent::TouchCancel, event->pointingDevice());
            m_cancelling = true;
            QApplication::sendEvent(m_touchReceiver, &cancelEvent);
            m_cancelling = false;
        }
        // False lets the child keep receiving its updates while the drag is undecided or refused.
        return dragging || m_targetOwnsTouch;
    }
    case QEvent::TouchEnd: {
        if (receiver != m_touchReceiver)
            return false;
        const bool wasDragging = m_state == State::Dragging;
        // Only a touch still undecided at its end is a tap. A child that took the touch has seen
        // the events itself, so a click is made up only when the target owned it. This has to be
        // read before release() resets the state.
        const bool tapped = m_state == State::Tracking && m_targetOwnsTouch;
        release(now);
        m_touchReceiver = nullptr;
        if (tapped && m_target)
            deliverClick(m_target, m_pressGlobal);
        return wasDragging || m_targetOwnsTouch;
    }
    case QEvent::TouchCancel:
        if (m_cancelling || receiver != m_touchReceiver)
            return false;
        cancel();
        m_touchReceiver = nullptr;
        return false;
    default:
        return false;
    }
}

} // namespace quillmar::ui
