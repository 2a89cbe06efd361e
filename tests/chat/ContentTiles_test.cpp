// The file, voice and audio tiles and playMessage over the fake service, with the real media
// cache, the real chat store and the app's voice player on a fake audio adapter: sending, failed
// with retry, not downloaded, downloading, gone (the dialog), opened through the test opener;
// playback toggles, seeks, notices and debug events; and the bubbles of a message list painted
// offscreen (own and others', light and dark), with reply quotes that jump when tapped.
#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/AudioTile.h"
#include "screens/chat/parts/ContentTiles.h"
#include "screens/chat/parts/FileTile.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/parts/PlayMessage.h"
#include "screens/chat/parts/TileFactory.h"
#include "screens/chat/parts/VoiceTile.h"

#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "media/VoicePlayer.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "util/Gate.h"

#include "state/ChatStoreFixture.h"
#include "support/FakeUrlLauncher.h"
#include "support/LoggedAudio.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;
using test::run;

namespace {

// Records what the player asks; an open can hang on a gate or fail for a "broken" path.
class FakeAudio : public test::LoggedAudio {
public:
    // The log and the gate are held by reference. The player creates its adapter through a
    // factory, and a test can still set or clear the fixture's gate afterwards and have the next
    // open see it.
    explicit FakeAudio(QStringList &log, std::shared_ptr<Gate> &hang) : LoggedAudio(log), m_hang(hang) {}
    // An open is logged by file name before it can fail or hang, so the log shows the attempt in
    // either case. A success reports a length of 10 seconds whatever the file holds, which is why
    // a seek to 0.4 appears in the log as 4000.
    QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path) override
    {
        m_log.append("open " + QFileInfo(path).fileName());
        if (path.contains("broken"))
            throw std::runtime_error("unsupported format");
        // The local copy keeps the gate alive while this coroutine waits on it, even when the test
        // resets its own pointer in the meantime.
        if (std::shared_ptr<Gate> hang = m_hang)
            co_await Gate::wait(hang);
        co_return std::chrono::milliseconds(10000);
    }
    // Stopping and changing the speed finish at once and write nothing to the log, so the expected
    // logs below do not list them.
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> setSpeed(double) override { co_return; }
    void dispose() override {}

private:
    std::shared_ptr<Gate> &m_hang;
};

class RecordingCache : public MediaCache {
public:
    using MediaCache::MediaCache;
    // Keeps the records that the cache would note, except those of downloads, so that a test can
    // count playback attempts without the downloads they cause.
    void note(const QJsonObject &record) override
    {
        if (record.value("ev") != "download")
            notes.append(record);
    }
    QList<QJsonObject> notes;
};

// The default content is 5 bytes long, which the playback event's "bytes" value is later compared
// with. Missing folders on the way are created, and an existing file is replaced.
QString writeFile(const QString &path, const QByteArray &bytes = "bytes")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// The sender is 7, while the signed-in user is 42, so this is a received message unless a test
// changes it. The client id is "c-" plus the media id, the form in which the gallery calls are
// recorded.
ChatMessage fileMessage(const QString &id, const QString &name, qint64 size, const QString &mime = "application/pdf")
{
    ChatMessage m;
    m.chatId = 1;
    m.senderId = 7;
    m.seq = 10;
    m.clientMsgId = "c-" + id;
    m.kind = "file";
    MediaInfo media;
    media.id = id;
    media.kind = "file";
    media.name = name;
    media.mime = mime;
    media.size = size;
    m.media = media;
    return m;
}

// Built from a file message, so the kind has to be changed in two places, on the message and on
// its media. The waveform has 40 samples from 0 to 31. The default length of 12 seconds differs
// from the 10 that FakeAudio reports, so a seek shows which of the two was used.
ChatMessage voiceMessage(const QString &id, qint64 durationMs = 12000)
{
    ChatMessage m = fileMessage(id, "voice.m4a", 40000, "audio/mp4");
    m.kind = "voice";
    m.media->kind = "voice";
    m.media->durationMs = durationMs;
    QList<qint64> wave;
    for (int i = 0; i < 40; ++i)
        wave << (i * 7) % 32;
    m.media->waveform = wave;
    return m;
}

// A kind added the way a new tile adds itself: one line beside its class.
class ChecklistTile : public ContentTile {
public:
    explicit ChecklistTile(ContentTileContext context) : ContentTile(std::move(context)) {}
    // The size is the same for any width offered; the factory test looks at the tile's kind and
    // not at its layout.
    QSizeF size(double) const override { return {200, 60}; }
    void paint(QPainter &, const QRectF &, const QColor &, qreal) override {}
    void release(const QRectF &, const QPointF &) override {}
};
// Registers the class under its kind name. The factory test below expects to find it for a
// "checklist" message without any change to the factory itself.
QUILLMAR_CONTENT_TILE(ChecklistTile, "checklist");

