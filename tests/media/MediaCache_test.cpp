// The media cache against the fake service, over real sockets, with its folder in a temporary
// application-support folder: four downloads at a time and the order of the waiting ones, one
// download per file, the preview rules, gone media, the folder lookup of isLost, the batched
// notes, clear during a download, resumed partial files, a restart, and ids that must never
// become file names.
#include "media/MediaCache.h"

#include "api/ApiClient.h"
#include "media/MediaTools.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

namespace {

// The real cache, with the notes it took kept for the test to read.
class RecordingCache : public MediaCache {
public:
    using MediaCache::MediaCache;
    // The test's copy is taken before the base class handles the record, so the list holds each
    // record passed to this method, in call order, whatever the base class does with it
    // afterwards. The cache's own download notes arrive here too.
    void note(const QJsonObject &record) override
    {
        notes.append(record);
        MediaCache::note(record);
    }
    QList<QJsonObject> notes;
};

// The declared size of 4096 bytes is what a download note reports as 4 kb. With `hasPreview`
// false, a preview request is served by the whole file.
MediaInfo mediaOf(const QString &id, bool hasPreview = false, const QString &kind = QStringLiteral("photo"))
{
    MediaInfo media;
    media.id = id;
    media.kind = kind;
    media.size = 4096;
    media.hasPreview = hasPreview;
    return media;
}

// A get running on its own, its result read once it is done.
struct Started {
    // The outer optional is empty while the get runs, and the inner one is empty when the get
    // ended without a file. The shared pointer lets the running coroutine and the copies of this
    // struct see one result.
    std::shared_ptr<std::optional<std::optional<QString>>> result =
        std::make_shared<std::optional<std::optional<QString>>>();
    bool done() const { return result->has_value(); }
    // This gives nothing both for a get still running and for one that ended without a file, so
    // wait for done() before reading it.
    std::optional<QString> file() const { return result->value_or(std::nullopt); }
};

Started start(MediaCache &cache, const MediaInfo &media, bool preview = false, bool background = false)
{
    Started started;
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame while the lambda itself is gone after this statement. `media` is
    // copied since callers pass temporaries. `cache` stays a reference, so the cache must outlive
    // the get.
    [](MediaCache &cache, MediaInfo media, bool preview, bool background, Started started) -> QCoro::Task<> {
        const std::optional<QString> file = co_await cache.get(media, preview, background);
        // Emplacing an empty `file` still fills the outer optional, so done() turns true for a
        // failed get as well.
        started.result->emplace(file);
    }(cache, media, preview, background, started);
    return started;
}

// Each test gets its own home folder and its own service. Members are destroyed in reverse order,
// so the held answers and the client go before the service, and the folder goes last.
class MediaCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHome = qgetenv("QUILLMAR_HOME");
        // The members, `api` among them, are built before SetUp runs, so these variables are set
        // after the client exists but before a test body builds its cache.
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // The window is a static shared by all caches in the process, so a test that shortens it
        // would change the following tests if it were not put back.
        previousWindow = MediaCache::noteWindow;
        // Media requests that no test scripted wait until the test answers them.
        service.otherwise([this](const FakeRequest &request, FakeService::Answer answer) {
            // Moving the answer into the list keeps the request open until answer() is called. The
            // stored path includes the query, so a preview and its whole file are told apart here.
            held.append({request.path, std::move(answer)});
        });
    }
    void TearDown() override
    {
        MediaCache::noteWindow = previousWindow;
        qputenv("QUILLMAR_HOME", previousHome);
    }

    static ApiClient::TokenSource tokens()
    {
        return [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t1"); };
    }
    QString mediaDir() const { return QDir(home.path()).filePath("media"); }
    QString fileOf(const QString &name) const { return QDir(mediaDir()).filePath(name); }
    // Missing folders are created and an existing file is overwritten. A failed open ends only
    // this helper, not the calling test, though the test is still marked as failed.
    void write(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that can't be opened reads as empty bytes, so comparing with non-empty content also
    // shows that the file exists.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The paths of the held requests, in the order they came.
    QStringList heldPaths() const
    {
        QStringList paths;
        for (const auto &entry : held)
            paths.append(entry.first);
        return paths;
    }
    // Answers the held request of `path` with `bytes`.
    void answer(const QString &path, const QByteArray &bytes = "bytes")
    {
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (held[i].first == path) {
                // The entry leaves the list before it is answered, so `held` counts open requests
                // only and a request that follows is appended to a list without it.
                auto entry = held.takeAt(i);
                entry.second(FakeReply::raw(200, bytes, "application/octet-stream"));
                return;
            }
        }
        // This marks the test as failed but lets it run on, so a wait after it may also time out.
        ADD_FAILURE() << "no held request for " << path.toStdString();
    }
    bool waitForHeld(qsizetype count) { return test::waitUntil([&] { return held.size() >= count; }); }

    QTemporaryDir home;
    QByteArray previousHome;
    std::chrono::milliseconds previousWindow{};
    FakeService service;
    ApiClient api{false, nullptr, tokens()};
    QList<std::pair<QString, FakeService::Answer>> held;
};

} // namespace

