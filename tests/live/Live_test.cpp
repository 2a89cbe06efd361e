// Lives: the way in from the chat menu and the "Live now" banner over the fake service (the start
// sheet, refusals and an ended live), the live screen over a fake room (who joins with what, the
// controls each user gets, leaving and ending, the room's end, one change per quick double press,
// failed switches), what the stage and header show, the back action's rules, and the screens in
// light and dark (live-shots/ in the tests' build folder).

#include "chat/ChatStackFixture.h"

#include "live/LiveTiles.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/header/ChatHeader.h"
#include "screens/chat/header/ChatLiveBanner.h"
#include "screens/live/LiveScreen.h"
#include "screens/live/OpenLive.h"
#include "screens/live/Round.h"
#include "ui/Button.h"
#include "ui/Choice.h"
#include "ui/Dialog.h"
#include "ui/TextField.h"
#include "util/Detached.h"
#include "widgets/FrameView.h"
#include "widgets/Motion.h"

#include "platform/FrameSink.h"
#include "platform/GstPeerConnection.h"
#include "platform/WireLiveRoom.h"
#include "support/FakeLiveRoom.h"
#include "support/room/FakeRoomServer.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;
using live::LiveScreen;

namespace {

QJsonObject liveJson(bool live, qint64 startedBy, bool canSpeak, bool canEnd, bool video = true, bool token = true)
{
    QJsonObject o{{"live", live}, {"title", ""}, {"video", video}, {"started_by", startedBy},
                  {"url", "wss://rooms.example/"}, {"can_speak", canSpeak}, {"can_end", canEnd}};
    if (token)
        o.insert("token", "room-token-1");
    return o;
}

// Chat 6 a group the user (7) owns, chat 4 a channel; every live screen gets a fake room.
class LiveTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        QJsonObject group = shellChat(6, "group", "Crew");
        group.insert("my_role", "owner");
        chats = QJsonArray{group, shellChat(4, "channel", "Daily News")};
        service.on("GET", "/v1/chats/6/messages", FakeReply::json(QJsonArray()));
        service.on("GET", "/v1/chats/4/messages", FakeReply::json(QJsonArray()));
        service.on("DELETE", "/v1/chats/6/live", FakeReply::json(QJsonObject{{"ok", true}}));
    }
    void makeRooms()
    {
        tree->liveRooms = [this]() -> std::unique_ptr<LiveRoom> {
            auto made = std::make_unique<FakeLiveRoom>();
            made->joinTime = joinTime;
            made->failJoin = failJoin;
            room = made.get();
            log = made->log;
            return made;
        };
    }
    // The live screen of chat 6 with `info`, straight on the stack.
    LiveScreen *showLive(const QJsonObject &info)
    {
        if (!tree) {
            open();
            makeRooms();
        }
        auto *screen = new LiveScreen(*tree->services, store().chat(6), LiveInfo::fromJson(info));
        root().push(screen, {.name = "live", .fullscreenDialog = true, .popOnEscape = true}); // as openLive pushes it
        live = screen;
        return screen;
    }
    bool joined() const { return live && !live->connecting(); }
    LiveScreen *shownLive() const
    {
        for (LiveScreen *s : stackWindow->findChildren<LiveScreen *>())
            if (s->isVisible())
                return s;
        return nullptr;
    }
    void tap(const QString &key)
    {
        settle(200ms);
        live::Round *r = live->control(key);
        ASSERT_NE(r, nullptr) << key.toStdString();
        ASSERT_TRUE(r->isVisible()) << key.toStdString();
        QWidget *target = r->pressable();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
    ui::AlertContent *alert() const
    {
        for (ui::AlertContent *a : stackWindow->findChildren<ui::AlertContent *>())
            if (a->isVisible())
                return a;
        return nullptr;
    }
    void answer(const QString &label)
    {
        ui::AlertContent *a = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (a = alert()) != nullptr; }, 3s));
        settle(300ms);
        for (ui::Button *b : a->findChildren<ui::Button *>())
            if (b->label() == label) {
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                return;
            }
        FAIL() << "no " << label.toStdString();
    }
    int liveDeletes() const
    {
        int n = 0;
        for (const FakeRequest &r : service.requestsTo("/v1/chats/6/live"))
            n += r.method == "DELETE";
        return n;
    }

    std::chrono::milliseconds joinTime{0};
    bool failJoin = false;
    QPointer<FakeLiveRoom> room;
    std::shared_ptr<QStringList> log;
    QPointer<LiveScreen> live;
};

