// The chat importer against the fake service, which keeps the ids it has been given and answers
// how many of each batch were new, as the service does.
#include "state/ChatImporter.h"

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "media/MediaTools.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Tests run a ChatImporter against a fake service whose handler for chat 7 is installed here. A
// call passes three stages in order: a scripted reply from failures is used up first, then new ids
// go into kept and the texts into batches, and last loseAnswer may drop the answer. So a scripted
// failure leaves kept and batches untouched, while a dropped answer leaves the ids kept. Tests
// steer the handler through these members and judge the outcome by the importer's counters and the
// recorded requests.
class ChatImporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // Read before the next line overwrites it, so that TearDown() can put it back for the
        // tests that follow in this process.
        savedHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        ClientInfo::reset();
        savedWait = ChatImporter::retryWait;
        ChatImporter::retryWait = [](int) { return 1ms; };
        service.on("POST", "/v1/chats/7/import", [this](const FakeRequest &request) {
            ++calls;
            if (!failures.isEmpty())
                return failures.takeFirst();
            qint64 added = 0;
            QStringList texts;
            for (const QJsonValue &record : request.json()[QStringLiteral("messages")].toArray()) {
                texts.append(record[QStringLiteral("text")].toString());
                // An id counts as new once only, also if it comes twice in one batch. A batch of
                // 100 records that are all kept already is answered with 0.
                if (!kept.contains(record[QStringLiteral("id")].toString())) {
                    kept.insert(record[QStringLiteral("id")].toString());
                    ++added;
                }
            }
            batches.append(texts);
            // The ids are in kept by this point, so the sender cannot tell that its batch arrived,
            // and sending it again adds nothing.
            if (loseAnswer && loseAnswer(texts))
                return FakeReply{.dropBeforeHead = true};
            return FakeReply::json(QJsonObject{{"added", added}});
        });
    }
    void TearDown() override
    {
        ChatImporter::retryWait = savedWait;
        qputenv("QUILLMAR_HOME", savedHome);
    }

    // Messages "m1" ... "mN", a minute apart; Ann wrote the odd ones.
    static QList<WaMessage> numbered(int count)
    {
        QList<WaMessage> messages;
        // The base is 20:41:05 UTC on 31 December 2021, so m151 falls 2 hours 31 minutes later, at
        // 23:12:05.
        for (int i = 1; i <= count; ++i)
            messages.append(WaMessage{Timestamp::fromMsecs(1640983265000 + i * 60000LL),
                                      i % 2 ? QStringLiteral("Ann") : QStringLiteral("Bob"),
                                      QStringLiteral("m%1").arg(i), std::nullopt});
        return messages;
    }
    static std::shared_ptr<ChatExportShare> shareOf(QList<WaMessage> messages, QHash<QString, SharedFile> files = {})
    {
        return std::make_shared<ChatExportShare>(WaExport(QString(), std::move(messages), 0), std::move(files));
    }
    static QStringList range(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out.append(QStringLiteral("m%1").arg(i));
        return out;
    }

    QTemporaryDir home;
    QByteArray savedHome;
    FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }};
    std::function<std::chrono::milliseconds(int)> savedWait;
    QList<FakeReply> failures; // answered, in order, before the service takes batches again
    QSet<QString> kept;
    QList<QStringList> batches;
    int calls = 0;
    // Batches the service keeps but whose answer never arrives (the connection drops).
    std::function<bool(const QStringList &texts)> loseAnswer;
};

