#pragma once
// The media module's camera feed: the default camera through Qt Multimedia.
#include "platform/CameraFeed.h"

#include <memory>

namespace quillmar {

std::unique_ptr<CameraFeed> makeQtCameraFeed();

} // namespace quillmar
