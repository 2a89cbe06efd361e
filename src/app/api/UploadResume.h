#pragma once
// Which resumable uploads this device has begun, so that the same file sent again continues
// where the service stopped, also after a restart. Kept in "uploads_in_pieces.json" in the
// application-support folder: one object whose keys are resume keys (kind|path|size|mtime|
// mirror|overlay) and whose values are {"id": upload id, "at": ms since the epoch of the last
// progress, "chunk": the piece size the service gave}. An entry is good for 20 hours after "at".
//
// One map per process, loaded from the file on first use; each change rewrites the whole file
// atomically. Nothing here ever fails: a damaged file acts as an empty one.

#include <QString>

#include <optional>

namespace quillmar {

class UploadResume {
public:
    struct Entry {
        QString id;
        std::optional<qint64> chunk; // piece size in bytes, when the service gave one
    };

    static constexpr qint64 kValidMs = 20LL * 60 * 60 * 1000;

    // The entry of `key` when it is younger than 20 hours; an older one is forgotten.
    static std::optional<Entry> find(const QString &key);
    // Drops every entry older than 20 hours, then sets `key` to `id` and `chunk` as of now.
    static void remember(const QString &key, const QString &id, std::optional<qint64> chunk);
    // Marks progress: the entry's "at" becomes now.
    static void touch(const QString &key);
    static void forget(const QString &key);

    // Forgets the loaded map, so the next use reads the file again (tests; a new profile folder).
    static void reset();
};

} // namespace quillmar
