// LocalDb beside the same work done with bare sqlite3 calls in this process: the same SQL on
// the same rows, the row form built and read by ChatMessage::toRow/fromRow (its JSON columns
// encoded and decoded) on both sides, so the difference is LocalDb's own layer.
//
//   quillmar_LocalDb_bench                     all of them
//   quillmar_LocalDb_bench --benchmark_filter=Insert
#include "data/LocalDb.h"
#include "data/MessageWords.h"
#include "util/Json.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>

using namespace quillmar;

namespace {

// Times LocalDb against BareDb, a small wrapper that keeps its sqlite3 statements prepared for its
// whole life. The insert cases write the shared list from messages() into a new database on each
// iteration. The newest-page and pending cases open the one file that filledFile() fills on first
// use, so nothing may change that file's rows. Deleting a chat destroys its data, so that case
// fills a file of its own each time.
constexpr int kMessages = 100000;
// Messages per transaction in the insert cases: 100,000 / 100 gives 1,000 commits per iteration on
// each side.
constexpr int kBatch = 100;
constexpr qint64 kChat = 1;

// The schema and statements LocalDb uses, written out for the bare side.
constexpr const char *kSchema =
    "CREATE TABLE chats (id INTEGER PRIMARY KEY, data TEXT NOT NULL, sort_key INTEGER NOT NULL);"
    "CREATE TABLE messages (chat_id INTEGER NOT NULL, sender_id INTEGER NOT NULL, client_msg_id TEXT NOT NULL, "
    "seq INTEGER, text TEXT NOT NULL, reply_to_seq INTEGER, created_at INTEGER NOT NULL, edited_at INTEGER, "
    "deleted INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'text', media TEXT, "
    "local TEXT, extra TEXT, PRIMARY KEY (chat_id, sender_id, client_msg_id));"
    "CREATE INDEX ix_messages_seq ON messages (chat_id, seq);"
    "CREATE INDEX ix_messages_pending ON messages (created_at) WHERE status = 'pending';"
    "CREATE TABLE users (id INTEGER PRIMARY KEY, data TEXT NOT NULL);"
    "CREATE TABLE drafts (chat_id INTEGER PRIMARY KEY, text TEXT NOT NULL);"
    "CREATE TABLE found (key TEXT PRIMARY KEY, data TEXT NOT NULL, at INTEGER NOT NULL);"
    "CREATE VIRTUAL TABLE message_words USING fts5(words, tokenize = 'unicode61 remove_diacritics 0');"
    "CREATE TABLE message_words_backlog (next_rowid INTEGER NOT NULL, last_rowid INTEGER NOT NULL);"
    "PRAGMA user_version = 7;";
// The order here is a contract: kInsert's ?1 to ?14, the result columns of both selects and
// kColumns all follow it. A column added or moved must change in all of them, or values land under
// the wrong name.
#define COLUMNS                                                                                    \
    "chat_id, sender_id, client_msg_id, seq, text, reply_to_seq, created_at, edited_at, deleted, " \
    "status, kind, media, local, extra"
// On a repeated key the row is updated in place and keeps its rowid. The word index is keyed by
// that rowid, so a replace that deleted and re-inserted the row would leave the old words pointing
// at nothing.
constexpr const char *kInsert =
    "INSERT INTO messages (" COLUMNS ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) "
    "ON CONFLICT (chat_id, sender_id, client_msg_id) DO UPDATE SET seq = excluded.seq, text = excluded.text, "
    "reply_to_seq = excluded.reply_to_seq, created_at = excluded.created_at, edited_at = excluded.edited_at, "
    "deleted = excluded.deleted, status = excluded.status, kind = excluded.kind, media = excluded.media, "
    "local = excluded.local, extra = excluded.extra";
// The message's words in the search's index, keyed by its rowid.
constexpr const char *kInsertWords =
    "INSERT OR REPLACE INTO message_words (rowid, words) VALUES ((SELECT rowid FROM messages WHERE chat_id = ?1 "
    "AND sender_id = ?2 AND client_msg_id = ?3), ?4)";
// Messages without a seq cannot be ordered by it, so they are read apart, by creation time.
// BareDb::latest runs this one first and gives what is left of the limit to the next statement.
constexpr const char *kLatestUnsequenced =
    "SELECT " COLUMNS " FROM messages WHERE chat_id = ?1 AND seq IS NULL ORDER BY created_at DESC LIMIT ?2";
