#pragma once
// Media tools the outbox relies on: removing the copies made for sending, and deciding on and
// running the shrinking of big videos.

#include "models/MediaInfo.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {

// "<application support>/outbox": where copies made for sending live.
QString outboxDir();

// Deletes the file when its canonical path lies inside the outbox folder (a copy made for
// sending). A user's own file elsewhere is never touched, whatever its path looks like. Errors
// are ignored.
QCoro::Task<> cleanOutbox(std::optional<QString> path);

// A video larger than 3 MiB that is not already a shrunk copy (".qm720.mp4"); false when the
// size cannot be read.
bool needsVideoCompression(const LocalAttachment &attachment);
inline constexpr qint64 kCompressAbove = 3145728;

// The attachment to send. The desktop has no video encoder of its own, so it is the given
// attachment, reported as done.
QCoro::Task<LocalAttachment> compressVideo(LocalAttachment attachment, std::function<void(double)> progress);

} // namespace quillmar