TEST_F(ChatImporterTest, SendsNewestBatchFirstEachOldestFirstWithTheRecordsTheServiceReads)
{
    QList<WaMessage> messages = numbered(250);
    // Changed before both the import and idsFor(), so the ids compared below come from the same
    // messages the importer gets. The name is 70 characters long to show that a record carries the
    // first 64.
    messages[249].name = QString(70, u'z');
    ChatImporter importer(api, QStringLiteral("Ann"), shareOf(messages));
    run(importer.run(7));

    // With at most 100 messages to a batch, 250 make three: two full ones from the newest end and
    // the 50 oldest left over.
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0], range(151, 250));
    EXPECT_EQ(batches[1], range(51, 150));
    EXPECT_EQ(batches[2], range(1, 50));
    EXPECT_EQ(importer.sent(), 250);
    EXPECT_EQ(importer.added(), 250);
    EXPECT_TRUE(importer.done());
    EXPECT_FALSE(importer.error());

    const QStringList ids = WaExport::idsFor(messages);
    const QJsonArray first = service.requestsTo("/v1/chats/7/import").first().json()["messages"].toArray();
    EXPECT_EQ(service.requestsTo("/v1/chats/7/import").first().json()["source"], QJsonValue("whatsapp"));
    const QJsonObject oldest = first.first().toObject(), newest = first.last().toObject();
    // ids counts from 0, so ids[150] belongs to m151. Its number is odd, so Ann wrote it, and the
    // importer was given "Ann" as the user's own name, which makes the side "me". Comparing the
    // whole object also rules out extra fields, such as a media_id on a message without a file.
    EXPECT_EQ(oldest, (QJsonObject{{"id", ids[150]}, {"side", "me"}, {"name", "Ann"},
                                   {"at", "2021-12-31T23:12:05.000Z"}, {"text", "m151"}}));
    EXPECT_EQ(newest["name"], QJsonValue(QString(64, u'z')));
    EXPECT_EQ(newest["side"], QJsonValue("them"));

    // A second import of the same export brings nothing in; an answer without "added" counts 0.
    service.once("POST", "/v1/chats/7/import", FakeReply::json(QJsonObject{}));
    // A new importer starts with its own counters, but the same messages give the same ids. After
    // the one empty answer, the other two batches find all their ids in kept and report 0, while
    // sent() still reaches 250.
    ChatImporter again(api, QStringLiteral("Ann"), shareOf(messages));
    run(again.run(7));
    EXPECT_EQ(again.sent(), 250);
    EXPECT_EQ(again.added(), 0);
    EXPECT_EQ(kept.size(), 250);
}

TEST_F(ChatImporterTest, RetriesBusyAndFailingServiceButNotRefusals)
{
    // requests includes the call that succeeds: two 500s make 3. Four failures in a row use up the
    // attempts, so there is no fifth call. error is the service's detail text if it gave one,
    // otherwise a sentence holding the error code.
    const struct {
        const char *name;
        QList<FakeReply> answers;
        qsizetype requests;
        bool done;
        std::optional<QString> error;
    } cases[] = {
        {"429 is retried", {FakeReply::error(429, "slow_down")}, 2, true, std::nullopt},
        {"500 is retried", {FakeReply::error(500, "oops"), FakeReply::error(500, "oops")}, 3, true, std::nullopt},
        {"403 is not", {FakeReply::error(403, "forbidden", QStringLiteral("Only admins can import."))}, 1, false,
         QStringLiteral("Only admins can import.")},
        {"403 without a detail", {FakeReply::error(403, "forbidden")}, 1, false,
         QStringLiteral("Couldn't bring the chat in (forbidden)")},
        {"four failures end the run",
         QList<FakeReply>(4, FakeReply::error(503, "busy", QStringLiteral("Try later."))), 4, false,
         QStringLiteral("Try later.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all rounds of the loop, so requests and ids of the round
        // before have to go, or the counts would add up.
        service.clearRequests();
        kept.clear();
        failures = c.answers;
        ChatImporter importer(api, QStringLiteral("Ann"), shareOf(numbered(3)));
        run(importer.run(7));
        EXPECT_EQ(service.requestsTo("/v1/chats/7/import").size(), c.requests);
        EXPECT_EQ(importer.done(), c.done);
        EXPECT_EQ(importer.error(), c.error);
        // Three messages fit into one batch, so the run sends all of them or none.
        EXPECT_EQ(importer.sent(), c.done ? 3 : 0);
        EXPECT_FALSE(importer.running());
    }
}

TEST_F(ChatImporterTest, AResumedRunGoesOnFromWhereTheDroppedConnectionStoppedIt)
{
    ChatImporter importer(api, QStringLiteral("Ann"), shareOf(numbered(250)));
    // Matches the second batch, m51 to m150, each time it is sent, so retries cannot get it
    // through. The batch before it, m151 to m250, is answered and gives the 100 below.
    loseAnswer = [](const QStringList &texts) { return texts.first() == QStringLiteral("m51"); };
    run(importer.run(7));
    EXPECT_EQ(importer.sent(), 100);
    EXPECT_FALSE(importer.done());
    EXPECT_EQ(importer.error(), ApiException::kCantReach);

    // Only the record of batches is emptied. kept has to stay, as it holds the ids of the batch
    // whose answer was lost, and the same importer is run again because it remembers how far it
    // got.
    batches.clear();
    loseAnswer = nullptr;
    run(importer.run(7));
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].last(), QStringLiteral("m150")); // the walk starts at message 150
    EXPECT_EQ(batches[0].first(), QStringLiteral("m51"));
    EXPECT_TRUE(importer.done());
    EXPECT_FALSE(importer.error());
    EXPECT_EQ(importer.sent(), 250);
    EXPECT_EQ(kept.size(), 250);                 // every message exactly once
    EXPECT_EQ(importer.added(), 100 + 50);       // the dropped batch was already in
}

