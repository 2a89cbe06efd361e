#pragma once
// Smooth wheel scrolling. A mouse wheel moves content in coarse jumps; here every list and page
// glides instead: each notch is enlarged a little (1.6 times) and handed to the view over the
// following frames in steps of 24 % of what is left, fast at first and slowing down, the tail in
// single pixels, a last half pixel dropped. A burst of notches only adds to what is left (one
// frame timer at a time); a notch the other way drops the rest and glides that way.
//
// One `WheelGlide` serves the whole app as an application-wide event filter
// (`SmoothWheelBinding::ensureInitialized`, at start-up on the desktop). It takes a mouse wheel's
// notch (no pixel delta, no modifier keys) when the notch reaches a scrollable: a `ui::ListView`
// or a plain `QAbstractScrollArea` (its viewport or its scroll bar). A widget that handles the
// wheel itself (a map, a zoomable photo) takes the notch before it gets there, so it keeps its own
// meaning. The notch becomes logical pixels at the scrollable's own rate (a list's wheel step, a
// scroll area's single step times the system's wheel lines); under 20 pixels it scrolls at once
// as before. Touchpads, pens and pixel deltas pass untouched. A scrollable at its end in the
// step's direction hands the step to the next scrollable around it; a scrollable that goes away
// ends the glide.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWheelEvent;
class QWidget;

namespace quillmar::ui {

// The glide's arithmetic, in logical pixels with the wheel's sign (positive: toward the start).
class GlideSteps {
public:
    static constexpr double kBoost = 1.6;
    static constexpr double kShare = 0.24;
    static constexpr double kLeast = 20; // a smaller step is not glided

    // Adds a step; true when a frame must be asked for (none was running).
    bool add(QPointF delta);
    // The next frame's step; running() turns false when it was the last.
    QPointF tick();
    void stop();
    QPointF pending() const { return m_pending; }
    bool running() const { return m_running; }

private:
    QPointF m_pending;
    bool m_running = false;
};

class WheelGlide : public QObject {
    Q_OBJECT
public:
    // Asks for `frame` to run at the next frame (a 16 ms timer unless a test sets its own).
    using Schedule = std::function<void(std::function<void()> frame)>;

    explicit WheelGlide(QObject *parent = nullptr);
    void setSchedule(Schedule schedule) { m_schedule = std::move(schedule); }

    // A mouse wheel's notch: from a mouse, without a pixel delta or modifier keys.
    static bool handles(const QWheelEvent &event);
    // The scrollable an event that reached `receiver` scrolls: a list or a plain scroll area
    // (the receiver itself, or the area whose viewport or scroll bar it is); null for any other.
    static QWidget *scrollableAt(QWidget *receiver);
    // The event's notch in logical pixels at `scrollable`'s own rate.
    static QPointF pixelsOf(const QWheelEvent &event, QWidget *scrollable);

    // Takes the event into the glide; false when it is not glided (deliver it as usual).
    bool take(QWidget *receiver, const QWheelEvent &event);
    const GlideSteps &steps() const { return m_steps; }
    QWidget *target() const { return m_target.data(); }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // After each frame's step went to its scrollable (in pixels with the wheel's sign).
    void stepped(QPointF step);

private:
    void frame();
    void schedule();
    void deliver(QPointF step);

    GlideSteps m_steps;
    QPointer<QWidget> m_target;
    Schedule m_schedule;
    QTimer m_frame;
    QPointF m_sum;       // of the steps of this glide
    QPoint m_delivered;  // the whole pixels moved for them
};

// Installs the app's one glide as an application-wide event filter, the first time; answers it.
class SmoothWheelBinding {
public:
    static WheelGlide &ensureInitialized();
};

// A scroll area that means something else by the wheel (a strip scrolled sideways) asks the glide
// to leave its notches alone.
void keepOwnWheel(QWidget *widget, bool keep = true);

} // namespace quillmar::ui
