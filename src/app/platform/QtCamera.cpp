#include "platform/QtCamera.h"

#include "platform/FileDialogs.h"
#include "util/SignalWait.h"

#include <QCamera>
#include <QFile>
#include <QFileInfo>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaRecorder>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace quillmar {

namespace {

using namespace std::chrono_literals;

QCameraDevice cameraOrThrow()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty())
        throw std::runtime_error("no camera found");
    // The default one first, a back camera where the system tells.
    for (const QCameraDevice &device : cameras)
        if (device.position() == QCameraDevice::BackFace)
            return device;
    return QMediaDevices::defaultVideoInput().isNull() ? cameras.first() : QMediaDevices::defaultVideoInput();
}

} // namespace

QCoro::Task<std::optional<QString>> qtTakePhoto(QString target)
{
    const QCameraDevice device = cameraOrThrow();
    auto camera = std::make_unique<QCamera>(device);
    auto capture = std::make_unique<QImageCapture>();
    QMediaCaptureSession session;
    session.setCamera(camera.get());
    session.setImageCapture(capture.get());
    QString saved;
    QString failure;
    QObject::connect(capture.get(), &QImageCapture::imageSaved, capture.get(),
                     [&saved](int, const QString &file) { saved = file; });
    QObject::connect(capture.get(), &QImageCapture::errorOccurred, capture.get(),
                     [&failure](int, QImageCapture::Error, const QString &text) { failure = text; });
    camera->start();
    if (!capture->isReadyForCapture()) {
        const auto ready = co_await signalWithin(capture.get(), &QImageCapture::readyForCaptureChanged, 5s);
        if (!ready || !capture->isReadyForCapture())
            throw std::runtime_error("the camera did not start");
    }
    capture->captureToFile(target);
    while (saved.isEmpty() && failure.isEmpty()) {
        const auto done = co_await signalWithin(capture.get(), &QImageCapture::imageSaved, 10s);
        if (!done && saved.isEmpty() && failure.isEmpty())
            throw std::runtime_error("the camera took no photo");
    }
    camera->stop();
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    co_return saved;
}

QCoro::Task<std::optional<QString>> qtRecordVideo(QString target)
{
    const QCameraDevice device = cameraOrThrow();
    auto camera = std::make_unique<QCamera>(device);
    auto recorder = std::make_unique<QMediaRecorder>();
    QMediaCaptureSession session;
    session.setCamera(camera.get());
    session.setRecorder(recorder.get());
    recorder->setOutputLocation(QUrl::fromLocalFile(target));
    QString failure;
    QObject::connect(recorder.get(), &QMediaRecorder::errorOccurred, recorder.get(),
                     [&failure](QMediaRecorder::Error, const QString &text) { failure = text; });

    camera->start();
    recorder->record();
    // The window with the stop and cancel buttons; none installed: cancelled at once.
    FileDialogs *dialogs = fileDialogs();
    const bool keep = dialogs && co_await dialogs->whileRecording();
    if (recorder->recorderState() != QMediaRecorder::StoppedState) {
        recorder->stop();
        co_await signalWithin(recorder.get(), &QMediaRecorder::recorderStateChanged, 5s);
    }
    camera->stop();
    const QString written = recorder->actualLocation().toLocalFile();
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    if (!keep) {
        if (!written.isEmpty())
            QFile::remove(written);
        co_return std::nullopt;
    }
    if (written.isEmpty() || !QFileInfo::exists(written))
        throw std::runtime_error("the camera recorded nothing");
    co_return written;
}

} // namespace quillmar
