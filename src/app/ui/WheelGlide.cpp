/*
 * Spreads a mouse wheel's notches over several frames. The event filter hands a wheel event to
 * take(), which finds the scrollable, converts the notch to pixels and adds them to GlideSteps.
 * From there frame() draws one step at a time, delivers it and asks for another frame while the
 * glide runs. Steps keep the wheel's sign, positive toward the start, so scroll positions change
 * by the negative of a step. A dynamic property on a scroll area keeps it out of all this.
 */
#include "ui/WheelGlide.h"

#include "ui/ListView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointingDevice>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace quillmar::ui {

namespace {

// Set by keepOwnWheel and read by both scrollable lookups; an area without the property reads as
// false and so takes part in the glide.
const char *const kOwnWheel = "quillmarOwnWheel";

double lengthOf(QPointF p) { return std::hypot(p.x(), p.y()); }

// Zero has no direction, so a purely vertical notch does not count as a reversal of a horizontal
// remainder.
bool differ(double a, double b) { return a != 0 && b != 0 && (a < 0) != (b < 0); }

// Whether `scrollable` can move by a step of that sign (the wheel's: positive toward the start).
bool canMove(QWidget *scrollable, QPointF step)
{
    // A list is asked first, through its own ends, and only vertically: a sideways step never
    // moves it.
    if (auto *list = qobject_cast<ListView *>(scrollable)) {
        if (step.y() > 0)
            return !list->atTop();
        if (step.y() < 0)
            return !list->atBottom();
        return false;
    }
    auto *area = qobject_cast<QAbstractScrollArea *>(scrollable);
    if (!area)
        return false;
    // A positive part needs room above the minimum, a negative one room below the maximum; a zero
    // part cannot move the bar.
    auto free = [](const QScrollBar *bar, double part) {
        return part > 0 ? bar->value() > bar->minimum() : part < 0 && bar->value() < bar->maximum();
    };
    return free(area->verticalScrollBar(), step.y()) || free(area->horizontalScrollBar(), step.x());
}

void move(QWidget *scrollable, QPoint whole)
{
    if (auto *list = qobject_cast<ListView *>(scrollable)) {
        list->scrollByPixels(-whole.y());
        return;
    }
    if (auto *area = qobject_cast<QAbstractScrollArea *>(scrollable)) {
        if (whole.y() != 0)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() - whole.y());
        if (whole.x() != 0)
            area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() - whole.x());
    }
}

// The next scrollable around `widget` (not `widget` itself).
QWidget *scrollableAround(QWidget *widget)
{
    // An area that keeps its own wheel ends the search with null; the step does not jump over it
    // to an area further out.
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (qobject_cast<QAbstractScrollArea *>(up))
            return up->property(kOwnWheel).toBool() ? nullptr : up;
    return nullptr;
}

} // namespace

bool GlideSteps::add(QPointF delta)
{
    // The other way: what was left of the glide is dropped.
    if (differ(m_pending.y(), delta.y()) || differ(m_pending.x(), delta.x()))
        m_pending = {};
    // The boost applies once, on entry: a notch of 60 pixels leaves 96 to glide, and the first
    // frame takes 24 % of that, 23.04.
    m_pending += delta * kBoost;
    // False while running, because frame() already keeps asking for the next frame.
    if (m_running)
        return false;
    m_running = true;
    return true;
}

QPointF GlideSteps::tick()
{
    QPointF step = m_pending * kShare;
    const double left = lengthOf(m_pending);
    // Below about 4.17 pixels a 24 % share is under one pixel, so the tail goes in unit steps
    // along the remaining direction. From 3.6 left it gives 1, 1, 1 and then 0.6; from 3.4 it
    // gives 1, 1, 1 and the last 0.4 is dropped.
    if (left <= 2.5 || lengthOf(step) < 1)
        step = left >= 1 ? m_pending / left : m_pending; // the tail: one pixel at a time
    m_pending -= step;
    if (lengthOf(m_pending) < 0.5)
        stop(); // under half a pixel left: dropped
    return step;
}

void GlideSteps::stop()
{
    m_pending = {};
    m_running = false;
}

WheelGlide::WheelGlide(QObject *parent) : QObject(parent)
{
    // Single shot: each frame has to ask for the next one, so the timer falls idle when the glide
    // ends.
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::PreciseTimer);
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, &WheelGlide::frame);
}

bool WheelGlide::handles(const QWheelEvent &event)
{
    const QInputDevice *device = event.device();
    return device && device->type() == QInputDevice::DeviceType::Mouse && event.pixelDelta().isNull()
           && !event.angleDelta().isNull() && event.modifiers() == Qt::NoModifier;
}

