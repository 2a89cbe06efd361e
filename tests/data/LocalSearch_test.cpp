// The search over the messages kept on this computer, over a real database file.
#include "data/LocalDb.h"
#include "data/LocalSearch.h"

#include "support/RunTask.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

ChatMessage stored(qint64 chat, qint64 seq, const QString &text, bool deleted = false, const QString &kind = "text")
{
    ChatMessage message = ChatMessage::fromServiceJson(QJsonObject{
        {"chat_id", chat},
        {"client_msg_id", QStringLiteral("k-%1-%2").arg(chat).arg(seq)},
        {"sender_id", 100},
        {"seq", seq},
        {"kind", kind},
        {"text", text},
        {"created_at", QStringLiteral("2026-03-01T10:%1:00Z").arg(seq, 2, 10, QLatin1Char('0'))}});
    message.deleted = deleted;
    return message;
}

QStringList seqsOf(const LocalHits &hits)
{
    QStringList seqs;
    for (const ChatMessage &message : hits.messages)
        seqs.append(QStringLiteral("%1:%2").arg(message.chatId).arg(message.seq.value_or(0)));
    return seqs;
}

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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(seqsOf(LocalSearch::run(path, QString::fromUtf8(c.query), std::nullopt, 30)), c.hits);
    }
    EXPECT_EQ(seqsOf(LocalSearch::run(path, "hello", std::nullopt, 30)), QStringList{"1:1"}) << "the table is whole";
    EXPECT_TRUE(LocalSearch::run(path, QString(5000, QLatin1Char('x')), std::nullopt, 30).messages.isEmpty());
}

TEST_F(LocalSearchTest, PagesAreReadNewestFirstBelowTheLastKeyOnAWorker)
{
    QList<ChatMessage> more;
    for (int i = 10; i < 15; ++i)
        more.append(stored(3, i, QStringLiteral("page item %1").arg(i)));
    db->saveMessages(more);
    const LocalHits first = test::run(LocalSearch::start(path, "page", std::nullopt, 3));
    EXPECT_EQ(seqsOf(first), (QStringList{"3:14", "3:13", "3:12"}));
    ASSERT_TRUE(first.next.has_value());
    const LocalHits second = test::run(LocalSearch::start(path, "page", first.next, 3));
    EXPECT_EQ(seqsOf(second), (QStringList{"3:11", "3:10"}));
    EXPECT_FALSE(second.next.has_value());
    EXPECT_TRUE(LocalSearch::run(QDir(folder.path()).filePath("missing.db"), "page", std::nullopt, 3).messages.isEmpty());
}
