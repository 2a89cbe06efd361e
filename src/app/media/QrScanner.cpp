/*
 * Takes frames from a sink, decodes one at a time on a worker thread and emits the codes found.
 * The future watcher is both the busy flag and the way back to the scanner's thread. Each arriving
 * frame goes through offer(), which drops it, puts it off with a timer or starts a decode.
 */
#include "media/QrScanner.h"

#include "platform/Codecs.h"
#include "platform/FrameSink.h"
#include "util/Log.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace quillmar {

std::chrono::milliseconds QrScanner::spacing{250};

QList<std::optional<QString>> readQrCodes(const QImage &picture)
{
    if (picture.isNull())
        return {};
    try {
        return codecs().readQrCodes(picture);
    } catch (const CodecsMissing &missing) {
        static std::atomic_bool said = false; // once, not at every frame
        if (!said.exchange(true))
            logNote(QString::fromStdString(missing.what()));
        return {};
    }
}

QrScanner::QrScanner(FrameSink &frames, QObject *parent) : QObject(parent), m_frames(&frames)
{
    connect(&frames, &FrameSink::frameReady, this, &QrScanner::offer);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        ++m_decoded;
        const QList<std::optional<QString>> codes = m_watcher.result();
        if (!codes.isEmpty())
            Q_EMIT seen(codes);
    });
}

QrScanner::~QrScanner()
{
    // Disconnected first, so a decode that finishes during the wait cannot call into a scanner
    // being destroyed.
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

void QrScanner::offer()
{
    if (!m_frames || m_watcher.isRunning())
        return; // busy: this frame is dropped, a later one is taken
    const auto now = std::chrono::steady_clock::now();
    // With a spacing of 250 ms and the last decode begun 100 ms ago, the timer is set for 150 ms.
    // offer() then checks everything again, so a timer firing slightly early only waits once more.
    if (m_last && now - *m_last < spacing) {
        // Too soon: look at the newest frame once the spacing has passed.
        if (!m_waiting) {
            m_waiting = true;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(spacing - (now - *m_last));
            QTimer::singleShot(wait, this, [this] {
                m_waiting = false;
                offer();
            });
        }
        return;
    }
    const QImage frame = m_frames->frame();
    if (frame.isNull())
        return;
    // Set only once there is a real frame, so an empty one does not use up the spacing.
    m_last = now;
    m_watcher.setFuture(QtConcurrent::run([frame] { return readQrCodes(frame); }));
}

} // namespace quillmar