QWidget *WheelGlide::scrollableAt(QWidget *receiver)
{
    if (!receiver)
        return nullptr;
    QAbstractScrollArea *area = qobject_cast<QAbstractScrollArea *>(receiver);
    if (!area) {
        // Its viewport, or one of its scroll bars (inside the area's bar container).
        for (QWidget *up = receiver->parentWidget(); up && !area; up = up->parentWidget()) {
            auto *candidate = qobject_cast<QAbstractScrollArea *>(up);
            if (!candidate)
                continue;
            if (candidate->viewport() == receiver || candidate->verticalScrollBar() == receiver
                || candidate->horizontalScrollBar() == receiver)
                area = candidate;
            // Only the nearest area around the receiver is considered. For an ordinary child
            // widget in its content the answer is null, and the child gets the notch first.
            break;
        }
    }
    if (!area || area->property(kOwnWheel).toBool())
        return nullptr;
    return area;
}

QPointF WheelGlide::pixelsOf(const QWheelEvent &event, QWidget *scrollable)
{
    // Qt reports 120 units of angle for one standard notch. With a single step of 20 and 3 wheel
    // lines, one notch is 60 pixels.
    const QPointF notches = QPointF(event.angleDelta()) / 120.0;
    if (auto *list = qobject_cast<ListView *>(scrollable))
        return QPointF(0, notches.y() * list->wheelStep());
    auto *area = qobject_cast<QAbstractScrollArea *>(scrollable);
    if (!area)
        return {};
    const int lines = QApplication::wheelScrollLines();
    return QPointF(notches.x() * area->horizontalScrollBar()->singleStep() * lines,
                   notches.y() * area->verticalScrollBar()->singleStep() * lines);
}

bool WheelGlide::take(QWidget *receiver, const QWheelEvent &event)
{
    if (!handles(event))
        return false;
    QWidget *scrollable = scrollableAt(receiver);
    if (!scrollable)
        return false;
    const QPointF pixels = pixelsOf(event, scrollable);
    // Measured before the boost, and the notch is refused only when both axes are small.
    if (std::abs(pixels.x()) < GlideSteps::kLeast && std::abs(pixels.y()) < GlideSteps::kLeast)
        return false; // a fine step scrolls at once
    // A new glide counts from zero; a notch joining a running one must keep both sums, or the
    // fractions carried so far would be lost.
    if (!m_steps.running()) {
        m_sum = {};
        m_delivered = {};
    }
    m_target = scrollable; // a glide goes on where the latest notch was
    if (m_steps.add(pixels))
        schedule();
    return true;
}

bool WheelGlide::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!take(static_cast<QWidget *>(watched), *wheel))
        return false;
    // Returning true keeps the event from the widget, which would otherwise scroll by the full
    // notch on top of the glide.
    wheel->accept();
    return true;
}

void WheelGlide::schedule()
{
    // A schedule set from outside may hold the callback longer than this object lives, hence the
    // guarded pointer; the timer is a member and ends with it.
    if (m_schedule)
        m_schedule([self = QPointer<WheelGlide>(this)] {
            if (self)
                self->frame();
        });
    else
        m_frame.start();
}

void WheelGlide::frame()
{
    if (!m_steps.running())
        return;
    if (!m_target) {
        m_steps.stop(); // its scrollable went away
        return;
    }
    const QPointF step = m_steps.tick();
    deliver(step);
    Q_EMIT stepped(step);
    // Must follow tick(), which clears running() on the last step.
    if (m_steps.running())
        schedule();
}

void WheelGlide::deliver(QPointF step)
{
    // Whole pixels, the fractions carried over so the glide's sum arrives in full.
    m_sum += step;
    const QPoint reached(int(std::lround(m_sum.x())), int(std::lround(m_sum.y())));
    const QPoint whole = reached - m_delivered;
    // Steps of 23.04 and 17.51 sum to 23.04 and 40.55, so 23 and then 18 pixels are moved. The
    // count advances even if nothing can scroll, so such pixels are not saved up for later.
    m_delivered = reached;
    // At its end the scrollable hands the step on to the one around it.
    QWidget *scrollable = m_target;
    while (scrollable && !canMove(scrollable, step))
        scrollable = scrollableAround(scrollable);
    if (scrollable && !whole.isNull())
        move(scrollable, whole);
}

WheelGlide &SmoothWheelBinding::ensureInitialized()
{
    // Created and installed on the first call only; the application object owns the glide and must
    // exist by then.
    static WheelGlide *glide = [] {
        auto *made = new WheelGlide(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    return *glide;
}

void keepOwnWheel(QWidget *widget, bool keep)
{
    if (widget)
        widget->setProperty(kOwnWheel, keep);
}

} // namespace quillmar::ui
