/*
 * Fills the word index for messages already stored, and tells searches whether that index can be
 * relied on. The backlog table holds the rowid range still to do; each batch indexes some rows and
 * moves the range's start in one transaction, so an interrupted run continues where the last
 * committed batch ended. The index counts as complete once the backlog has no row. Index text and
 * query terms are also built here, and they have to agree for a lookup to find its candidates.
 */
#include "data/MessageWords.h"

#include "util/Log.h"
#include "util/SearchMatch.h"

#include <QFile>
#include <QThread>

#include <sqlite3.h>

namespace quillmar::messageWords {

namespace {

// Looks by name only, whatever the kind of schema entry; a failed prepare reads as absent.
bool hasTable(sqlite3 *db, const char *name)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = ?1", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

// Goes by whole code points, so a letter outside the basic plane is tested as itself and not as
// two surrogates.
bool seenByIndex(const QString &word)
{
    for (const char32_t c : word.toUcs4())
        if (QChar::isLetterOrNumber(c))
            return true;
    return false;
}

// One batch in one write transaction: SQLITE_DONE when the backlog is done, SQLITE_OK when more
// is left, an error code otherwise.
int indexBatch(sqlite3 *db)
{
    // Takes the write lock at once, so no other connection can change messages or backlog between
    // the reads and the writes below. When it fails, no transaction is open and there is nothing
    // to roll back.
    if (int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); code != SQLITE_OK)
        return code;
    // Undoes the index rows together with the mark, so the next attempt begins at the same
    // next_rowid.
    const auto fail = [db](int code) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return code;
    };
    if (!hasTable(db, "message_words_backlog"))
        return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_DONE : fail(SQLITE_ERROR);
    sqlite3_stmt *backlog = nullptr;
    if (int code = sqlite3_prepare_v2(db, "SELECT next_rowid, last_rowid FROM message_words_backlog", -1, &backlog, nullptr);
        code != SQLITE_OK)
        return fail(code);
    const bool waiting = sqlite3_step(backlog) == SQLITE_ROW;
    const qint64 next = waiting ? sqlite3_column_int64(backlog, 0) : 0;
    const qint64 last = waiting ? sqlite3_column_int64(backlog, 1) : 0;
    sqlite3_finalize(backlog);
    if (!waiting)
        return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_DONE : fail(SQLITE_ERROR);

    sqlite3_stmt *read = nullptr;
    sqlite3_stmt *write = nullptr;
    // The limit counts rows, not rowids, so gaps left by deleted messages don't shorten a batch.
    // The ascending order makes the last rowid read the highest one handled.
    int code = sqlite3_prepare_v2(db, "SELECT rowid, text FROM messages WHERE rowid >= ?1 AND rowid <= ?2 ORDER BY rowid LIMIT ?3",
                                  -1, &read, nullptr);
    // Replacing lets a row that already has an index entry be done again without a conflict.
    if (code == SQLITE_OK)
        code = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO message_words (rowid, words) VALUES (?1, ?2)", -1, &write, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(read);
        return fail(code);
    }
    sqlite3_bind_int64(read, 1, next);
    sqlite3_bind_int64(read, 2, last);
    sqlite3_bind_int(read, 3, kBatchRows);
    int rows = 0;
    qint64 reached = next - 1;
    while ((code = sqlite3_step(read)) == SQLITE_ROW) {
        ++rows;
        reached = sqlite3_column_int64(read, 0);
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(read, 1));
        const QByteArray words = indexedText(QString::fromUtf8(text, sqlite3_column_bytes(read, 1))).toUtf8();
        sqlite3_bind_int64(write, 1, reached);
        // SQLite keeps its own copy, as the binding outlasts this pass of the loop while `words`
        // does not.
        sqlite3_bind_text(write, 2, words.constData(), int(words.size()), SQLITE_TRANSIENT);
        const int wrote = sqlite3_step(write);
        // A stepped statement must be reset before it can be bound again for the next row.
        sqlite3_reset(write);
        if (wrote != SQLITE_DONE) {
            code = wrote;
            break;
        }
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    if (code != SQLITE_DONE)
        return fail(code);

    // A short batch means the range has run out. With last at 500, a full batch ending at 300 sets
    // next_rowid to 301, while a full one ending at 500 is done without a further empty batch.
    const bool done = rows < kBatchRows || reached >= last;
    sqlite3_stmt *mark = nullptr;
    // Finishing removes the row and leaves the table, which is why complete() looks for rows as
    // well as for the table.
    code = sqlite3_prepare_v2(db, done ? "DELETE FROM message_words_backlog" : "UPDATE message_words_backlog SET next_rowid = ?1",
                              -1, &mark, nullptr);
    if (code != SQLITE_OK)
        return fail(code);
    if (!done)
        sqlite3_bind_int64(mark, 1, reached + 1);
    code = sqlite3_step(mark);
    sqlite3_finalize(mark);
    if (code != SQLITE_DONE)
        return fail(code);
    // A COMMIT that fails as busy leaves the transaction open, so it too goes through the
    // rollback.
    if ((code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(code);
    return done ? SQLITE_DONE : SQLITE_OK;
}

} // namespace

bool available()
{
    return sqlite3_compileoption_used("ENABLE_FTS5") != 0;
}

// Must fold the way the query's words are folded, or the index would miss messages that a scan
// finds.
QString indexedText(const QString &text)
{
    return foldForSearch(text);
}

// Each word becomes a quoted prefix term, and terms side by side must all match: foo, a"b and --
// give "foo"* "a""b"*. The dropped -- is still tested by the search's own match function.
QString indexQuery(const QStringList &words)
{
    QStringList terms;
    for (const QString &word : words)
        if (seenByIndex(word)) {
            QString quoted = word;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            terms.append(QLatin1Char('"') + quoted + QStringLiteral("\"*"));
        }
    return terms.join(QLatin1Char(' '));
}

// Asks for FTS5 as well, since a file can hold the table while the SQLite library in use can't
// read it.
bool present(sqlite3 *db)
{
    return available() && hasTable(db, "message_words");
}

// Any doubt, such as a failed prepare or step, answers false, and the search then scans.
bool complete(sqlite3 *db)
{
    if (!present(db))
        return false;
    if (!hasTable(db, "message_words_backlog"))
        return true;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM message_words_backlog", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const int code = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return code == SQLITE_DONE;
}

// Meant for a worker thread, as it sleeps and blocks. The flag is looked at between batches only,
// so a batch under way is finished first; what remains stays in the backlog for a later call.
void indexBacklog(const QString &path, const std::shared_ptr<std::atomic<bool>> &stop)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    // Kept short so that a wait for the lock doesn't hold up the look at the stop flag for long.
    sqlite3_busy_timeout(db, 200);
    int batches = 0;
    while (!stop->load()) {
        const int code = indexBatch(db);
        if (code == SQLITE_DONE) {
            if (batches > 0)
                logNote(QStringLiteral("local search: the kept messages are indexed"));
            break;
        }
        if (code == SQLITE_OK) {
            ++batches;
            QThread::msleep(2); // lets the app's own writes in between batches
            continue;
        }
        // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
        // SQLITE_BUSY. A lock held elsewhere is retried after a pause; any other error ends the
        // run with the backlog still in place.
        if ((code & 0xff) != SQLITE_BUSY && (code & 0xff) != SQLITE_LOCKED) {
            logNote(QStringLiteral("local search: indexing stopped: %1").arg(QString::fromUtf8(sqlite3_errstr(code))));
            break;
        }
        QThread::msleep(100);
    }
    sqlite3_close_v2(db);
}

} // namespace quillmar::messageWords