TEST_F(LiveTest, TheMenuStartsAfterTheSheetAndTheBannerJoinsDirectly)
{
    service.on("POST", "/v1/chats/6/live", FakeReply::json(liveJson(true, 7, true, true, false)));
    service.on("GET", "/v1/chats/6/live", FakeReply::json(liveJson(true, 9, true, false)));
    pushChat(6);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s));
    makeRooms();
    auto sheet = [&]() -> QWidget * {
        for (QWidget *w : stackWindow->findChildren<QWidget *>("live-start-sheet"))
            if (w->isVisible())
                return w;
        return nullptr;
    };

    // No live runs: the entry shows the sheet; dismissed, nothing is asked of the service.
    startDetached(screen->header().select("live"), "test.live");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }, 3s));
    settle(400ms);
    stack->topRoute()->pop();
    settle(500ms);
    EXPECT_TRUE(service.requestsTo("/v1/chats/6/live").isEmpty());
    EXPECT_EQ(shownLive(), nullptr);

    // Filled in: the title trimmed and the kind go to the service, and the screen opens.
    startDetached(screen->header().select("live"), "test.live");
    QWidget *content = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (content = sheet()) != nullptr; }, 3s));
    settle(400ms);
    content->findChild<ui::TextField *>("live-title-field")->setText("  Friday quiz  ");
    content->findChild<ui::SegmentedChoice *>("live-kind")->setSelected(1);
    auto *go = content->findChild<ui::Button *>("live-go");
    QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
    ASSERT_TRUE(waitUntil([&] { return shownLive() != nullptr; }, 3s));
    const QList<FakeRequest> posts = service.requestsTo("/v1/chats/6/live");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().method, "POST");
    EXPECT_EQ(posts.first().json().toObject(), (QJsonObject{{"title", "Friday quiz"}, {"video", false}}));
    ASSERT_TRUE(waitUntil([&] { return log && log->contains("mic on"); }, 3s));
    EXPECT_EQ(log->first(), "connect wss://rooms.example/");
    EXPECT_EQ(room->token, "room-token-1");
    root().topRoute()->pop(); // the test's own close, not the user's
    ASSERT_TRUE(waitUntil([&] { return shownLive() == nullptr; }, 3s));

    // A live runs: the banner's "Join" asks for it and opens the screen without the sheet.
    ChatStoreTestAccess::editChat(store(), 6, [](Chat &c) { c.live = true; });
    Q_EMIT store().chatChanged(6);
    auto *banner = screen->findChild<chat::ChatLiveBanner *>();
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }, 2s));
    settle(300ms);
    QTest::mouseClick(banner, Qt::LeftButton, {}, banner->rect().center());
    ASSERT_TRUE(waitUntil([&] { return shownLive() != nullptr; }, 3s));
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(service.requestsTo("/v1/chats/6/live").last().method, "GET");
}

