/*
 * Eases numbers over time, one run for each pair of row key and channel. animate() stores a run
 * and wakes a shared 16 ms timer, while value() works the number out from the clock whenever it is
 * asked. tick() drops ended runs, announces the rows whose number changed and stops the timer once
 * no run is left.
 */
#include "screens/chat/list/RowTransitions.h"

#include <algorithm>

namespace quillmar::chat {

RowTransitions::RowTransitions(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RowTransitions::tick);
}

double RowTransitions::now() const
{
    return double(m_clock.nsecsElapsed()) / 1e6;
}

void RowTransitions::animate(const QString &key, Channel channel, double from, double to,
                             std::chrono::milliseconds duration, QEasingCurve curve)
{
    // A run still under way is taken over at its present value and `from` is ignored, so nothing
    // jumps: 0 to 1 caught at 0.4 and sent back to 0 starts at 0.4.
    const std::optional<double> current = value(key, channel);
    Run run;
    run.from = current.value_or(from);
    run.to = to;
    run.start = qint64(now());
    // At least 1 ms, since valueOf() divides by it.
    run.duration = std::max<qint64>(1, duration.count());
    run.curve = curve;
    m_runs.insert({key, channel}, run);
    if (!m_timer.isActive())
        m_timer.start();
}

std::optional<double> RowTransitions::value(const QString &key, Channel channel) const
{
    const auto it = m_runs.constFind({key, channel});
    if (it == m_runs.cend())
        return std::nullopt;
    return valueOf(*it, now());
}

double RowTransitions::valueOf(const Run &run, double at)
{
    const double t = std::clamp((at - double(run.start)) / double(run.duration), 0.0, 1.0);
    return run.from + (run.to - run.from) * run.curve.valueForProgress(t);
}

void RowTransitions::stop(const QString &key, Channel channel)
{
    // No frame is sent for this; an emptied map stops the timer at the next tick.
    m_runs.remove({key, channel});
}

void RowTransitions::tick()
{
    ++m_frames;
    QSet<QString> keys, resized;
    const double at = now();
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        const bool ends = at - double(it->start) >= double(it->duration);
        // A run that stands still since its last frame (a value held) moves no row.
        const double shown = ends ? it->to : valueOf(*it, at);
        const bool moved = ends || !it->shown || *it->shown != shown;
        it->shown = shown;
        if (moved) {
            keys.insert(it.key().first);
            if (changesHeight(it.key().second))
                resized.insert(it.key().first);
        }
        if (ends)
            it = m_runs.erase(it); // its last frame shows the end value
        else
            ++it;
    }
    if (m_runs.isEmpty())
        m_timer.stop();
    // Sent after the loop, because a slot may call animate() or stop(), which change m_runs.
    if (!keys.isEmpty())
        emit frame(keys, resized);
}

} // namespace quillmar::chat
