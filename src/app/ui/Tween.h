#pragma once
// A value that moves to a new target over a time on a curve, read at any moment of a steady
// clock in milliseconds. Retargeting mid-way starts from where the value stands, so a second
// change never jumps. Painters that own a few of these ask for frames while any runs.

#include <QEasingCurve>
#include <QtGlobal>

namespace quillmar::ui {

class Tween {
public:
    Tween() = default;
    explicit Tween(double value) : m_from(value), m_to(value) {}

    // Where the value stands at `now`.
    double at(qint64 now) const
    {
        const double t = progress(now);
        return t >= 1 ? m_to : m_from + (m_to - m_from) * m_curve.valueForProgress(t);
    }
    // 0 at the change, 1 from its end on (1 for a value that never moved).
    double progress(qint64 now) const
    {
        if (m_duration <= 0 || now >= m_start + m_duration)
            return 1;
        return now <= m_start ? 0 : double(now - m_start) / double(m_duration);
    }
    bool running(qint64 now) const { return progress(now) < 1; }
    double target() const { return m_to; }

    // Moves from the value at `now` to `target` over `durationMs`; nothing when it is the target.
    void moveTo(double target, qint64 now, int durationMs, QEasingCurve curve = QEasingCurve::OutCubic)
    {
        if (target == m_to)
            return;
        m_from = at(now);
        m_to = target;
        m_start = now;
        m_duration = durationMs;
        m_curve = curve;
    }
    // Stands at `value` at once.
    void jump(double value)
    {
        m_from = m_to = value;
        m_duration = 0;
    }

private:
    double m_from = 0;
    double m_to = 0;
    qint64 m_start = 0;
    int m_duration = 0;
    QEasingCurve m_curve = QEasingCurve::OutCubic;
};

} // namespace quillmar::ui
