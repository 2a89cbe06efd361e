#pragma once
// The cameras through Qt Multimedia's capture classes (in the media module): the one layer that
// records quick videos and takes the file picker's photos and videos (platform/CameraShots).

#include "platform/CameraCapture.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillmar {

// The system's cameras (QMediaDevices, QCamera, QMediaCaptureSession, QAudioInput, QMediaRecorder):
// MPEG-4 files with H.264 video and AAC sound. Lens direction from QCameraDevice::position();
// a camera that reports none is external.
std::shared_ptr<CameraLayer> makeQtCameraLayer();

} // namespace quillmar