TEST_F(LiveTest, RefusalsAndAnEndedLiveOpenNothing)
{
    const struct {
        const char *what;
        std::function<FakeReply()> reply;
        const char *text;
    } cases[] = {
        {"not set up", [] { return FakeReply::error(403, "live_not_set_up"); }, "Live is not switched on for Quillmar yet."},
        {"a refusal with words", [] { return FakeReply::error(403, "forbidden", "Only admins can go live here."); },
         "Only admins can go live here."},
        {"a refusal without", [] { return FakeReply::error(500, "boom"); }, "Couldn't open the live (boom)"},
        {"no answer", [] {
             FakeReply r;
             r.dropBeforeHead = true;
             return r;
         }, "Couldn't open the live. Check your connection."},
        {"running without a token", [] { return FakeReply::json(liveJson(true, 9, true, false, true, false)); },
         "The live has ended."},
        {"not running", [] { return FakeReply::json(liveJson(false, 9, false, false)); }, "The live has ended."},
    };
    open();
    makeRooms();
    root();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        snackHost->hideCurrent();
        service.on("GET", "/v1/chats/6/live", [&](const FakeRequest &) { return c.reply(); });
        run(live::openLive(*tree->services, stack, store().chat(6), false));
        EXPECT_EQ(snackHost->currentText(), QString::fromUtf8(c.text));
        EXPECT_EQ(shownLive(), nullptr);
        EXPECT_TRUE(room.isNull()) << "no room was made";
    }
}

TEST_F(LiveTest, WhoJoinsWithWhatAndWhichControlsShow)
{
    const struct {
        const char *what;
        QJsonObject info;
        QStringList switched;
        QStringList controls;
    } cases[] = {
        {"the starter, with video", liveJson(true, 7, true, true, true), {"mic on", "camera on"},
         {"Mute", "Camera off", "Flip", "Leave", "End"}},
        {"the starter, sound only", liveJson(true, 7, true, true, false), {"mic on"}, {"Mute", "Camera on", "Leave", "End"}},
        {"another speaker", liveJson(true, 9, true, false), {}, {"Unmute", "Camera on", "Leave"}},
        {"a listener", liveJson(true, 9, false, false), {}, {"Leave"}},
        {"a listener who may end it", liveJson(true, 9, false, true), {}, {"Leave", "End"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LiveScreen *screen = showLive(c.info);
        ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
        settle(400ms); // the switches of the starter take their time
        QStringList switched = *log;
        switched.removeFirst(); // "connect ..."
        EXPECT_EQ(switched, c.switched);
        EXPECT_EQ(screen->controlLabels(), c.controls);
        root().topRoute()->pop();
        ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    }
}

TEST_F(LiveTest, LeavingAndEnding)
{
    // The starter's "Leave" asks; "Stay" keeps the screen.
    showLive(liveJson(true, 7, true, true, false));
    ASSERT_TRUE(waitUntil([&] { return joined() && log->contains("mic on"); }, 3s));
    settle(200ms);
    tap("live-leave");
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 3s));
    EXPECT_EQ(alert()->alert().title, "You started this live");
    answer("Stay");
    settle(500ms);
    EXPECT_TRUE(live && live->isVisible() && !live->closed());

    // "Just leave": out of the room, the live goes on.
    tap("live-leave");
    answer("Just leave");
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    EXPECT_EQ(liveDeletes(), 0);
    ASSERT_TRUE(waitUntil([&] { return log->contains("dispose"); }, 3s));
    EXPECT_EQ(log->mid(log->indexOf("disconnect")), (QStringList{"disconnect", "disconnect", "dispose"}))
        << "left, then let go as the screen went";

    // "End for everyone" from the starter's question, and from "End" after its own question.
    for (const char *control : {"live-leave", "live-end"}) {
        SCOPED_TRACE(control);
        const int before = liveDeletes();
        showLive(liveJson(true, 7, true, true, false));
        ASSERT_TRUE(waitUntil([&] { return joined() && log->contains("mic on"); }, 3s));
        settle(200ms);
        tap(control);
        if (QString(control) == "live-end") {
            ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 3s));
            EXPECT_EQ(alert()->alert().title, "End the live?");
            answer("Cancel");
            settle(500ms);
            ASSERT_TRUE(live && !live->closed());
            EXPECT_EQ(liveDeletes(), before);
            tap(control);
        }
        answer("End for everyone");
        ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
        EXPECT_EQ(liveDeletes(), before + 1);
        EXPECT_EQ(service.requestsTo("/v1/chats/6/live").last().method, "DELETE");
    }

    // Another's "Leave" asks nothing.
    showLive(liveJson(true, 9, true, false));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    tap("live-leave");
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(LiveTest, TheRoomsEndClosesTheScreenWithItsNotice)
{
    showLive(liveJson(true, 9, true, false));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    room->end();
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    EXPECT_EQ(snackHost->currentText(), "The live has ended.");
}

