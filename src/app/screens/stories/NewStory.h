#pragma once
// Starting a story: a sheet asks where the photo or video comes from (take a photo, choose a
// photo, record a video, choose a video), the picker gets it, and the media editor opens on it in
// story mode and posts it. A picker that fails says "Couldn't open that. Try another one.".

#include "models/MediaInfo.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace quillmar {

class Services;
namespace ui {
class Navigator;
}

// The sheet alone: the chosen row's key ("camera", "photo", "camvideo", "video"), none when dismissed.
QCoro::Task<std::optional<QString>> askStorySource(ui::Navigator &navigator);

// The whole flow from `context`; completes when it ended (dismissed, nothing picked, a failure
// shown, or the editor closed).
QCoro::Task<> newStory(QWidget *context, Services &services);

} // namespace quillmar
