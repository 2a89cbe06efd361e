// The custom emoji store against the fake service: batches, slices, what is asked again and
// what not, the disk cache, the animation limits off the UI thread, refused ids, shared renderers.
#include "media/CustomEmojiStore.h"
#include "media/LottieAnimation.h"
#include "screens/text/CustomEmojiView.h"

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "config/AppConfig.h"
#include "util/Detached.h"

#include "support/FakeService.h"
#include "support/MadeBytes.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// A one-second Lottie animation of a red square.
const QByteArray kLottie = R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":64,"h":64,"nm":"t","ddd":0,"assets":[],
"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"s","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
"p":{"a":0,"k":[32,32,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,
"shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[40,40]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0},"nm":"r"},
{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":30,"st":0,"bm":0}]})";

QByteArray webp(QColor colour) { return writtenPicture({32, 32}, colour, "webp"); }

// Builds the metadata directly, so `bytes()` and `lottie()` can be tried without a lookup first.
// The address follows from the id: `info("f0")` points at "/files/f0", which is the route a test
// has to script.
CustomEmojiInfo info(const QString &id, const QString &format = "webp")
{
    return {id, format, "", "/files/" + id};
}

class CustomEmojiStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a new fixture, and with it a service on another random port, so the base
        // address is set again every time.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        // The store is one instance for the whole process. Without this reset, ids that one test
        // looked up could be answered from memory in the next, and the request counts would come
        // out too low.
        CustomEmojiStore::instance().resetForTests();
        // The disk cache outlives the process as well: an "f0.webp" left by an earlier run would
        // be read instead of downloaded.
        QDir(QDir(appSupportDir()).filePath("emoji")).removeRecursively();
        // The metadata answer: every asked id but those starting "unknown".
        service.on("GET", "/v1/emoji", [](const FakeRequest &request) {
            // An id the service does not know is simply left out of the list, with status 200.
            // Asked for "anim-1,pic-1,unknown-9", this answers two entries, the first with format
            // "tgs" and the second with "webp".
            QJsonArray entries;
            for (const QString &id : idsOf(request))
                if (!id.startsWith("unknown"))
                    entries.append(QJsonObject{{"id", id},
                                               {"format", id.startsWith("anim") ? "tgs" : "webp"},
                                               {"url", "/files/" + id}});
            return FakeReply::json(entries);
        });
    }

    static QStringList idsOf(const FakeRequest &request)
    {
        // Takes everything after "ids=", so the ids have to be the last part of the query:
        // "/v1/emoji?ids=1,2" gives {"1", "2"}.
        return request.path.section("ids=", 1).split(',');
    }

    // One inner list per metadata request since the last `clearRequests()`, so the outer size is
    // the number of batches sent.
    QList<QStringList> asked() const
    {
        QList<QStringList> out;
        for (const FakeRequest &request : service.requestsTo("/v1/emoji"))
            out << idsOf(request);
        return out;
    }

    // Starts info lookups without waiting; results land in `infos`.
    void ask(const QStringList &ids)
    {
        // The coroutine lambda captures nothing and takes what it needs as parameters. Parameters
        // are copied into the coroutine's frame, while captures would live in the lambda object, a
        // temporary that is gone before the lookup resumes. `self` is a plain pointer, so a test
        // has to settle its lookups before it ends.
        for (const QString &id : ids)
            startDetached(
                [](CustomEmojiStoreTest *self, QString id) -> QCoro::Task<> {
                    const auto result = co_await CustomEmojiStore::instance().info(&self->api, id);
                    // Keyed by id, so a repeated id fills one entry, and a lookup that found
                    // nothing still adds one holding `std::nullopt`.
                    self->infos.insert(id, result);
                }(this, id),
                "test");
    }

    // Runs the event loop until `infos` holds that many distinct ids, or gives up after ten
    // seconds. Entries of earlier lookups count too, so a test that asks the same id again clears
    // `infos` first; otherwise this returns at once and the old result is read.
    bool settle(qsizetype answers)
    {
        return QTest::qWaitFor([&] { return infos.size() >= answers; }, 10000);
    }

    FakeService service;
    // The callback finishes at once with a fixed token, so no test has to obtain one first.
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }};
    QHash<QString, std::optional<CustomEmojiInfo>> infos;
};

} // namespace

