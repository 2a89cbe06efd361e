#include "platform/QtCameraFeed.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace quillmar {

namespace {

// The default camera through Qt Multimedia: each frame the sink gets becomes a picture in the
// feed's FrameSink (from the thread the frame arrives on; the sink keeps only the newest).
class QtCameraFeed : public CameraFeed {
public:
    QtCameraFeed()
    {
        m_session.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            if (frame.isValid())
                frames().push(frame.toImage());
        });
    }

    bool available() const override { return !QMediaDevices::videoInputs().isEmpty(); }

    void start() override
    {
        if (!m_camera) {
            const QCameraDevice device = QMediaDevices::defaultVideoInput();
            if (device.isNull()) {
                Q_EMIT failed(QStringLiteral("No camera found on this computer."));
                return;
            }
            m_camera = std::make_unique<QCamera>(device);
            m_session.setCamera(m_camera.get());
            connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &) {
                if (error != QCamera::NoError)
                    Q_EMIT failed(QStringLiteral("The camera could not be started."));
            });
        }
        m_camera->start();
    }

    void stop() override
    {
        if (m_camera)
            m_camera->stop();
    }

    bool active() const override { return m_camera && m_camera->isActive(); }

private:
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    std::unique_ptr<QCamera> m_camera;
};

} // namespace

std::unique_ptr<CameraFeed> makeQtCameraFeed()
{
    return std::make_unique<QtCameraFeed>();
}

} // namespace quillmar