TEST_F(LiveTest, AQuickDoublePressChangesTheMicrophoneOnce)
{
    showLive(liveJson(true, 9, true, false));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    settle(250ms);
    QWidget *target = live->control("live-mic")->pressable();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center(), 30);
    ASSERT_TRUE(waitUntil([&] { return room->microphoneOn() && !live->busy(); }, 3s));
    settle(300ms);
    EXPECT_EQ(log->count("mic on") + log->count("mic off"), 1);
    EXPECT_EQ(live->control("live-mic")->options().label, "Mute");
}

TEST_F(LiveTest, FailedSwitchesSayWhy)
{
    const struct {
        const char *what;
        bool camera;
        bool on;
        const char *text;
    } cases[] = {
        {"microphone on", false, true, "Couldn't turn the microphone on. Allow it for Quillmar in the phone's settings."},
        {"microphone off", false, false, "Couldn't change the microphone."},
        {"camera on", true, true, "Couldn't turn the camera on. Allow it for Quillmar in the phone's settings."},
        {"camera off", true, false, "Couldn't change the camera."},
    };
    showLive(liveJson(true, 9, true, false));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    room->switchTime = 1ms;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        room->failMicrophone = room->failCamera = false;
        run(c.camera ? live->setCamera(!c.on) : live->setMicrophone(!c.on)); // from the other state
        room->failMicrophone = room->failCamera = true;
        snackHost->hideCurrent();
        run(c.camera ? live->setCamera(c.on) : live->setMicrophone(c.on));
        EXPECT_EQ(snackHost->currentText(), QString::fromUtf8(c.text));
        EXPECT_FALSE(live->busy());
        EXPECT_EQ(c.camera ? room->cameraOn() : room->microphoneOn(), !c.on) << "the state shown is the room's";
    }
    // Flip: the back camera first, then the front again; a failure says so and keeps the side.
    room->failCamera = false;
    run(live->setCamera(true));
    run(live->flip());
    run(live->flip());
    EXPECT_EQ(log->filter("flip"), (QStringList{"flip back", "flip front"}));
    room->failFlip = true;
    run(live->flip());
    EXPECT_EQ(snackHost->currentText(), "Couldn't switch the camera.");
    room->failFlip = false;
    run(live->flip());
    EXPECT_EQ(log->filter("flip").last(), "flip back") << "the failed flip changed no side";
}

