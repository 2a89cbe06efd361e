/*
 * Keeps one SQLite file per user with chats, messages, users, drafts and recent search entries,
 * and an index of message words beside them. Opening runs openHandle, then prepareFile, which
 * creates or upgrades the tables and may start a background run that indexes older messages. Reads
 * and writes then run inside guarded, through Statement guards over one shared cache of prepared
 * statements. When SQLite reports the file unreadable, guarded moves it aside and starts a fresh
 * one, but the failed call still throws. Word rows are tied to messages by rowid, so they are
 * written after the message row and removed before it.
 */
#include "data/LocalDb.h"

#include "data/MessageWords.h"
#include "models/MessageRow.h"

#include "config/AppConfig.h"
#include "util/Json.h"
#include "util/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace quillmar {

namespace {

// ---- schema --------------------------------------------------------------------------------

constexpr const char *createChats =
    "CREATE TABLE chats (id INTEGER PRIMARY KEY, data TEXT NOT NULL, sort_key INTEGER NOT NULL)";
// The key leaves seq out, so a message stored without a seq and saved again with one stays a
// single row. The word index relies on the implicit rowid; no column is an alias for it, so a
// VACUUM could renumber the rows and break that link.
constexpr const char *createMessages =
    "CREATE TABLE messages (chat_id INTEGER NOT NULL, sender_id INTEGER NOT NULL, "
    "client_msg_id TEXT NOT NULL, seq INTEGER, text TEXT NOT NULL, reply_to_seq INTEGER, "
    "created_at INTEGER NOT NULL, edited_at INTEGER, deleted INTEGER NOT NULL DEFAULT 0, "
    "status TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'text', media TEXT, local TEXT, extra TEXT, "
    "PRIMARY KEY (chat_id, sender_id, client_msg_id))";
// Not unique, so rows of one chat may share a seq. NULLs are indexed as well, which is what lets
// the unacknowledged rows be found by key.
constexpr const char *createSeqIndex = "CREATE INDEX ix_messages_seq ON messages (chat_id, seq)";
// Only the rows still waiting to go out, oldest first: the catch-up's resend reads them without
// walking every stored message. "IF NOT EXISTS": an older client sets a file it found newer back
// to its own version, so a file of version 6 may already have it.
constexpr const char *createPendingIndex =
    "CREATE INDEX IF NOT EXISTS ix_messages_pending ON messages (created_at) WHERE status = 'pending'";
// Run for a new file and also by an upgrade in prepareFile, as are createDrafts and createFound. A
// column added here reaches files that already have the table only through an upgrade step of its
// own.
constexpr const char *createUsers = "CREATE TABLE users (id INTEGER PRIMARY KEY, data TEXT NOT NULL)";
constexpr const char *createDrafts = "CREATE TABLE drafts (chat_id INTEGER PRIMARY KEY, text TEXT NOT NULL)";
constexpr const char *createFound =
    "CREATE TABLE found (key TEXT PRIMARY KEY, data TEXT NOT NULL, at INTEGER NOT NULL)";

// ---- statements ----------------------------------------------------------------------------

// The message columns in table order; reads select them in this order and inserts bind them so.
#define QUILLMAR_MESSAGE_COLUMNS                                                                   \
    "chat_id, sender_id, client_msg_id, seq, text, reply_to_seq, created_at, edited_at, deleted, " \
    "status, kind, media, local, extra" // the names and order of messageRowColumns()

// Takes the write lock at the start, so waiting for another writer happens here, under the busy
// timeout. A plain BEGIN that read first could fail halfway, when its first write finds that
// another connection has written meanwhile.
constexpr std::string_view sqlBegin = "BEGIN IMMEDIATE";
constexpr std::string_view sqlCommit = "COMMIT";

// Replacing is harmless for this table because its id is the rowid and stays the same;
// sqlSaveMessage has to update in place instead.
constexpr std::string_view sqlSaveChat = "INSERT OR REPLACE INTO chats (id, data, sort_key) VALUES (?1, ?2, ?3)";
constexpr std::string_view sqlLoadChats = "SELECT id, data FROM chats ORDER BY sort_key DESC";
constexpr std::string_view sqlDeleteChat = "DELETE FROM chats WHERE id = ?1";
constexpr std::string_view sqlDeleteChatMessages = "DELETE FROM messages WHERE chat_id = ?1";

// An update in place keeps the row's rowid, which the word index is keyed by.
constexpr std::string_view sqlSaveMessage =
    "INSERT INTO messages (" QUILLMAR_MESSAGE_COLUMNS
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) "
    "ON CONFLICT (chat_id, sender_id, client_msg_id) DO UPDATE SET seq = excluded.seq, text = excluded.text, "
    "reply_to_seq = excluded.reply_to_seq, created_at = excluded.created_at, edited_at = excluded.edited_at, "
    "deleted = excluded.deleted, status = excluded.status, kind = excluded.kind, media = excluded.media, "
    "local = excluded.local, extra = excluded.extra";
// The rowid is looked up by the message's key, so it is found whether the save inserted the row or
// updated it. The message row must therefore exist first.
constexpr std::string_view sqlSaveWords =
    "INSERT OR REPLACE INTO message_words (rowid, words) VALUES ((SELECT rowid FROM messages WHERE chat_id = ?1 "
    "AND sender_id = ?2 AND client_msg_id = ?3), ?4)";
constexpr std::string_view sqlDeleteWords = "DELETE FROM message_words WHERE rowid = ?1";
// These rowid queries feed forgetWords. Each has to select the same rows as the DELETE it is
// paired with, or word rows would outlive their messages.
constexpr std::string_view sqlChatRowids = "SELECT rowid FROM messages WHERE chat_id = ?1";
constexpr std::string_view sqlMessageRowid =
    "SELECT rowid FROM messages WHERE chat_id = ?1 AND sender_id = ?2 AND client_msg_id = ?3";