// Four held requests keep the slots full, so the queue's order shows in which request arrives
// after each answer. Foreground loads leave newest first, background loads oldest first, and a
// background load asked for in the foreground moves to the foreground queue as its newest.
TEST_F(MediaCacheTest, FourDownloadsRunAndTheWaitingOnesGoNewestForegroundFirstThenBackgroundInOrder)
{
    RecordingCache cache(api);
    QList<Started> running;
    for (const char *id : {"r1", "r2", "r3", "r4"})
        running.append(start(cache, mediaOf(id)));
    // The slots must be taken before A to D are asked for; otherwise one of those could start at
    // once and the order would mean nothing.
    ASSERT_TRUE(waitForHeld(4));

    // With every slot taken: foreground A then B, background C then D, and a second asker of A
    // sharing its load.
    const Started a = start(cache, mediaOf("A"));
    const Started b = start(cache, mediaOf("B"));
    const Started c = start(cache, mediaOf("C"), false, true);
    const Started d = start(cache, mediaOf("D"), false, true);
    const Started aAgain = start(cache, mediaOf("A"));
    ASSERT_TRUE(test::waitUntil([&] { return cache.debugState().startsWith("running=4 high=2 low=2"); }))
        << cache.debugState().toStdString();
    // A fifth request would need a moment to reach the service, so the count is read only after a
    // pause.
    QTest::qWait(50);
    EXPECT_EQ(held.size(), 4) << "a fifth download never starts while four run";

    // A view asks for the background load D in the foreground: it goes next.
    const Started dNow = start(cache, mediaOf("D"));

    QStringList order;
    for (const char *finished : {"/v1/media/r1", "/v1/media/r2", "/v1/media/r3", "/v1/media/r4"}) {
        answer(finished);
        // An answer brings `held` down from four to three, so reaching four again means that the
        // next load has started, and its request is the last in the list.
        ASSERT_TRUE(waitForHeld(4)) << "the freed slot is handed over";
        order.append(held.last().first);
        EXPECT_TRUE(cache.debugState().startsWith("running=4")) << cache.debugState().toStdString();
    }
    // The foreground queue was A, B and then D, taken from its newest end: D, B, A. The second
    // request for A did not move it ahead of B. C, the only background load left, comes last.
    EXPECT_EQ(order, (QStringList{"/v1/media/D", "/v1/media/B", "/v1/media/A", "/v1/media/C"}));

    // heldPaths() returns a copy, which is needed because answer() removes entries from `held`
    // during the loop.
    for (const QString &path : heldPaths())
        answer(path);
    ASSERT_TRUE(test::waitUntil([&] { return a.done() && aAgain.done() && b.done() && c.done() && d.done() && dNow.done(); }));
    EXPECT_EQ(a.file(), fileOf("A"));
    EXPECT_EQ(aAgain.file(), a.file()) << "both askers share one load";
    EXPECT_EQ(dNow.file(), d.file());
    EXPECT_EQ(service.requestsTo("/v1/media/A").size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/media/D").size(), 1);
    EXPECT_EQ(read(fileOf("C")), "bytes");
    // An entry left in any of these parts would mean a slot, a waiting load or a progress value
    // that outlived its download.
    EXPECT_EQ(cache.debugState(), "running=0 high=0 low=0 inflight= progress={}");
}

TEST_F(MediaCacheTest, PreviewsFallBackToTheWholeFileAndAskTheAddressOfTheirVariant)
{
    RecordingCache cache(api);

    // A media without a preview variant: a preview request fetches the whole file into the id's
    // name, and its progress is reported under the id.
    const Started plain = start(cache, mediaOf("plain"), true);
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_EQ(held.first().first, "/v1/media/plain");
    // Zero means a download that has received nothing yet, while no value means that none is
    // running. Both calls find the same load, because without a variant the preview and the whole
    // file are one.
    EXPECT_EQ(cache.progressOf(mediaOf("plain"), true), 0.0);
    EXPECT_EQ(cache.progressOf(mediaOf("plain")), 0.0);
    answer("/v1/media/plain");
    ASSERT_TRUE(test::waitUntil([&] { return plain.done(); }));
    EXPECT_EQ(plain.file(), fileOf("plain"));
    EXPECT_EQ(cache.progressOf(mediaOf("plain")), std::nullopt);

    // With a variant: its own address and the ".p8" file.
    const Started small = start(cache, mediaOf("pv", true), true);
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_EQ(held.first().first, "/v1/media/pv?variant=preview");
    answer("/v1/media/pv?variant=preview", "small");
    ASSERT_TRUE(test::waitUntil([&] { return small.done(); }));
    EXPECT_EQ(small.file(), fileOf("pv.p8"));
    EXPECT_EQ(cache.cachedPreviewOnly(mediaOf("pv", true)), fileOf("pv.p8"));
    EXPECT_EQ(cache.cached(mediaOf("pv", true)), std::nullopt) << "a preview never stands for the whole file";

    // The whole file on disk serves a preview request and is then known under the id.
    write(fileOf("whole"), "whole");
    EXPECT_EQ(test::run(cache.get(mediaOf("whole", true), true)), fileOf("whole"));
    EXPECT_EQ(cache.cached(mediaOf("whole", true)), fileOf("whole"));

    // A whole file known in memory answers at once, without looking at the disk.
    QFile::remove(fileOf("whole"));
    // With the file deleted, a look at the disk would find nothing and lead to a request, which
    // would stay held with nobody to answer it.
    EXPECT_EQ(test::run(cache.get(mediaOf("whole", true), true)), fileOf("whole"));
    EXPECT_EQ(service.requestsTo("/v1/media/whole").size(), 0);
}

TEST_F(MediaCacheTest, AGoneMediaIsNeverAskedForAgainAndIsLostWithoutAFile)
{
    service.on("GET", "/v1/media/old", FakeReply::error(410, "gone"));
    RecordingCache cache(api);
    const MediaInfo old = mediaOf("old");

    EXPECT_EQ(test::run(cache.get(old)), std::nullopt);
    EXPECT_TRUE(cache.isGone(old));
    // The get above has already made the folder known, so isLost can give its real answer at the
    // first call.
    EXPECT_TRUE(cache.isLost(old));
    EXPECT_EQ(test::run(cache.get(old)), std::nullopt);
    EXPECT_EQ(service.requestsTo("/v1/media/old").size(), 1);

    ASSERT_EQ(cache.notes.size(), 1) << "the second request sent nothing and noted nothing";
    const QJsonObject event = cache.notes.first();
    EXPECT_EQ(event["ev"], "download");
    EXPECT_EQ(event["id"], "old");
    EXPECT_EQ(event["kind"], "photo");
    EXPECT_EQ(event["preview"], false);
    EXPECT_EQ(event["bg"], false);
    EXPECT_EQ(event["ok"], false);
    // The 4 comes from the media's declared 4096 bytes, not from bytes received, since the service
    // sent only an error.
    EXPECT_EQ(event["kb"], 4);
    EXPECT_EQ(event["queued"], 0);
    // The status is part of the key for the headers, here 410. Only the type is checked, because
    // the numbers differ from run to run.
    for (const char *key : {"slot", "token", "headers 410", "total"})
        EXPECT_TRUE(event[key].isDouble()) << key;

    // An expired media is never asked for; a copy on disk keeps it from being lost.
    MediaInfo expired = mediaOf("exp");
    expired.expired = true;
    // The file is put in the folder without telling the cache, so isLost has to look on disk
    // before it calls an expired media lost.
    write(fileOf("exp"), "kept");
    EXPECT_FALSE(cache.isLost(expired));
    EXPECT_EQ(cache.cached(expired), fileOf("exp"));
    MediaInfo other = mediaOf("exp2");
    other.expired = true;
    EXPECT_EQ(test::run(cache.get(other)), std::nullopt);
    EXPECT_TRUE(service.requestsTo("/v1/media/exp2").isEmpty());
}

TEST_F(MediaCacheTest, IsLostBeforeTheFolderIsKnownAnswersFalseAndNotifiesOnceItIsFound)
{
    MediaCache cache(api);
    MediaInfo gone = mediaOf("g1");
    gone.expired = true;
    // The spy must exist before the first isLost call, which starts the lookup whose signal is
    // counted below.
    QSignalSpy changed(&cache, &MediaCache::changed);

    EXPECT_FALSE(cache.isLost(gone));
    EXPECT_FALSE(cache.isLost(gone)) << "one lookup, still running";
    // wait() sees only signals sent while it runs, so this also shows that isLost did not send the
    // signal from within the calls above.
    ASSERT_TRUE(changed.wait(2000));
    EXPECT_EQ(changed.size(), 1);
    // The lookup creates the folder if it is missing; nothing in this test made it before.
    EXPECT_TRUE(QFileInfo(mediaDir()).isDir());
    EXPECT_TRUE(cache.isLost(gone));
}

TEST_F(MediaCacheTest, NotesGoInOneBatchPerWindowAndTheSixtyFirstIsDropped)
{
    MediaCache::noteWindow = 300ms;
    // Without this reply the batch would fall to the fixture's handler and stay open in `held`.
    service.on("POST", "/v1/debug/log", FakeReply::json(QJsonObject{}));
    MediaCache cache(api);
    for (int i = 0; i < 61; ++i)
        cache.note(QJsonObject{{"ev", "n"}, {"i", i}});
    QTest::qWait(100);
    EXPECT_TRUE(service.requestsTo("/v1/debug/log").isEmpty()) << "nothing goes before the window ends";
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("/v1/debug/log").size() == 1; }));
    const QJsonArray batch = service.requestsTo("/v1/debug/log").first().json()["events"].toArray();
    ASSERT_EQ(batch.size(), 60);
    // Of the notes 0 to 60 the first 60 are kept, so the last one sent is 59 and the newest, 60,
    // is the one dropped.
    EXPECT_EQ(batch.last()["i"], 59);
    // The test's notes have no "at", so the cache adds it: a time of day with milliseconds.
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$").match(batch.first()["at"].toString()).hasMatch())
        << batch.first()["at"].toString().toStdString();

    // After the flush new notes are taken again, in a batch of their own.
    cache.note(QJsonObject{{"ev", "later"}});
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("/v1/debug/log").size() == 2; }));
    EXPECT_EQ(service.requestsTo("/v1/debug/log").last().json()["events"].toArray().first()["ev"], "later");
}

