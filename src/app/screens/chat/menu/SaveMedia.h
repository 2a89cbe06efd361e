#pragma once
// Saving a message's photo, video or file where the user finds it: the "Quillmar" folder inside
// the Downloads folder. The source is the message's local file when it still has one, else the
// media cache's file (downloaded when needed). The copy lands directly in that folder under a
// plain file name (folder parts dropped, characters a file name may not hold replaced; a name
// left as "", "." or ".." is refused) and never over a file that is already there: a taken name
// gets " (2)", " (3)" ... before its extension. Every outcome is one top notice of 4 s.

#include "models/ChatMessage.h"
#include "models/MediaInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillmar {

class MediaCache;

enum class SaveKind { photo, video, file };

// "photo", "video" or "file".
QString saveKindName(SaveKind kind);
// The kind a media is saved as: photos as photos, videos as videos except round notes, the rest
// (and no media) as files.
SaveKind saveKindOf(const std::optional<MediaInfo> &media);
// The save action's label: the desktop saves every kind into Downloads.
QString saveLabel(SaveKind kind);

// The name a save gives its copy: a named file keeps its name; anything else is
// "Quillmar_<yyyyMMdd>_<HHmmss>" with the extension of its name or of `sourcePath` (".jpg" for a
// photo, ".mp4" otherwise when there is none).
QString saveNameFor(const std::optional<MediaInfo> &media, SaveKind kind, const QString &sourcePath,
                    const QDateTime &now = QDateTime::currentDateTime());
// `name` as a name directly inside a folder: its last "/" or "\" part, with control characters and
// those a Windows file name may not hold replaced by "_"; none when what is left is "", "." or "..".
std::optional<QString> plainFileName(const QString &name);

// The folder saves go to: "Quillmar" inside the Downloads folder (QUILLMAR_DOWNLOADS, when set,
// stands for the Downloads folder). Not created here.
QString saveFolder();
// Copies `source` into `folder` (created when missing) under `name` made plain, or the first free
// " (n)" form of it; never replaces a file. The saved file's path, or none.
std::optional<QString> copyIntoFolder(const QString &source, const QString &folder, const QString &name);

// Saves one media; true when the file was saved. With `quiet` only "Saving…" is shown.
QCoro::Task<bool> saveToPhone(QWidget *context, MediaCache *cache, std::optional<QString> localPath,
                              std::optional<MediaInfo> media, std::optional<SaveKind> kind = std::nullopt,
                              bool quiet = false);
// Saves the photos, plain videos and files of `messages` quietly, then shows one notice of how
// many were saved.
QCoro::Task<> saveAllToPhone(QWidget *context, MediaCache *cache, QList<MessagePtr> messages);

} // namespace quillmar
