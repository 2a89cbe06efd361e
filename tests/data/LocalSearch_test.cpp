// The search over the messages kept on this computer, over a real database file.
#include "data/LocalDb.h"
#include "data/LocalSearch.h"

#include "support/RunTask.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

using namespace quillmar;

namespace {

// The client id is made from chat and seq, so a second call with the same pair describes the same
// message; the edit test relies on this. The time is 10:00 UTC plus one minute per seq, so seq 3
// is sent at 10:03 and a higher seq is also later.
ChatMessage stored(qint64 chat, qint64 seq, const QString &text, bool deleted = false, const QString &kind = "text")
{
    ChatMessage message = ChatMessage::fromServiceJson(QJsonObject{
        {"chat_id", chat},
        {"client_msg_id", QStringLiteral("k-%1-%2").arg(chat).arg(seq)},
        {"sender_id", 100},
        {"seq", seq},
        {"kind", kind},
        {"text", text},
        {"created_at", QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).addSecs(seq * 60).toString(Qt::ISODate)}});
    // Set after parsing, since the JSON built here carries no deletion mark.
    message.deleted = deleted;
    return message;
}

// Hits become "chat:seq" strings in the order they came, so a comparison checks the order as well
// as the set. A message without a seq shows as 0.
QStringList seqsOf(const LocalHits &hits)
{
    QStringList seqs;
    for (const ChatMessage &message : hits.messages)
        seqs.append(QStringLiteral("%1:%2").arg(message.chatId).arg(message.seq.value_or(0)));
    return seqs;
}

// Statements on the file from outside the app, as another client would run them.
class Raw {
public:
    explicit Raw(const QString &path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    ~Raw() { sqlite3_close(m_db); }
    void exec(const char *sql)
    {
        char *error = nullptr;
        // sqlite3_exec takes several statements split by semicolons and stops at the first that
        // fails. On success error stays null, which sqlite3_free accepts.
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    // Gives the first column of the first row, or -1 when no row comes back; a COUNT is never
    // negative, so the two can't be confused.
    qint64 number(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        const qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Both ways over the same file: the hits of each, which must agree.
struct BothWays {
    LocalHits index, scan;
};
// The best way may itself fall back to a scan, so equal hits alone don't prove that the index was
// used; tests that care also check byIndex.
BothWays searchBoth(const QString &path, const QString &query, int limit = 30)
{
    return {LocalSearch::run(path, query, std::nullopt, limit, LocalSearchWay::best),
            LocalSearch::run(path, query, std::nullopt, limit, LocalSearchWay::scan)};
}

// Polls every 10 ms without running an event loop, so the condition has to come true through work
// on another thread. False means the time ran out.
bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so each starts from its own folder and file, and
// edits in one test don't reach the next.
class LocalSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = QDir(folder.path()).filePath("quillmar_7.db");
        db = LocalDb::openFile(path);
        ASSERT_TRUE(db);
        db->saveMessages(QList<ChatMessage>{
            stored(1, 1, "Hello World"),
            stored(1, 2, "Un café noir, s'il vous plaît"),
            stored(1, 3, "the photographer's photos."),
            stored(2, 4, "a \"quoted\" word AND NEAR(x) col:umn ^x [x] *"),
            stored(2, 5, "hello again", true),
            stored(2, 6, "hello from the service", false, "service"),
            stored(2, 7, "مرحبا بكم 🙂"),
        });
    }

    // Members are destroyed in reverse order: db goes before folder, so the database is let go
    // before its directory is removed.
    QTemporaryDir folder;
    QString path;
    std::unique_ptr<LocalDb> db;
};

} // namespace

TEST_F(LocalSearchTest, EveryWordMustBeginAWordAndDeletedMessagesNeverMatch)
{
    const struct {
        const char *query;
        QStringList hits;
    } cases[] = {
        {"HELLO", {"1:1"}},          // capitals; the deleted and the service message are left out
        {"cafe", {"1:2"}},           // folded accents
        {"PLAIT vous", {"1:2"}},
        {"un", {"1:2"}},             // found before the text's first accent, and after it
        {"noir", {"1:2"}},
        {"orld", {}},                // inside a longer word
        {"photo", {"1:3"}},
        {"photos.", {"1:3"}},        // punctuation
        {"\"quoted\"", {"2:4"}},     // search syntax matches as text
        {"NEAR(x) AND", {"2:4"}},
        {"col: ^x [x]", {"2:4"}},
        {"*", {}},
        {"مرحبا", {"2:7"}},
        {"@", {}},
        {"'; DROP TABLE messages; --", {}},
    };
    // The word index and the scan give the same hits for every query.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const BothWays found = searchBoth(path, QString::fromUtf8(c.query));
        EXPECT_EQ(seqsOf(found.index), c.hits) << "by the index";
        EXPECT_EQ(seqsOf(found.scan), c.hits) << "by a scan";
        EXPECT_FALSE(found.scan.byIndex);
    }
    EXPECT_TRUE(searchBoth(path, "hello").index.byIndex) << "a new file's index is complete";
    EXPECT_EQ(seqsOf(LocalSearch::run(path, "hello", std::nullopt, 30)), QStringList{"1:1"}) << "the table is whole";
    // Very long queries, one word of 5000 letters and one of 800 repeated words, must give the
    // same hits both ways.
    for (const QString &query : {QString(5000, QLatin1Char('x')), QStringLiteral("hello ").repeated(800)}) {
        const BothWays found = searchBoth(path, query);
        EXPECT_EQ(seqsOf(found.index), seqsOf(found.scan)) << query.size();
    }
    // Repeating a word asks for nothing more: one "hello" in the text satisfies all 800.
    EXPECT_EQ(seqsOf(searchBoth(path, QStringLiteral("hello ").repeated(800)).index), QStringList{"1:1"});
}

