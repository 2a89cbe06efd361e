#pragma once
// The cameras through Qt Multimedia's capture classes (in the media module): the layer that
// records quick videos, and the file picker's photo and video capture.

#include "platform/CameraCapture.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillmar {

// A photo from the default (back, where the system tells) camera written to `target`; the file
// written. Throws when there is no camera or it fails.
QCoro::Task<std::optional<QString>> qtTakePhoto(QString target);
// A video recorded while the installed FileDialogs' recording window is open; none when cancelled.
QCoro::Task<std::optional<QString>> qtRecordVideo(QString target);

// The system's cameras (QMediaDevices, QCamera, QMediaCaptureSession, QAudioInput, QMediaRecorder):
// MPEG-4 files with H.264 video and AAC sound. Lens direction from QCameraDevice::position();
// a camera that reports none is external.
std::shared_ptr<CameraLayer> makeQtCameraLayer();

} // namespace quillmar
