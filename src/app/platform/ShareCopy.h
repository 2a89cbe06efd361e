#pragma once
// Copies of media made for the share sheet: a file of a type the sheet knows, under a plain
// time-stamped name, in a folder of this user's own ("shared_out" in the cache folder, mode
// 0700, so no other user can plant a name or a link in it). Each new copy first sweeps the
// folder: regular files older than a day go; links, and what they point at, are never touched.

#include "models/MediaInfo.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillmar {

struct ShareableCopy {
    QString mime;
    QString path;
};

struct ShareType {
    QString mime;
    QString extension; // without the dot
};

// The sheet's type for a file: the media's type when it is one of the known ones, else the first
// known type of the name's extension, else "video/mp4" for a video and "image/jpeg" otherwise;
// and its extension.
ShareType shareTypeFor(const QString &name, const QString &mime, bool video);
// The folder copies go to, created (mode 0700) when missing; a link or a file in its place is
// removed first. Empty when it cannot be made.
QString shareFolder();
// Deletes the regular files in `folder` last changed more than a day before `now`; follows no
// link and goes into no sub-folder.
void sweepShareFolder(const QString &folder, const QDateTime &now = QDateTime::currentDateTime());
// A copy of `file` for the share sheet; none when no copy could be made.
std::optional<ShareableCopy> shareableCopy(const QString &file, const std::optional<MediaInfo> &media, bool video,
                                           const QDateTime &now = QDateTime::currentDateTime());

} // namespace quillmar
