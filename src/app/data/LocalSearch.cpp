/*
 * Answers one page of a search by running a single SELECT over the stored messages, with the word
 * test done by a function registered on the connection. The query is split into words first; these
 * then serve both as the data of that function and as the source of the index query. Both forms of
 * the SELECT share their columns, filters and order, so paging and decoding are the same whether
 * or not the index narrows the candidates. Everything borrowed by the connection or the statement
 * lives in run's own frame, which makes a call independent of other threads.
 */
#include "data/LocalSearch.h"

#include "data/MessageWords.h"
#include "models/MessageRow.h"
#include "util/Log.h"
#include "util/WordStarts.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <array>
#include <memory>

namespace quillmar {

namespace {

// The column order is a contract: messageFromRowValues takes the values by position, and run reads
// columns 0, 3 and 6 for the page key. The row comparison goes left to right, so below (100, 7, 5)
// come (100, 7, 4) and (100, 6, 9), but not (100, 7, 5) itself.
#define QUILLMAR_SEARCH_SELECT                                                                       \
    "SELECT chat_id, sender_id, client_msg_id, seq, text, reply_to_seq, created_at, edited_at, deleted, " \
    "status, kind, media, local, extra FROM messages "                                                 \
    "WHERE deleted = 0 AND seq IS NOT NULL AND kind <> 'service' "                                     \
    "AND (?1 IS NULL OR (created_at, chat_id, seq) < (?1, ?2, ?3)) AND qm_words_begin(text) "
// Sorts by the same three columns as the key comparison; with any other order, pages would overlap
// or leave messages out.
#define QUILLMAR_SEARCH_ORDER " ORDER BY created_at DESC, chat_id DESC, seq DESC LIMIT ?4"

constexpr const char *kScanSql = QUILLMAR_SEARCH_SELECT QUILLMAR_SEARCH_ORDER;
// The index's candidates, each read back by rowid and matched again.
constexpr const char *kIndexSql = QUILLMAR_SEARCH_SELECT
    "AND rowid IN (SELECT rowid FROM message_words WHERE message_words MATCH ?5)" QUILLMAR_SEARCH_ORDER;

// qm_words_begin(text): 1 when the search's words (the function's own data) all begin words of
// it. Read in place as UTF-8: every row of a scan passes through here.
void wordsBeginFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    // Borrowed from run's frame, so the list must outlive every statement that calls this
    // function.
    const auto *words = static_cast<const QStringList *>(sqlite3_user_data(context));
    // The text is fetched before its length, because fetching may convert the value to UTF-8 and
    // the length must be that of the converted form. A NULL text counts as no match.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const int length = sqlite3_value_bytes(values[0]);
    sqlite3_result_int(context, text && wordsBeginUtf8(text, length, *words) ? 1 : 0);
}

// Copies the value out: SQLite's text and blob pointers are good only until the statement steps
// on.
QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    case SQLITE_NULL: return QVariant();
    default:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)), sqlite3_column_bytes(stmt, column));
    }
}

struct Closer {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};

} // namespace

LocalHits LocalSearch::run(const QString &path, const QString &query, std::optional<LocalHitKey> below, int limit,
                           LocalSearchWay way)
{
    LocalHits hits;
    const QStringList words = messageQueryWords(query);
    // The limit is tested too, since SQLite takes a negative LIMIT as no limit at all.
    if (words.isEmpty() || limit <= 0)
        return hits;
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the result is looked at, because a failed open usually still hands back a
    // handle that has to be closed.
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (opened != SQLITE_OK)
        return hits;
    sqlite3_busy_timeout(db.get(), 2000);
    // The function gets a pointer to `words`, which is declared before `db` and therefore
    // destroyed after the connection.
    if (sqlite3_create_function_v2(db.get(), "qm_words_begin", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   const_cast<QStringList *>(&words), wordsBeginFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return hits;
    // The index query is only ever bound: each word a quoted string, so its syntax is text.
    const QByteArray indexQuery = messageWords::indexQuery(words).toUtf8();
    // A query whose words hold no letter or digit gives an empty index query and is scanned
    // instead.
    hits.byIndex = way == LocalSearchWay::best && !indexQuery.isEmpty() && messageWords::complete(db.get());
    sqlite3_stmt *rawStmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), hits.byIndex ? kIndexSql : kScanSql, -1, &rawStmt, nullptr) != SQLITE_OK) {
        logNote(QStringLiteral("local search: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.get()))));
        return hits;
    }
    std::unique_ptr<sqlite3_stmt, Closer> stmt(rawStmt);
    // Without a key the first three parameters stay unbound, which SQLite reads as NULL, and the
    // `?1 IS NULL` branch lets every row through.
    if (below) {
        sqlite3_bind_int64(stmt.get(), 1, below->createdAt);
        sqlite3_bind_int64(stmt.get(), 2, below->chatId);
        sqlite3_bind_int64(stmt.get(), 3, below->seq);
    }
    sqlite3_bind_int(stmt.get(), 4, limit);
    if (hits.byIndex)
        sqlite3_bind_text(stmt.get(), 5, indexQuery.constData(), int(indexQuery.size()), SQLITE_STATIC);
    LocalHitKey last;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        std::array<QVariant, messageRowColumnCount> values;
        for (int i = 0; i < messageRowColumnCount; ++i)
            values[std::size_t(i)] = columnValue(stmt.get(), i);
        last = {sqlite3_column_int64(stmt.get(), 6), sqlite3_column_int64(stmt.get(), 0), sqlite3_column_int64(stmt.get(), 3)};
        try {
            hits.messages.append(messageFromRowValues(values));
        } catch (const std::exception &) {
            // A row this build can't read is skipped; the page's key still moves past it.
        }
    }
    if (hits.messages.size() >= limit)
        hits.next = last;
    return hits;
}

// Path and query are taken by value and moved into the worker's lambda, so nothing refers to the
// caller's strings while the search runs.
QCoro::Task<LocalHits> LocalSearch::start(QString path, QString query, std::optional<LocalHitKey> below, int limit)
{
    // Named first: g++ 12 destroys a capturing temporary inside a co_await twice.
    QFuture<LocalHits> reading =
        QtConcurrent::run([path = std::move(path), query = std::move(query), below, limit] { return run(path, query, below, limit); });
    LocalHits hits = co_await std::move(reading);
    co_return hits;
}

} // namespace quillmar