constexpr const char *kLatestSequenced =
    "SELECT " COLUMNS " FROM messages WHERE chat_id = ?1 AND seq IS NOT NULL ORDER BY seq DESC, created_at DESC LIMIT ?2";
#undef COLUMNS
// Same order as COLUMNS: entry i is result column i and bind parameter i + 1, since sqlite3 counts
// columns from 0 and parameters from 1. The names are also the keys of the DbRow.
const char *const kColumns[] = {"chat_id", "sender_id", "client_msg_id", "seq", "text", "reply_to_seq", "created_at",
                                "edited_at", "deleted", "status", "kind", "media", "local", "extra"};

// Messages of one chat, a tenth of them with a photo and formatted text.
QList<ChatMessage> makeMessages()
{
    QList<ChatMessage> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        ChatMessage message;
        message.chatId = kChat;
        message.senderId = 100 + i % 7;
        // Padded to 12 digits, so i = 42 ends in 000000000042. Every id differs, so in a new file
        // no insert takes the ON CONFLICT path.
        message.clientMsgId = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        // Runs from 1 to 100,000 and is never empty, so the newest page of this data comes wholly
        // from the sequenced statement.
        message.seq = i + 1;
        message.text = QStringLiteral("Message number %1, with a few words of ordinary chat text.").arg(i);
        // One second apart, so creation time and seq give the same order.
        message.createdAt = Timestamp::fromMsecs(1'700'000'000'000 + qint64(i) * 1000);
        if (i % 10 == 0) {
            MediaInfo media;
            media.id = QStringLiteral("media-%1").arg(i);
            media.kind = QStringLiteral("photo");
            media.mime = QStringLiteral("image/jpeg");
            media.size = 123456;
            media.width = 1280;
            media.height = 960;
            message.kind = QStringLiteral("photo");
            message.media = media;
            // Offset 0 and length 7 mark the word "Message" at the start of the text as bold.
            message.extra = QJsonObject{{QStringLiteral("entities"),
                                         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("bold")},
                                                                {QStringLiteral("offset"), 0},
                                                                {QStringLiteral("length"), 7}}}}};
        }
        messages.append(message);
    }
    return messages;
}

// Built on the first call and then shared. Callers fetch it before their loop or while the timing
// is paused, so building the list is never measured.
const QList<ChatMessage> &messages()
{
    static const QList<ChatMessage> all = makeMessages();
    return all;
}

// SkipWithError only marks the run as failed and does not leave the benchmark function, so the
// caller has to return right after this.
void fail(benchmark::State &state, sqlite3 *db, const char *what)
{
    state.SkipWithError((QByteArray(what) + ": " + sqlite3_errmsg(db)).constData());
}

// ---- bare sqlite3 ----------------------------------------------------------------------------