TEST(LiveStage, TilesSpeakersAndTheHeaderLine)
{
    FakeLiveRoom room;
    auto video = [&](const QString &id, bool muted = false, bool held = true) {
        return LiveVideo{.trackId = "TR_" + id, .sink = held ? room.sinkFor(id) : nullptr, .muted = muted};
    };
    const QList<LiveParticipant> remotes{
        {.identity = "a", .name = "Ann", .videos = {video("a")}},
        {.identity = "b", .name = "", .videos = {video("b", true)}},            // muted: no tile
        {.identity = "c", .name = "Cy", .videos = {video("c", false, false)}}, // not held: no tile
        {.identity = "d", .name = "Dee", .videos = {video("d")}},
    };
    const LiveParticipant me{.identity = "me", .name = "Me", .local = true, .videos = {video("me")}};
    auto keys = [](const QList<live::LiveTile> &tiles) {
        QStringList k;
        for (const live::LiveTile &t : tiles)
            k << t.key();
        return k.join(' ');
    };
    EXPECT_EQ(keys(live::cameraTiles(remotes, me, {})), "TR_a TR_d TR_me");
    EXPECT_EQ(keys(live::cameraTiles(remotes, me, {"me", "d"})), "TR_d TR_me TR_a") << "speakers first, in the room's order";
    EXPECT_EQ(keys(live::cameraTiles(remotes, std::nullopt, {"c"})), "TR_a TR_d");
    LiveParticipant plain{.identity = "p", .name = "P", .videos = {LiveVideo{.sink = room.sinkFor("p")}}};
    EXPECT_EQ(keys(live::cameraTiles({plain}, std::nullopt, {})), "p") << "a track without id: the identity";

    const struct {
        QStringList speakers;
        const char *line;
        const char *quiet;
    } cases[] = {
        {{}, "Crew", "Nobody is on camera right now"},
        {{"b"}, "Someone speaking", "Someone is speaking"},
        {{"d", "a", "me"}, "Dee, Ann speaking", "Dee is speaking"},
        {{"me"}, "Me speaking", "Me is speaking"},
    };
    for (const auto &c : cases) {
        const QStringList names = live::speakerNames(remotes, me, c.speakers);
        EXPECT_EQ(live::speakingLine(names, "Crew"), QString::fromUtf8(c.line));
        EXPECT_EQ(live::quietStageText(names), QString::fromUtf8(c.quiet));
    }
    EXPECT_EQ(live::watchingCount({}), 1);
    EXPECT_EQ(live::watchingCount(remotes), 5);
}

TEST_F(LiveTest, TheStageFollowsTheRoom)
{
    LiveScreen *screen = showLive(liveJson(true, 9, false, false));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    EXPECT_EQ(screen->titleText(), "Crew") << "no title: the chat's name";
    EXPECT_EQ(screen->watching(), 1);
    EXPECT_EQ(screen->noticeText(), "Nobody is on camera right now");
    room->addRemote("a", "Ann", false);
    room->setSpeakers({"a"});
    EXPECT_EQ(screen->noticeText(), "Ann is speaking");
    EXPECT_EQ(screen->lineText(), "Ann speaking");
    room->addRemote("b", "Bo", true, true);
    EXPECT_EQ(screen->noticeText(), "Ann is speaking") << "a muted camera shows nothing";
    room->addRemote("c", "Cy", true);
    room->addRemote("d", "Dee", true);
    room->setSpeakers({"d", "a"});
    EXPECT_EQ(screen->noticeText(), "");
    EXPECT_EQ(screen->watching(), 5);
    EXPECT_EQ(screen->lineText(), "Dee, Ann speaking");
    QList<widgets::FrameView *> views = screen->findChildren<widgets::FrameView *>();
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(screen->tiles().first().participant.identity, "d") << "the speaker on the big tile";
    // Frames reach the views.
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    room->sinkFor("d")->push(frame);
    ASSERT_TRUE(waitUntil([&] {
        for (widgets::FrameView *view : screen->findChildren<widgets::FrameView *>())
            if (view->currentFrame().size() == QSize(640, 480))
                return true;
        return false;
    }, 2s));
    room->removeRemote("d");
    EXPECT_EQ(screen->findChildren<widgets::FrameView *>().size(), 1);
}

TEST_F(LiveTest, TheBackActionClosesDirectlyOnlyWhileJoiningOrFailed)
{
    // Joining: the back action closes at once, and the join is called off with nothing published.
    joinTime = 3s;
    showLive(liveJson(true, 7, true, true));
    settle(300ms);
    ASSERT_TRUE(live->connecting());
    stack->goBack();
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    ASSERT_TRUE(waitUntil([&] { return log->contains("dispose"); }, 3s));
    EXPECT_FALSE(log->contains("mic on") || log->contains("camera on")) << "nothing switched on behind a closed screen";
    EXPECT_FALSE(room && room->inRoom());

    // Failed: the notice, only "Leave" and "End", and the back action closes.
    joinTime = 0ms;
    failJoin = true;
    showLive(liveJson(true, 7, true, true));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    EXPECT_EQ(live->noticeText(), LiveScreen::kJoinFailedText);
    EXPECT_EQ(live->controlLabels(), (QStringList{"Leave", "End"}));
    stack->goBack();
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));

    // Joined: the back action leaves as "Leave" does: the starter is asked first.
    failJoin = false;
    showLive(liveJson(true, 7, true, true, false));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    settle(300ms);
    stack->goBack();
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }, 3s));
    EXPECT_TRUE(live && live->isVisible());
    answer("Just leave");
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    EXPECT_EQ(liveDeletes(), 0);
}