TEST_F(LocalSearchTest, TheIndexFollowsEditsAndDeletesOfTheAppsOwnWrites)
{
    // Chat 1 and seq 1 give the client id k-1-1 again, so this save replaces "Hello World" and
    // "hello" must stop matching.
    ChatMessage edited = stored(1, 1, "Goodbye moon");
    db->saveMessage(edited); // the same message, its text edited
    db->deleteMessagesBySeq(1, {2});
    db->deleteChat(2);
    db->saveMessages(QList<ChatMessage>{stored(4, 1, "hello newcomer"), stored(4, 2, "older words"), stored(4, 3, "café")});
    // The bound is inclusive: seq 1 and 2 go, and 4:3 stays as the one hit for "cafe", since 1:2
    // was deleted above.
    db->deleteMessagesUpTo(4, 2);
    const struct {
        const char *query;
        QStringList hits;
    } cases[] = {
        {"hello", {}}, {"goodbye", {"1:1"}}, {"cafe", {"4:3"}}, {"NEAR", {}}, {"photos", {"1:3"}}, {"older", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const BothWays found = searchBoth(path, QString::fromUtf8(c.query));
        EXPECT_TRUE(found.index.byIndex);
        EXPECT_EQ(seqsOf(found.index), c.hits);
        EXPECT_EQ(seqsOf(found.scan), c.hits);
    }
    // Nothing is left in the index of what was deleted.
    db->close();
    Raw raw(path);
    // Equal counts, together with no index row lacking its message, mean that each message has
    // exactly one row in the index.
    EXPECT_EQ(raw.number("SELECT COUNT(*) FROM message_words"), raw.number("SELECT COUNT(*) FROM messages"));
    EXPECT_EQ(raw.number("SELECT COUNT(*) FROM message_words WHERE rowid NOT IN (SELECT rowid FROM messages)"), 0);
}

TEST_F(LocalSearchTest, AFileOfTheVersionBeforeTheIndexIsIndexedOnAWorkerAndSearchedMeanwhile)
{
    QList<ChatMessage> many;
    for (int i = 1; i <= 1300; ++i)
        many.append(stored(10 + i % 4, i, i % 100 == 0 ? QStringLiteral("Rare Zebra %1").arg(i) : QStringLiteral("common text %1").arg(i)));
    db->saveMessages(many);
    // Close the app's connection before the tables are dropped from outside.
    db.reset();
    {
        // As the previous version left it: no index, and messages it wrote.
        Raw raw(path);
        raw.exec("DROP TABLE message_words; DROP TABLE message_words_backlog; PRAGMA user_version = 5");
        raw.exec("INSERT INTO messages (chat_id, sender_id, client_msg_id, seq, text, created_at, status) "
                 "VALUES (20, 100, 'old', 1, 'zebra written before', 1, 'sent')");
    }
    const QStringList expected = seqsOf(searchBoth(path, "zebra").scan);
    // Of the 1300 messages, those at 100, 200 up to 1300 hold "Zebra", which makes 13; the row
    // inserted by hand is the 14th. All fit within the limit of 30.
    ASSERT_EQ(expected.size(), 14);
    EXPECT_FALSE(searchBoth(path, "zebra").index.byIndex);

    db = LocalDb::openFile(path);
    // byIndex is not checked here, because the worker may or may not have finished by now; the
    // hits must be the same either way.
    EXPECT_EQ(seqsOf(LocalSearch::run(path, "zebra", std::nullopt, 30)), expected) << "while it is indexed";
    ASSERT_TRUE(waitUntil([&] { return !db->indexing(); }));
    BothWays found = searchBoth(path, "zebra");
    EXPECT_TRUE(found.index.byIndex);
    EXPECT_EQ(seqsOf(found.index), expected);
    EXPECT_EQ(Raw(path).number("PRAGMA user_version"), 7);

    // Stopped half way (another client holds the file): the scan answers until the worker ends.
    db.reset();
    {
        Raw raw(path);
        // An emptied index with a backlog row up to the highest rowid is a file whose indexing is
        // still owed.
        raw.exec("DELETE FROM message_words; INSERT INTO message_words_backlog VALUES (1, (SELECT MAX(rowid) FROM messages))");
    }
    Raw other(path);
    // BEGIN IMMEDIATE takes the write lock at once, so the worker can't write until the COMMIT
    // below, while searches can still read.
    other.exec("BEGIN IMMEDIATE");
    db = LocalDb::openFile(path);
    EXPECT_TRUE(db->indexing());
    // Gives the worker time to start and meet the lock before the search is tried.
    QThread::msleep(300);
    found = searchBoth(path, "zebra");
    EXPECT_FALSE(found.index.byIndex);
    EXPECT_EQ(seqsOf(found.index), expected);
    other.exec("COMMIT");
    ASSERT_TRUE(waitUntil([&] { return !db->indexing(); }));
    found = searchBoth(path, "zebra");
    EXPECT_TRUE(found.index.byIndex);
    EXPECT_EQ(seqsOf(found.index), expected);
    db->saveMessage(stored(30, 1, "zebra after"));
    // The 14 from before plus the message just saved, which a finished index must also take in.
    EXPECT_EQ(LocalSearch::run(path, "zebra", std::nullopt, 30).messages.size(), 15);
}

TEST_F(LocalSearchTest, PagesAreReadNewestFirstBelowTheLastKeyOnAWorker)
{
    QList<ChatMessage> more;
    for (int i = 10; i < 15; ++i)
        more.append(stored(3, i, QStringLiteral("page item %1").arg(i)));
    db->saveMessages(more);
    // Five messages match, seq 10 to 14. A limit of 3 gives 14, 13 and 12, and next is set because
    // older hits remain.
    const LocalHits first = test::run(LocalSearch::start(path, "page", std::nullopt, 3));
    EXPECT_EQ(seqsOf(first), (QStringList{"3:14", "3:13", "3:12"}));
    ASSERT_TRUE(first.next.has_value());
    // The key is exclusive: the second page goes on at 11 without repeating 12, and next is empty
    // as nothing is left.
    const LocalHits second = test::run(LocalSearch::start(path, "page", first.next, 3));
    EXPECT_EQ(seqsOf(second), (QStringList{"3:11", "3:10"}));
    EXPECT_FALSE(second.next.has_value());
    // A file that doesn't exist gives an empty result.
    EXPECT_TRUE(LocalSearch::run(QDir(folder.path()).filePath("missing.db"), "page", std::nullopt, 3).messages.isEmpty());
}
