// The local database on real SQLite files: opening, creation and upgrades, unreadable files,
// the schema as sqlite3 itself reports it, every read and write, and rows that cannot be read.
#include "data/LocalDb.h"

#include "config/AppConfig.h"
#include "util/Json.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <initializer_list>
#include <mutex>
#include <utility>

using namespace quillmar;

// Googletest finds this by argument-dependent lookup, so it has to stand in the global namespace
// where QString lives, and not in the unnamed one below. Without it a failed comparison would
// print a QString as a container of code units instead of readable text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A second, bare connection to a file: builds old files and reads back what LocalDb wrote.
class RawDb {
public:
    // The create flag lets buildVersion start from a path where no file exists yet. A failed open
    // marks the test as failed but does not stop it, because a constructor cannot use the ASSERT
    // macros, which return from the function.
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path.toStdString();
    }
    // Several tests use a temporary RawDb inside one expression, so its connection closes at the
    // end of that statement and holds no lock on the file while LocalDb works on it.
    ~RawDb() { sqlite3_close_v2(m_db); }

    // The text may hold several statements separated by semicolons, as the version steps and the
    // BEGIN ... COMMIT script do. SQLite stops at the first one that fails, and the test goes on
    // with a recorded failure.
    void exec(const QString &sql)
    {
        // SQLite allocates the message and hands over ownership, so it is released with
        // sqlite3_free once it has been printed.
        char *message = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << (message ? message : "?");
            sqlite3_free(message);
        }
    }
    // Every row of a query, its columns joined by "|" (NULL as "NULL").
    QStringList rows(const QString &sql)
    {
        // Numbers come back as their text, so a count reads as "1" and a chat row as "1|500".
        // Callers that split a row again rely on no column holding a "|" of its own.
        QStringList result;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(m_db);
            return result;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // The pointer belongs to the statement and is valid only until the next step or
                // conversion of that column, so the text is copied into a QString at once. A null
                // pointer stands for SQL NULL here.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                columns.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            result.append(columns.join(QLatin1Char('|')));
        }
        sqlite3_finalize(stmt);
        return result;
    }
    // Gives the first row alone, in the same joined form as rows(). No row at all gives a null
    // QString, while a single NULL column gives the text "NULL", so the two cases stay apart.
    QString value(const QString &sql)
    {
        const QStringList all = rows(sql);
        return all.isEmpty() ? QString() : all.first();
    }

private:
    sqlite3 *m_db = nullptr;
};