constexpr std::string_view sqlSeqRowids = "SELECT rowid FROM messages WHERE chat_id = ?1 AND seq = ?2";
constexpr std::string_view sqlUpToRowids = "SELECT rowid FROM messages WHERE chat_id = ?1 AND seq IS NOT NULL AND seq <= ?2";
// The newest page is two reads by key, each served by ix_messages_seq: the unacknowledged rows
// (seq NULL) newest first, then the sequenced rows from the highest seq down.
constexpr std::string_view sqlLatestUnsequenced =
    "SELECT " QUILLMAR_MESSAGE_COLUMNS " FROM messages WHERE chat_id = ?1 AND seq IS NULL "
    "ORDER BY created_at DESC LIMIT ?2";
constexpr std::string_view sqlLatestSequenced =
    "SELECT " QUILLMAR_MESSAGE_COLUMNS " FROM messages WHERE chat_id = ?1 AND seq IS NOT NULL "
    "ORDER BY seq DESC, created_at DESC LIMIT ?2";
// The comparison is strict, so passing the oldest seq already loaded does not return that row
// again.
constexpr std::string_view sqlMessagesBefore =
    "SELECT " QUILLMAR_MESSAGE_COLUMNS " FROM messages WHERE chat_id = ?1 AND seq IS NOT NULL "
    "AND seq < ?2 ORDER BY seq DESC LIMIT ?3";
// Both ends are included, and no order is asked for, so callers can't count on one.
constexpr std::string_view sqlSeqsBetween =
    "SELECT seq FROM messages WHERE chat_id = ?1 AND seq IS NOT NULL AND seq BETWEEN ?2 AND ?3";
constexpr std::string_view sqlMaxSeq =
    "SELECT seq FROM messages WHERE chat_id = ?1 AND seq IS NOT NULL ORDER BY seq DESC LIMIT 1";
// The status is written out, not bound: SQLite takes a partial index only for a query whose
// terms match its own, and a bound value is not known when the plan is made.
constexpr std::string_view sqlPending =
    "SELECT " QUILLMAR_MESSAGE_COLUMNS " FROM messages WHERE status = 'pending' ORDER BY created_at ASC";
constexpr std::string_view sqlDeleteMessage =
    "DELETE FROM messages WHERE chat_id = ?1 AND sender_id = ?2 AND client_msg_id = ?3";
constexpr std::string_view sqlDeleteBySeq = "DELETE FROM messages WHERE chat_id = ?1 AND seq = ?2";
// Rows without a seq stay, so messages the service has not acknowledged survive a clearing of the
// history below them.
constexpr std::string_view sqlDeleteUpTo =
    "DELETE FROM messages WHERE chat_id = ?1 AND seq IS NOT NULL AND seq <= ?2";

constexpr std::string_view sqlSaveUser = "INSERT OR REPLACE INTO users (id, data) VALUES (?1, ?2)";
constexpr std::string_view sqlLoadUsers = "SELECT id, data FROM users";

constexpr std::string_view sqlSaveDraft = "INSERT OR REPLACE INTO drafts (chat_id, text) VALUES (?1, ?2)";
constexpr std::string_view sqlDeleteDraft = "DELETE FROM drafts WHERE chat_id = ?1";
constexpr std::string_view sqlLoadDrafts = "SELECT chat_id, text FROM drafts";

// An aggregate without rows still gives one row, holding NULL; saveFound checks the column type
// for that case.
constexpr std::string_view sqlLatestFoundAt = "SELECT MAX(at) FROM found";
constexpr std::string_view sqlSaveFound = "INSERT OR REPLACE INTO found (key, data, at) VALUES (?1, ?2, ?3)";
// Keeps the ?1 newest entries by at, which is why saveFound takes care that at keeps growing.
constexpr std::string_view sqlPruneFound =
    "DELETE FROM found WHERE key NOT IN (SELECT key FROM found ORDER BY at DESC LIMIT ?1)";
constexpr std::string_view sqlLoadFound = "SELECT key, data FROM found ORDER BY at DESC LIMIT ?1";
constexpr std::string_view sqlRemoveFound = "DELETE FROM found WHERE key = ?1";
constexpr std::string_view sqlClearFound = "DELETE FROM found";

// Outlives the macro so that readMessages can compare the selected columns with
// messageRowColumns().
constexpr const char *messageColumnList = QUILLMAR_MESSAGE_COLUMNS;
#undef QUILLMAR_MESSAGE_COLUMNS

// ---- helpers -------------------------------------------------------------------------------

bool isUnreadable(int code)
{
    // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff is 11, SQLITE_CORRUPT. Without the mask such a code would not count as unreadable.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

QString databaseMessage(sqlite3 *db, int code)
{
    // The handle only remembers its latest failure, so its detailed message is used only when that
    // failure has the same code; otherwise the general text for the code is given.
    if (db && sqlite3_extended_errcode(db) == code)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(code));
}

QByteArray columnBytes(sqlite3_stmt *stmt, int column)
{
    // The pointer is fetched before the length, the order SQLite recommends. The bytes are copied,
    // because the next step or reset of the statement makes the pointer invalid.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
    return QByteArray(data, sqlite3_column_bytes(stmt, column));
}

QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    // Goes by the type of the stored value, not the declared column type, since SQLite lets the
    // two differ from row to row. NULL becomes an invalid QVariant.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_BLOB: return columnBytes(stmt, column);
    default: return QVariant();
    }
}

