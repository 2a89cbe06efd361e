#include "platform/QtCamera.h"

#include "platform/GstCameraCapture.h"
#include "util/SignalWait.h"

#include <QAudioInput>
#include <QCamera>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace quillmar {

namespace {

using namespace std::chrono_literals;

// Whether Qt's recorder has written what quick videos need so far: each of its recordings is
// decoded back, and after one that does not fit (other rates or codecs) the cameras record
// through GStreamer pipelines of ours instead.
bool g_qtRecordingsFit = true;

LensDirection directionOf(const QCameraDevice &device)
{
    switch (device.position()) {
    case QCameraDevice::FrontFace:
        return LensDirection::front;
    case QCameraDevice::BackFace:
        return LensDirection::back;
    default:
        return LensDirection::external;
    }
}

std::optional<QCameraDevice> deviceOf(const CameraDescription &camera)
{
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        if (QString::fromUtf8(device.id()) == camera.id)
            return device;
    return std::nullopt;
}

// The "medium" format: the one nearest 640×480 that reaches the frame rate.
std::optional<QCameraFormat> mediumFormat(const QCameraDevice &device, int fps)
{
    std::optional<QCameraFormat> best;
    auto distance = [](const QCameraFormat &format) {
        return std::abs(format.resolution().width() * format.resolution().height() - 640 * 480);
    };
    for (const QCameraFormat &format : device.videoFormats()) {
        if (format.maxFrameRate() < fps - 0.5f)
            continue;
        if (!best || distance(format) < distance(*best))
            best = format;
    }
    return best;
}

class QtCapture : public CameraCapture {
public:
    QtCapture(QCameraDevice device, CaptureSettings settings) : m_settings(settings)
    {
        m_camera = std::make_unique<QCamera>(device);
        if (settings.photo) {
            m_session.setImageCapture(&m_stills);
        } else if (const std::optional<QCameraFormat> format = mediumFormat(device, settings.framesPerSecond)) {
            m_camera->setCameraFormat(*format);
        }
        m_session.setCamera(m_camera.get());
        if (settings.sound) {
            m_audio = std::make_unique<QAudioInput>();
            m_session.setAudioInput(m_audio.get());
        }
        m_session.setVideoSink(&m_sink);
        m_session.setRecorder(&m_recorder);
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            m_size = frame.size();
            preview().push(frame.toImage());
        });
        QObject::connect(m_camera.get(), &QCamera::errorOccurred, this,
                         [this](QCamera::Error, const QString &text) { m_error = text; });
        QObject::connect(&m_recorder, &QMediaRecorder::errorOccurred, this,
                         [this](QMediaRecorder::Error, const QString &text) { m_error = text; });
    }
    ~QtCapture() override { release(); }

    QCoro::Task<> initialise() override
    {
        QPointer<QtCapture> self(this);
        m_camera->start();
        if (!m_camera->isActive()) {
            co_await signalWithin(m_camera.get(), &QCamera::activeChanged, 8s);
            if (!self)
                co_return;
        }
        if (m_released)
            throw CameraError(QStringLiteral("CameraReleased"), QStringLiteral("the camera was closed"));
        if (!m_camera->isActive())
            throw CameraError(QStringLiteral("CameraNotStarted"),
                              m_error.isEmpty() ? QStringLiteral("the camera did not start") : m_error);
    }
    QCoro::Task<> startRecording() override
    {
        QPointer<QtCapture> self(this);
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setVideoCodec(QMediaFormat::VideoCodec::H264);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        m_recorder.setMediaFormat(format);
        m_recorder.setVideoFrameRate(m_settings.framesPerSecond);
        m_recorder.setVideoBitRate(m_settings.videoBitRate);
        m_recorder.setAudioBitRate(m_settings.audioBitRate);
        m_recorder.setQuality(QMediaRecorder::NormalQuality);
        m_recorder.setOutputLocation(QUrl::fromLocalFile(outboxPathForRecording()));
        m_recorder.record();
        if (m_recorder.recorderState() != QMediaRecorder::RecordingState) {
            co_await signalWithin(&m_recorder, &QMediaRecorder::recorderStateChanged, 5s);
            if (!self)
                co_return;
        }
        if (m_recorder.recorderState() != QMediaRecorder::RecordingState)
            throw CameraError(QStringLiteral("RecordingNotStarted"),
                              m_error.isEmpty() ? QStringLiteral("the recording did not start") : m_error);
    }
    QCoro::Task<QString> takePhoto(QString target) override
    {
        QPointer<QtCapture> self(this);
        if (!m_settings.photo)
            co_return co_await CameraCapture::takePhoto(std::move(target));
        if (!m_stills.isReadyForCapture()) {
            co_await signalWithin(&m_stills, &QImageCapture::readyForCaptureChanged, 5s);
            if (!self)
                co_return QString();
            if (!m_stills.isReadyForCapture())
                throw CameraError(QStringLiteral("PhotoNotTaken"), QStringLiteral("the camera did not get ready"));
        }
        QString saved;
        QString failure;
        const QMetaObject::Connection done = QObject::connect(&m_stills, &QImageCapture::imageSaved, this,
                                                              [&saved](int, const QString &file) { saved = file; });
        const QMetaObject::Connection failed =
            QObject::connect(&m_stills, &QImageCapture::errorOccurred, this,
                             [&failure](int, QImageCapture::Error, const QString &text) { failure = text; });
        m_stills.captureToFile(target);
        while (saved.isEmpty() && failure.isEmpty()) {
            const auto arrived = co_await signalWithin(&m_stills, &QImageCapture::imageSaved, 10s);
            if (!self)
                co_return QString();
            if (!arrived && saved.isEmpty() && failure.isEmpty())
                failure = QStringLiteral("the camera took no photo");
        }
        QObject::disconnect(done);
        QObject::disconnect(failed);
        if (!failure.isEmpty())
            throw CameraError(QStringLiteral("PhotoNotTaken"), failure);
        co_return saved;
    }
    bool recording() const override { return !m_released && m_recorder.recorderState() == QMediaRecorder::RecordingState; }
    QCoro::Task<> switchTo(CameraDescription camera) override
    {
        const std::optional<QCameraDevice> device = deviceOf(camera);
        if (!device)
            throw CameraError(QStringLiteral("CameraNotFound"), QString());
        m_camera->setCameraDevice(*device);
        co_return;
    }
    QCoro::Task<QString> stopRecording() override
    {
        QPointer<QtCapture> self(this);
        if (m_recorder.recorderState() != QMediaRecorder::StoppedState) {
            m_recorder.stop();
            co_await signalWithin(&m_recorder, &QMediaRecorder::recorderStateChanged, 5s);
            if (!self)
                co_return QString();
        }
        const QString written = m_recorder.actualLocation().toLocalFile();
        if (written.isEmpty() || !QFileInfo::exists(written))
            throw std::runtime_error(m_error.isEmpty() ? "the camera recorded nothing" : m_error.toStdString());
        if (!recordingFits(written, m_settings.framesPerSecond, m_settings.sound))
            g_qtRecordingsFit = false; // this one is sent as it is; the next go through GStreamer
        co_return written;
    }
    void release() override
    {
        if (m_released)
            return;
        m_released = true;
        if (m_recorder.recorderState() != QMediaRecorder::StoppedState)
            m_recorder.stop();
        m_camera->stop();
    }
    QSize previewSize() const override { return m_size; }

