#pragma once
// Choosing a photo for a group or channel: the system's picture picker (the desktop has no camera
// of its own to take one with, so "from the camera" asks the same picker), then a prepared copy
// in the outbox folder, at most 1280 pixels on its longer side, JPEG at quality 88 (the file
// copied unchanged when it cannot be shrunk).

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

// The prepared copy's full path, none when the user cancels. Throws when the picker fails or the
// picture cannot be read.
QCoro::Task<std::optional<QString>> pickAvatar(bool camera = false);

} // namespace quillmar
