#pragma once
// Reads QR codes from a feed's frames: a few frames a second at most, each decoded off the UI
// thread, and frames that arrive while one is being decoded are skipped. What a code says is
// handed on and never written anywhere (a code may carry a sign-in token).

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

namespace quillmar {

class FrameSink;

// The raw texts of the QR codes in `picture` (an unreadable text as none).
QList<std::optional<QString>> readQrCodes(const QImage &picture);

class QrScanner : public QObject {
    Q_OBJECT
public:
    // The least time between two decoded frames.
    static std::chrono::milliseconds spacing;

    explicit QrScanner(FrameSink &frames, QObject *parent = nullptr);
    ~QrScanner() override;

    bool decoding() const { return m_watcher.isRunning(); }
    qint64 decoded() const { return m_decoded; }

Q_SIGNALS:
    // UI thread: the codes found in one frame (only frames with at least one code).
    void seen(const QList<std::optional<QString>> &codes);

private:
    void offer();

    QPointer<FrameSink> m_frames;
    QFutureWatcher<QList<std::optional<QString>>> m_watcher;
    std::optional<std::chrono::steady_clock::time_point> m_last;
    bool m_waiting = false;
    qint64 m_decoded = 0;
};

} // namespace quillmar