private:
    static QString outboxPathForRecording()
    {
        // Qt writes the file itself; a temporary name the recorder moves into the outbox.
        return QDir::temp().filePath(QStringLiteral("quillmar-quick-video-%1.mp4").arg(QDateTime::currentMSecsSinceEpoch()));
    }

    CaptureSettings m_settings;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QAudioInput> m_audio;
    QMediaCaptureSession m_session;
    QMediaRecorder m_recorder;
    QImageCapture m_stills;
    QVideoSink m_sink;
    QString m_error;
    QSize m_size;
    bool m_released = false;
};

class QtCameraLayer : public CameraLayer {
public:
    QCoro::Task<QList<CameraDescription>> cameras() override
    {
        QList<CameraDescription> found;
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            found.append(CameraDescription{QString::fromUtf8(device.id()), device.description(), directionOf(device)});
        co_return found;
    }
    std::unique_ptr<CameraCapture> open(const CameraDescription &camera, const CaptureSettings &settings) override
    {
        const std::optional<QCameraDevice> device = deviceOf(camera);
        if (!device)
            throw CameraError(QStringLiteral("CameraNotFound"), QStringLiteral("the camera went away"));
        if (!g_qtRecordingsFit && !settings.photo)
            return std::make_unique<GstCameraCapture>(QStringLiteral("v4l2src"), QStringLiteral("pulsesrc"),
                                                      QString::fromUtf8(device->id()), settings);
        return std::make_unique<QtCapture>(*device, settings);
    }
};

} // namespace

std::shared_ptr<CameraLayer> makeQtCameraLayer()
{
    return std::make_shared<QtCameraLayer>();
}

} // namespace quillmar