// A stored JSON object: the TEXT column must decode to an object.
QJsonObject storedObject(sqlite3_stmt *stmt, int column)
{
    // SQLite keeps a blob as a blob even in a TEXT column, so the type is checked for each row
    // before the bytes are parsed.
    if (sqlite3_column_type(stmt, column) != SQLITE_TEXT)
        throw json::TypeError("the data column is not a text");
    const std::optional<QJsonValue> value = json::parse(columnBytes(stmt, column));
    if (!value)
        throw json::FormatError("the data column is not JSON");
    return json::asObject(*value, "data");
}

QByteArray jsonText(const QJsonObject &object)
{
    return json::serialize(object);
}

void noteSkippedRow(const char *table, const QString &name, const std::exception &error)
{
    // The row itself is left in the table, so it is skipped and noted again on the next load.
    logNote(QStringLiteral("skipped a row of %1 that cannot be read (%2): %3")
                .arg(QLatin1String(table), name, QString::fromUtf8(error.what())));
}

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Moves the file and its journal files aside under one free name; all or nothing. None of its
// journals may stay under the old name, where SQLite would replay it into the fresh file.
QString moveAside(const QString &path)
{
    // The empty suffix stands for the database file itself. With S as the time stamp, x.db and
    // x.db-wal become x.db.unreadable-S and x.db.unreadable-S-wal, so SQLite can still match the
    // journal to its database.
    const QString suffixes[] = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    // The name must be free for all four files, not just the database. A second move within the
    // same second finds the first one's files and takes the name ending in -1.
    for (int attempt = 0;; ++attempt) {
        aside = path + QStringLiteral(".unreadable-") + stamp;
        if (attempt > 0)
            aside += QLatin1Char('-') + QString::number(attempt);
        if (std::none_of(std::begin(suffixes), std::end(suffixes),
                         [&](const QString &suffix) { return QFileInfo::exists(aside + suffix); }))
            break;
    }
    QList<QString> moved;
    for (const QString &suffix : suffixes) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        // When one rename fails, those already done are undone, so the database and its journals
        // stay together under the old name. The code thrown is not one isUnreadable accepts, so it
        // does not set off another replacement.
        if (!QFile::rename(path + suffix, aside + suffix)) {
            for (const QString &back : moved)
                QFile::rename(aside + back, path + back);
            throw LocalDbError(SQLITE_CANTOPEN,
                               QStringLiteral("the unreadable database %1 could not be moved aside").arg(path + suffix));
        }
        moved.append(suffix);
    }
    return aside;
}

} // namespace

// ---- error ---------------------------------------------------------------------------------

LocalDbError::LocalDbError(int code, const QString &message)
    : std::runtime_error(QStringLiteral("SQLite error %1: %2").arg(code).arg(message).toStdString())
    , m_code(code)
{
}

// ---- statement and transaction guards ------------------------------------------------------

// One use of a cached prepared statement: bound, stepped, and reset when it goes out of scope.
class LocalDb::Statement {
public:
    // Two live guards with the same SQL would share one sqlite3_stmt and disturb each other's
    // bindings and position, so a statement must go out of scope before the same text is used
    // again.
    Statement(LocalDb &db, std::string_view sql) : m_db(db), m_stmt(db.statement(sql)) {}
    ~Statement()
    {
        // The reset result is ignored because it only repeats an error that step has already
        // thrown. Without the reset a SELECT left halfway would keep its read open, and without
        // clearing, old values would carry over to the next use.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, qint64 value)
    {
        // Parameter indexes start at 1, unlike column indexes, which start at 0.
        m_db.check(sqlite3_bind_int64(m_stmt, index, value));
        return *this;
    }
    Statement &bind(int index, const QByteArray &utf8)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the QString
        // overload passes a temporary that is gone before the statement is stepped.
        m_db.check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement &bind(int index, const QString &text) { return bind(index, text.toUtf8()); }
    Statement &bind(int index, const QVariant &value)
    {
        // A null value becomes SQL NULL whatever its type. Types not named here go in as 64-bit
        // integers, so a bool is stored as 0 or 1; a new column type that is not a number needs
        // its own case.
        switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
        case QMetaType::UnknownType: m_db.check(sqlite3_bind_null(m_stmt, index)); break;
        case QMetaType::QString: bind(index, value.toString()); break;
        case QMetaType::Double: m_db.check(sqlite3_bind_double(m_stmt, index, value.toDouble())); break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            m_db.check(sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
            break;
        }
        default: bind(index, value.toLongLong()); break;
        }
        return *this;
    }