// The schema as sqlite3 reports it: tables by name (an upgrade may make one again, which moves it
// to the end of the file's own list), each column with its type, NOT NULL, default and place in
// the primary key, then the table's indexes and their columns (a partial one with its condition).
QString schemaOf(const QString &path)
{
    RawDb raw(path);
    QStringList lines;
    // The word index's own tables belong to SQLite's FTS5: only the index itself is listed.
    static const QRegularExpression shadow(QStringLiteral("^message_words_(data|idx|content|docsize|config)$"));
    for (const QString &table : raw.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        if (shadow.match(table).hasMatch())
            continue;
        lines.append(QStringLiteral("table ") + table);
        for (const QString &column : raw.rows(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('%1')").arg(table))) {
            const QStringList parts = column.split(QLatin1Char('|'));
            QString line = QStringLiteral("  ") + parts[0] + QLatin1Char(' ') + parts[1];
            if (parts[2] == QLatin1String("1"))
                line += QStringLiteral(" NOT NULL");
            // rows() has already turned a missing default into the text "NULL". A real text
            // default keeps its SQL quotes, so the kind column prints as DEFAULT 'text'.
            if (parts[3] != QLatin1String("NULL"))
                line += QStringLiteral(" DEFAULT ") + parts[3];
            // pk is 0 for a column outside the primary key and otherwise its place in it, counted
            // from 1. For messages this gives PK1 on chat_id, PK2 on sender_id and PK3 on
            // client_msg_id.
            if (parts[4] != QLatin1String("0"))
                line += QStringLiteral(" PK") + parts[4];
            lines.append(line);
        }
        for (const QString &index : raw.rows(QStringLiteral("SELECT name, \"unique\", partial FROM pragma_index_list('%1') ORDER BY name").arg(table))) {
            const QStringList parts = index.split(QLatin1Char('|'));
            // Ordering by seqno keeps the columns in key order, which matters for what an index
            // can serve: (chat_id, seq) and (seq, chat_id) must not compare as equal.
            const QStringList columns = raw.rows(QStringLiteral("SELECT name FROM pragma_index_info('%1') ORDER BY seqno").arg(parts[0]));
            QString line = QStringLiteral("  %1index %2 (%3)")
                               .arg(parts[1] == QLatin1String("1") ? QStringLiteral("unique ") : QString(), parts[0],
                                    columns.join(QStringLiteral(", ")));
            if (parts[2] == QLatin1String("1")) {
                const QString sql = raw.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(parts[0]));
                line += sql.mid(sql.lastIndexOf(QLatin1String(" WHERE ")));
            }
            lines.append(line);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Compared character by character with schemaOf, so the blank after "words" has to stay: an FTS5
// column has no type, and the line is built as name, space, type. Column order counts too. ALTER
// TABLE appends, so a newly made messages table must also have kind, media, local and extra after
// status. The autoindex lines come from primary keys that are not a plain INTEGER, which would be
// the rowid itself and need no index.
const char *const kSchema = R"(table chats
  id INTEGER PK1
  data TEXT NOT NULL
  sort_key INTEGER NOT NULL
table drafts
  chat_id INTEGER PK1
  text TEXT NOT NULL
table found
  key TEXT PK1
  data TEXT NOT NULL
  at INTEGER NOT NULL
  unique index sqlite_autoindex_found_1 (key)
table message_words
  words 
table message_words_backlog
  next_rowid INTEGER NOT NULL
  last_rowid INTEGER NOT NULL
table messages
  chat_id INTEGER NOT NULL PK1
  sender_id INTEGER NOT NULL PK2
  client_msg_id TEXT NOT NULL PK3
  seq INTEGER
  text TEXT NOT NULL
  reply_to_seq INTEGER
  created_at INTEGER NOT NULL
  edited_at INTEGER
  deleted INTEGER NOT NULL DEFAULT 0
  status TEXT NOT NULL
  kind TEXT NOT NULL DEFAULT 'text'
  media TEXT
  local TEXT
  extra TEXT
  index ix_messages_pending (created_at) WHERE status = 'pending'
  index ix_messages_seq (chat_id, seq)
  unique index sqlite_autoindex_messages_1 (chat_id, sender_id, client_msg_id)
table users
  id INTEGER PK1
  data TEXT NOT NULL)";

// The files earlier versions of the client made, step by step.
const char *const kVersion1 =
    "CREATE TABLE chats (id INTEGER PRIMARY KEY, data TEXT NOT NULL, sort_key INTEGER NOT NULL);"
    "CREATE TABLE messages (chat_id INTEGER NOT NULL, sender_id INTEGER NOT NULL, client_msg_id TEXT NOT NULL,"
    " seq INTEGER, text TEXT NOT NULL, reply_to_seq INTEGER, created_at INTEGER NOT NULL, edited_at INTEGER,"
    " deleted INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL, PRIMARY KEY (chat_id, sender_id, client_msg_id));"
    "CREATE INDEX ix_messages_seq ON messages (chat_id, seq);";
// SQLite accepts a NOT NULL column in ALTER TABLE ADD COLUMN only with a default that is not NULL.
// Rows already in the table then read as 'text' without being rewritten, while media and local
// read as NULL.
const char *const kTo2 = "ALTER TABLE messages ADD COLUMN kind TEXT NOT NULL DEFAULT 'text';"
                         "ALTER TABLE messages ADD COLUMN media TEXT; ALTER TABLE messages ADD COLUMN local TEXT;"
                         "CREATE TABLE users (id INTEGER PRIMARY KEY, data TEXT NOT NULL);";
const char *const kTo3 = "ALTER TABLE messages ADD COLUMN extra TEXT;";
const char *const kTo4 = "CREATE TABLE drafts (chat_id INTEGER PRIMARY KEY, text TEXT NOT NULL);";
const char *const kTo5 = "CREATE TABLE found (key TEXT PRIMARY KEY, data TEXT NOT NULL, at INTEGER NOT NULL);";
// remove_diacritics 0 keeps letters with and without accents apart in the index. schemaOf lists
// the column of this table but not its tokenizer, so a difference there would not show in the
// comparison with kSchema.
const char *const kTo6 = "CREATE VIRTUAL TABLE message_words USING fts5(words, tokenize = 'unicode61 remove_diacritics 0');"
                         "CREATE TABLE message_words_backlog (next_rowid INTEGER NOT NULL, last_rowid INTEGER NOT NULL);";

// Runs the first steps in order and stamps the file with the number: version 3 runs kVersion1,
// kTo2 and kTo3, and version 0 runs none. There are six steps, so 6 is the highest version
// allowed. The upgrade test asks for each version below LocalDb::schemaVersion, so raising that
// constant needs a further step in this array.
void buildVersion(const QString &path, int version)
{
    RawDb raw(path);
    const char *const steps[] = {kVersion1, kTo2, kTo3, kTo4, kTo5, kTo6};
    for (int i = 0; i < version; ++i)
        raw.exec(QString::fromLatin1(steps[i]));
    raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// The sender is fixed at 5, so two messages made here share a row key exactly when chat and client
// id are the same. Pass std::nullopt as seq for a message without a sequence number; the status
// stays sent unless it is given.
ChatMessage makeMessage(qint64 chatId, const QString &clientMsgId, std::optional<qint64> seq, qint64 createdMs,
                        SendStatus status = SendStatus::sent)
{
    ChatMessage message;
    message.chatId = chatId;
    message.senderId = 5;
    message.clientMsgId = clientMsgId;
    message.seq = seq;
    message.text = QStringLiteral("text of ") + clientMsgId;
    message.createdAt = Timestamp::fromMsecs(createdMs);
    message.status = status;
    return message;
}

// A message with every stored field away from its default.
ChatMessage fullMessage()
{
    // The chat id is 2^53 + 1, the first whole number a double cannot hold. The sender is
    // negative, the times carry milliseconds, and the text mixes quotes with a character outside
    // ASCII, so a value pasted into SQL or narrowed on its way would show. The parse result is
    // dereferenced unchecked, so this has to remain valid JSON.
    const char *text = R"({"chat_id": 9007199254740993, "seq": 41, "client_msg_id": "7d3f1a52-7f7e-4c51-9b8e-1c3a0e0f2b11",
        "sender_id": -4, "kind": "photo", "text": "caption ✓ 'quoted'", "reply_to_seq": 40,
        "created_at": "2024-07-01T09:00:00.123Z", "edited_at": "2024-07-01T09:05:00.001Z", "deleted": true,
        "media": {"id": "m1", "kind": "photo", "mime": "image/jpeg", "size": 10, "name": "a.jpg", "width": 4, "height": 3,
                  "thumb": "AA", "has_preview": true},
        "local": {"path": "/o/a.jpg", "kind": "photo", "name": "a.jpg", "mime": "image/jpeg", "waveform": [1, 2], "album": "al"},
        "status": "failed", "views": 12,
        "forward": {"chat_id": 3, "seq": 2, "sender_id": 1, "name": "Ann"},
        "markup": {"inline_keyboard": [[{"text": "A", "callback_data": "a"}]]},
        "extra": {"entities": [{"type": "bold", "offset": 0, "length": 3}], "unknown": {"kept": true}},
        "reactions": [{"emoji": "X", "count": 2}],
        "my_reaction": "X", "my_votes": [0, 2], "quiz_answer": {"correct_option": 1}})";
    return ChatMessage::fromJson(json::asObject(*json::parse(QByteArray(text))));
}

// The time goes into the last message and not into the chat itself. With std::nullopt the chat has
// no last message, which the chat test expects to be stored with a sort key of 0.
Chat makeChat(qint64 id, std::optional<qint64> lastMessageMs)
{
    Chat chat;
    chat.id = id;
    chat.type = QStringLiteral("group");
    chat.title = QStringLiteral("Chat %1").arg(id);
    if (lastMessageMs)
        chat.lastMessage = std::make_shared<ChatMessage>(makeMessage(id, QStringLiteral("last"), 1, *lastMessageMs));
    return chat;
}

// A message without a sequence number appears as -1, a value no test gives to a real one, so it
// keeps its place in the list instead of vanishing from it.
QList<qint64> seqsOf(const QList<ChatMessage> &messages)
{
    QList<qint64> seqs;
    for (const ChatMessage &message : messages)
        seqs.append(message.seq.value_or(-1));
    return seqs;
}

// Client ids are readable and keep the order of the list, so one comparison checks which messages
// came and in what order.
QStringList idsOf(const QList<ChatMessage> &messages)
{
    QStringList ids;
    for (const ChatMessage &message : messages)
        ids.append(message.clientMsgId);
    return ids;
}

// Collects the lines the app logs while it lives.
class LogCapture {
public:
    // Qt takes a plain function pointer as handler, so the lambda cannot capture the object and
    // reaches the list through the static pointer. For that reason just one LogCapture may live at
    // a time. Lines are kept here and not passed on to the previous handler.
    LogCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
            if (s_lines)
                s_lines->append(line);
        });
    }
    // The old handler goes back first and the pointer is cleared after it. Lines logged later go
    // to the old handler, and the null check in the lambda covers the rest.
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    // Counts the lines that begin with the app's note prefix and leaves out everything else that
    // was logged, so a test can expect an exact number while other output comes through.
    int notes() const
    {
        int count = 0;
        for (const QString &line : m_lines)
            count += line.startsWith(QLatin1String("QUILLMAR NOTE ")) ? 1 : 0;
        return count;
    }