TEST_F(CustomEmojiStoreTest, OneBatchPerWindowAndSlicesOneAfterAnother)
{
    // The repeated "1" must not show up twice in the request, and the three lookups fill only two
    // entries.
    ask({"1", "2", "1"});
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(asked(), (QList<QStringList>{{"1", "2"}}));
    EXPECT_EQ(infos.value("2")->url, "/files/2");

    // An id asked while a batch is on its way waits for the next one.
    service.clearRequests();
    service.on("GET", "/v1/emoji", [](const FakeRequest &request) {
        QJsonArray entries;
        for (const QString &id : idsOf(request))
            entries.append(QJsonObject{{"id", id}, {"url", "/files/" + id}});
        FakeReply reply = FakeReply::json(entries);
        // Holds each answer back for 60 ms, so that there is time to ask for another id while a
        // slice is on its way.
        reply.headDelay = 60ms;
        return reply;
    });
    QStringList many;
    for (int i = 0; i < 250; ++i)
        many << QString::number(1000 + i);
    ask(many);
    // Returns when the first slice has arrived but its answer is still held back, which is the
    // moment "late" has to be asked.
    ASSERT_TRUE(service.waitForRequests(1));
    ask({"late"});
    // The two entries from the first part are still in `infos`, so the total is 2 + 250 + 1 = 253.
    ASSERT_TRUE(settle(2 + 250 + 1));
    QList<QStringList> batches = asked();
    // 250 ids make slices of 100, 100 and 50; "late" adds the fourth request. Its place among the
    // slices is left open, so it is taken out before the rest is compared in order.
    ASSERT_EQ(batches.size(), 4);
    EXPECT_EQ(batches.removeAll(QStringList{"late"}), 1); // its own batch, while the slices went on
    EXPECT_EQ(batches, (QList<QStringList>{many.mid(0, 100), many.mid(100, 100), many.mid(200, 50)}));
}

TEST_F(CustomEmojiStoreTest, SlicesAreSentOneAfterAnother)
{
    QList<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    service.on("GET", "/v1/emoji", [&](const FakeRequest &) {
        arrivals << clock.elapsed();
        // An empty list leaves all the ids unknown, which settles them just as well; only the
        // arrival times matter here.
        FakeReply reply = FakeReply::json(QJsonArray{});
        reply.headDelay = 80ms;
        return reply;
    });
    QStringList many;
    // 201 is one more than two full slices, so the requests carry 100, 100 and 1 ids.
    for (int i = 0; i < 201; ++i)
        many << "s" + QString::number(i);
    ask(many);
    ASSERT_TRUE(settle(201));
    ASSERT_EQ(arrivals.size(), 3);
    // Each answer is held back for 80 ms, so a slice that waits for the one before it arrives at
    // least about that much later. Slices sent together would arrive almost at the same time. The
    // 5 ms of slack allow for timers that fire a little early.
    EXPECT_GE(arrivals[1] - arrivals[0], 75);
    EXPECT_GE(arrivals[2] - arrivals[1], 75);
}

TEST_F(CustomEmojiStoreTest, UnknownIdsStayUnknownAndFailedSlicesAreAskedAgain)
{
    ask({"unknown1"});
    ASSERT_TRUE(settle(1));
    // `value()` also gives `std::nullopt` for an id that has no entry, so it is the `settle()`
    // above that shows the lookup really finished.
    EXPECT_EQ(infos.value("unknown1"), std::nullopt);
    infos.clear();
    ask({"unknown1"});
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(asked().size(), 1); // not asked again in this process

    // The one-shot error takes the first request for "7"; the second gets the fixture's standing
    // answer.
    service.once("GET", "/v1/emoji", FakeReply::error(500, "server_error"));
    infos.clear();
    ask({"7"});
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(infos.value("7"), std::nullopt);
    infos.clear();
    ask({"7"});
    ASSERT_TRUE(settle(1));
    ASSERT_TRUE(infos.value("7"));
    // One request for "unknown1", the failed one for "7" and its repeat.
    EXPECT_EQ(asked().size(), 3);

    // An answer of another shape counts as a failure too.
    service.once("GET", "/v1/emoji", FakeReply::json(QJsonObject{{"id", "8"}}));
    infos.clear();
    ask({"8"});
    ASSERT_TRUE(settle(1));
    infos.clear();
    ask({"8"});
    ASSERT_TRUE(settle(1));
    EXPECT_TRUE(infos.value("8"));
}