    // true with a row to read, false when done.
    bool step()
    {
        const int code = sqlite3_step(m_stmt);
        if (code == SQLITE_ROW)
            return true;
        if (code == SQLITE_DONE)
            return false;
        // throwError does not return, which is why no result follows it.
        m_db.throwError(code);
    }
    void run()
    {
        // Steps to the end and drops any rows, since a statement takes full effect only once it is
        // done.
        while (step()) {
        }
    }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    LocalDb &m_db;
    sqlite3_stmt *m_stmt;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed.
class LocalDb::Transaction {
public:
    // Transactions do not nest: a BEGIN inside an open one is an error. That is why insertChat,
    // insertMessage, insertUser and forgetWords open none and leave it to their callers. If BEGIN
    // itself fails, the destructor does not run.
    explicit Transaction(LocalDb &db) : m_db(db) { Statement(db, sqlBegin).run(); }
    ~Transaction()
    {
        if (!m_done && m_db.m_db && !sqlite3_get_autocommit(m_db.m_db)) {
            // A failed statement may have ended the transaction already; nothing to report.
            sqlite3_exec(m_db.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        Statement(m_db, sqlCommit).run();
        // Set only after COMMIT has succeeded. If it fails because the file is busy, the
        // transaction is still open and the destructor rolls it back.
        m_done = true;
    }

private:
    LocalDb &m_db;
    bool m_done = false;
};

// ---- opening -------------------------------------------------------------------------------

QString LocalDb::pathFor(qint64 userId)
{
    // SQLite creates a missing file but not a missing folder, so the folder is made first. User 42
    // gets quillmar_42.db in it.
    const QString folder = QDir(appSupportDir()).filePath(QStringLiteral("databases"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("quillmar_%1.db").arg(userId));
}

std::unique_ptr<LocalDb> LocalDb::open(qint64 userId)
{
    return openFile(pathFor(userId));
}

std::unique_ptr<LocalDb> LocalDb::openFile(const QString &path, std::chrono::milliseconds busyTimeout)
{
    std::unique_ptr<LocalDb> db(new LocalDb(path, busyTimeout));
    try {
        // SQLite may open a damaged file without complaint and read its header only with the first
        // statement, so the damage often shows up in prepareFile. Both calls therefore share one
        // try.
        db->openHandle();
        db->prepareFile();
    } catch (const LocalDbError &error) {
        // Only a file SQLite cannot read is replaced; a locked or unwritable one is reported
        // and left as it is, with whatever pending messages and drafts it holds.
        if (!isUnreadable(error.code())) {
            db->closeHandle();
            throw;
        }
        // The handle is closed before the move, so that no connection of this object still holds
        // the files while they are renamed.
        db->closeUnreadable();
        const QString aside = moveAside(path);
        logNote(QStringLiteral("the local database %1 cannot be read (%2); it was kept aside as %3 and a fresh cache started")
                    .arg(path, QString::fromUtf8(error.what()), aside));
        // Only one replacement is tried: if the fresh file fails too, that error goes to the
        // caller.
        try {
            db->openHandle();
            db->prepareFile();
        } catch (...) {
            db->closeHandle();
            throw;
        }
    }
    return db;
}

LocalDb::LocalDb(QString path, std::chrono::milliseconds busyTimeout)
    : m_path(std::move(path))
    , m_busyTimeout(busyTimeout)
{
}

LocalDb::~LocalDb()
{
    closeHandle();
}

void LocalDb::openHandle()
{
    // SQLite usually hands out a handle even when opening fails. Its message is read first, then
    // the handle is closed; m_db is set only on success, so a failed open leaves the object
    // closed.
    sqlite3 *db = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(db);
        throw LocalDbError(code, message);
    }
    m_db = db;
    // Makes SQLite report the detailed codes that databaseMessage compares and isUnreadable masks.
    sqlite3_extended_result_codes(m_db, 1);
    // Locks held by other connections are waited for this long before a call fails as busy. The
    // background indexing run, which is given only the path, is one such connection.
    sqlite3_busy_timeout(m_db, int(m_busyTimeout.count()));
}

// Brings the file to schemaVersion and settles whether the word index is used. The common case
// ends early without a write lock; otherwise all changes and the new version number are committed
// together, so an interrupted upgrade leaves the file as it was.
void LocalDb::prepareFile()
{
    // WAL: a crash in the middle of a batch loses that batch and nothing else, and the file
    // always opens again. NORMAL syncs at checkpoints, which is enough for a cache.
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = NORMAL");

    // A file just created reports 0. The guard resets the read before the lambda returns, so no
    // read is left open when the transaction begins.
    auto userVersion = [this] {
        Statement read(*this, "PRAGMA user_version");
        return read.step() ? sqlite3_column_int(read.get(), 0) : 0;
    };
    // A file of this version needs nothing: it is read without taking the write lock.
    if (userVersion() == schemaVersion && wordsInStep()) {
        // An earlier indexing run may have been stopped by closing, so a current file can still
        // have messages waiting.
        startIndexing();
        return;
    }
    Transaction transaction(*this);
    const int version = userVersion(); // again under the lock: another client may have moved it
    if (version == 0) {
        for (const char *sql :
             {createChats, createMessages, createSeqIndex, createPendingIndex, createUsers, createDrafts, createFound})
            exec(sql);
    } else if (version > 0 && version < schemaVersion) {
        // Each step adds what came after the file's version, so the steps must stay in ascending
        // order. A version 3 file gets drafts, found and the pending index and has its words made
        // again; a version 6 file needs only the last two.
        if (version < 2) {
            exec("ALTER TABLE messages ADD COLUMN kind TEXT NOT NULL DEFAULT 'text'");
            exec("ALTER TABLE messages ADD COLUMN media TEXT");
            exec("ALTER TABLE messages ADD COLUMN local TEXT");
            exec(createUsers);
        }
        if (version < 3)
            exec("ALTER TABLE messages ADD COLUMN extra TEXT");
        if (version < 4)
            exec(createDrafts);
        if (version < 5)
            exec(createFound);
        if (version < 7)
            exec(createPendingIndex);
    }
    // An older client wrote messages without their words: they are indexed again. A newer
    // client's file is left as it is, its index (if any) unused.
    if (version <= schemaVersion)
        prepareWords(version > 0 && version < schemaVersion);
    else
        m_words = false;
    // A newer client's file keeps its tables as they are: it still holds this device's pending
    // messages and drafts, and every column read here exists in it.
    if (version != schemaVersion)
        exec("PRAGMA user_version = 7");
    static_assert(schemaVersion == 7, "the version written above");
    // The background run starts after this because its own connection can't see uncommitted tables
    // and would have to wait for the write lock.
    transaction.commit();
    startIndexing();
}

// Tells whether prepareFile can skip its transaction, and sets m_words on the way. False means
// that prepareWords has something to make or to mark.
bool LocalDb::wordsInStep()
{
    m_words = messageWords::present(m_db);
    if (messageWords::available() != m_words)
        return false; // a table to make, or one this build can't keep
    if (!m_words)
        return true;
    try {
        // A backlog from the start means the table itself may be stale: it is made again.
        Statement read(*this, "SELECT next_rowid FROM message_words_backlog");
        // A next_rowid of 0 is the mark for making the table again. prepareWords writes the same 0
        // when it makes the table, so a file still holding it goes through prepareWords once more.
        // No row at all means nothing is waiting.
        return !(read.step() && sqlite3_column_int64(read.get(), 0) == 0);
    } catch (const LocalDbError &) {
        return true; // no backlog table: nothing waits
    }
}

// Runs inside prepareFile's transaction. It leaves m_words true with a usable table, or false when
// this build can't keep one. A stale file is one last written by an older version, whose messages
// may lack words.
void LocalDb::prepareWords(bool stale)
{
    const bool table = messageWords::present(m_db);
    bool rebuild = stale || !table;
    if (!rebuild && table) {
        // The backlog table is created before it is read, as the file may not have one yet and the
        // SELECT would then fail.
        exec(messageWords::kCreateBacklog);
        Statement read(*this, "SELECT next_rowid FROM message_words_backlog");
        rebuild = read.step() && sqlite3_column_int64(read.get(), 0) == 0;
    }
    if (!messageWords::available()) {
        m_words = false;
        // Kept by a build with the index: this one can't keep it, so it is marked to be made again.
        Statement probe(*this, "SELECT 1 FROM sqlite_master WHERE name = 'message_words'");
        if (probe.step()) {
            exec(messageWords::kCreateBacklog);
            exec("DELETE FROM message_words_backlog");
            // Writes the mark even when there are no messages, as the row (0, 0). A build that has
            // the index finds the 0 in wordsInStep and makes the table again, picking up what was
            // saved in between.
            exec("INSERT INTO message_words_backlog VALUES (0, (SELECT IFNULL(MAX(rowid), 0) FROM messages))");
        }
        return;
    }
    if (rebuild) {
        // Made again rather than emptied: a drop is quick at any size.
        exec("DROP TABLE IF EXISTS message_words");
        exec(messageWords::kCreate);
        exec(messageWords::kCreateBacklog);
        exec("DELETE FROM message_words_backlog");
        // The row spans the messages present now: with a highest rowid of 500 it is (0, 500).
        // Later messages are indexed as insertMessage saves them. Without messages MAX is NULL,
        // and HAVING drops the row, so nothing is waiting.
        exec("INSERT INTO message_words_backlog SELECT 0, MAX(rowid) FROM messages HAVING MAX(rowid) IS NOT NULL");
    }
    // From here on insertMessage writes words and forgetWords removes them.
    m_words = true;
}

void LocalDb::startIndexing()
{
    // Does nothing when there is no index, when a run is already under way or when no messages are
    // waiting, so it can follow every prepareFile.
    if (!m_words || m_indexing.isRunning() || messageWords::complete(m_db))
        return;
    // Each run gets a new flag, since closeHandle may have set the previous one to true.
    m_stopIndexing = std::make_shared<std::atomic<bool>>(false);
    // The path and the flag are captured by value and this is not, so the worker never touches
    // m_db or the statement cache, which belong to the calling side.
    m_indexing = QtConcurrent::run([path = m_path, stop = m_stopIndexing] { messageWords::indexBacklog(path, stop); });
}

bool LocalDb::indexing() const
{
    return m_indexing.isRunning();
}

// After this, saves and deletes return without doing anything, while reads that go through
// statement throw. A second call finds nothing left to close.
void LocalDb::close()
{
    closeHandle();
}

void LocalDb::closeHandle()
{
    // The flag is raised before the wait, or closing would last until the whole backlog was
    // indexed. The wait is needed because callers may rename the files next, and the worker must
    // be done with them by then.
    if (m_stopIndexing)
        m_stopIndexing->store(true);
    m_indexing.waitForFinished();
    // Cached statements belong to this connection. sqlite3_close_v2 would keep the connection
    // alive behind the scenes as long as one of them was not finalized.
    for (auto &[sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void LocalDb::throwError(int code) const
{
    throw LocalDbError(code, databaseMessage(m_db, code));
}

// Accepts SQLITE_OK alone, so it does not suit sqlite3_step, whose normal results are SQLITE_ROW
// and SQLITE_DONE.
void LocalDb::check(int code) const
{
    if (code != SQLITE_OK)
        throwError(code);
}

void LocalDb::exec(const char *sql)
{
    char *message = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(code));
        // SQLite allocated the message, so it is freed here once copied and before the throw.
        sqlite3_free(message);
        throw LocalDbError(code, text);
    }
}

// Prepares each text once and keeps it until closeHandle. SQLite prepares such statements again by
// itself after a schema change, so those cached before an upgrade stay usable.
sqlite3_stmt *LocalDb::statement(std::string_view sql)
{
    requireOpen();
    if (auto found = m_statements.find(sql); found != m_statements.end())
        return found->second;
    sqlite3_stmt *stmt = nullptr;
    // The length is passed because a string_view need not end in a null character. A failed
    // prepare throws here, before anything enters the cache.
    check(sqlite3_prepare_v3(m_db, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr));
    m_statements.emplace(sql, stmt);
    return stmt;
}

void LocalDb::requireOpen() const
{
    // SQLITE_MISUSE is not an unreadable code, so guarded passes it on without replacing a file.
    if (!m_db)
        throw LocalDbError(SQLITE_MISUSE, QStringLiteral("the local database is closed"));
}

// Runs one operation and, on an unreadable file, puts a fresh one in place before passing the
// error on. The operation is not repeated, so its write is lost and only the next call uses the
// new file. Its guards have unwound by the time the catch runs; this matters because the
// replacement finalizes the statements they point to.
template<typename F>
auto LocalDb::guarded(F &&operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (const LocalDbError &error) {
        if (m_db && isUnreadable(error.code()))
            replaceUnreadableFile(error);
        throw;
    }
}

void LocalDb::closeUnreadable()
{
    // Closing would otherwise checkpoint the journal into the damaged file and delete it; both
    // are kept aside as they are.
    if (m_db)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The setting above belongs to the connection, so it has to come before this call.
    closeHandle();
}

// Handles its own LocalDbError, so guarded still reports the first error and not one from the
// replacement.
void LocalDb::replaceUnreadableFile(const LocalDbError &error)
{
    closeUnreadable();
    try {
        const QString aside = moveAside(m_path);
        logNote(QStringLiteral("the local database %1 turned out unreadable (%2); it was kept aside as %3 and a fresh cache started")
                    .arg(m_path, QString::fromUtf8(error.what()), aside));
        openHandle();
        prepareFile();
    } catch (const LocalDbError &failure) {
        // Unlike openFile, which reports a failed second start, this leaves the object closed:
        // later saves are dropped and most reads throw.
        closeHandle();
        logNote(QStringLiteral("the local database %1 stays closed: %2").arg(m_path, QString::fromUtf8(failure.what())));
    }
}

// ---- chats ---------------------------------------------------------------------------------

void LocalDb::insertChat(const Chat &chat)
{
    // The chat is stored whole as JSON, with its sort time copied into sort_key so that SQLite can
    // order the list without parsing. A change of sort time therefore shows in the order only
    // after the chat is saved again.
    Statement(*this, sqlSaveChat)
        .bind(1, chat.id)
        .bind(2, jsonText(chat.toJson()))
        .bind(3, chat.sortTime().msecsSinceEpoch())
        .run();
}

void LocalDb::saveChat(const Chat &chat)
{
    if (closed())
        return;
    // A single statement is its own transaction in SQLite, so none is opened here.
    guarded([&] { insertChat(chat); });
}

void LocalDb::saveChats(const QList<Chat> &chats)
{
    if (closed())
        return;
    guarded([&] {
        // One transaction for the list means a single commit instead of one per chat, and a
        // failure partway keeps none of them.
        Transaction transaction(*this);
        for (const Chat &chat : chats)
            insertChat(chat);
        transaction.commit();
    });
}

void LocalDb::saveChats(const QList<ChatPtr> &chats)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        for (const ChatPtr &chat : chats)
            if (chat)
                insertChat(*chat);
        transaction.commit();
    });
}

QList<Chat> LocalDb::loadChats()
{
    return guarded([&] {
        QList<Chat> chats;
        Statement select(*this, sqlLoadChats);
        while (select.step()) {
            try {
                // The try sits inside the loop, so one bad row costs that chat and not the whole
                // list.
                chats.append(Chat::fromJson(storedObject(select.get(), 1)));
            } catch (const json::TypeError &error) {
                noteSkippedRow("chats", QStringLiteral("id %1").arg(sqlite3_column_int64(select.get(), 0)), error);
            }
        }
        return chats;
    });
}

void LocalDb::deleteChat(qint64 chatId)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        Statement(*this, sqlDeleteChat).bind(1, chatId).run();
        // Has to run before the messages go, because their rowids can't be found afterwards. The
        // shared transaction keeps a failure from leaving the index and the messages out of step.
        forgetWords(sqlChatRowids, [&](Statement &select) { select.bind(1, chatId); });
        Statement(*this, sqlDeleteChatMessages).bind(1, chatId).run();
        transaction.commit();
    });
}