private:
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// The text of every statement that the process's SQLite connections opened from now on finish
// while it lives.
class StatementLog {
public:
    StatementLog()
    {
        {
            // The pointer is set before the hook is registered, so a connection opened right
            // afterwards already finds its log. The lock is needed because statements may finish
            // on another thread, such as the indexing worker's.
            const std::lock_guard lock(s_mutex);
            s_log = this;
        }
        // SQLite declares the parameter as a function without arguments but calls it with the real
        // extension signature, hence the cast. The registration holds for the whole process and
        // touches just connections opened after it, so the log must exist before the database is
        // opened.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attach));
    }
    ~StatementLog()
    {
        // Unregistering comes first, so no new connection gets the trace. One that is still open
        // keeps its callback, which then finds s_log null and records nothing.
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&attach));
        const std::lock_guard lock(s_mutex);
        s_log = nullptr;
    }
    // Hands over what was collected and leaves the list empty in one locked step, so calling it
    // before and after an action isolates the statements of that action.
    QStringList take()
    {
        const std::lock_guard lock(s_mutex);
        return std::exchange(m_runs, {});
    }

private:
    // Runs once for each connection while it is being opened. Any result other than SQLITE_OK
    // would make that open fail.
    static int attach(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &finished, nullptr);
        return SQLITE_OK;
    }
    // With SQLITE_TRACE_PROFILE the third argument is the statement that finished and the fourth
    // its running time, which is not used. sqlite3_sql gives the text as it was prepared, with
    // placeholders instead of bound values, so the same text can be handed to EXPLAIN QUERY PLAN
    // later.
    static int finished(unsigned, void *, void *statement, void *)
    {
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        const std::lock_guard lock(s_mutex);
        if (s_log)
            s_log->m_runs.append(QString::fromUtf8(sqlite3_sql(stmt)));
        return 0;
    }

    static inline std::mutex s_mutex;
    static inline StatementLog *s_log = nullptr;
    QStringList m_runs;
};

// Googletest makes a new fixture for each test, so each one gets its own temporary folder, which
// is deleted with everything in it when the test ends.
class LocalDbTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("quillmar_7.db")); }
    // Opens a new LocalDb on the same path at each call, so calling it again after the first
    // object is gone is how the tests reopen a file.
    std::unique_ptr<LocalDb> openDb() { return LocalDb::openFile(path()); }
    // The files beside the database whose names say they were moved aside.
    QStringList asideFiles() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
};

// ---- opening -------------------------------------------------------------------------------

TEST_F(LocalDbTest, OpensTheUsersFileInTheDatabasesFolder)
{
    // This test goes through LocalDb::open, which picks the path itself, so it works in the app's
    // own support folder and not in the temporary one. A file left by an earlier run is removed
    // first.
    const QString expected = QDir(appSupportDir()).filePath(QStringLiteral("databases/quillmar_42.db"));
    QFile::remove(expected);
    auto db = LocalDb::open(42);
    EXPECT_EQ(db->path(), expected);
    EXPECT_FALSE(db->closed());
    db->saveDraft(3, QStringLiteral("kept"));
    db->close();
    EXPECT_TRUE(db->closed());

    RawDb raw(expected);
    EXPECT_EQ(raw.value(QStringLiteral("PRAGMA user_version")), "7");
    EXPECT_EQ(raw.value(QStringLiteral("PRAGMA journal_mode")), "wal");
    EXPECT_EQ(raw.value(QStringLiteral("SELECT text FROM drafts WHERE chat_id = 3")), "kept");
}

TEST_F(LocalDbTest, ReopenKeepsEverything)
{
    {
        // No close() is called here. The end of the block destroys the LocalDb, so the test also
        // shows that destruction alone leaves the data on disk.
        auto db = openDb();
        db->saveChat(makeChat(1, 1000));
        db->saveMessage(makeMessage(1, QStringLiteral("a"), 1, 1000));
        db->saveDraft(1, QStringLiteral("draft"));
    }
    auto db = openDb();
    EXPECT_EQ(db->loadChats().size(), 1);
    EXPECT_EQ(idsOf(db->latestMessages(1)), QStringList{QStringLiteral("a")});
    EXPECT_EQ(db->loadDrafts().value(1), "draft");
    EXPECT_EQ(schemaOf(path()), kSchema);
}

// A new file and a file of every older version end with exactly the same schema.
TEST_F(LocalDbTest, NewAndUpgradedFilesHaveTheSameSchema)
{
    for (int version = 0; version < LocalDb::schemaVersion; ++version) {
        SCOPED_TRACE(version);
        QFile::remove(path());
        buildVersion(path(), version);
        // Version 0 has no messages table to insert into. The statement names only columns that
        // version 1 already had, so the same text works for each later version.
        if (version >= 1) {
            RawDb(path()).exec(QStringLiteral(
                "INSERT INTO messages (chat_id, sender_id, client_msg_id, seq, text, created_at, status) "
                "VALUES (1, 5, 'old', 7, 'from before', 1000, 'pending')"));
        }
        auto db = openDb();
        db->close();
        EXPECT_EQ(schemaOf(path()), kSchema);
        EXPECT_EQ(RawDb(path()).value(QStringLiteral("PRAGMA user_version")), "7");

        if (version >= 1) {
            // A row written before the newer columns existed reads with their defaults.
            auto reopened = openDb();
            // The row has seq 7 and is still returned, because pending is decided by the status
            // and not by a missing sequence number. kind gets its value from the column default,
            // and media is NULL and reads as std::nullopt.
            const QList<ChatMessage> pending = reopened->pendingMessages();
            ASSERT_EQ(pending.size(), 1);
            EXPECT_EQ(pending[0].text, "from before");
            EXPECT_EQ(pending[0].kind, "text");
            EXPECT_EQ(pending[0].seq, 7);
            EXPECT_EQ(pending[0].media, std::nullopt);
        }
    }
}