TEST_F(ChatImporterTest, CancelDuringARetryWaitEndsTheRunQuietly)
{
    // Far longer than the 5 s limit on the run below, so the test can end in time only if cancel()
    // cuts the wait short.
    ChatImporter::retryWait = [](int) { return 30s; };
    failures = {FakeReply::error(500, "oops")};
    ChatImporter importer(api, QStringLiteral("Ann"), shareOf(numbered(3)));
    // Connected before the run starts, so the first request is caught. The 50 ms give the 500 time
    // to arrive and the wait to begin. The importer is the context object, so neither the
    // connection nor the timer can call into it after it is gone.
    QObject::connect(&service, &FakeService::requestReceived, &importer, [&importer] {
        QTimer::singleShot(50, &importer, [&importer] { importer.cancel(); });
    });
    QElapsedTimer clock;
    clock.start();
    run(importer.run(7), 5s);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(importer.stopped());
    EXPECT_FALSE(importer.done());
    EXPECT_FALSE(importer.error());
    EXPECT_EQ(importer.sent(), 0);
    EXPECT_FALSE(importer.running());
}

TEST_F(ChatImporterTest, FilesGoUpOrTheirNamesGoInTheTextAndNoOutboxCopyStays)
{
    QTemporaryDir shared;
    // Writes a real file of 13 bytes, the size stated in the result. The QFile closes when the
    // lambda returns, so the bytes are on disk before the import reads them.
    const auto file = [&shared](const QString &name) {
        QFile out(shared.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("picture bytes");
        return SharedFile{out.fileName(), name, std::nullopt, 13};
    };
    // The keys are in lower case, while the first message names "GOOD.jpg": the lookup has to
    // ignore case for that file to be found.
    QHash<QString, SharedFile> files{{"good.jpg", file("good.jpg")}, {"bad.pdf", file("bad.pdf")}};
    const Timestamp at = Timestamp::fromMsecs(1640983265000);
    const QList<WaMessage> messages = {
        {at, "Ann", "look", QString("GOOD.jpg")},
        {at, "Ann", "read this", QString("bad.pdf")},
        {at, "Bob", "", QString("IMG-WA0001.jpg")},
        {at, "Bob", "and", QString("gone.mp4")},
    };
    service.on("POST", "/v1/media", [](const FakeRequest &request) {
        // The kind is part of the request path. The PDF goes up as a file and is refused; the JPEG
        // gets the id m9.
        if (request.path.contains("kind=file"))
            return FakeReply::error(403, "too_big");
        return FakeReply::json(QJsonObject{{"id", "m9"}, {"kind", "photo"}, {"mime", "image/jpeg"}, {"size", 13}});
    });
    ChatImporter importer(api, QStringLiteral("Ann"), shareOf(messages, files));
    run(importer.run(7));

    const QJsonArray records = service.requestsTo("/v1/chats/7/import").first().json()["messages"].toArray();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0]["media_id"], QJsonValue("m9"));
    EXPECT_EQ(records[0]["text"], QJsonValue("look"));
    EXPECT_FALSE(records[1].toObject().contains("media_id"));
    // A file that did not go up is named on a line above the message's own text. Where that text
    // is empty, as in the next record, the name stands alone without a line break.
    EXPECT_EQ(records[1]["text"], QJsonValue(QStringLiteral("📎 bad.pdf\nread this")));
    EXPECT_EQ(records[2]["text"], QJsonValue(QStringLiteral("📎 IMG-WA0001.jpg")));
    EXPECT_EQ(records[3]["text"], QJsonValue(QStringLiteral("📎 gone.mp4\nand")));
    EXPECT_EQ(importer.failedFiles(), 1); // only the file the share held
    EXPECT_EQ(service.requestsTo("/v1/media").size(), 2); // the refusal was not retried
    EXPECT_TRUE(importer.done());
    EXPECT_TRUE(QDir(outboxDir()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFile::exists(files["good.jpg"].path)); // the user's own file stays

    // A preparation that fails counts the file as failed and does not stop the import.
    ChatImporter failing(api, QStringLiteral("Ann"), shareOf(messages.mid(0, 1), files));
    failing.prepare = [](QString, QString, std::optional<QString>) -> QCoro::Task<LocalAttachment> {
        throw std::runtime_error("unreadable");
        // Not reached, but the keyword makes the lambda a coroutine, so the exception travels
        // inside the task and not out of the call that creates it.
        co_return LocalAttachment();
    };
    run(failing.run(8));
    EXPECT_EQ(failing.failedFiles(), 1);
}

} // namespace
