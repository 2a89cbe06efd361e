#pragma once
// The camera through Qt Multimedia's capture classes, for the file picker (in the media module).

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

// A photo from the default (back, where the system tells) camera written to `target`; the file
// written. Throws when there is no camera or it fails.
QCoro::Task<std::optional<QString>> qtTakePhoto(QString target);
// A video recorded while the installed FileDialogs' recording window is open; none when cancelled.
QCoro::Task<std::optional<QString>> qtRecordVideo(QString target);

} // namespace quillmar