// A newer client's file: no table is touched, its pending messages and drafts still read,
// and the version goes back to 7.
TEST_F(LocalDbTest, FileOfANewerVersionIsUsedAsItStands)
{
    // Version 5 has neither the word index nor the index of pending messages. If LocalDb ran its
    // usual upgrade on this file, both would show up in the comparison with `before` at the end.
    buildVersion(path(), 5);
    {
        RawDb raw(path());
        raw.exec(QStringLiteral("ALTER TABLE messages ADD COLUMN ttl INTEGER; CREATE TABLE stickers (id TEXT);"
                                "PRAGMA user_version = 8"));
    }
    // Takes the stored CREATE statements in file order, so an added column, a rebuilt table and a
    // new index would each change the text. The rows inserted next do not affect it.
    const QString before = RawDb(path()).rows(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY rowid")).join('\n');
    {
        RawDb raw(path());
        raw.exec(QStringLiteral("INSERT INTO messages (chat_id, sender_id, client_msg_id, text, created_at, status, ttl) "
                                "VALUES (2, 5, 'p', 'unsent', 500, 'pending', 9);"
                                "INSERT INTO drafts VALUES (2, 'half written')"));
    }
    auto db = openDb();
    EXPECT_EQ(idsOf(db->pendingMessages()), QStringList{QStringLiteral("p")});
    EXPECT_EQ(db->loadDrafts().value(2), "half written");
    db->saveMessage(makeMessage(2, QStringLiteral("q"), 1, 600));
    // q comes first although p was created earlier (500 against 600): messages with a sequence
    // number go ahead of those without one, whatever their times.
    EXPECT_EQ(idsOf(db->latestMessages(2)), (QStringList{QStringLiteral("q"), QStringLiteral("p")}));
    db->close();

    RawDb raw(path());
    EXPECT_EQ(raw.value(QStringLiteral("PRAGMA user_version")), "7");
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY rowid")).join('\n'), before);
}

// A file of the version before, as it left it or as it sets back a newer file (the index of
// pending messages already made): it opens with its rows and their statuses as they were, gains
// the index, and hands the pending messages out oldest first from it, never walking the others.
TEST_F(LocalDbTest, AnOlderFileGainsTheIndexOfPendingMessages)
{
    // The second case already has the index while its version still says 6, so an upgrade that
    // created the index without allowing for an existing one would fail on it.
    const struct {
        const char *name;
        const char *before;
    } cases[] = {
        {"as version 6 left it", ""},
        {"set back to 6 with the index", "CREATE INDEX ix_messages_pending ON messages (created_at) WHERE status = 'pending';"},
    };
    int file = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString old = m_dir.filePath(QStringLiteral("old_%1.db").arg(++file));
        buildVersion(old, 6);
        // Spreads 3000 sent messages over chats 1 to 3, created at 10 to 30000. The pending ones,
        // created at 5, 12000 and 29000, are inserted out of that order, so rowid order would give
        // a wrong answer, and the failed one at 7 must stay out. QString::arg replaces just the %1
        // near the end: in "i % 3" a space follows the percent sign, so it is no place marker.
        RawDb(old).exec(QStringLiteral(
                            "BEGIN;"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO messages (chat_id, sender_id, client_msg_id, seq, text, created_at, status) "
                            "SELECT i % 3 + 1, 5, 's' || i, i, 'sent ' || i, i * 10, 'sent' FROM n;"
                            "INSERT INTO messages (chat_id, sender_id, client_msg_id, text, created_at, status) VALUES "
                            "(2, 5, 'late', 'third', 29000, 'pending'), (1, 5, 'early', 'first', 5, 'pending'), "
                            "(3, 5, 'gave up', 'failed one', 7, 'failed'), (3, 5, 'middle', 'second', 12000, 'pending');"
                            "%1 COMMIT")
                            .arg(QString::fromLatin1(c.before)));
        // Rowid order is insertion order here, so comparing the same text after the upgrade shows
        // that no row was lost, moved or given another status.
        const QString statusesBefore =
            RawDb(old).rows(QStringLiteral("SELECT client_msg_id, status FROM messages ORDER BY rowid")).join(' ');

        // Has to come before openFile, because connections that are already open are not traced.
        StatementLog log;
        auto db = LocalDb::openFile(old);
        // Waits up to 1000 times 10 ms, about ten seconds, for the background indexing to end, and
        // goes on in any case after that.
        for (int i = 0; i < 1000 && db->indexing(); ++i)
            QThread::msleep(10); // the worker's statements stay out of what is looked at below
        // Throws away what opening and indexing ran, so `runs` below holds what pendingMessages
        // executed.
        log.take();
        const QList<ChatMessage> pending = db->pendingMessages();
        const QStringList runs = log.take();

        EXPECT_EQ(idsOf(pending), (QStringList{"early", "middle", "late"}));
        EXPECT_EQ(pending.value(1).text, "second");
        EXPECT_EQ(pending.value(1).chatId, 3);
        for (const ChatMessage &message : pending)
            EXPECT_EQ(message.status, SendStatus::pending);
        // Without this check an empty list would skip the loop below and the test would pass
        // without having looked at a single plan.
        ASSERT_FALSE(runs.isEmpty());
        // This connection is traced as well, but `runs` has already been taken, so the EXPLAIN
        // statements do not get into the list being walked.
        RawDb raw(old);
        for (const QString &sql : runs) {
            // Read from the index alone: no scan of the messages, no sort of what it found.
            const QString plan = raw.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql).join('\n');
            // SQLite uses a partial index only if the query's own WHERE implies the index's
            // condition, so a reworded status test in LocalDb could silently lose it. "B-TREE"
            // would appear in the plan as a temporary one for ORDER BY, meaning the rows had to be
            // sorted after reading.
            EXPECT_TRUE(plan.contains(QLatin1String("USING INDEX ix_messages_pending")) && !plan.contains(QLatin1String("B-TREE")))
                << sql.toStdString() << '\n' << plan.toStdString();
        }
        db->close();

        EXPECT_EQ(raw.rows(QStringLiteral("SELECT client_msg_id, status FROM messages ORDER BY rowid")).join(' '),
                  statusesBefore);
        EXPECT_EQ(raw.value(QStringLiteral("PRAGMA user_version")), "7");
        EXPECT_EQ(schemaOf(old), kSchema);
    }
}

