#pragma once
// The message list's row transitions on one clock: the press dimming, the tint of a jump target,
// the flash after an edit, a row's change of size, a new row's entrance, a leaving row's exit and
// the new look of a message deleted in place fading in, and the time a row's dust flies.
// Each runs per row key and channel from a value to a value over its own duration and curve; one
// timer drives them all while any runs, and each frame names the rows it moved, so the view
// repaints (or, for the channels that change a height, measures) those rows alone.

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace quillmar::chat {

class RowTransitions : public QObject {
    Q_OBJECT
public:
    // `dust`: the row's old look has turned to dust (a leaving row then draws nothing, and a row
    // deleted in place fades its new look in over the dust's 600 ms).
    // `check`: the selection column's icon swapping between the empty and the filled circle.
    // `swipe`: the time through a swiped row's spring-back (0 to 1, linear); `mark` and
    // `markFill`: its reply mark's pop and its turn to the solid fill (SwipeToReply).
    enum class Channel { press, tint, flash, size, enter, leave, wipe, dust, check, swipe, mark, markFill };

    explicit RowTransitions(QObject *parent = nullptr);

    // Runs `channel` of `key` from its current value (or `from` when none runs) to `to`.
    void animate(const QString &key, Channel channel, double from, double to, std::chrono::milliseconds duration,
                 QEasingCurve curve = QEasingCurve::OutCubic);
    // The channel's value now; none when it is not running.
    std::optional<double> value(const QString &key, Channel channel) const;
    double valueOr(const QString &key, Channel channel, double otherwise) const
    {
        return value(key, channel).value_or(otherwise);
    }
    bool running(const QString &key, Channel channel) const { return m_runs.contains({key, channel}); }
    bool anyRunning() const { return !m_runs.isEmpty(); }
    void stop(const QString &key, Channel channel);
    // Frames ticked since the clock was made.
    quint64 frames() const { return m_frames; }

    static bool changesHeight(Channel channel)
    {
        return channel == Channel::size || channel == Channel::enter || channel == Channel::leave;
    }

signals:
    // One frame: the rows whose values moved, and those of them whose height moved.
    void frame(const QSet<QString> &keys, const QSet<QString> &resized);

private:
    struct Run {
        double from = 0, to = 0;
        qint64 start = 0;
        qint64 duration = 1;
        QEasingCurve curve;
        std::optional<double> shown; // the value its last frame showed
    };
    static double valueOf(const Run &run, double at);
    using RunKey = std::pair<QString, Channel>;
    void tick();
    double now() const;

    QHash<RunKey, Run> m_runs;
    QElapsedTimer m_clock;
    QTimer m_timer;
    quint64 m_frames = 0;
};

inline size_t qHash(RowTransitions::Channel channel, size_t seed = 0) { return ::qHash(int(channel), seed); }

} // namespace quillmar::chat