TEST_F(LiveTest, OurRoomClientOverLoopbackToTheFakeRoomServer)
{
    FakeRoomServer server;
    server.people = {{.sid = "PA_a", .identity = "ann", .name = "Ann", .video = true}};
    open();
    tree->liveRooms = [] { return std::make_unique<WireLiveRoom>(); };
    QJsonObject info = liveJson(true, 9, true, false);
    info.insert("url", server.url());
    showLive(info);
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    EXPECT_FALSE(live->error());
    EXPECT_EQ(live->watching(), 2);
    server.setSpeakers({"PA_a"});
    ASSERT_TRUE(waitUntil([&] { return live->noticeText() == "Ann is speaking"; }, 2s)) << "no media held: no tile";
    EXPECT_EQ(live->lineText(), "Ann speaking");
    EXPECT_EQ(QUrlQuery(server.joins.first()).queryItemValue("access_token"), "room-token-1");
    tap("live-leave");
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    ASSERT_TRUE(waitUntil([&] { return server.openSockets() == 0; }, 3s));
    EXPECT_TRUE(server.received.contains("leave"));

    // Closed while the join waits: the socket goes with the screen.
    server.joinDelay = 5s;
    showLive(info);
    ASSERT_TRUE(waitUntil([&] { return server.openSockets() == 1; }, 3s));
    root().topRoute()->pop();
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    ASSERT_TRUE(waitUntil([&] { return server.openSockets() == 0; }, 2s)) << "nothing stays open behind a closed screen";
}

// With media over loopback: the starter goes on with microphone and camera and they arrive at the
// room server; each other camera is a tile with frames of its own, a muted one is none, and the
// own one follows them.
TEST_F(LiveTest, WithMediaTheStarterPublishesAndTheOtherCameraIsATileWithFrames)
{
    GstPeerOptions options;
    options.localAddresses = {QStringLiteral("127.0.0.1")};
    options.silent = true;
    GstPeerConnectionFactory serverPeers(options);
    TestMediaSource pictures;
    FakeRoomServer server;
    server.peers = &serverPeers;
    server.pictures = &pictures;
    server.people = {{.sid = "PA_a", .identity = "ann", .name = "Ann", .video = true},
                     {.sid = "PA_b", .identity = "bo", .name = "Bo", .video = true},
                     {.sid = "PA_c", .identity = "cy", .name = "Cy", .video = true, .videoMuted = true}};
    open();
    tree->liveRooms = [options] {
        LiveMedia media;
        media.peers = [options] { return std::make_unique<GstPeerConnectionFactory>(options); };
        media.source = [] { return std::make_unique<TestMediaSource>(); };
        return std::make_unique<WireLiveRoom>(WireLiveRoom::SocketMaker{}, 10s, std::move(media));
    };
    QJsonObject info = liveJson(true, 7, true, true);
    info.insert("url", server.url());
    showLive(info);
    ASSERT_TRUE(waitUntil([&] { return live && live->room()->cameraOn() && live->room()->microphoneOn(); }, 20s))
        << server.faults.join("; ").toStdString();
    const auto framesAtServer = [&] {
        auto *receiver = qobject_cast<GstPeerConnection *>(server.receiver());
        return receiver ? receiver->framesReceived("video") : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return framesAtServer() > 0; }, 15s)) << "the own test camera arrives at the room";
    ASSERT_TRUE(waitUntil([&] {
        const QList<live::LiveTile> tiles = live->tiles();
        return tiles.size() == 3 && std::all_of(tiles.begin(), tiles.end(), [](const live::LiveTile &t) {
            return t.video.sink && t.video.sink->pushed() > 0;
        });
    }, 20s)) << "Ann's and Bo's test pictures and the own camera are tiles with frames";
    const QList<live::LiveTile> tiles = live->tiles();
    EXPECT_EQ(tiles[0].participant.identity, "ann");
    EXPECT_EQ(tiles[1].participant.identity, "bo");
    EXPECT_TRUE(tiles[2].participant.local);
    EXPECT_NE(tiles[0].video.sink, tiles[1].video.sink) << "each camera has pictures of its own";
    EXPECT_EQ(live->controlLabels(), (QStringList{"Mute", "Camera off", "Flip", "Leave", "End"}));
    settle(300ms);
    const QString shots = QDir::current().filePath("live-shots");
    QDir().mkpath(shots);
    EXPECT_TRUE(stackWindow->grab().save(shots + "/live-media-three-tiles.png"));

    // Someone who comes later on camera is a fourth tile.
    server.addPerson({.sid = "PA_d", .identity = "di", .name = "Di", .video = true});
    ASSERT_TRUE(waitUntil([&] {
        const QList<live::LiveTile> now = live->tiles();
        return std::any_of(now.begin(), now.end(), [](const live::LiveTile &t) {
            return t.participant.identity == "di" && t.video.sink && t.video.sink->pushed() > 0;
        });
    }, 20s)) << server.faults.join("; ").toStdString();
    EXPECT_EQ(live->tiles().size(), 4);

    tap("live-leave");
    answer("Just leave");
    ASSERT_TRUE(waitUntil([&] { return !live; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return !server.receiver() && !server.sender(); }, 5s)) << "nothing stays published";
    EXPECT_EQ(liveDeletes(), 0);
}