TEST_F(MediaCacheTest, ClearDuringADownloadDeletesTheFolderAndTheDownloadStillEndsAndFreesItsSlot)
{
    RecordingCache cache(api);
    write(fileOf("kept"), "kept");
    // This get makes the file known in memory, so the check after clear() covers the memory as
    // well as the folder.
    EXPECT_EQ(test::run(cache.get(mediaOf("kept"))), fileOf("kept"));
    const Started running = start(cache, mediaOf("m1"));
    ASSERT_TRUE(waitForHeld(1));
    QSignalSpy changed(&cache, &MediaCache::changed);

    // clear() finishes while the request for m1 is still unanswered, so it does not wait for
    // running downloads.
    test::run(cache.clear());
    EXPECT_FALSE(QFileInfo::exists(mediaDir()));
    EXPECT_EQ(cache.cached(mediaOf("kept")), std::nullopt);
    EXPECT_GE(changed.size(), 1);

    answer("/v1/media/m1");
    // Only the end of the get is required here; whether it yields a file is left open.
    ASSERT_TRUE(test::waitUntil([&] { return running.done(); }));
    // The one note belongs to m1: the get of "kept" was answered from disk and noted nothing.
    ASSERT_EQ(cache.notes.size(), 1);
    EXPECT_EQ(cache.notes.first()["id"], "m1");
    EXPECT_EQ(cache.debugState(), "running=0 high=0 low=0 inflight= progress={}");
    // The folder comes back at the next need.
    service.on("GET", "/v1/media/m2", FakeReply::raw(200, "two", "application/octet-stream"));
    EXPECT_EQ(test::run(cache.get(mediaOf("m2"))), fileOf("m2"));
}

