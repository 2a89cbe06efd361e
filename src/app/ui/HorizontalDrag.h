#pragma once
// A horizontal drag over a widget and everything inside it that starts only in an allowed
// direction. It watches touch and stylus input (a mouse or trackpad never starts it), sums the
// horizontal movement from the moment the pointer goes down (the sum starts again at every press),
// and once the movement passes the touch slop asks `accepts(dx)`. A refusal, or a vertical
// movement that passes the slop first, gives the pointer up for this press so the widgets below
// (a vertical scroll, a tap) keep it. Until the drag starts the events still reach the widgets
// under the finger; a press released without a drag reaches them as a click.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTouchEvent;

namespace quillmar::ui {

class HorizontalDrag : public QObject {
    Q_OBJECT
public:
    // Logical pixels a pointer must move before a drag is decided.
    static constexpr double touchSlop = 18;

    HorizontalDrag(QWidget *target, std::function<bool(double dx)> accepts);
    ~HorizontalDrag() override;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    bool isDragging() const { return m_state == State::Dragging; }
    double dx() const { return m_dx; }

    // The pure decision, for callers that feed positions themselves: press resets the sums,
    // move adds to them and answers whether the drag is (now) running.
    void press(QPointF position, qint64 timeMs);
    bool move(QPointF position, qint64 timeMs);
    void release(qint64 timeMs);
    void cancel();

signals:
    void started(double dx);
    void updated(double dx);    // total horizontal movement since the press
    void finished(double velocity); // horizontal speed at release, logical pixels per second
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { Idle, Tracking, Dragging, Rejected };
    bool handleTouch(QWidget *receiver, QTouchEvent *event);
    bool inTarget(QObject *object) const;

    QPointer<QWidget> m_target;
    std::function<bool(double)> m_accepts;
    bool m_enabled = true;
    State m_state = State::Idle;
    QPointF m_last;
    QPointF m_pressGlobal;
    double m_dx = 0;
    double m_dy = 0;
    double m_velocity = 0;
    qint64 m_lastTime = 0;
    QPointer<QWidget> m_touchReceiver; // the widget inside the target that took the touch
    bool m_targetOwnsTouch = false;   // nothing inside took it: the target accepted it for us
    bool m_cancelling = false;        // telling that widget the drag took its touch
};

} // namespace quillmar::ui