TEST_F(CustomEmojiStoreTest, FilesComeFromMemoryThenDiskAndDownloadOnce)
{
    // 301 files, each with bytes of its own, so a mix-up between two ids would show.
    for (int i = 0; i <= 300; ++i)
        service.on("GET", "/files/f" + QString::number(i), FakeReply::raw(200, "bytes" + QByteArray::number(i)));
    CustomEmojiStore &store = CustomEmojiStore::instance();
    // Each download is finished before the next begins, which makes "f0" the oldest entry in
    // memory when "f300" comes in.
    for (int i = 0; i <= 300; ++i)
        EXPECT_EQ(run(store.bytes(&api, info("f" + QString::number(i)))), "bytes" + QByteArray::number(i));
    EXPECT_EQ(service.requests().size(), 301);
    const QString first = QDir(appSupportDir()).filePath("emoji/f0.webp");
    ASSERT_TRUE(QFile::exists(first));

    // The first was dropped from memory by the 301st: it is read from its disk file now.
    QFile file(first);
    // The file gets other contents than the service has. Memory or a new download would both give
    // "bytes0", so only a read from disk can give "from disk".
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("from disk");
    file.close();
    EXPECT_EQ(run(store.bytes(&api, info("f0"))), "from disk");
    // The most recent ones still come from memory.
    EXPECT_EQ(run(store.bytes(&api, info("f300"))), "bytes300");
    EXPECT_EQ(service.requests().size(), 301);

    // A failed download is tried again at the next use.
    service.once("GET", "/files/g", FakeReply::error(500, "x"));
    service.on("GET", "/files/g", FakeReply::raw(200, "g"));
    // The one-shot error is used before the standing answer, whichever was scripted first, so this
    // download fails and the next one succeeds.
    EXPECT_EQ(run(store.bytes(&api, info("g"))), std::nullopt);
    EXPECT_EQ(run(store.bytes(&api, info("g"))), "g");
}

TEST_F(CustomEmojiStoreTest, RefusedIdsReachNeitherTheServiceNorTheDisk)
{
    CustomEmojiStore &store = CustomEmojiStore::instance();
    // Each id holds something that does not belong in a file name: a separator of either kind, a
    // parent folder, a line break, or nothing at all.
    for (const QString id : {"../up", "a/b", "", "a\\b", "..", "x\ny"}) {
        EXPECT_EQ(run(store.info(&api, id)), std::nullopt) << id.toStdString();
        // The address itself is a plain one, so the id is the only reason to refuse. Nothing is
        // scripted for it, and a 404 could end in an empty result too, so the check of the
        // requests below is what tells the two apart.
        EXPECT_EQ(run(store.bytes(&api, {id, "webp", "", "/files/x"})), std::nullopt);
        EXPECT_EQ(run(store.lottie(&api, {id, "tgs", "", "/files/x"})), nullptr);
    }
    // Lookups are collected for a moment before they are sent. Without this pause, a request still
    // waiting to go out would be missed by the check.
    QTest::qWait(60);
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_TRUE(QDir(QDir(appSupportDir()).filePath("emoji")).entryList(QDir::Files).isEmpty());
}

TEST_F(CustomEmojiStoreTest, OversizedAnimationsAndGzipBombsShowTheirFallback)
{
    service.on("GET", "/files/anim-ok", FakeReply::raw(200, gzipped(kLottie)));
    QByteArray big = gzipped(kLottie);
    // Blanks after a good animation bring the download to 600000 bytes, so its size is what sets
    // it apart from "anim-ok".
    big.append(QByteArray(600000 - big.size(), ' '));
    service.on("GET", "/files/anim-big", FakeReply::raw(200, big));
    const QByteArray bomb = gzipped(QByteArray(64 * 1024 * 1024, ' ')); // 64 MiB of blanks
    // The packed bytes have to be under the download limit. Otherwise this case would be refused
    // for the same reason as "anim-big" and say nothing about the inflated size.
    ASSERT_LT(bomb.size(), CustomEmojiStore::kAnimationLimit);
    service.on("GET", "/files/anim-bomb", FakeReply::raw(200, bomb));
    service.on("GET", "/files/anim-junk", FakeReply::raw(200, gzipped("{not lottie")));

    // The event loop keeps turning while they are inflated and parsed.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // `restart()` returns the milliseconds since the last tick. With a tick due every 5 ms,
        // work that blocks the event loop shows up as one long gap.
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    // Has to run before the first tick, because `restart()` needs a timer that was started.
    sinceTick.start();
    ticker.start();

    CustomEmojiStore &store = CustomEmojiStore::instance();
    EXPECT_NE(run(store.lottie(&api, info("anim-ok", "tgs"))), nullptr);
    EXPECT_EQ(run(store.lottie(&api, info("anim-big", "tgs"))), nullptr);
    EXPECT_EQ(run(store.lottie(&api, info("anim-bomb", "tgs"))), nullptr);
    EXPECT_EQ(run(store.lottie(&api, info("anim-junk", "tgs"))), nullptr);
    ticker.stop();
    EXPECT_LT(longestGap, 250);

    // Too big is asked again at the next use; bytes that do not decode are remembered.
    service.clearRequests();
    EXPECT_EQ(run(store.lottie(&api, info("anim-junk", "tgs"))), nullptr);
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_EQ(LottieAnimation::gunzip(gzipped("abc")), "abc");
    // A gzip header is ten bytes long, so eight bytes end inside it.
    EXPECT_EQ(LottieAnimation::gunzip(gzipped("abc").left(8)), std::nullopt);
    EXPECT_EQ(LottieAnimation::gunzip("abc"), std::nullopt);
}