// Joins a started chat store with the media cache, the voice player and a small window that has a
// navigator and a snack bar host. Whole-file requests are parked in held until a test calls
// answer(), so a tile can be looked at while its download is still under way.
class ContentTilesTest : public test::ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        // The limit is shared by the whole program. One test shortens it to 100 ms, and without
        // restoring it in TearDown later tests would give up on the player too early.
        savedLimit = playAnswerLimit;
        // Whole media files wait for the test; previews and anything else the store asks are
        // answered at once (held requests would take the client's few connections to the host).
        service.otherwise([this](const FakeRequest &request, FakeService::Answer answer) {
            // Only whole files are parked, and only while hold agrees. The callback is moved into
            // the list, so nothing is sent back until a test answers it.
            if (request.path.startsWith("/v1/media/") && !request.path.contains("variant=preview") && hold(request.path))
                held.append({request.path, std::move(answer)});
            else
                answer(FakeReply::error(404, "not_found"));
        });
        // The second message is from user 42 and is the one the file test later takes from the
        // store to try a failed send.
        const QJsonArray chats{test::chatJson(1, "private", 2, test::messageJson(1, 2, 42, "two", 2), 7)};
        seed(42, chats, {test::messageJson(1, 1, 7, "one", 1), test::messageJson(1, 2, 42, "two", 2)});
        serviceChats = chats;
        startOnline(42);
        // The room is primed before a test starts, so findBySeq(2) can find the seeded message at
        // once.
        run(store->room(1)->prime());

        window.resize(600, 500);
        navigator = new ui::Navigator(&window);
        navigator->setGeometry(window.rect());
        page = new QWidget;
        navigator->push(page);
        snacks = new ui::SnackBarHost(&window);
        window.show();
    }
    void TearDown() override
    {
        playAnswerLimit = savedLimit;
        hang.reset();
        ChatStoreTest::TearDown();
        qputenv("QUILLMAR_HOME", previousHome);
    }
    // Hands out plain pointers to the fixture's members, so a tile made from it must not outlive
    // the fixture. Opening the gallery is replaced by recording the client id of the message
    // tapped.
    ContentTileContext context()
    {
        ContentTileContext made;
        made.cache = &cache;
        made.photos = &photos;
        made.store = store.get();
        made.player = &player;
        made.view = page;
        made.openGallery = [this](const MessagePtr &m) { galleries.append(m->clientMsgId); };
        return made;
    }
    // Waits for a request for exactly this path and answers the oldest one. When none comes, the
    // failure is added with the cache's state and false is returned, so callers wrap it in
    // ASSERT_TRUE to stop there.
    bool answer(const QString &path, FakeReply reply)
    {
        test::waitUntil([&] { return std::any_of(held.begin(), held.end(), [&](const auto &h) { return h.first == path; }); });
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held[i].first == path) {
                // The entry leaves the list before its callback runs, so a request that arrives
                // during the reply cannot shift the index. It also lets the same path be requested
                // and answered again later.
                auto entry = held.takeAt(i);
                entry.second(std::move(reply));
                return true;
            }
        ADD_FAILURE() << "no request for " << path.toStdString() << "; " << cache.debugState().toStdString();
        return false;
    }
    QString snack() const { return snacks->currentText(); }
    // Null when there is no route or when the top page is not a dialog, so tests can poll it until
    // the dialog appears.
    const ui::AlertContent *alert() const
    {
        return navigator->topRoute() ? navigator->topRoute()->page()->findChild<ui::AlertContent *>() : nullptr;
    }
    // The tile is measured for a width of 400 and placed at the origin, so positions within the
    // tile and positions given to tap() are the same.
    static QRectF box(const ContentTile &tile) { return QRectF(QPointF(0, 0), tile.size(400)); }
    // Press and release fall on the same point with no move between them, so this is a tap and
    // never a drag.
    static void tap(ContentTile &tile, QPointF at)
    {
        tile.press(box(tile), at);
        tile.release(box(tile), at);
    }

    // Declared before the members that use it: photos takes its path from here when it is built,
    // and since members go in reverse order, the folder is removed after them.
    QTemporaryDir home;
    QByteArray previousHome;
    std::chrono::milliseconds savedLimit{};
    QList<std::pair<QString, FakeService::Answer>> held;
    RecordingCache cache{api};
    PhotoLoader photos{api, home.filePath("photos")};
    // This log and the gate below are declared before the player because its fake adapter refers
    // to both. In this order they are built first and destroyed last.
    QStringList audioLog;
    std::shared_ptr<Gate> hang;
    VoicePlayer player{[this] { return std::make_unique<FakeAudio>(audioLog, hang); }};
    QWidget window;
    ui::Navigator *navigator = nullptr;
    QWidget *page = nullptr;
    ui::SnackBarHost *snacks = nullptr;
    test::FakeUrlLauncher launcher;
    QStringList galleries;
    // Holds back every whole file by default. A test can replace it to let some requests through
    // to the 404 reply.
    std::function<bool(const QString &path)> hold = [](const QString &) { return true; };
};

} // namespace