// ---- messages ------------------------------------------------------------------------------

void LocalDb::insertMessage(const ChatMessage &message)
{
    // These names have the same order as the statement's columns, so the name at index i goes to
    // parameter i + 1. The two lists must change together.
    const QList<QString> &names = messageRowColumns();
    const DbRow row = message.toRow();
    Statement insert(*this, sqlSaveMessage);
    for (int i = 0; i < messageRowColumnCount; ++i)
        insert.bind(i + 1, row.value(names[i]));
    // The message goes in before its words, whose statement looks up the new row. Callers hold a
    // transaction, so either both are stored or neither is.
    insert.run();
    if (m_words)
        Statement(*this, sqlSaveWords)
            .bind(1, message.chatId)
            .bind(2, message.senderId)
            .bind(3, message.clientMsgId)
            .bind(4, messageWords::indexedText(row.value(QStringLiteral("text")).toString()))
            .run();
}

// Removes the index rows of messages about to be deleted. The query must return rowids in its
// first column, and bind fills in its parameters. Without an index it does nothing.
template<typename Bind>
void LocalDb::forgetWords(std::string_view rowidsSql, Bind bind)
{
    if (!m_words)
        return;
    // The rowids are collected and the select is closed before the first delete, so no read is
    // open while the index changes.
    QList<qint64> rowids;
    {
        Statement select(*this, rowidsSql);
        bind(select);
        while (select.step())
            rowids.append(sqlite3_column_int64(select.get(), 0));
    }
    for (qint64 rowid : std::as_const(rowids))
        Statement(*this, sqlDeleteWords).bind(1, rowid).run();
}