TEST_F(CustomEmojiStoreTest, FiftyViewsOfOneIdShareOneRendererAndClock)
{
    service.on("GET", "/files/anim-1", FakeReply::raw(200, gzipped(kLottie)));
    service.on("GET", "/files/pic-1", FakeReply::raw(200, webp(Qt::blue)));
    const theme::TextStyle style;
    std::vector<std::shared_ptr<text::CustomEmojiView>> views;
    int changes = 0;
    for (int i = 0; i < 50; ++i) {
        views.push_back(std::make_shared<text::CustomEmojiView>("anim-1", "🙂", 20, style));
        views.back()->setOnChanged([&] { ++changes; });
        views.back()->start(&api);
    }
    auto still = std::make_shared<text::CustomEmojiView>("pic-1", "🙂", 20, style);
    still->start(&api);
    auto unknown = std::make_shared<text::CustomEmojiView>("unknown-9", "🙂", 20, style);
    unknown->start(&api);
    auto offline = std::make_shared<text::CustomEmojiView>("anim-1", "🙂", 20, style);
    // Without a client this view must keep its fallback, even though the other views load the same
    // id.
    offline->start(nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] {
        return still->showsPicture() && std::all_of(views.begin(), views.end(), [](auto &v) { return v->showsPicture(); });
    }, 10000));
    // "anim-1", "pic-1" and "unknown-9" were all asked before the event loop ran again, so they
    // share one batch.
    EXPECT_EQ(asked().size(), 1);
    EXPECT_EQ(service.requestsTo("/files/anim-1").size(), 1);
    EXPECT_EQ(LottieAnimation::liveCount(), 1);
    for (const auto &view : views)
        EXPECT_EQ(view->animation(), views.front()->animation());
    EXPECT_FALSE(unknown->showsPicture());
    EXPECT_FALSE(offline->showsPicture());

    // The clock runs while the views are painted and stops when none is.
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const std::shared_ptr<LottieAnimation> animation = views.front()->animation();
    views.front()->paint(painter, QRectF(0, 0, 20, 20));
    EXPECT_TRUE(animation->running());
    // The animation has 30 frames in one second. Five rounds of 40 ms are about 200 ms, or some
    // six frames, so the index has moved on but has not come round to where it began.
    const int before = animation->frameIndex();
    for (int i = 0; i < 5; ++i) {
        for (const auto &view : views)
            view->paint(painter, QRectF(0, 0, 20, 20));
        QTest::qWait(40);
    }
    EXPECT_NE(animation->frameIndex(), before);
    // Nothing is painted from here on, so the clock has to stop by itself within the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animation->running(); }, 1000));
    EXPECT_FALSE(animation->running());

    // Small pictures are decoded at their pixel width.
    EXPECT_EQ(text::CustomEmojiView::decodeWidth(40, 2), 80);
    // 40 at a scale of 2 gives 80 pixels, while 60 at the same scale would be 120 and gives 0,
    // which is no width to decode at.
    EXPECT_EQ(text::CustomEmojiView::decodeWidth(60, 2), 0);
    EXPECT_EQ(text::CustomEmojiView::decodeWidth(20, 1), 20);
    painter.end();
    // The callbacks refer to `changes`, which is declared after `views` and would be gone before
    // them, so the views are let go first.
    views.clear();
    EXPECT_EQ(changes > 0, true);
}