TEST(TileFactory, EachMessageGetsTheTileOfTheKindThatClaimsItFirst)
{
    ChatMessage music = fileMessage("a1", "song.mp3", 4000000, "audio/mpeg");
    // No media and no local file: there is nothing to show, so the expected tile is none even
    // though the kind is "file".
    ChatMessage bareFile;
    bareFile.kind = "file";
    ChatMessage gone = fileMessage("d1", "x.pdf", 10);
    gone.deleted = true;
    ChatMessage checklist;
    checklist.kind = "checklist";
    ChatMessage localChecklist = checklist; // the local file's kind speaks before the message's
    localChecklist.kind = "text";
    localChecklist.local = LocalAttachment{"/nowhere/list", "checklist", "list", "text/plain"};
    ChatMessage text;
    text.kind = "text";
    const struct {
        const char *what;
        ChatMessage message;
        // 1 stands for a message on its own. From 2 up the row is an album, which takes precedence
        // over the message's kind, but not over its deletion.
        qsizetype albumSize;
        QString kind; // empty: no tile
    } cases[] = {
        {"a file", fileMessage("f1", "a.pdf", 10), 1, "file"},
        {"a voice message", voiceMessage("v1"), 1, "voice"},
        {"a playable file", music, 1, "audio"},
        {"an album of voice messages", voiceMessage("v2"), 2, "album"},
        {"a file without its file", bareFile, 1, {}},
        {"a deleted file", gone, 1, {}},
        {"a deleted album", gone, 3, {}},
        {"a kind registered outside the factory", checklist, 1, "checklist"},
        {"that kind on a local file", localChecklist, 1, "checklist"},
        {"a text", text, 1, {}},
    };
    // An empty context is enough here, since the tiles are created and asked for their kind but
    // never tapped or painted.
    ContentTiles tiles{ContentTileContext{}};
    for (const auto &c : cases) {
        // Each case is checked twice, by the factory's choice of kind and by the tile that
        // ContentTiles really makes, so that the two cannot drift apart.
        const TileFactory::Kind *kind = TileFactory::kindFor(c.message, c.albumSize);
        EXPECT_EQ(kind ? kind->name : QString(), c.kind) << c.what;
        const auto message = std::make_shared<const ChatMessage>(c.message);
        QList<MessagePtr> album;
        // A message on its own passes an empty album list, not a list of one. For an album the
        // same message is repeated, as only the count and the kind matter here.
        for (qsizetype i = 0; i < c.albumSize && c.albumSize >= 2; ++i)
            album.append(message);
        // The case's description serves as the row key, so no case can be given the tile of an
        // earlier one.
        ContentTile *tile = tiles.tileFor(QString::fromLatin1(c.what), message, album);
        EXPECT_EQ(tile ? tile->kind() : QString(), c.kind) << c.what;
    }
    // A row whose message turns into another kind gets a new tile of that kind.
    const auto first = std::make_shared<const ChatMessage>(checklist);
    ContentTile *before = tiles.tileFor("row", first, {});
    // The key is the same as in the call before, so only the changed kind can be the reason for a
    // new tile.
    ContentTile *after = tiles.tileFor("row", std::make_shared<const ChatMessage>(fileMessage("f2", "b.pdf", 10)), {});
    ASSERT_NE(after, nullptr);
    EXPECT_NE(before, after);
    EXPECT_EQ(after->kind(), "file");
}

