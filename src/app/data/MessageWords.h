#pragma once
// The word index of kept messages: an FTS5 table "message_words" beside `messages`, one row per
// message under the message's rowid, holding its folded text. LocalDb writes it in the same
// transaction as every save and delete of its own; a file written by a client that doesn't keep
// it (an older one, or a build whose SQLite lacks FTS5) is marked in "message_words_backlog" and
// indexed again in batches on a worker. Until then searches scan the table instead.
//
// The index only narrows the search: every hit is read back from `messages` and matched again
// with the words of util/WordStarts.h, so the two ways always find the same messages.

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

struct sqlite3;

namespace quillmar {

namespace messageWords {

constexpr const char *kCreate =
    "CREATE VIRTUAL TABLE message_words USING fts5(words, tokenize = 'unicode61 remove_diacritics 0')";
constexpr const char *kCreateBacklog =
    "CREATE TABLE IF NOT EXISTS message_words_backlog (next_rowid INTEGER NOT NULL, last_rowid INTEGER NOT NULL)";
constexpr int kBatchRows = 500;

// Whether the linked SQLite has FTS5.
bool available();
// What the index keeps of a message's text.
QString indexedText(const QString &text);
// The index query for words from messageQueryWords: each word as a quoted prefix, all required.
// Words the index can't see (no letter or digit) are left to the check that follows; empty when
// none is left.
QString indexQuery(const QStringList &words);
// Whether `db` has the table and nothing is waiting to be indexed.
bool complete(sqlite3 *db);
// Whether `db` has the table (whatever it holds).
bool present(sqlite3 *db);

// Indexes what the file's backlog names, a batch per transaction, on the calling thread, until
// the backlog is done or `stop` is set. A busy file is tried again a little later.
void indexBacklog(const QString &path, const std::shared_ptr<std::atomic<bool>> &stop);

} // namespace messageWords

} // namespace quillmar