// Turns the remaining rows of a bound statement into messages, in the query's order. The statement
// must select the message columns in table order, since values are taken by position.
QList<ChatMessage> LocalDb::readMessages(sqlite3_stmt *stmt)
{
    // Compared once per process, and asserted in debug builds: a column list that drifted from
    // messageRowColumns() would put values into the wrong fields.
    static const bool sameColumns =
        QString::fromLatin1(messageColumnList).split(QStringLiteral(", ")) == messageRowColumns();
    Q_ASSERT(sameColumns);
    Q_UNUSED(sameColumns);
    QList<ChatMessage> messages;
    // Reused for every row; all of its entries are overwritten before each conversion.
    std::array<QVariant, messageRowColumnCount> values;
    // The caller's Statement guard resets stmt; here it is only stepped.
    for (;;) {
        const int code = sqlite3_step(stmt);
        if (code == SQLITE_DONE)
            break;
        if (code != SQLITE_ROW)
            throwError(code);
        for (int i = 0; i < messageRowColumnCount; ++i)
            values[std::size_t(i)] = columnValue(stmt, i);
        try {
            messages.append(messageFromRowValues(values));
        } catch (const json::TypeError &error) {
            // A message without a seq is logged as "none", because reading a NULL as an integer
            // would give 0 and look like a real seq.
            noteSkippedRow("messages",
                           QStringLiteral("chat %1, seq %2").arg(sqlite3_column_int64(stmt, 0)).arg(
                               sqlite3_column_type(stmt, 3) == SQLITE_NULL ? QStringLiteral("none")
                                                                           : QString::number(sqlite3_column_int64(stmt, 3))),
                           error);
        }
    }
    return messages;
}