TEST_F(ContentTilesTest, AFileIsSentRetriedDownloadedOpenedOrExplained)
{
    // Being sent: the upload ring (spinning at 0), "Sending…", and a tap opens the local file.
    const QString local = writeFile(home.filePath("outbox/plan.txt"));
    ChatMessage sending = fileMessage("x", "plan.txt", 0, "text/plain");
    // Without media there is just the local file to show, as for a message the service does not
    // know yet. Name, ring and tap must all work from it.
    sending.media.reset();
    sending.local = LocalAttachment{local, "file", "plan.txt", "text/plain"};
    sending.status = SendStatus::pending;
    FileContent tile(context());
    tile.setMessages({std::make_shared<ChatMessage>(sending)});
    EXPECT_EQ(tile.leading(), "ring");
    EXPECT_EQ(tile.subtitle(), "Sending…");
    EXPECT_EQ(tile.name(), "plan.txt");
    // In this test x = 120 lands on the name and text of the tile, and x = 20 on the leading
    // button, which is where the retry sits.
    tap(tile, {120, 20});
    ASSERT_TRUE(test::waitUntil([&] { return launcher.opened.size() == 1; }));
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(local));

    // Failed: the refresh button sends it again through the store (pending once more).
    MessagePtr own = store->room(1)->findBySeq(2);
    ASSERT_TRUE(own);
    own = editMessage(own, [&](ChatMessage &m) {
        m.kind = "file";
        m.media = fileMessage("sent1", "a.pdf", 10).media;
        m.status = SendStatus::failed;
    });
    tile.setMessages({own});
    EXPECT_EQ(tile.leading(), "retry");
    tap(tile, {20, tile.size(400).height() / 2});
    // The message in own is the failed version that the test made. The new status is read through
    // now(own), because the retry does not change this copy.
    ASSERT_TRUE(test::waitUntil([&] { return now(own)->status == SendStatus::pending; }));

    // Received, not downloaded: the download icon and its size; a tap shows the ring while it
    // downloads, then opens the cached file.
    const MessagePtr report = std::make_shared<ChatMessage>(fileMessage("doc1", "Report.PDF", 2500000));
    tile.setMessages({report});
    EXPECT_EQ(tile.leading(), "file_download");
    EXPECT_EQ(tile.subtitle(), "2.4 MB");
    tap(tile, {120, 20});
    // The request is still parked at this point, so the ring can be seen before the answer lets
    // the download finish.
    ASSERT_TRUE(test::waitUntil([&] { return tile.leading() == "ring"; }));
    ASSERT_TRUE(answer("/v1/media/doc1", FakeReply::raw(200, "%PDF-1.4", "application/pdf")));
    ASSERT_TRUE(test::waitUntil([&] { return launcher.opened.size() == 2; }));
    EXPECT_TRUE(launcher.opened[1].toLocalFile().startsWith(MediaCache::folderPath()));
    EXPECT_EQ(tile.leading(), "picture_as_pdf") << "in the cache's memory now";

    // The opener declines: the notice names why.
    launcher.succeeds = false;
    tap(tile, {120, 20});
    // Only the start of the notice is compared; the reason in the brackets is left open.
    ASSERT_TRUE(test::waitUntil([&] { return snack().startsWith("No app can open this file ("); }));
    launcher.succeeds = true;

    // A download that fails: the notice, and the tile stays as it was.
    tile.setMessages({std::make_shared<ChatMessage>(fileMessage("doc2", "b.zip", 10, "application/zip"))});
    tap(tile, {120, 20});
    ASSERT_TRUE(answer("/v1/media/doc2", FakeReply::error(500, "boom")));
    ASSERT_TRUE(test::waitUntil([&] { return snack() == "Couldn't download the file"; }, 15s));
    // After a failure the download icon is back, so the next tap can try again. A 410, tested
    // next, is final and changes the icon.
    EXPECT_EQ(tile.leading(), "file_download");

    // Gone on the service: the dialog, then the cloud-off icon and "No longer available".
    tile.setMessages({std::make_shared<ChatMessage>(fileMessage("doc3", "c.pdf", 10))});
    tap(tile, {120, 20});
    ASSERT_TRUE(answer("/v1/media/doc3", FakeReply::error(410, "gone")));
    ASSERT_TRUE(test::waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->alert().title, "This file is no longer available");
    // The dialog is closed before the tile is looked at again. Left open, it would stay the top
    // route and alert() would keep finding it.
    navigator->topRoute()->pop(QVariant());
    ASSERT_TRUE(test::waitUntil([&] { return tile.leading() == "cloud_off"; }));
    EXPECT_EQ(tile.subtitle(), "No longer available");
    EXPECT_EQ(launcher.opened.size(), 3) << "nothing opened after the declined try";

    // No name anywhere: "File".
    ChatMessage nameless = fileMessage("d4", "", 1);
    tile.setMessages({std::make_shared<ChatMessage>(nameless)});
    EXPECT_EQ(tile.name(), "File");
}

