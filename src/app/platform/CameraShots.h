#pragma once
// A photo or a video taken with a camera of a camera layer, for the file picker's "Camera" and
// "Record video": the back camera where the system tells, else the first one.

#include "platform/CameraCapture.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class FileDialogs;

// The photo written to `target`. Throws when there is no camera or it fails; the camera is let
// go either way.
QCoro::Task<std::optional<QString>> takePhotoWith(std::shared_ptr<CameraLayer> layer, QString target);
// A video recorded while `dialogs`' recording window is open, moved to `target`; none when it is
// cancelled or there is no window (the recording is deleted then). Throws when there is no camera
// or it fails.
QCoro::Task<std::optional<QString>> recordVideoWith(std::shared_ptr<CameraLayer> layer, QString target,
                                                    FileDialogs *dialogs);

} // namespace quillmar