void LocalDb::saveMessage(const ChatMessage &message)
{
    if (closed())
        return;
    guarded([&] {
        // Even one message needs a transaction, as its row and its words are two statements.
        Transaction transaction(*this);
        insertMessage(message);
        transaction.commit();
    });
}

void LocalDb::saveMessages(const QList<ChatMessage> &messages)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        for (const ChatMessage &message : messages)
            insertMessage(message);
        transaction.commit();
    });
}

void LocalDb::saveMessages(const QList<MessagePtr> &messages)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        for (const MessagePtr &message : messages)
            if (message)
                insertMessage(*message);
        transaction.commit();
    });
}

QList<ChatMessage> LocalDb::latestMessages(qint64 chatId, int limit)
{
    return guarded([&] {
        // SQLite takes a negative LIMIT as no limit and would read the whole chat. requireOpen
        // keeps a closed database an error here too, as no statement is asked for.
        if (limit <= 0) {
            requireOpen();
            return QList<ChatMessage>();
        }
        QList<ChatMessage> newestFirst;
        int taken = 0;
        {
            Statement unsequenced(*this, sqlLatestUnsequenced);
            unsequenced.bind(1, chatId).bind(2, qint64(limit));
            newestFirst = readMessages(unsequenced.get());
            // Counts messages actually read, so an unreadable row that was skipped leaves room for
            // one more sequenced message.
            taken = newestFirst.size();
        }
        if (taken < limit) {
            Statement sequenced(*this, sqlLatestSequenced);
            // Only the remainder is asked for: with a limit of 50 and 3 unacknowledged messages,
            // 47 sequenced ones are read.
            sequenced.bind(1, chatId).bind(2, qint64(limit - taken));
            newestFirst += readMessages(sequenced.get());
        }
        // Both reads run newest first with the unacknowledged rows in front, so one reversal gives
        // oldest first with those rows at the end.
        std::reverse(newestFirst.begin(), newestFirst.end());
        return newestFirst;
    });
}

QList<ChatMessage> LocalDb::messagesBefore(qint64 chatId, qint64 seq)
{
    return guarded([&] {
        Statement select(*this, sqlMessagesBefore);
        select.bind(1, chatId).bind(2, seq).bind(3, qint64(pageSize));
        // Skipped rows are not made up for, so a page can come back short although older messages
        // exist.
        QList<ChatMessage> messages = readMessages(select.get());
        std::reverse(messages.begin(), messages.end());
        return messages;
    });
}

QList<qint64> LocalDb::seqsBetween(qint64 chatId, qint64 first, qint64 last)
{
    // A closed database gives an empty list here, while the other reads throw. A reversed range is
    // empty as well.
    if (closed() || last < first)
        return {};
    return guarded([&] {
        QList<qint64> seqs;
        Statement select(*this, sqlSeqsBetween);
        select.bind(1, chatId).bind(2, first).bind(3, last);
        // Gives only what is stored: for 5 to 9 with 5, 6 and 9 in the table it returns those
        // three, from which the gap 7 and 8 can be worked out. A seq held by two rows appears
        // twice.
        while (select.step())
            seqs.append(sqlite3_column_int64(select.get(), 0));
        return seqs;
    });
}

qint64 LocalDb::maxSeq(qint64 chatId)
{
    return guarded([&] {
        Statement select(*this, sqlMaxSeq);
        select.bind(1, chatId);
        // A chat without sequenced messages gives 0, even if it has messages still waiting for a
        // seq.
        return select.step() ? qint64(sqlite3_column_int64(select.get(), 0)) : qint64(0);
    });
}

// Covers every chat at once, oldest first, so resending in list order keeps the order of writing.
QList<ChatMessage> LocalDb::pendingMessages()
{
    return guarded([&] {
        Statement select(*this, sqlPending);
        return readMessages(select.get());
    });
}

void LocalDb::deleteMessage(const ChatMessage &message)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        // Only the three key fields of the message are used, so a copy with outdated text or
        // status still removes the right row.
        forgetWords(sqlMessageRowid,
                    [&](Statement &select) { select.bind(1, message.chatId).bind(2, message.senderId).bind(3, message.clientMsgId); });
        Statement(*this, sqlDeleteMessage)
            .bind(1, message.chatId)
            .bind(2, message.senderId)
            .bind(3, message.clientMsgId)
            .run();
        transaction.commit();
    });
}

void LocalDb::deleteMessagesBySeq(qint64 chatId, const QList<qint64> &seqs)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        // All seqs share one transaction. One that is not stored matches nothing and does no harm,
        // and one held by several rows removes them all.
        for (qint64 seq : seqs) {
            forgetWords(sqlSeqRowids, [&](Statement &select) { select.bind(1, chatId).bind(2, seq); });
            Statement(*this, sqlDeleteBySeq).bind(1, chatId).bind(2, seq).run();
        }
        transaction.commit();
    });
}