// A file SQLite cannot read is moved aside whole (with its journal files) and a fresh cache
// takes its name.
TEST_F(LocalDbTest, UnreadableFileIsKeptAsideAndAFreshCacheStarts)
{
    // spoil returns nothing because the ASSERT macros inside it need a void function. A failed
    // ASSERT there leaves the lambda and not the test, which goes on with the failure recorded.
    struct Case {
        const char *name;
        std::function<void(const QString &)> spoil;
    };
    const Case cases[] = {
        {"garbage",
         [](const QString &file) {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write(QByteArray(8192, 'x'));
         }},
        {"truncated",
         [](const QString &file) {
             {
                 // The inner block closes the database before the file is cut, so the truncation
                 // hits a finished file. With 2000 messages the lost half holds real pages, while
                 // the header at the start is still a proper one.
                 auto db = LocalDb::openFile(file);
                 QList<ChatMessage> many;
                 for (int i = 0; i < 2000; ++i)
                     many.append(makeMessage(1, QString::number(i), i + 1, 1000 + i));
                 db->saveMessages(many);
             }
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::ReadWrite));
             ASSERT_TRUE(out.resize(out.size() / 2));
         }},
        {"garbage with a journal",
         [](const QString &file) {
             // The header string of a SQLite file is 16 bytes long, ending in a zero byte. Here
             // its 15 visible characters are followed by 0x7f, so the file starts like a database
             // but is not one. The journal beside it must move along with it.
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             out.write("SQLite format 3");
             out.write(QByteArray(4000, '\x7f'));
             QFile wal(file + QStringLiteral("-wal"));
             ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
             wal.write(QByteArray(100, 'w'));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("quillmar_7.db"));
        c.spoil(file);
        // The bytes are read before openFile renames the file, so they can be compared with the
        // copy set aside.
        const QByteArray spoiled = [&] {
            QFile in(file);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        }();
        const bool hadJournal = QFile::exists(file + QStringLiteral("-wal"));

        LogCapture log;
        auto db = LocalDb::openFile(file);
        // Exactly one note is expected for each replaced file: a silent replacement fails the
        // test, and so does reporting it twice.
        EXPECT_EQ(log.notes(), 1);
        EXPECT_TRUE(db->pendingMessages().isEmpty());
        EXPECT_TRUE(db->latestMessages(1).isEmpty());
        db->saveDraft(1, QStringLiteral("new"));
        EXPECT_EQ(db->loadDrafts().value(1), "new");
        db->close();
        EXPECT_EQ(schemaOf(file), kSchema);

        // The damaged file and its journal sit aside unchanged; the fresh cache has its own.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files, QDir::Name);
        // Sorted by name, the database itself comes ahead of its journal, because its name is the
        // beginning of the journal's name. That makes aside[0] the damaged file. The ASSERT guards
        // this index.
        ASSERT_FALSE(aside.isEmpty());
        // A file that cannot be opened gives "(missing)", so it cannot be mistaken for an empty
        // file and the failure message says what happened.
        const auto contents = [&](const QString &name) {
            QFile in(dir.filePath(name));
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
        };
        EXPECT_EQ(contents(aside[0]), spoiled);
        if (hadJournal) {
            EXPECT_EQ(contents(aside[0] + QStringLiteral("-wal")), QByteArray(100, 'w'));
        }
        // SQLite deletes the journal when the last connection closes cleanly, so one still lying
        // here would mean that the old journal had stayed under the fresh database's name.
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    }
}

// Damage found only when a read reaches it: the file is not used further either.
TEST_F(LocalDbTest, CorruptionFoundLaterAlsoStartsAFreshCache)
{
    {
        // All 3000 messages are pending, so pendingMessages has to go through the whole set and is
        // sure to reach the pages that are overwritten next. The block ends before that, which
        // closes the file.
        auto db = openDb();
        QList<ChatMessage> many;
        for (int i = 0; i < 3000; ++i)
            many.append(makeMessage(1, QString::number(i), i + 1, 1000 + i, SendStatus::pending));
        db->saveMessages(many);
    }
    {
        // Overwrite the middle of the file; the first pages (header and schema) stay intact.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        // Covers the stretch from 40 to 60 percent of the file: for 1,000,000 bytes it starts at
        // 400,000 and writes 200,000. The length stays the same, so the size gives no hint of the
        // damage.
        file.seek(size * 2 / 5);
        file.write(QByteArray(int(size / 5), '\xff'));
    }
    LogCapture log;
    auto db = openDb();
    // The inner catch checks the error code and throws again, because EXPECT_THROW looks at the
    // type alone. The read that meets the damage still fails; it does not return an empty list as
    // though nothing were pending.
    EXPECT_THROW(
        {
            try {
                db->pendingMessages();
            } catch (const LocalDbError &error) {
                EXPECT_EQ(error.primaryCode(), SQLITE_CORRUPT);
                throw;
            }
        },
        LocalDbError);
    EXPECT_EQ(log.notes(), 1);
    // The same object goes on working with the fresh file, so a caller does not have to open the
    // database again after catching the error.
    ASSERT_FALSE(db->closed());
    EXPECT_TRUE(db->pendingMessages().isEmpty());
    db->saveMessage(makeMessage(1, QStringLiteral("after"), 1, 1));
    EXPECT_EQ(idsOf(db->latestMessages(1)), QStringList{QStringLiteral("after")});
    EXPECT_FALSE(asideFiles().isEmpty());
}

