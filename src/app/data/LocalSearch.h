#pragma once
// The search over the messages this computer keeps: a message matches when every word of the
// query begins a word of its folded text (util/WordStarts.h); deleted messages, service messages
// and messages not yet accepted never match. Hits come newest first, a page at a time, each page
// read below the key of the last hit before it.
//
// With the word index of data/MessageWords.h complete, the index names the candidates and each is
// matched again; without it (no FTS5, or a file still being indexed) the table is scanned. Both
// ways find the same messages.
//
// Every search opens its own read-only connection to the database file and registers the match
// function on it, so it can run on a worker while the app's own connection writes; the query only
// ever reaches SQL as the function's bound words, never as SQL text.

#include "models/ChatMessage.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

struct LocalHitKey {
    qint64 createdAt = 0; // the stored creation time
    qint64 chatId = 0;
    qint64 seq = 0;
    bool operator==(const LocalHitKey &) const = default;
};

struct LocalHits {
    QList<ChatMessage> messages;
    std::optional<LocalHitKey> next; // the key to read the next page below; none after the last
    bool byIndex = false;            // found through the word index rather than by a scan
};

enum class LocalSearchWay {
    best, // the index when it is complete, a scan otherwise
    scan, // always a scan
};

class LocalSearch {
public:
    // On the calling thread. A file that can't be opened, or read, finds nothing.
    static LocalHits run(const QString &path, const QString &query, std::optional<LocalHitKey> below, int limit,
                         LocalSearchWay way = LocalSearchWay::best);
    // The same on a worker thread.
    static QCoro::Task<LocalHits> start(QString path, QString query, std::optional<LocalHitKey> below, int limit);
};

} // namespace quillmar