class BareDb {
public:
    // The order matters: the tables must exist before the four statements are prepared, because
    // sqlite3 resolves table names when preparing. The schema runs only when user_version is 0, as
    // in a new file, and sets it to 7 at its end, so opening the same file again leaves the tables
    // alone.
    explicit BareDb(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db, 2000);
        // In WAL mode with synchronous NORMAL a commit does not wait for a sync to disk; that is
        // left to checkpoints. Other settings would change what the insert case measures.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        int version = 0;
        sqlite3_stmt *read = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr);
        if (sqlite3_step(read) == SQLITE_ROW)
            version = sqlite3_column_int(read, 0);
        sqlite3_finalize(read);
        if (version == 0)
            sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        // The persistent flag tells sqlite3 that the statement will be kept and reused many times.
        sqlite3_prepare_v3(db, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
        sqlite3_prepare_v3(db, kInsertWords, -1, SQLITE_PREPARE_PERSISTENT, &insertWords, nullptr);
        sqlite3_prepare_v3(db, kLatestUnsequenced, -1, SQLITE_PREPARE_PERSISTENT, &unsequenced, nullptr);
        sqlite3_prepare_v3(db, kLatestSequenced, -1, SQLITE_PREPARE_PERSISTENT, &sequenced, nullptr);
    }
    // Statements go before the connection: sqlite3_close_v2 keeps a connection alive while any of
    // its statements remains.
    ~BareDb()
    {
        sqlite3_finalize(insert);
        sqlite3_finalize(insertWords);
        sqlite3_finalize(unsequenced);
        sqlite3_finalize(sequenced);
        sqlite3_close_v2(db);
    }

    // Writes the batch in one transaction, each message followed by its words. Any failed step
    // rolls the whole batch back and returns false, so no message is kept without its index entry.
    bool saveBatch(const QList<ChatMessage> &batch)
    {
        // Made once, so the key strings are not built again for every batch.
        static const QList<QString> names = [] {
            QList<QString> list;
            for (const char *name : kColumns)
                list.append(QString::fromLatin1(name));
            return list;
        }();
        // IMMEDIATE takes the write lock at the start, so a busy database shows here, before any
        // row has been bound.
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        for (const ChatMessage &message : batch) {
            const DbRow row = message.toRow();
            for (int i = 0; i < names.size(); ++i) {
                const QVariant value = row.value(names[i]);
                // Null is tested first, so an absent seq is stored as SQL NULL and not as 0; the
                // two page queries tell rows apart by exactly that.
                if (value.isNull()) {
                    sqlite3_bind_null(insert, i + 1);
                } else if (value.typeId() == QMetaType::QString) {
                    const QByteArray text = value.toString().toUtf8();
                    // The UTF-8 bytes die at the end of this block, before the statement is
                    // stepped, so sqlite3 must take its own copy.
                    sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(insert, i + 1, value.toLongLong());
                }
            }
            int code = sqlite3_step(insert);
            // A reset makes the statement ready for the next message but keeps its bound values;
            // the call after it drops them.
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            // The words can follow only a stored message, because their statement looks up the
            // rowid of the row just written.
            if (code == SQLITE_DONE) {
                const QByteArray clientId = message.clientMsgId.toUtf8();
                const QByteArray words = messageWords::indexedText(message.text).toUtf8();
                sqlite3_bind_int64(insertWords, 1, message.chatId);
                sqlite3_bind_int64(insertWords, 2, message.senderId);
                sqlite3_bind_text(insertWords, 3, clientId.constData(), int(clientId.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insertWords, 4, words.constData(), int(words.size()), SQLITE_TRANSIENT);
                code = sqlite3_step(insertWords);
                sqlite3_reset(insertWords);
            }
            if (code != SQLITE_DONE) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return false;
            }
        }
        return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Returns up to `limit` messages, oldest first, with those lacking a seq at the newest end.
    // With a limit of 50 and 3 such messages, the second query asks for 47. Both queries give
    // newest first, so one reversal at the end orders the whole page.
    QList<ChatMessage> latest(qint64 chatId, int limit)
    {
        QList<ChatMessage> newestFirst;
        sqlite3_bind_int64(unsequenced, 1, chatId);
        sqlite3_bind_int64(unsequenced, 2, limit);
        readRows(unsequenced, newestFirst);
        const int taken = int(newestFirst.size());
        if (taken < limit) {
            sqlite3_bind_int64(sequenced, 1, chatId);
            sqlite3_bind_int64(sequenced, 2, limit - taken);
            readRows(sequenced, newestFirst);
        }
        std::reverse(newestFirst.begin(), newestFirst.end());
        return newestFirst;
    }

    // Public so that a benchmark can pass it to fail().
    sqlite3 *db = nullptr;
    sqlite3_stmt *insertWords = nullptr;

private:
    // Steps the bound statement to its end, appends each row as a message, then resets it for the
    // next call. A NULL column goes in as an empty QVariant under its name.
    static void readRows(sqlite3_stmt *stmt, QList<ChatMessage> &into)
    {
        static const QList<QString> names = [] {
            QList<QString> list;
            for (const char *name : kColumns)
                list.append(QString::fromLatin1(name));
            return list;
        }();
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            DbRow row;
            for (int i = 0; i < names.size(); ++i) {
                QVariant value;
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER: value = QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, i)); break;
                case SQLITE_TEXT:
                    value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                              sqlite3_column_bytes(stmt, i));
                    break;
                default: break;
                }
                row.insert(names[i], value);
            }
            try {
                // A row that ChatMessage cannot decode is left out and the reading goes on; the
                // page then comes out shorter, which NewestPageBare reports as an error.
                into.append(ChatMessage::fromRow(row));
            } catch (const json::TypeError &) {
            }
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *unsequenced = nullptr;
    sqlite3_stmt *sequenced = nullptr;
};