TEST_F(MediaCacheTest, APartialFileIsResumedAndAReopenedCacheFindsItsFilesWithoutAsking)
{
    const QByteArray whole = "0123456789abcdefghij";
    write(fileOf("big.part"), whole.left(8));
    service.on("GET", "/v1/media/big", [whole](const FakeRequest &request) {
        const QByteArray range = request.header("Range").value_or(QByteArray());
        // A request without the expected range gets the whole file, so the content alone would not
        // prove a resume; the header check further down does.
        if (range != "bytes=8-")
            return FakeReply::raw(200, whole, "application/octet-stream");
        // Eight of the 20 bytes are on disk, so the reply carries the other 12, at positions 8 to
        // 19.
        FakeReply reply = FakeReply::raw(206, whole.mid(8), "application/octet-stream");
        reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", "bytes 8-19/20"));
        return reply;
    });
    {
        MediaCache cache(api);
        EXPECT_EQ(test::run(cache.get(mediaOf("big"))), fileOf("big"));
    }
    ASSERT_EQ(service.requestsTo("/v1/media/big").size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/media/big").first().header("Range"), "bytes=8-");
    EXPECT_EQ(read(fileOf("big")), whole);
    EXPECT_FALSE(QFileInfo::exists(fileOf("big.part")));

    write(fileOf("pv.p8"), "preview");
    // A new cache has nothing in memory, so it must find both files by looking in the folder.
    MediaCache reopened(api);
    EXPECT_EQ(test::run(reopened.get(mediaOf("big"))), fileOf("big"));
    EXPECT_EQ(test::run(reopened.get(mediaOf("pv", true), true)), fileOf("pv.p8"));
    EXPECT_EQ(service.requests().size(), 1) << "the files on disk answer without a request";
}

TEST_F(MediaCacheTest, AnUnusableIdIsNeverAskedForNorWritten)
{
    MediaCache cache(api);
    // The media folder lies directly under the home folder, so the id "../secret" joined to it as
    // a path would lead to this file.
    write(QDir(home.path()).filePath("secret"), "outside");
    QTemporaryDir elsewhere;
    const QString local = elsewhere.filePath("sent.jpg");
    write(local, "sent");
    for (const QString &id : {QStringLiteral("../secret"), QStringLiteral("a/b"), QStringLiteral(".."),
                              QStringLiteral("a\\b"), QString()}) {
        MediaInfo media = mediaOf(id, true);
        media.expired = true;
        EXPECT_EQ(test::run(cache.get(media)), std::nullopt) << id.toStdString();
        EXPECT_EQ(test::run(cache.get(media, true)), std::nullopt) << id.toStdString();
        EXPECT_EQ(cache.cached(media), std::nullopt) << id.toStdString();
        EXPECT_TRUE(cache.isLost(media)) << id.toStdString();
        test::run(cache.adopt(id, local));
    }
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_EQ(read(QDir(home.path()).filePath("secret")), "outside");
    // This passes for a missing folder too, since listing one gives no entries.
    EXPECT_TRUE(QDir(mediaDir()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(MediaCacheTest, AdoptedFilesAreCopiesAndTheFolderSizesCountBothFolders)
{
    MediaCache cache(api);
    EXPECT_EQ(test::run(cache.sizeOnDisk()), 0) << "neither folder exists";

    QTemporaryDir elsewhere;
    const QString local = elsewhere.filePath("sent.jpg");
    write(local, "12345");
    test::run(cache.adopt("sent1", local));
    EXPECT_EQ(cache.cached(mediaOf("sent1")), fileOf("sent1"));
    EXPECT_EQ(read(fileOf("sent1")), "12345");
    EXPECT_TRUE(QFileInfo::exists(local)) << "the local file is neither moved nor deleted";
    // A cached file of the id is kept as it is.
    write(local, "changed");
    test::run(cache.adopt("sent1", local));
    EXPECT_EQ(read(fileOf("sent1")), "12345");

    write(QDir(outboxDir()).filePath("a.jpg"), "123");
    write(fileOf("sub/deeper"), "12");
    // The adopted copy still counts 5 bytes although its source has grown to 7, the outbox file
    // adds 3, and the file in a subfolder adds 2, so the sum goes below the top level.
    EXPECT_EQ(test::run(cache.sizeOnDisk()), 5 + 3 + 2);
}

TEST_F(MediaCacheTest, ThumbnailsDecodeOnceAndBadBase64IsNone)
{
    // Decoding uses only the media's own text, so a cache without a client is enough.
    MediaCache cache;
    MediaInfo media = mediaOf("t");
    EXPECT_EQ(cache.thumb(media), std::nullopt);
    // The empty answer above was not remembered for the id: once the media carries a thumb, it is
    // decoded.
    media.thumb = QStringLiteral("AAEC/w==");
    EXPECT_EQ(cache.thumb(media), QByteArray::fromHex("000102ff"));
    media.thumb = QStringLiteral("changed, but the id's bytes are kept");
    EXPECT_EQ(cache.thumb(media), QByteArray::fromHex("000102ff"));
    MediaInfo bad = mediaOf("bad");
    bad.thumb = QStringLiteral("not base64 ✗");
    // Text that is not valid base64 gives no thumb at all, not the bytes that could be decoded
    // from it.
    EXPECT_EQ(cache.thumb(bad), std::nullopt);
}

// For a photo the whole file may answer a preview request, but for a video with a still it may
// not, even when it is known in memory. The kind and `hasPreview` decide this together.
TEST_F(MediaCacheTest, AVideosWholeFileNeverStandsInForItsStill)
{
    RecordingCache cache(api);
    // The whole video is on disk and known in memory (it was played).
    write(fileOf("clip"), "webm bytes");
    EXPECT_EQ(test::run(cache.get(mediaOf("clip", true, "video"))), fileOf("clip"));
    EXPECT_EQ(cache.cached(mediaOf("clip", true, "video"), true), std::nullopt);

    // Its preview is still fetched as the still.
    const Started still = start(cache, mediaOf("clip", true, "video"), true);
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_EQ(held.first().first, "/v1/media/clip?variant=preview");
    answer("/v1/media/clip?variant=preview", "still");
    ASSERT_TRUE(test::waitUntil([&] { return still.done(); }));
    EXPECT_EQ(still.file(), fileOf("clip.p8"));
    EXPECT_EQ(cache.cached(mediaOf("clip", true, "video"), true), fileOf("clip.p8"));

    // A video without a still is asked for whole either way.
    write(fileOf("bare"), "webm bytes");
    // With no variant to ask for, the preview request falls back to the whole file, which is found
    // on disk, so the get ends without an answer from the test.
    EXPECT_EQ(test::run(cache.get(mediaOf("bare", false, "video"), true)), fileOf("bare"));
}
