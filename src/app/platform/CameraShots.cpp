#include "platform/CameraShots.h"

#include "platform/FileDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <stdexcept>

namespace quillmar {

namespace {

QCoro::Task<std::unique_ptr<CameraCapture>> openDefault(std::shared_ptr<CameraLayer> layer, CaptureSettings settings)
{
    const QList<CameraDescription> cameras = co_await layer->cameras();
    if (cameras.isEmpty())
        throw std::runtime_error("no camera found");
    CameraDescription chosen = cameras.constFirst();
    for (const CameraDescription &camera : cameras)
        if (camera.direction == LensDirection::back) {
            chosen = camera;
            break;
        }
    std::unique_ptr<CameraCapture> capture = layer->open(chosen, settings);
    if (!capture)
        throw std::runtime_error("no camera found");
    co_return capture;
}

// Lets the camera go however the taking ends.
struct Release {
    CameraCapture *capture;
    ~Release() { capture->release(); }
};

// `from` moved to `to`: renamed, else copied and deleted; the name it has now.
QString moveTo(const QString &from, const QString &to)
{
    if (from == to)
        return to;
    QFile::remove(to);
    if (QFile::rename(from, to))
        return to;
    if (!QFile::copy(from, to))
        throw std::runtime_error("the recording could not be kept");
    QFile::remove(from);
    return to;
}

} // namespace

QCoro::Task<QString> CameraCapture::takePhoto(QString target)
{
    const QImage frame = preview().frame();
    if (frame.isNull())
        throw CameraError(QStringLiteral("PhotoNotTaken"), QStringLiteral("the camera showed nothing yet"));
    if (!frame.save(target, "JPEG", 92))
        throw CameraError(QStringLiteral("PhotoNotSaved"), QStringLiteral("the photo could not be written"));
    co_return target;
}

QCoro::Task<std::optional<QString>> takePhotoWith(std::shared_ptr<CameraLayer> layer, QString target)
{
    CaptureSettings settings;
    settings.sound = false;
    settings.photo = true;
    std::unique_ptr<CameraCapture> capture = co_await openDefault(layer, settings);
    Release release{capture.get()};
    co_await capture->initialise();
    const QString written = co_await capture->takePhoto(target);
    if (written.isEmpty() || !QFileInfo::exists(written))
        throw std::runtime_error("the camera took no photo");
    co_return written;
}

QCoro::Task<std::optional<QString>> recordVideoWith(std::shared_ptr<CameraLayer> layer, QString target,
                                                    FileDialogs *dialogs)
{
    std::unique_ptr<CameraCapture> capture = co_await openDefault(layer, CaptureSettings{});
    Release release{capture.get()};
    co_await capture->initialise();
    co_await capture->startRecording();
    // The window with the stop and cancel buttons; none installed: cancelled at once.
    const bool keep = dialogs && co_await dialogs->whileRecording();
    if (!keep) {
        try {
            const QString written = co_await capture->stopRecording();
            QFile::remove(written);
        } catch (const std::exception &) {
            // nothing was kept, and nothing is wanted
        }
        co_return std::nullopt;
    }
    const QString written = co_await capture->stopRecording();
    if (written.isEmpty() || !QFileInfo::exists(written))
        throw std::runtime_error("the camera recorded nothing");
    co_return moveTo(written, target);
}

} // namespace quillmar
