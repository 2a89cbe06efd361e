#pragma once
// The upward flick on the bottom bar's Settings destination that opens the accounts card: a
// drag that ends moving up faster than 250 px per second. The speed is that of the last 100 ms of
// the drag, from the events' own timestamps, so a slow drag that ends in a flick counts and a fast
// drag that stopped before the release does not.

#include <QList>
#include <QPointF>
#include <QtGlobal>

#include <cmath>

namespace quillmar::home {

class UpwardSwipe {
public:
    static constexpr double kSpeed = 250; // px per second, upwards
    static constexpr qint64 kWindowMs = 100;
    static constexpr double kSlop = 8; // px of movement before the press counts as a drag

    void press(qint64 ms, QPointF at)
    {
        m_samples = {{ms, at}};
        m_dragging = false;
    }
    // True once the press has moved far enough to be a drag, not a tap or a hold.
    bool move(qint64 ms, QPointF at)
    {
        if (m_samples.isEmpty())
            return false;
        m_samples.append({ms, at});
        const QPointF moved = at - m_samples.first().at;
        if (!m_dragging && std::abs(moved.y()) > kSlop && std::abs(moved.y()) >= std::abs(moved.x()))
            m_dragging = true;
        return m_dragging;
    }
    bool dragging() const { return m_dragging; }
    // The upward speed at the end of the drag, px per second (negative: downwards).
    double upwardSpeed(qint64 ms, QPointF at) const
    {
        const Sample *from = nullptr;
        for (const Sample &sample : m_samples)
            if (ms - sample.ms <= kWindowMs) {
                from = &sample;
                break;
            }
        if (!from || ms <= from->ms)
            return 0;
        return (from->at.y() - at.y()) * 1000.0 / double(ms - from->ms);
    }
    // Ends the drag: whether it opens the accounts card.
    bool release(qint64 ms, QPointF at)
    {
        const bool opens = m_dragging && upwardSpeed(ms, at) > kSpeed;
        m_samples.clear();
        m_dragging = false;
        return opens;
    }

private:
    struct Sample {
        qint64 ms;
        QPointF at;
    };
    QList<Sample> m_samples;
    bool m_dragging = false;
};

} // namespace quillmar::home
