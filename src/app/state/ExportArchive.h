#pragma once
// Chat exports that come as one zip archive. The archive is outside input: it is unpacked into a
// fresh folder under "<application support>/imports", writing only regular entries whose names
// stay inside that folder (no absolute names, no "..", no links, devices or folders), with the
// bytes counted as they are written (a declared size can lie) and the entries counted; an archive
// over a cap is refused and leaves nothing behind.

#include "state/ShareInbox.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmar::exportarchive {

struct Limits {
    qint64 maxBytes = qint64(4) * 1024 * 1024 * 1024; // all entries together, as written
    qint64 maxEntries = 20000;
};

struct Unpacked {
    QString folder;          // the fresh folder holding the files
    QList<SharedFile> files; // in the archive's order
};

struct Outcome {
    std::optional<Unpacked> unpacked;
    // Set when the archive was refused for a cap: the text to show.
    std::optional<QString> refusal;
};

// "<application support>/imports".
QString importsDir();
// A shared file that is a zip archive by its name or its media type.
bool isArchive(const SharedFile &file);
// Unpacks the archive at `path` (blocking: run it off the UI thread). Neither unpacked nor
// refused: not a readable zip archive, or nothing in it could be written; nothing is left.
Outcome unpack(const QString &path, const Limits &limits = Limits());
// Deletes the folder when it lies inside importsDir(); errors are ignored.
void removeFolder(const QString &folder);
// Deletes what earlier runs left in importsDir() (at start-up, by the one running copy).
void removeLeftovers();

} // namespace quillmar::exportarchive
