#pragma once
// The recorder of one quick video over a camera layer: it opens the wanted camera (or the first
// one), records a 30 fps video with sound, may switch between the front and the back camera
// while it runs, and when stopped with sending hands back the file moved into the outbox as a
// round note, with the stretches filmed by the front camera as its mirroring hint. Letting go
// before a second, or stopping without sending, deletes the file. `stop` may come at any time,
// also while the camera is still opening: the camera is then closed and nothing is made.

#include "media/QuickVideoRecorder.h"
#include "platform/CameraCapture.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class CameraQuickVideoRecorder : public QObject, public QuickVideoRecorder {
    Q_OBJECT
public:
    static constexpr qint64 shortestMs = 1000;
    static constexpr qint64 longestMs = 60000;
    using Clock = std::function<qint64()>; // milliseconds of a steady clock

    // `direction` "front", "back" or "external"; no clock: the steady clock.
    CameraQuickVideoRecorder(std::shared_ptr<CameraLayer> layer, const QString &direction, Clock clock = {});
    ~CameraQuickVideoRecorder() override;

    QCoro::Task<> start() override;
    std::chrono::milliseconds elapsed() const override;
    QCoro::Task<std::optional<LocalAttachment>> stop(bool send) override;
    void dispose() override;
    QCoro::Task<> flip() override;
    bool canFlip() const override;
    QString direction() const override;
    CameraCapture *camera() const override { return m_ready ? m_controller.get() : nullptr; }
    QObject *notifier() override { return this; }

    bool flipping() const { return m_flipping; }
    bool stopped() const { return m_stopped; }

    // The front camera's stretches "start-end,..." of a recording `lengthMs` long over `spans`
    // (milliseconds since the start, filmed by the front camera), or none.
    static std::optional<QString> frontSpans(const QList<std::pair<qint64, bool>> &spans, qint64 lengthMs);
    // The text for the user of a failure at start.
    static QString startFailureText(const std::exception &failure);

Q_SIGNALS:
    void changed();

private:
    void release();
    void notify();

    std::shared_ptr<CameraLayer> m_layer;
    LensDirection m_direction;
    Clock m_clock;
    QList<CameraDescription> m_cameras;
    std::unique_ptr<CameraCapture> m_controller;
    bool m_ready = false;
    bool m_starting = false;
    std::optional<qint64> m_startedAt;
    bool m_stopped = false;
    bool m_flipping = false;
    QList<std::pair<qint64, bool>> m_spans;
};

// The kit over a camera layer: its recorders, and the choice kept in "quick_video.json". The
// question sheet is given by the caller (the chat composer's).
class CameraQuickVideoKit : public QuickVideoKit {
public:
    using Ask = std::function<QCoro::Task<std::optional<QString>>(QWidget *context, std::optional<QString> current)>;
    CameraQuickVideoKit(std::function<std::shared_ptr<CameraLayer>()> layer, Ask ask,
                        CameraQuickVideoRecorder::Clock clock = {});

    QCoro::Task<std::optional<QString>> chosen() override;
    QCoro::Task<std::optional<QString>> ask(QWidget *context) override;
    std::unique_ptr<QuickVideoRecorder> recorder(const QString &camera) override;

private:
    std::function<std::shared_ptr<CameraLayer>()> m_layer;
    std::shared_ptr<CameraLayer> m_made;
    Ask m_ask;
    CameraQuickVideoRecorder::Clock m_clock;
};

} // namespace quillmar
