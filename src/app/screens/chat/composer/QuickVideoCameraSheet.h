#pragma once
// The question a first quick video asks: which camera it starts with. A bottom sheet with a front
// and a back tile, the current choice highlighted; it yields "front", "back" or none when closed.

#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

// The sheet's content (its tiles are named "camera-front" and "camera-back"); a tile pops the
// sheet's route with its camera.
QWidget *quickVideoCameraQuestion(std::optional<QString> current);
QCoro::Task<std::optional<QString>> askQuickVideoCamera(QWidget *context, std::optional<QString> current);

} // namespace quillmar