// ---- inserting 100,000 messages in batches -------------------------------------------------

void InsertBatchesLocalDb(benchmark::State &state)
{
    const QList<ChatMessage> &all = messages();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = LocalDb::openFile(dir.filePath(QStringLiteral("quillmar_1.db")));
        state.ResumeTiming();
        for (qsizetype start = 0; start < all.size(); start += kBatch)
            db->saveMessages(all.mid(start, kBatch));
        state.PauseTiming();
        // Closed here, while the timing is paused, so that closing the database does not count as
        // inserting.
        db.reset();
        state.ResumeTiming();
    }
    // Counts messages, not batches, so the reported rate is messages per second.
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void InsertBatchesBare(benchmark::State &state)
{
    const QList<ChatMessage> &all = messages();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = std::make_unique<BareDb>(dir.filePath(QStringLiteral("quillmar_1.db")));
        state.ResumeTiming();
        for (qsizetype start = 0; start < all.size(); start += kBatch) {
            // The same list copy LocalDb's caller makes, so both sides do the same work.
            const QList<ChatMessage> batch = all.mid(start, kBatch);
            if (!db->saveBatch(batch)) {
                fail(state, db->db, "insert");
                return;
            }
        }
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// ---- the newest page of a chat of 100,000 messages -----------------------------------------

// One file with the whole chat, made once and read by both sides.
const QString &filledFile()
{
    // Static, so the directory outlives every benchmark that reads the file and is removed when
    // the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("quillmar_1.db"));
        auto db = LocalDb::openFile(file);
        const QList<ChatMessage> &all = messages();
        // Larger batches than in the insert cases, 100 commits instead of 1,000, since this
        // filling is only preparation.
        for (qsizetype start = 0; start < all.size(); start += 1000)
            db->saveMessages(all.mid(start, 1000));
        return file;
    }();
    return path;
}

void NewestPageLocalDb(benchmark::State &state)
{
    // The file is filled and opened before the loop, so only the page reads are timed.
    auto db = LocalDb::openFile(filledFile());
    for (auto _ : state) {
        QList<ChatMessage> page = db->latestMessages(kChat);
        // A short page would look faster than it is, so it ends the run with an error.
        if (page.size() != LocalDb::pageSize) {
            state.SkipWithError("short page");
            return;
        }
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(state.iterations() * LocalDb::pageSize);
}

void NewestPageBare(benchmark::State &state)
{
    BareDb db(filledFile());
    for (auto _ : state) {
        QList<ChatMessage> page = db.latest(kChat, LocalDb::pageSize);
        if (page.size() != LocalDb::pageSize) {
            state.SkipWithError("short page");
            return;
        }
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(state.iterations() * LocalDb::pageSize);
}

// ---- the calls that grow with the cache (LocalDb alone) ------------------------------------

// pendingMessages scans the whole messages table: it runs once at start.
void PendingScanLocalDb(benchmark::State &state)
{
    auto db = LocalDb::openFile(filledFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(db->pendingMessages());
}

// deleteChat removes every message of the chat in one transaction.
void DeleteChatLocalDb(benchmark::State &state)
{
    // Each pass fills a new file with the timing paused, since the chat can be deleted only once.
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = LocalDb::openFile(dir.filePath(QStringLiteral("quillmar_1.db")));
        const QList<ChatMessage> &all = messages();
        for (qsizetype start = 0; start < all.size(); start += 1000)
            db->saveMessages(all.mid(start, 1000));
        state.ResumeTiming();
        db->deleteChat(kChat);
    }
}

} // namespace

// The count is fixed because one iteration writes 100,000 messages; otherwise the library would
// choose how often to repeat it.
BENCHMARK(InsertBatchesLocalDb)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(InsertBatchesBare)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(NewestPageLocalDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(NewestPageBare)->Unit(benchmark::kMicrosecond);
BENCHMARK(PendingScanLocalDb)->Unit(benchmark::kMillisecond);
// Three passes mean 300,000 messages saved as untimed preparation, so raising this number
// lengthens the run far more than the reported time suggests.
BENCHMARK(DeleteChatLocalDb)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