TEST_F(ContentTilesTest, PlayMessageTogglesTheCurrentItemAndReportsEachAttempt)
{
    const QString path = writeFile(home.filePath("outbox/rec.m4a"));
    ChatMessage voice = voiceMessage("v1");
    // With only a local file there is no download to wait for, so each run() can play the message
    // to its end without an answer() in between.
    voice.media.reset();
    voice.local = LocalAttachment{path, "voice", "rec.m4a", "audio/mp4"};
    voice.local->durationMs = 10000;
    QStringList loading;
    const auto onLoading = [&loading](bool on) { loading << (on ? "on" : "off"); };
    run(playMessage(page, context().play(), voice, onLoading));
    EXPECT_EQ(loading, (QStringList{"on", "off"}));
    ASSERT_TRUE(player.isCurrent(path));
    ASSERT_EQ(cache.notes.size(), 1);
    EXPECT_EQ(cache.notes[0].value("ev"), "voice");
    EXPECT_EQ(cache.notes[0].value("ok"), true);
    EXPECT_EQ(cache.notes[0].value("bytes").toInteger(), 5);
    // The steps are joined in the order they were reached. On success the list ends with play and
    // there is no "err" entry.
    EXPECT_EQ(cache.notes[0].value("step"), "stop>open>play");
    EXPECT_FALSE(cache.notes[0].contains("err"));

    // The current item: a toggle pauses, a fraction seeks; no file search, no event.
    loading.clear();
    audioLog.clear();
    run(playMessage(page, context().play(), voice, onLoading));
    // Without a fraction the call toggles, with one it seeks: 0.4 of the 10 seconds reported by
    // FakeAudio is 4000 ms. The log is compared as a whole, so a second open would also fail the
    // test.
    run(playMessage(page, context().play(), voice, onLoading, 0.4));
    EXPECT_TRUE(loading.isEmpty());
    EXPECT_EQ(audioLog, (QStringList{"pause", "seek 4000"}));
    EXPECT_EQ(cache.notes.size(), 1);

    // A missing file: the notice and one event at the download step.
    ChatMessage missing = voice;
    // The path decides which item is current. A changed path makes this a new item, so it goes
    // through the file search and not through the toggle.
    missing.local->path = home.filePath("outbox/none.m4a");
    run(playMessage(page, context().play(), missing, onLoading));
    EXPECT_EQ(snack(), "Couldn't load the voice message");
    ASSERT_EQ(cache.notes.size(), 2);
    EXPECT_EQ(cache.notes[1].value("ok"), false);
    EXPECT_EQ(cache.notes[1].value("step"), "download");

    // A player that stays silent past its limit: a "stuck: " event and the notice.
    playAnswerLimit = 100ms;
    hang = std::make_shared<Gate>();
    ChatMessage other = voice;
    // A path of its own, because the file that is already current would just be toggled and never
    // opened.
    other.local->path = writeFile(home.filePath("outbox/other.m4a"));
    run(playMessage(page, context().play(), other, onLoading));
    ASSERT_EQ(cache.notes.size(), 3);
    EXPECT_EQ(cache.notes[2].value("ok"), false);
    EXPECT_TRUE(cache.notes[2].value("err").toString().startsWith("stuck: ")) << cache.notes[2].value("err").toString().toStdString();
    EXPECT_EQ(snack(), "Couldn't play this voice message");
    // Opening the gate lets the waiting coroutine finish. Clearing the pointer then keeps the next
    // open from waiting as well.
    hang->open();
    hang.reset();

    // An audio the player refuses opens outside; when that fails too, the desktop's words.
    ChatMessage song = fileMessage("a1", "broken.mp3", 10, "audio/mpeg");
    song.media.reset();
    // The word "broken" in the path makes FakeAudio throw. The kind is "file" and the type
    // audio/mpeg, which is why the event is reported as "audio".
    song.local = LocalAttachment{writeFile(home.filePath("outbox/broken.mp3")), "file", "broken.mp3", "audio/mpeg"};
    run(playMessage(page, context().play(), song, onLoading));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0], QUrl::fromLocalFile(song.local->path));
    EXPECT_EQ(cache.notes.last().value("ev"), "audio");
    EXPECT_EQ(cache.notes.last().value("err"), "unsupported format");
    // Both ways of playing now fail, first the player and then the launcher, so what is left is
    // the notice.
    launcher.succeeds = false;
    run(playMessage(page, context().play(), song, onLoading));
    EXPECT_EQ(snack(), "This audio can't be played on this computer");
}

