#pragma once
// Where a video's decoded frames meet the UI thread. The decoding side pushes frames from any
// thread; only the newest is kept, and at most one wake-up is queued to the UI thread however
// many frames arrive meanwhile, so a UI thread that was held up paints the newest frame next and
// never works through a backlog. A renderer of a call (own preview, the other side) is one sink.

#include <QImage>
#include <QMutex>
#include <QObject>

#include <atomic>

namespace quillmar {

class FrameSink : public QObject {
    Q_OBJECT
public:
    explicit FrameSink(QObject *parent = nullptr) : QObject(parent) {}

    // Any thread. A null image clears the picture.
    void push(QImage frame);
    // UI thread: the newest frame (null before the first or after a clear).
    QImage frame() const;
    // Frames pushed, and wake-ups the UI thread got, since the start.
    qint64 pushed() const { return m_pushed.load(); }
    qint64 wakeUps() const { return m_wakeUps; }
    // Any thread: a buffer shorter than its size says arrived and was dropped.
    void noteShortFrame() { ++m_short; }
    qint64 shortFrames() const { return m_short.load(); }
    // Wake-ups queued and not yet delivered (0 or 1).
    int queued() const { return m_pending.load() ? 1 : 0; }

    // What shows the sink: whether it is mirrored (the front camera's own preview).
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);

Q_SIGNALS:
    // UI thread: a newer frame (or a clear) is there.
    void frameReady();
    void mirroredChanged();

private:
    void deliver();

    mutable QMutex m_lock;
    QImage m_frame;
    std::atomic<bool> m_pending{false};
    std::atomic<qint64> m_pushed{0};
    std::atomic<qint64> m_short{0};
    qint64 m_wakeUps = 0;
    bool m_mirrored = false;
};

} // namespace quillmar