TEST_F(LiveTest, Screenshots)
{
    const QString shots = QDir::current().filePath("live-shots");
    QDir().mkpath(shots);
    auto shoot = [&](const QString &name) {
        settle(450ms);
        EXPECT_TRUE(stackWindow->grab().save(shots + "/" + name + ".png")) << name.toStdString();
    };
    QImage frame(640, 480, QImage::Format_RGB32);
    auto paint = [&](const QString &identity, QColor colour) {
        frame.fill(colour);
        room->sinkFor(identity)->push(frame);
    };

    joinTime = 10s;
    showLive(liveJson(true, 9, true, false));
    shoot("live-connecting");
    root().topRoute()->pop();
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    joinTime = 0ms;
    failJoin = true;
    showLive(liveJson(true, 9, true, true));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    shoot("live-error");
    root().topRoute()->pop();
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));
    failJoin = false;
    showLive(liveJson(true, 9, true, false));
    ASSERT_TRUE(waitUntil([&] { return joined(); }, 3s));
    room->addRemote("a", "Ann Lee", false);
    shoot("live-nobody");
    room->addRemote("b", "Bo Park", true);
    paint("b", QColor(40, 110, 160));
    room->setSpeakers({"b"});
    shoot("live-one-tile");
    room->addRemote("c", "Cy", true);
    room->addRemote("d", "", true);
    paint("c", QColor(150, 90, 40));
    paint("d", QColor(60, 140, 80));
    room->setSpeakers({"b", "a"});
    shoot("live-three-tiles");
    root().topRoute()->pop();
    ASSERT_TRUE(waitUntil([&] { return !live; }, 3s));

    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        startDetached([](QWidget *context, ChatPtr chat) -> QCoro::Task<> {
            co_await live::askLiveStart(context, chat);
        }(stack, store().chat(brightness == Brightness::Dark ? 4 : 6)), "test.sheet");
        shoot(brightness == Brightness::Dark ? "live-start-sheet-dark" : "live-start-sheet-light");
        stack->topRoute()->pop();
        settle(400ms);
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

} // namespace