TEST_F(ContentTilesTest, VoiceAndAudioTilesFollowThePlayer)
{
    // Not downloaded: the button starts the download with the spinner, then plays.
    VoiceContent voice(context());
    voice.setMessages({std::make_shared<ChatMessage>(voiceMessage("v9", 12000))});
    EXPECT_EQ(voice.timeText(), "0:12");
    EXPECT_EQ(voice.buttonIcon(), "play_arrow");
    EXPECT_FALSE(voice.current());
    // The button is at the left, and 27 is the middle of the tile's 54 px height.
    tap(voice, {20, 27});
    ASSERT_TRUE(test::waitUntil([&] { return voice.loading(); }));
    ASSERT_TRUE(answer("/v1/media/v9", FakeReply::raw(200, "m4a", "audio/mp4")));
    // Both conditions are awaited together, since the item may become current before the button
    // shows that it is playing.
    ASSERT_TRUE(test::waitUntil([&] { return voice.current() && voice.buttonIcon() == "pause"; }));
    EXPECT_FALSE(voice.loading());
    // Current: a tap on the waveform at half its width seeks there.
    const QRectF wave = VoiceContent::waveRect(box(voice));
    audioLog.clear();
    tap(voice, {wave.center().x(), wave.center().y()});
    // Half of the 10 seconds that the player reports is 5000. Half of the message's own 12 seconds
    // would be 6000, so this also shows that the player's length is the one used.
    ASSERT_TRUE(test::waitUntil([&] { return audioLog.contains("seek 5000"); })) << audioLog.join(", ").toStdString();
    {
        // Playing: the pause icon, the played bars, the knob and the speed button.
        QImage shot(QSize(260, 70), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        voice.paint(painter, QRectF(10, 8, 240, 54), QColor(0x1B, 0x1B, 0x1F), 1.0);
        // The painter has to end before the image is saved and its pixels are read.
        painter.end();
        QDir().mkpath(QUILLMAR_MEDIA_SHOTS_DIR);
        shot.save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath("voice-playing.png"));
        const QRectF speed = VoiceContent::speedRect(QRectF(10, 8, 240, 54));
        // The point is 12 px right of the button's centre. The image was filled with white, so any
        // other colour there means that something was drawn.
        EXPECT_NE(shot.pixelColor(speed.center().toPoint() + QPoint(12, 0)), QColor(Qt::white)) << "the speed button is drawn";
    }

    // A voice message that is not current ignores a drag and starts where the tap ends.
    VoiceContent second(context());
    ChatMessage queued = voiceMessage("v10");
    queued.media.reset();
    queued.local = LocalAttachment{writeFile(home.filePath("outbox/q.m4a")), "voice", "q.m4a", "audio/mp4"};
    // The player is shared and still on the first message, so this second tile starts out as not
    // current.
    second.setMessages({std::make_shared<ChatMessage>(queued)});
    const QRectF box2 = box(second);
    EXPECT_FALSE(second.press(box2, {wave.left() + 10, wave.center().y()})) << "not current: the drag is not taken";
    // The wave rectangle was taken from the first tile. It fits here as well because both boxes
    // start at the origin and are measured for the same width.
    second.move(box2, {wave.right() - 10, wave.center().y()});
    EXPECT_FALSE(second.scrub().drag());
    audioLog.clear();
    second.release(box2, {wave.left() + wave.width() * 0.75, wave.center().y()});
    ASSERT_TRUE(test::waitUntil([&] { return second.current(); }));
    // The release starts the message and also carries its position: 0.75 of 10 seconds is 7500.
    // The earlier move must have no influence on it.
    EXPECT_TRUE(audioLog.contains("seek 7500")) << audioLog.join(", ").toStdString();

    // Audio: duration and size; without a duration only the size; being sent, "Sending…".
    ChatMessage track = fileMessage("au1", "Morning tune.mp3", 3500000, "audio/mpeg");
    track.media->durationMs = 185000;
    AudioContent audio(context());
    audio.setMessages({std::make_shared<ChatMessage>(track)});
    // 185 seconds are 3:05, and 3500000 / 1048576 is 3.34, shown as 3.3 MB.
    EXPECT_EQ(audio.subtitle(), "3:05  ·  3.3 MB");
    track.media->durationMs.reset();
    audio.setMessages({std::make_shared<ChatMessage>(track)});
    EXPECT_EQ(audio.subtitle(), "3.3 MB");
    ChatMessage upload = track;
    // Without media the tile depends on the local file. The pending status, not a missing file, is
    // what keeps the button disabled.
    upload.media.reset();
    upload.local = LocalAttachment{writeFile(home.filePath("outbox/t.mp3")), "file", "t.mp3", "audio/mpeg"};
    upload.status = SendStatus::pending;
    audio.setMessages({std::make_shared<ChatMessage>(upload)});
    EXPECT_EQ(audio.subtitle(), "Sending…");
    EXPECT_FALSE(audio.buttonEnabled());
    tap(audio, {20, box(audio).center().y()});
    EXPECT_FALSE(audio.current()) << "the button stays disabled until it is sent";

    // Sent and local: it plays, the track replaces the subtitle, and a tap at 40 % seeks there.
    upload.status = SendStatus::sent;
    audio.setMessages({std::make_shared<ChatMessage>(upload)});
    tap(audio, {20, box(audio).center().y()});
    ASSERT_TRUE(test::waitUntil([&] { return audio.current(); }));
    EXPECT_EQ(audio.buttonIcon(), "pause");
    // Taken only now, because the track replaces the subtitle once the audio is current.
    const QRectF line = audio.trackRect(box(audio));
    // The log is cleared after the start, so the seek that is found can only come from the tap on
    // the track.
    audioLog.clear();
    tap(audio, {line.left() + line.width() * 0.4, line.center().y()});
    ASSERT_TRUE(test::waitUntil([&] { return audioLog.contains("seek 4000"); })) << audioLog.join(", ").toStdString();
    // The button of the audio that is playing pauses it.
    tap(audio, {20, box(audio).center().y()});
    ASSERT_TRUE(test::waitUntil([&] { return audio.buttonIcon() == "play_arrow"; }));
}

TEST_F(ContentTilesTest, AlbumTilesOpenTheGalleryIgnoreAVideoBeingSentAndExplainALostPhoto)
{
    // Square pictures of 400 by 400 give an aspect of 1, so three of them make one row of 240 and
    // one of 159 with a gap of 2, which is the size checked below.
    const auto tile = [](const QString &id, const QString &kind) {
        ChatMessage m = fileMessage(id, "p.jpg", 10, "image/jpeg");
        m.kind = kind;
        m.media->kind = kind;
        m.media->width = 400;
        m.media->height = 400;
        m.media->hasPreview = true;
        return m;
    };
    ChatMessage photo = tile("a0", "photo");
    ChatMessage video = tile("a1", "video");
    video.status = SendStatus::pending;
    video.media->durationMs = 75000;
    ChatMessage lost = tile("a2", "photo");
    lost.media->expired = true;
    AlbumGrid grid(context());
    grid.setMessages({std::make_shared<ChatMessage>(photo), std::make_shared<ChatMessage>(video),
                      std::make_shared<ChatMessage>(lost)});
    const QRectF area(QPointF(0, 0), grid.size(1000));
    EXPECT_EQ(area.size(), QSizeF(320, 240 + 2 + 159));
    // The cells are computed again from the grid's own aspects and width, so the taps land on the
    // tiles wherever the layout puts them.
    const std::vector<QRectF> cells = albumCells(grid.aspects(), area.width());
    grid.release(area, cells[0].center());
    EXPECT_EQ(galleries, QStringList{"c-a0"});
    grid.release(area, cells[1].center());
    EXPECT_EQ(galleries, QStringList{"c-a0"}) << "a video being sent ignores taps";
    // The lost photo shows no badge; once the folder is known, a tap explains it.
    ASSERT_TRUE(test::waitUntil([&] { return cache.isLost(*lost.media, true); }));
    grid.release(area, cells[2].center());
    ASSERT_TRUE(test::waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->alert().title, "This photo is no longer available");
    // The lost photo must lead to the dialog alone, so the count of gallery calls stays at the one
    // from the first tile.
    EXPECT_EQ(galleries.size(), 1);
    navigator->topRoute()->pop(QVariant());

    // The same tile stands outside a bubble too: a file in a widget of its own opens on a click.
    ChatMessage doc = fileMessage("w1", "notes.txt", 12, "text/plain");
    doc.media.reset();
    doc.local = LocalAttachment{writeFile(home.filePath("outbox/notes.txt")), "file", "notes.txt", "text/plain"};
    // The page is the parent, but the view is a local, so it is destroyed at the end of the test,
    // before the page, and takes itself off the parent's list.
    ContentTileView view(context(), std::make_shared<ChatMessage>(doc), Qt::black, page);
    view.resize(view.sizeHint());
    view.show();
    ASSERT_EQ(view.tile()->kind(), "file");
    // A real mouse click is sent here, so the widget's own event handling is tested along with the
    // tile. The point is to the right of the leading icon.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(120, view.height() / 2));
    ASSERT_TRUE(test::waitUntil([&] { return !launcher.opened.isEmpty(); }));
    EXPECT_EQ(launcher.opened.last(), QUrl::fromLocalFile(doc.local->path));
}

