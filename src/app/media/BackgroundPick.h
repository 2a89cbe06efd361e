#pragma once
// Choosing a picture for a chat background: the system's picture picker, then a prepared copy
// in the outbox folder (at most 1920 pixels on its longer side, JPEG at quality 88; the file
// copied unchanged when it cannot be shrunk). The caller keeps the copy it wants and hands the
// prepared file to cleanOutbox once it is done with it.

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

// The prepared copy's full path, none when the user cancels. Throws when the picker fails or
// the picture cannot be read or copied.
QCoro::Task<std::optional<QString>> pickBackgroundPhoto();

// The preparation alone, on the calling thread: writes the copy into `folder` and returns its
// path; throws std::runtime_error when nothing could be written.
QString prepareBackgroundPhoto(const QString &source, const QString &folder);

} // namespace quillmar