void LocalDb::deleteMessagesUpTo(qint64 chatId, qint64 seq)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        // The given seq is included, both here and in the delete that follows.
        forgetWords(sqlUpToRowids, [&](Statement &select) { select.bind(1, chatId).bind(2, seq); });
        Statement(*this, sqlDeleteUpTo).bind(1, chatId).bind(2, seq).run();
        transaction.commit();
    });
}

// ---- users ---------------------------------------------------------------------------------

void LocalDb::insertUser(const PublicUser &user)
{
    // As with chats, the id is the rowid, so saving a known user replaces the row and keeps one
    // per id.
    Statement(*this, sqlSaveUser).bind(1, user.id).bind(2, jsonText(user.toJson())).run();
}

void LocalDb::saveUsers(const QList<UserRef> &users)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        for (const UserRef &user : users)
            if (user)
                insertUser(*user);
        transaction.commit();
    });
}

void LocalDb::saveUsers(const QList<PublicUser> &users)
{
    if (closed())
        return;
    guarded([&] {
        Transaction transaction(*this);
        for (const PublicUser &user : users)
            insertUser(user);
        transaction.commit();
    });
}

// Users come back in no promised order; rows that can't be read are noted and left out.
QList<PublicUser> LocalDb::loadUsers()
{
    return guarded([&] {
        QList<PublicUser> users;
        Statement select(*this, sqlLoadUsers);
        while (select.step()) {
            try {
                users.append(PublicUser::fromJson(storedObject(select.get(), 1)));
            } catch (const json::TypeError &error) {
                noteSkippedRow("users", QStringLiteral("id %1").arg(sqlite3_column_int64(select.get(), 0)), error);
            }
        }
        return users;
    });
}

// ---- drafts --------------------------------------------------------------------------------

void LocalDb::saveDraft(qint64 chatId, const QString &text)
{
    if (closed())
        return;
    guarded([&] {
        // An empty draft is stored as no row at all, so clearing the text also removes what was
        // saved before. Either branch is a single statement and needs no transaction.
        if (text.isEmpty())
            Statement(*this, sqlDeleteDraft).bind(1, chatId).run();
        else
            Statement(*this, sqlSaveDraft).bind(1, chatId).bind(2, text).run();
    });
}

QHash<qint64, QString> LocalDb::loadDrafts()
{
    return guarded([&] {
        QHash<qint64, QString> drafts;
        Statement select(*this, sqlLoadDrafts);
        while (select.step()) {
            sqlite3_stmt *row = select.get();
            // Both types are checked before use, since a forced conversion could turn a damaged
            // row into a draft for the wrong chat.
            if (sqlite3_column_type(row, 0) != SQLITE_INTEGER || sqlite3_column_type(row, 1) != SQLITE_TEXT) {
                noteSkippedRow("drafts", QStringLiteral("chat %1").arg(sqlite3_column_int64(row, 0)),
                               json::TypeError("a column is not of its type"));
                continue;
            }
            const QString text = columnValue(row, 1).toString();
            // Keeps the rule that a chat in the result has a draft that is not empty, even if the
            // file holds an empty one.
            if (!text.isEmpty())
                drafts.insert(sqlite3_column_int64(row, 0), text);
        }
        return drafts;
    });
}

// ---- recent search entries -----------------------------------------------------------------

void LocalDb::saveFound(const QString &key, const QJsonObject &entry)
{
    if (closed())
        return;
    guarded([&] {
        // The latest time is read and the new one written under one write lock, so two clients
        // can't choose their times from the same starting point.
        Transaction transaction(*this);
        // Strictly after every entry saved before, so a clock set back cannot make the newest
        // entry look oldest and prune it.
        qint64 at = nowMicros();
        {
            Statement latest(*this, sqlLatestFoundAt);
            // On an empty table the value is NULL and the clock time stands. With a latest of
            // 1000, a clock at 900 gives 1001, while a clock at 1500 gives 1500.
            if (latest.step() && sqlite3_column_type(latest.get(), 0) == SQLITE_INTEGER)
                at = std::max(at, qint64(sqlite3_column_int64(latest.get(), 0)) + 1);
        }
        // Saving a known key replaces its entry with a newer time, which moves it to the front
        // instead of adding a second one.
        Statement(*this, sqlSaveFound).bind(1, key).bind(2, jsonText(entry)).bind(3, at).run();
        // Pruning comes after the insert, so the new entry counts among those kept and, being the
        // newest, is not the one removed.
        Statement(*this, sqlPruneFound).bind(1, qint64(foundKept)).run();
        transaction.commit();
    });
}

QList<QJsonObject> LocalDb::loadFound()
{
    return guarded([&] {
        QList<QJsonObject> entries;
        Statement select(*this, sqlLoadFound);
        // The limit applies before unreadable rows are skipped, so fewer entries may come back.
        // The order is newest first.
        select.bind(1, qint64(foundKept));
        while (select.step()) {
            try {
                entries.append(storedObject(select.get(), 1));
            } catch (const json::TypeError &error) {
                noteSkippedRow("found", columnValue(select.get(), 0).toString(), error);
            }
        }
        return entries;
    });
}

void LocalDb::removeFound(const QString &key)
{
    if (closed())
        return;
    guarded([&] { Statement(*this, sqlRemoveFound).bind(1, key).run(); });
}

void LocalDb::clearFound()
{
    if (closed())
        return;
    guarded([&] { Statement(*this, sqlClearFound).run(); });
}

} // namespace quillmar