// A file that is locked or that cannot be opened is reported and left exactly as it is.
TEST_F(LocalDbTest, OtherOpenErrorsAreReportedAndMoveNothing)
{
    {
        auto db = openDb();
        db->saveDraft(1, QStringLiteral("precious"));
    }
    {
        RawDb holder(path());
        // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read, so the exclusive
        // locking mode is needed to keep them out entirely. The insert is never committed and is
        // rolled back when the holder closes.
        holder.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO drafts VALUES (2, 'x')"));
        try {
            // The short timeout keeps the test from sitting through a longer wait for the lock.
            // Reaching the next line means that no error was thrown, which is reported as a
            // failure.
            LocalDb::openFile(path(), std::chrono::milliseconds(50));
            ADD_FAILURE() << "a locked file opened";
        } catch (const LocalDbError &error) {
            EXPECT_EQ(error.primaryCode(), SQLITE_BUSY) << error.what();
        }
    }
    // A folder under a database's name cannot be opened as a file. This is no sign of damaged
    // contents, so it must not be renamed as an unreadable file would be.
    const QString folder = m_dir.filePath(QStringLiteral("a folder.db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_THROW(LocalDb::openFile(folder), LocalDbError);
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Checked before the final open, so what it sees comes from the two failed attempts. The draft
    // saved at the start then proves that the original file is still the one in use.
    EXPECT_TRUE(asideFiles().isEmpty());
    auto db = openDb();
    EXPECT_EQ(db->loadDrafts().value(1), "precious");
}

// ---- messages ------------------------------------------------------------------------------

TEST_F(LocalDbTest, MessageRowsRoundTripAndReplaceByTheirKey)
{
    auto db = openDb();
    const ChatMessage full = fullMessage();
    db->saveMessage(full);
    // Compares whole messages, so a stored field that got lost or changed on the way is noticed.
    // The bound of 1000 lies above the message's seq of 41.
    EXPECT_EQ(db->messagesBefore(full.chatId, 1000), QList<ChatMessage>{full});

    // The same (chat, sender, client id) is one row, the last one saved; the seq is not part
    // of the key, so a pending copy and its acknowledged copy are one message.
    ChatMessage pending = makeMessage(1, QStringLiteral("mine"), std::nullopt, 100, SendStatus::pending);
    db->saveMessage(pending);
    EXPECT_EQ(idsOf(db->pendingMessages()), QStringList{QStringLiteral("mine")});
    ChatMessage acknowledged = pending;
    acknowledged.seq = 9;
    acknowledged.status = SendStatus::sent;
    acknowledged.text = QStringLiteral("edited");
    db->saveMessage(acknowledged);
    EXPECT_EQ(db->latestMessages(1), QList<ChatMessage>{acknowledged});
    EXPECT_TRUE(db->pendingMessages().isEmpty());

    // An empty text (a photo without caption) is stored as an empty text, not as NULL.
    ChatMessage uncaptioned = makeMessage(4, QStringLiteral("photo"), 1, 100);
    // The text column is NOT NULL, so if a null QString were bound as SQL NULL the row would be
    // refused.
    uncaptioned.text = QString();
    db->saveMessage(uncaptioned);
    ASSERT_EQ(db->latestMessages(4).size(), 1);
    EXPECT_EQ(db->latestMessages(4)[0].text, "");

    // Another sender with the same client id is another message.
    ChatMessage other = acknowledged;
    other.senderId = 6;
    other.seq = 10;
    db->saveMessages({other});
    EXPECT_EQ(seqsOf(db->latestMessages(1)), (QList<qint64>{9, 10}));
}

TEST_F(LocalDbTest, PagesAreReadByKeyInMessageOrder)
{
    auto db = openDb();
    // p2 is added before p1 although it was created later, so insertion order cannot pass for the
    // right order. The message in chat 2 has seq 151, which would surface in the range and maximum
    // checks below if a query forgot its chat.
    QList<ChatMessage> batch;
    for (int seq = 1; seq <= 150; ++seq)
        batch.append(makeMessage(1, QStringLiteral("s%1").arg(seq), seq, 1000 + seq));
    batch.append(makeMessage(1, QStringLiteral("p2"), std::nullopt, 5002, SendStatus::pending));
    batch.append(makeMessage(1, QStringLiteral("p1"), std::nullopt, 5001, SendStatus::failed));
    batch.append(makeMessage(2, QStringLiteral("elsewhere"), 151, 9000));
    db->saveMessages(batch);

    // Newest sequenced ascending, then the unacknowledged ones ascending by creation.
    const QList<ChatMessage> latest = db->latestMessages(1, 5);
    // The limit counts both kinds together: the two messages without a seq take two of the five
    // places, which leaves three for the newest sequenced ones, 148 to 150. The failed p1 belongs
    // to the first kind just like the pending p2.
    EXPECT_EQ(idsOf(latest), (QStringList{"s148", "s149", "s150", "p1", "p2"}));
    EXPECT_EQ(db->latestMessages(1).size(), 60);
    // More unacknowledged messages than the limit: only they come.
    EXPECT_EQ(idsOf(db->latestMessages(1, 1)), QStringList{"p2"});
    EXPECT_TRUE(db->latestMessages(1, 0).isEmpty());

    // The bound itself is excluded and the default page is 60, so asking before 100 gives 40 to
    // 99, the newest 60 below the bound and still in ascending order.
    const QList<ChatMessage> before = db->messagesBefore(1, 100);
    ASSERT_EQ(before.size(), 60);
    EXPECT_EQ(before.first().seq, 40);
    EXPECT_EQ(before.last().seq, 99);
    EXPECT_EQ(seqsOf(db->messagesBefore(1, 3)), (QList<qint64>{1, 2}));
    EXPECT_TRUE(db->messagesBefore(1, 1).isEmpty());

    // Both ends of the range are included, and numbers without a row, 151 and 152 here, are simply
    // absent. The result is sorted first because this test does not count on its order.
    QList<qint64> between = db->seqsBetween(1, 148, 152);
    std::sort(between.begin(), between.end());
    EXPECT_EQ(between, (QList<qint64>{148, 149, 150}));
    EXPECT_TRUE(db->seqsBetween(1, 10, 9).isEmpty());

    EXPECT_EQ(db->maxSeq(1), 150);
    // 0 stands for a chat without any sequenced message, whether it has no rows at all or, as
    // after the next save, just a pending one whose seq is NULL.
    EXPECT_EQ(db->maxSeq(3), 0);
    db->saveMessage(makeMessage(3, QStringLiteral("only pending"), std::nullopt, 1, SendStatus::pending));
    EXPECT_EQ(db->maxSeq(3), 0);

    // Pending across chats, oldest first; a failed message is not pending.
    EXPECT_EQ(idsOf(db->pendingMessages()), (QStringList{"only pending", "p2"}));
}

TEST_F(LocalDbTest, DeletesRemoveExactlyTheirRows)
{
    auto db = openDb();
    // Saving the same keys again replaces rows instead of doubling them, so each case starts from
    // the same contents whatever the previous one removed.
    const auto fill = [&] {
        QList<ChatMessage> batch;
        for (int seq = 1; seq <= 5; ++seq)
            batch.append(makeMessage(1, QStringLiteral("s%1").arg(seq), seq, seq));
        batch.append(makeMessage(1, QStringLiteral("p"), std::nullopt, 10, SendStatus::pending));
        batch.append(makeMessage(2, QStringLiteral("t3"), 3, 3));
        db->saveMessages(batch);
        db->saveChats(QList<Chat>{makeChat(1, 5), makeChat(2, 3)});
    };
    struct Case {
        const char *name;
        std::function<void()> remove;
        QStringList chat1Left;
        QStringList chat2Left;
    };
    // The unknown seq 99 is ignored, and "up to 3" includes 3 itself. The pending p has no seq and
    // therefore survives both deletes by number, and t3 in chat 2 survives although its seq
    // matches. Deleting the chat has to stay the last case, because fill() would bring chat 1 back
    // before the check after the loop.
    const Case cases[] = {
        {"one message", [&] { db->deleteMessage(makeMessage(1, QStringLiteral("s2"), 2, 2)); },
         {"s1", "s3", "s4", "s5", "p"}, {"t3"}},
        {"by seq", [&] { db->deleteMessagesBySeq(1, {1, 3, 99}); }, {"s2", "s4", "s5", "p"}, {"t3"}},
        {"up to a seq", [&] { db->deleteMessagesUpTo(1, 3); }, {"s4", "s5", "p"}, {"t3"}},
        {"the chat", [&] { db->deleteChat(1); }, {}, {"t3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        c.remove();
        EXPECT_EQ(idsOf(db->latestMessages(1)), c.chat1Left);
        EXPECT_EQ(idsOf(db->latestMessages(2)), c.chat2Left);
    }
    QList<qint64> chatsLeft;
    for (const Chat &chat : db->loadChats())
        chatsLeft.append(chat.id);
    EXPECT_EQ(chatsLeft, QList<qint64>{2});
}

// A batch or a multi-statement change is all or nothing.
TEST_F(LocalDbTest, AFailingChangeLeavesNothingHalfDone)
{
    auto db = openDb();
    db->saveChat(makeChat(1, 10));
    db->saveMessage(makeMessage(1, QStringLiteral("kept"), 1, 10));
    {
        RawDb raw(path());
        // The triggers make SQLite refuse chosen rows in the middle of a change. RAISE(ABORT)
        // undoes just the statement that hit it and leaves an open transaction open, so undoing
        // the earlier statements is up to LocalDb.
        raw.exec(QStringLiteral(
            "CREATE TRIGGER refuse_insert BEFORE INSERT ON messages WHEN NEW.client_msg_id = 'refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER refuse_delete BEFORE DELETE ON messages WHEN OLD.client_msg_id = 'kept' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
            "CREATE TRIGGER refuse_user BEFORE INSERT ON users WHEN NEW.id = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    }
    // The first message is accepted before the second is refused, so "first" would remain if the
    // batch were not rolled back as a whole.
    EXPECT_THROW(db->saveMessages({makeMessage(1, QStringLiteral("first"), 2, 20), makeMessage(1, QStringLiteral("refused"), 3, 30)}),
                 LocalDbError);
    // The refused row is a message and not the chat itself. The count of chats below shows that
    // the chat did not disappear without its messages.
    EXPECT_THROW(db->deleteChat(1), LocalDbError);
    EXPECT_THROW(db->deleteMessagesBySeq(1, {1}), LocalDbError);
    PublicUser one, two;
    one.id = 1;
    two.id = 2;
    EXPECT_THROW(db->saveUsers(QList<PublicUser>{one, two}), LocalDbError);

    EXPECT_EQ(idsOf(db->latestMessages(1)), QStringList{"kept"});
    EXPECT_EQ(db->loadChats().size(), 1);
    EXPECT_TRUE(db->loadUsers().isEmpty());
    // The database goes on working after the failures.
    db->saveMessage(makeMessage(1, QStringLiteral("later"), 4, 40));
    EXPECT_EQ(db->maxSeq(1), 4);
}

// ---- chats, users, drafts, recent search entries --------------------------------------------

TEST_F(LocalDbTest, ChatsLoadNewestFirstAndRoundTrip)
{
    auto db = openDb();
    Chat withPeer = makeChat(3, 3000);
    withPeer.type = QStringLiteral("private");
    Peer peer;
    peer.id = 77;
    peer.name = QStringLiteral("Ann");
    peer.online = true;
    withPeer.peer = peer;
    // The message is copied and the copy changed, after which the chat is pointed at it. Its
    // pending status and missing seq must come back through the chat's stored data, since this
    // message is never saved in the messages table.
    auto pending = std::make_shared<ChatMessage>(*withPeer.lastMessage);
    pending->status = SendStatus::pending;
    pending->seq.reset();
    withPeer.lastMessage = pending;
    db->saveChats(QList<Chat>{makeChat(1, 1000), makeChat(2, std::nullopt)});
    db->saveChat(withPeer);
    // The new last message is older, so the sort key has to drop from 1000 to 500 along with the
    // changed title. This goes through the overload for shared pointers, where the earlier saves
    // used plain chats.
    Chat renamed = makeChat(1, 500);
    renamed.title = QStringLiteral("renamed");
    db->saveChats(QList<ChatPtr>{std::make_shared<Chat>(renamed)});

    const QList<Chat> chats = db->loadChats();
    ASSERT_EQ(chats.size(), 3);
    EXPECT_EQ(chats[0], withPeer);
    EXPECT_EQ(chats[1], renamed);
    EXPECT_EQ(chats[2].id, 2);
    // The sort key is the last message's creation time in milliseconds, or 0 without a last
    // message, which puts chat 2 at the end of the list.
    EXPECT_EQ(RawDb(path()).rows(QStringLiteral("SELECT id, sort_key FROM chats ORDER BY id")),
              (QStringList{"1|500", "2|0", "3|3000"}));
}

TEST_F(LocalDbTest, UsersAreKeptInTheirOwnJsonForm)
{
    auto db = openDb();
    auto peer = std::make_shared<Peer>();
    peer->id = 9;
    peer->name = QStringLiteral("Peer");
    peer->online = true;
    auto plain = std::make_shared<PublicUser>();
    plain->id = 8;
    plain->username = QStringLiteral("plain");
    // The list holds references to the base type while one user is really a Peer. The stored JSON
    // is read directly below because loadUsers returns PublicUser objects, which would not show
    // whether "online" was written.
    db->saveUsers(QList<UserRef>{peer, plain});
    plain->name = QStringLiteral("newer");
    db->saveUsers(QList<PublicUser>{*plain});

    const QString stored = RawDb(path()).value(QStringLiteral("SELECT data FROM users WHERE id = 9"));
    EXPECT_EQ(json::asObject(*json::parse(stored.toUtf8())).value(QLatin1String("online")), true);
    QList<PublicUser> users = db->loadUsers();
    // Sorted by id because the test does not depend on the order in which loadUsers returns its
    // rows.
    std::sort(users.begin(), users.end(), [](const PublicUser &a, const PublicUser &b) { return a.id < b.id; });
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0], *plain);
    EXPECT_EQ(users[1].name, "Peer");
}

TEST_F(LocalDbTest, AnEmptyDraftRemovesTheDraft)
{
    auto db = openDb();
    db->saveDraft(1, QStringLiteral("one"));
    db->saveDraft(2, QStringLiteral("two"));
    db->saveDraft(2, QStringLiteral("two, longer"));
    db->saveDraft(1, QString());
    const QHash<qint64, QString> drafts = db->loadDrafts();
    EXPECT_EQ(drafts, (QHash<qint64, QString>{{2, QStringLiteral("two, longer")}}));
    // Counts the rows in the file itself, since an empty draft that was stored and merely left out
    // on loading would look the same through loadDrafts.
    EXPECT_EQ(RawDb(path()).value(QStringLiteral("SELECT count(*) FROM drafts")), "1");
}

TEST_F(LocalDbTest, RecentSearchEntriesKeepTheFiftyNewest)
{
    auto db = openDb();
    const auto entry = [](int i) { return QJsonObject{{QStringLiteral("n"), i}}; };
    // Saves 51 entries, 0 to 50, one more than are kept, so exactly entry 0 has to go. They follow
    // one another without a pause, so the order must hold even if the clock does not advance
    // between two saves.
    for (int i = 0; i <= 50; ++i)
        db->saveFound(QStringLiteral("user:%1").arg(i), entry(i));
    QList<QJsonObject> found = db->loadFound();
    ASSERT_EQ(found.size(), 50);
    EXPECT_EQ(found.first(), entry(50));
    EXPECT_EQ(found.last(), entry(1)); // the first one saved is gone
    EXPECT_EQ(RawDb(path()).value(QStringLiteral("SELECT count(*) FROM found")), "50");

    // The key already exists, so the entry moves to the front and the count stays at 50. Nothing
    // else may be pushed out to make room for it.
    db->saveFound(QStringLiteral("user:10"), entry(10)); // saved again: to the front
    found = db->loadFound();
    EXPECT_EQ(found.first(), entry(10));
    EXPECT_EQ(found.size(), 50);

    db->removeFound(QStringLiteral("user:10"));
    EXPECT_EQ(db->loadFound().first(), entry(50));
    db->clearFound();
    EXPECT_TRUE(db->loadFound().isEmpty());
}

// ---- closed database and unreadable rows ---------------------------------------------------

TEST_F(LocalDbTest, AClosedDatabaseIgnoresWritesAndFailsReads)
{
    auto db = openDb();
    db->saveMessage(makeMessage(1, QStringLiteral("a"), 1, 1));
    db->close();
    // The second close() is deliberate: closing a closed database must be harmless.
    db->close();

    // None of these calls may throw, as an exception would end the test. They include deletes of
    // the message "a", whose survival is checked at the end.
    db->saveChat(makeChat(1, 1));
    db->saveChats(QList<Chat>{makeChat(2, 1)});
    db->saveMessage(makeMessage(1, QStringLiteral("b"), 2, 2));
    db->saveMessages(QList<ChatMessage>{makeMessage(1, QStringLiteral("c"), 3, 3)});
    db->deleteChat(1);
    db->deleteMessage(makeMessage(1, QStringLiteral("a"), 1, 1));
    db->deleteMessagesBySeq(1, {1});
    db->deleteMessagesUpTo(1, 1);
    db->saveUsers(QList<PublicUser>{PublicUser()});
    db->saveDraft(1, QStringLiteral("x"));
    db->saveFound(QStringLiteral("k"), {});
    db->removeFound(QStringLiteral("k"));
    db->clearFound();
    // The exception among the reads: on a closed database it gives an empty list, while the ones
    // below throw.
    EXPECT_TRUE(db->seqsBetween(1, 0, 10).isEmpty());

    const std::function<void()> reads[] = {
        [&] { db->loadChats(); },      [&] { db->loadUsers(); },          [&] { db->loadDrafts(); },
        [&] { db->loadFound(); },      [&] { db->latestMessages(1); },    [&] { db->messagesBefore(1, 5); },
        [&] { db->maxSeq(1); },        [&] { db->pendingMessages(); },
    };
    for (const auto &read : reads)
        EXPECT_THROW(read(), LocalDbError);

    EXPECT_EQ(RawDb(path()).rows(QStringLiteral("SELECT client_msg_id FROM messages")), QStringList{"a"});
}

// A row another writer left in a shape the client cannot read is skipped with a note.
TEST_F(LocalDbTest, RowsThatCannotBeReadAreSkippedWithANote)
{
    auto db = openDb();
    db->saveChat(makeChat(1, 10));
    db->saveMessage(makeMessage(1, QStringLiteral("good"), 1, 10));
    db->saveMessage(makeMessage(1, QStringLiteral("good pending"), std::nullopt, 20, SendStatus::pending));
    PublicUser user;
    user.id = 1;
    db->saveUsers(QList<PublicUser>{user});
    db->saveDraft(1, QStringLiteral("good"));
    db->saveFound(QStringLiteral("good"), {{QStringLiteral("n"), 1}});

    // SQLite stores a value that does not fit the column's type as it is: 'five' and 1.5 stay text
    // and a fraction in INTEGER columns, and a blob stays a blob in a TEXT column. The number
    // 12345 becomes text there, which parses as JSON but is no object. The bad chats have sort
    // keys from 96 to 99 against 10 for the good one, so they are read first and loading has to
    // carry on past them.
    const char *const bad[] = {
        "INSERT INTO chats VALUES (2, 'not json', 99)",
        "INSERT INTO chats VALUES (3, '[1, 2]', 98)",
        "INSERT INTO chats VALUES (4, '{\"id\": \"four\"}', 97)",
        "INSERT INTO chats VALUES (5, 12345, 96)",
        "INSERT INTO messages (chat_id, sender_id, client_msg_id, seq, text, created_at, status) "
        "VALUES (1, 5, 'bad status', 2, 't', 30, 'lost')",
        "INSERT INTO messages (chat_id, sender_id, client_msg_id, seq, text, created_at, status, media) "
        "VALUES (1, 5, 'bad media', 3, 't', 30, 'sent', '{broken')",
        "INSERT INTO messages (chat_id, sender_id, client_msg_id, seq, text, created_at, status) "
        "VALUES (1, 'five', 'bad sender', 4, 't', 30, 'sent')",
        "INSERT INTO messages (chat_id, sender_id, client_msg_id, seq, text, created_at, status, extra) "
        "VALUES (1, 5, 'bad extra', 5, 't', 30, 'sent', '{\"views\": \"many\"}')",
        "INSERT INTO messages (chat_id, sender_id, client_msg_id, text, created_at, status) "
        "VALUES (1, 5, 'bad pending', 'x', 1.5, 'pending')",
        "INSERT INTO users VALUES (2, '{\"name\": \"no id\"}')",
        "INSERT INTO users VALUES (3, X'7b7d')",
        "INSERT INTO drafts VALUES (2, X'41')",
        "INSERT INTO found VALUES ('bad', '\"a text\"', 9999999999999999)",
    };
    {
        RawDb raw(path());
        for (const char *sql : bad)
            raw.exec(QString::fromLatin1(sql));
    }

    // Starts after the rows are in place, so it counts the notes made while reading.
    LogCapture log;
    const QList<Chat> chats = db->loadChats();
    ASSERT_EQ(chats.size(), 1);
    EXPECT_EQ(chats[0].id, 1);
    EXPECT_EQ(idsOf(db->latestMessages(1)), (QStringList{"good", "good pending"}));
    EXPECT_TRUE(db->messagesBefore(1, 100).size() == 1);
    EXPECT_EQ(idsOf(db->pendingMessages()), QStringList{"good pending"});
    EXPECT_EQ(db->loadUsers().size(), 1);
    EXPECT_EQ(db->loadDrafts().keys(), QList<qint64>{1});
    EXPECT_EQ(db->loadFound().size(), 1);
    // At least one note is expected for each bad row. There may be more, because some rows are met
    // by two reads: the bad pending message, for instance, by latestMessages and again by
    // pendingMessages.
    EXPECT_GE(log.notes(), int(std::size(bad)));
}

} // namespace