TEST_F(ContentTilesTest, BubblesShowTheTilesAndQuotesOwnAndOthersInLightAndDark)
{
    QDir().mkpath(MediaCache::folderPath());
    QList<MessagePtr> messages;
    // Overwrites the sender, seq and client id of whatever it is given. Row keys have the form
    // "m:sender:cN", so the lookups below depend on these values. The times are one minute apart
    // and follow the seq.
    const auto add = [&](ChatMessage m, qint64 seq, qint64 sender) {
        m.seq = seq;
        m.senderId = sender;
        m.chatId = 1;
        m.clientMsgId = QStringLiteral("c%1").arg(seq);
        m.createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(seq * 60));
        messages.append(std::make_shared<ChatMessage>(m));
    };
    const auto albumPhoto = [](const QString &id, qint64 width, qint64 height, const QString &album) {
        ChatMessage photo;
        photo.kind = "photo";
        MediaInfo media;
        media.id = id;
        media.kind = "photo";
        media.width = width;
        media.height = height;
        photo.media = media;
        // Photos that carry the same album name belong together. The three of album "A" are
        // expected as one row, found under the key of its first message, c5.
        photo.extra = QJsonObject{{"album", album}};
        return photo;
    };
    add(voiceMessage("va"), 1, 7);
    add(voiceMessage("vb"), 2, 42);
    ChatMessage track = fileMessage("au", "Morning tune.mp3", 3500000, "audio/mpeg");
    track.media->durationMs = 185000;
    add(track, 3, 7);
    add(fileMessage("fa", "Quarterly report.pdf", 2500000), 4, 42);
    for (int i = 0; i < 3; ++i)
        add(albumPhoto(QStringLiteral("al%1").arg(i), 400, i == 0 ? 300 : 400, "A"), 5 + i, 7);
    ChatMessage reply;
    reply.kind = "text";
    reply.text = "Sounds good";
    reply.replyToSeq = 4;
    add(reply, 8, 7);
    ChatMessage earlier = reply;
    // No message has the seq 1000, so repliedTo returns null and the quote has to show its text
    // for a message that is not loaded.
    earlier.replyToSeq = 1000;
    add(earlier, 9, 42);
    // Others' file and an own album of two, for the pictures.
    add(fileMessage("fb", "budget-2026.csv", 1200, "text/csv"), 10, 7);
    for (int i = 0; i < 2; ++i)
        add(albumPhoto(QStringLiteral("own%1").arg(i), 600, 400, "B"), 11 + i, 42);

    // The albums' pictures are in the cache's folder; only the file's download waits for the test.
    hold = [](const QString &path) { return path == "/v1/media/fa"; };
    const QStringList pictures{"al0", "al1", "al2", "own0", "own1"};
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // The pixel sizes match the sizes in the messages: 400 × 300 for the first, 400 × 400 for
        // the next two and 600 × 400 for the own album.
        QImage picture(i >= 3 ? 600 : 400, i == 0 || i >= 3 ? 400 - (i == 0 ? 100 : 0) : 400, QImage::Format_RGB32);
        // The hues are 60 degrees apart, from 0 to 240, so the pixel check at the end can tell the
        // first picture from the others.
        picture.fill(QColor::fromHsv(int(i) * 60, 150, 200));
        // The file name is the bare media id without an ending, so the format has to be given.
        ASSERT_TRUE(picture.save(QDir(MediaCache::folderPath()).filePath(pictures[i]), "PNG"));
    }
    // Both passes use the same messages and the same cache. The file's download is answered with
    // an error each time, so it is still missing in the second pass and the click starts a new
    // request.
    for (const bool dark : {false, true}) {
        MessageListView view;
        Chat chat;
        chat.id = 1;
        chat.type = "private";
        view.setContentTiles(context());
        MessageListView::Inputs inputs;
        inputs.myId = 42;
        // Refers to the list of messages in this test, which outlives the view. An empty pointer
        // means that the message is not loaded.
        inputs.repliedTo = [&](qint64 seq) {
            for (const MessagePtr &m : messages)
                if (m->seq == seq)
                    return m;
            return MessagePtr();
        };
        view.setChat(chat, std::move(inputs));
        view.setDark(dark);
        // The view is very tall so that the rows to be clicked and photographed are on screen
        // without scrolling.
        view.resize(460, 1900);
        view.setMessages(messages);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

        // Builds the row key from the seq. The senders are listed by hand for the rows asked for
        // here: 2, 4 and 9 are from 42. The own album, 11 and 12, is not in that list, so this
        // lookup does not fit it.
        const auto rowOf = [&](int seq) { return view.rows().rowOfKey(QStringLiteral("m:%1:c%2").arg(seq == 2 || seq == 4 || seq == 9 ? 42 : 7).arg(seq)); };
        EXPECT_EQ(view.mediaRect(rowOf(1)).size(), QSize(240, 54)) << "a voice tile";
        EXPECT_EQ(view.mediaRect(rowOf(2)).width(), 240);
        EXPECT_EQ(view.mediaRect(rowOf(3)).width(), 240);
        EXPECT_GE(view.mediaRect(rowOf(4)).height(), 40);
        const QRect album = view.mediaRect(view.rows().rowOfKey("m:7:c5"));
        // With 460 px, 0.72 of the width is 331 and the limit of 320 applies. The tolerance covers
        // the rounding to whole pixels.
        EXPECT_NEAR(album.width(), std::min(0.72 * view.viewport()->width(), 320.0), 1.5);
        // At a width of 320 this is 240 + 2 + 159 = 401. The first picture is 4:3, so its full
        // height is 240 as well.
        EXPECT_NEAR(album.height(), 240 + 2 + (album.width() - 2) / 2.0, 2.0) << "one row of one, capped, then two squares";
        ASSERT_NE(view.contentTiles()->existing("m:7:c5"), nullptr);
        EXPECT_EQ(view.contentTiles()->existing("m:7:c5")->kind(), "album");

        // The quote of a loaded message names its sender's file; one not loaded says so; a tap
        // on a quote asks for the jump.
        const QRect quote = view.quoteRect(rowOf(8));
        ASSERT_FALSE(quote.isEmpty());
        EXPECT_TRUE(view.bubbleRect(rowOf(8)).contains(quote));
        EXPECT_FALSE(view.quoteRect(rowOf(9)).isEmpty());
        EXPECT_TRUE(view.quoteRect(rowOf(1)).isEmpty());
        // The spy has to be connected before the click, or the signal would be missed.
        QSignalSpy jumps(&view, &MessageListView::replyTapped);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, quote.center());
        ASSERT_EQ(jumps.size(), 1);
        // The signal carries the seq of the quoted message, 4, and not that of the row that was
        // clicked, 8.
        EXPECT_EQ(jumps[0][0].toLongLong(), 4);

        // A tap on the file row's tile starts its download (the tile is wired to the pointer).
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mediaRect(rowOf(4)).center());
        ASSERT_TRUE(test::waitUntil([&] { return std::any_of(held.begin(), held.end(), [](const auto &h) {
            return h.first == "/v1/media/fa";
        }); }));
        ASSERT_TRUE(answer("/v1/media/fa", FakeReply::error(500, "later")));
        // Waits until the tile has dealt with the failed download, so that no opening is still
        // running when the view is destroyed at the end of the pass. The cast relies on row c4
        // being a file row.
        ASSERT_TRUE(test::waitUntil([&] { return !view.contentTiles()->existing("m:42:c4") || !static_cast<FileContent *>(view.contentTiles()->existing("m:42:c4"))->opening(); }));

        // The album's pictures decode off the UI thread, then show.
        const QRect first = view.mediaRect(view.rows().rowOfKey("m:7:c5"));
        // Declared outside the wait so that the failure message can show the last colour seen.
        QColor seen;
        EXPECT_TRUE(test::waitUntil([&] {
            // The view is painted again on each try, since the picture arrives at some later
            // moment. The point lies 40 px inside the album's first tile.
            seen = view.viewport()->grab().toImage().pixelColor(first.topLeft() + QPoint(40, 40));
            // Compared as RGB values, because two QColor objects held in different colour models,
            // HSV and RGB, are not equal even when they show the same colour.
            return seen.rgb() == QColor::fromHsv(0, 150, 200).rgb();
        })) << seen.name().toStdString() << " " << QColor::fromHsv(0, 150, 200).toRgb().name().toStdString();
        QDir().mkpath(QUILLMAR_MEDIA_SHOTS_DIR);
        // One picture per theme is kept for a person to look at. The test does not compare them
        // with anything.
        view.grab().save(QDir(QUILLMAR_MEDIA_SHOTS_DIR).filePath(dark ? "content-bubbles-dark.png" : "content-bubbles-light.png"));
    }
}
