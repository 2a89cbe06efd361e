// The call screen over the real call controller (fake service, fake peer connection): what it
// shows in each phase, its own gestures, and closing itself.
#include "CallFixture.h"

#include "screens/calls/CallScreen.h"
#include "screens/calls/IncomingControls.h"
#include "state/ThemeSettings.h"
#include "support/Pictures.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "widgets/FrameView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;
using quillmar::calls::CallScreen;

namespace {

// Lets a test put a chat in place as the store's own changes do.
class OpenStore : public ChatStore {
public:
    using ChatStore::ChatStore;
    using ChatStore::replaceChat;
};

class CallScreenTest : public CallFixture {
public:
    void SetUp() override
    {
        CallFixture::SetUp();
        store = std::make_unique<OpenStore>(*api, mediaCache);
    }
    void TearDown() override
    {
        delete navigator.data();
        settle(20ms);
        CallFixture::TearDown();
    }

    // Clocks long enough for a person to look at the screen; the end display stays short.
    CallService &make()
    {
        CallTimings t = shortClocks();
        t.noAnswer = 20s;
        t.giveUp = 20s;
        t.dropDelay = 20s;
        t.failureDisplay = 20s;
        return CallFixture::make(t);
    }

    // The screen on a navigator over a plain first page, as the app pushes it.
    CallScreen &show()
    {
        navigator = new ui::Navigator;
        navigator->resize(420, 860);
        navigator->push(new QWidget);
        screen = new CallScreen(*calls, nullptr);
        navigator->push(screen, ui::PageOptions{.name = "call", .fullscreenDialog = true});
        navigator->show();
        settle(400ms);
        return *screen;
    }

    // A video call to Bob, connected, the other side's camera on.
    FakePeerConnection &activeVideo()
    {
        calls->placeCall(bob(), true);
        EXPECT_TRUE(waitUntil([&] { return peers->last() != nullptr; }));
        FakePeerConnection &pc = *peers->last();
        pollState = "active";
        EXPECT_TRUE(waitUntil([&] { return sentKinds().contains("offer"); }));
        pollSignal("answer", QJsonObject{{"type", "answer"}, {"sdp", "v=0 answer"}}, 1);
        EXPECT_TRUE(waitUntil([&] { return pc.log.contains("remote answer"); }));
        Q_EMIT pc.connectionState(PeerState::Connected);
        Q_EMIT pc.remoteTrack("video", 1);
        return pc;
    }

    void ringIn(bool video = false)
    {
        fetched = callJson(9, "ringing", {{"video", video}});
        event({{"type", "call_incoming"}, {"call", callJson(9, "ringing")}, {"caller", QJsonObject{{"id", 1}, {"name", "Ann Lee"}}}});
        ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::incoming; }));
    }

    template<typename T = QWidget>
    T *find(const char *key) const
    {
        return screen->findChild<T *>(key);
    }

    static void click(QWidget *widget, QPoint at = {})
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    }

    // A drag on `widget` by `dy` in steps, let go at the end.
    static void drag(QWidget *widget, int dy)
    {
        const QPointF start = widget->rect().center();
        auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent e(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, {});
            QCoreApplication::sendEvent(widget, &e);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, start + QPointF(0, double(dy) * i / steps), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPointF(0, dy), Qt::NoButton);
    }

    QPointer<ui::Navigator> navigator;
    QPointer<CallScreen> screen;
};

} // namespace

TEST_F(CallScreenTest, TheElapsedTime)
{
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(CallScreen::elapsedText(now.addSecs(-59), now), "0:59");
    EXPECT_EQ(CallScreen::elapsedText(now.addSecs(-3725), now), "1:02:05");
    EXPECT_EQ(CallScreen::elapsedText(now.addSecs(-3600), now), "1:00:00");
    EXPECT_EQ(CallScreen::elapsedText(std::nullopt, now), "0:00");
    EXPECT_EQ(CallScreen::elapsedText(now.addSecs(5), now), "0:00"); // a clock that went back
}

TEST_F(CallScreenTest, AVoiceCallShowsThePictureTheNameAndTheStatusWithoutCameraControls)
{
    make();
    placed9();
    CallScreen &s = show();
    EXPECT_EQ(find<QWidget>("call-name")->isVisible(), true);
    EXPECT_EQ(s.titleName(), "Bob");
    EXPECT_EQ(s.statusText(), "Calling…");
    EXPECT_FALSE(s.statusLive());
    EXPECT_TRUE(s.pulsing());
    EXPECT_FALSE(s.ownPreviewShown());
    EXPECT_FALSE(find("call-camera")->isVisible());
    EXPECT_FALSE(find("call-flip")->isVisible());
    EXPECT_TRUE(find("call-mute")->isVisible());
    EXPECT_TRUE(find("call-sound")->isVisible()); // the "Speaker" toggle: no routes here
    EXPECT_FALSE(find("call-incoming")->isVisible());

    // Connected: the running time with the dot, no rings; a new status fades, the ticks do not.
    Q_EMIT peers->last()->connectionState(PeerState::Connected);
    EXPECT_EQ(s.statusText(), "0:00");
    EXPECT_TRUE(s.statusLive());
    EXPECT_FALSE(s.pulsing());
    const int fades = s.statusCrossFades();
    settle(2300ms);
    EXPECT_TRUE(s.statusText() == "0:01" || s.statusText() == "0:02") << s.statusText().toStdString();
    EXPECT_EQ(s.statusCrossFades(), fades);

    // Reconnecting: the text without the dot, the rings again, one cross-fade.
    Q_EMIT peers->last()->connectionState(PeerState::Disconnected);
    EXPECT_EQ(s.statusText(), "Reconnecting…");
    EXPECT_FALSE(s.statusLive());
    EXPECT_TRUE(s.pulsing());
    EXPECT_EQ(s.statusCrossFades(), fades + 1);

    click(find("call-mute"));
    EXPECT_TRUE(calls->muted());
    // Without routes the call started on the loudspeaker; the toggle turns it to the earpiece.
    EXPECT_TRUE(calls->speakerOn());
    click(find("call-sound"));
    EXPECT_FALSE(calls->speakerOn());
    EXPECT_EQ(calls->routeKey(), "earpiece");
}

TEST_F(CallScreenTest, TheOtherSidesVideoHidesTheControlsOnAClickAndTheTileSwaps)
{
    make();
    activeVideo();
    CallScreen &s = show();
    ASSERT_TRUE(s.peerVideoShown());
    auto *video = find<widgets::FrameView>("call-video");
    auto *tile = find<widgets::FrameView>("call-own-camera");
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(video->sink(), &calls->remoteRenderer());
    EXPECT_EQ(tile->sink(), &calls->localRenderer());
    EXPECT_TRUE(s.statusLive()); // the dot on video whatever the text
    EXPECT_EQ(tile->geometry().top(), 116);
    EXPECT_TRUE(find("call-camera")->isVisible());

    click(video);
    settle(350ms);
    EXPECT_FALSE(s.controlsVisible());
    EXPECT_EQ(tile->geometry().top(), 64);
    EXPECT_TRUE(find("call-controls")->testAttribute(Qt::WA_TransparentForMouseEvents));
    click(video);
    settle(350ms);
    EXPECT_TRUE(s.controlsVisible());
    EXPECT_EQ(tile->geometry().top(), 116);

    click(tile);
    EXPECT_TRUE(s.swapped());
    EXPECT_EQ(video->sink(), &calls->localRenderer());
    EXPECT_EQ(tile->sink(), &calls->remoteRenderer());

    // The other side turns its camera off: the picture again, the tile lower, a click on it inert.
    liveSignal("media", QJsonObject{{"camera_off", true}, {"front", true}}, 2);
    ASSERT_TRUE(waitUntil([&] { return !calls->peerCameraOn(); }));
    settle(350ms);
    EXPECT_FALSE(video->isVisible());
    EXPECT_EQ(tile->geometry().top(), 64);
    const bool swap = s.swapped();
    click(tile);
    EXPECT_EQ(s.swapped(), swap);

    // The own camera off: no preview, Flip disabled.
    click(find("call-camera"));
    EXPECT_TRUE(calls->cameraOff());
    EXPECT_FALSE(s.ownPreviewShown());
    ASSERT_TRUE(waitUntil([&] { return sentSignals().last().value("data").toObject().value("camera_off") == QJsonValue(true); }));
}

TEST_F(CallScreenTest, TheTintIsThePrivateChatsLightAvatarColourInBothThemes)
{
    make();
    placed9();
    CallScreen &s = show();
    // No private chat with Bob: his user id is the key.
    EXPECT_EQ(s.tint(), theme::ChatListColors::lightSet().avatarFor(2).first);

    // With one listed, its id is the key, in the light palette whatever the theme.
    Chat chat;
    chat.id = 77;
    chat.type = "private";
    chat.clearedSeq = 1; // listed without messages
    Peer peer;
    peer.id = 2;
    peer.name = "Bob";
    chat.peer = peer;
    static_cast<OpenStore &>(*store).replaceChat(std::make_shared<const Chat>(chat));
    ASSERT_EQ(store->chats().size(), 1);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        EXPECT_EQ(s.tint(), theme::ChatListColors::lightSet().avatarFor(77).first);
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    EXPECT_NE(theme::ChatListColors::lightSet().avatarFor(77).first, theme::ChatListColors::lightSet().avatarFor(2).first);
}

TEST_F(CallScreenTest, SwipesFireFromSixtyPixelsUpAndTapsFireOnce)
{
    struct Case {
        const char *name;
        int dy;
        bool fires;
    };
    for (const Case &c : {Case{"59 px up springs back", -59, false}, Case{"60 px up fires", -60, true},
                          Case{"downward does not move", 80, false}}) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        make();
        ringIn();
        CallScreen &s = show();
        auto *accept = find<calls::SwipeUp>("call-accept");
        ASSERT_TRUE(accept->isVisible());
        drag(accept, c.dy);
        if (c.dy > 0) {
            EXPECT_EQ(accept->offset(), 0.0);
        }
        settle(300ms);
        EXPECT_EQ(accept->fired(), c.fires);
        EXPECT_EQ(actions().contains("accept"), c.fires);
        if (!c.fires) {
            EXPECT_EQ(accept->offset(), 0.0);
        }
        (void)s;
        delete navigator.data();
    }

    // Two quick clicks accept once; a voice call shows the phone icon.
    service.clearRequests();
    make();
    ringIn();
    show();
    auto *accept = find<calls::SwipeUp>("call-accept");
    EXPECT_EQ(accept->icon(), "call");
    click(accept);
    click(accept);
    ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::connecting; }));
    settle(100ms);
    EXPECT_EQ(actions().count("accept"), 1);
    EXPECT_TRUE(find("call-controls")->isVisible());
}

TEST_F(CallScreenTest, DeclineEndsAtOnceAndTheScreenClosesOnceOnIdle)
{
    make();
    ringIn(true);
    CallScreen &s = show();
    EXPECT_EQ(find<calls::SwipeUp>("call-accept")->icon(), "videocam");
    EXPECT_EQ(s.statusText(), "Incoming video call");
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(CallScreen::isOpen());
    click(find("call-decline"));
    ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::idle; }));
    settle(500ms);
    EXPECT_EQ(navigator->depth(), 1);
    // More notices of an idle controller pop nothing more.
    Q_EMIT calls->changed();
    Q_EMIT calls->changed();
    settle(400ms);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(CallScreen::isOpen());
    EXPECT_FALSE(CallScreen::open().value());
}

TEST_F(CallScreenTest, EnterAcceptsACallRingingInAsTheHintSays)
{
    EXPECT_EQ(calls::IncomingControls::hint(), "Click Accept or press Enter");
    make();
    ringIn();
    show();
    navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator));
    // Wherever the window's focus went, the key reaches the screen.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::connecting; }));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : navigator.data(), Qt::Key_Enter);
    settle(100ms);
    EXPECT_EQ(actions().count("accept"), 1);
    EXPECT_TRUE(find<calls::SwipeUp>("call-accept")->fired());
}

TEST_F(CallScreenTest, TheHintsWordsStandAboveTheChoicesWithNothingOverThem)
{
    make();
    ringIn();
    show();
    auto *controls = find<calls::IncomingControls>("call-incoming");
    ASSERT_TRUE(controls && controls->isVisible());
    const QRect words = controls->hintRect();
    EXPECT_GT(words.width(), 100) << "the desktop's words are measured";
    for (calls::SwipeUp *choice : {controls->decline(), controls->accept()}) {
        const QRectF disc = choice->discRect().translated(choice->pos());
        EXPECT_LE(words.bottom(), disc.top()) << "the words are above the row of choices";
        EXPECT_FALSE(QRectF(words).intersects(disc)) << qPrintable(choice->objectName());
    }
}

TEST_F(CallScreenTest, WithoutAMicrophoneTheCallShowsSoAndHasNothingToMute)
{
    make();
    media->absent = {"audio"};
    placed9();
    CallScreen &s = show();
    EXPECT_EQ(s.statusText(), "Calling…");
    EXPECT_EQ(s.detailText(), "No microphone found");
    QWidget *mute = find("call-mute");
    EXPECT_TRUE(mute->testAttribute(Qt::WA_TransparentForMouseEvents));
    click(mute);
    EXPECT_FALSE(calls->muted());
    // Below the picture and the status, inside the page.
    EXPECT_GT(find("call-detail")->geometry().top(), find("call-status")->geometry().bottom());
    EXPECT_TRUE(s.rect().contains(find("call-detail")->geometry()));
}

TEST_F(CallScreenTest, TheLeavingScreenKeepsShowingThePerson)
{
    make();
    placed9();
    CallScreen &s = show();
    const QColor tint = s.tint();
    QStringList names;
    QList<QColor> tints;
    // Read as the controller turns idle and the screen starts to leave, and while it leaves.
    QObject::connect(calls.get(), &CallService::changed, screen.data(), [&] {
        if (calls->phase() == CallPhase::idle && screen) {
            names << screen->titleName();
            tints << screen->tint();
        }
    });
    run(calls->hangUp());
    ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::idle; }, 2s));
    ASSERT_FALSE(names.isEmpty());
    ASSERT_TRUE(screen) << "the screen is still on its way out";
    names << screen->titleName();
    tints << screen->tint();
    for (const QString &name : names)
        EXPECT_EQ(name, "Bob");
    for (const QColor &colour : tints)
        EXPECT_EQ(colour, tint);
}

TEST_F(CallScreenTest, TheEndedPhaseShowsOnlyTheFaintDisc)
{
    make();
    active9();
    CallScreen &s = show();
    run(calls->hangUp());
    EXPECT_EQ(calls->phase(), CallPhase::ended);
    EXPECT_TRUE(find("call-ended")->isVisible());
    EXPECT_FALSE(find("call-controls")->isVisible());
    EXPECT_FALSE(find("call-incoming")->isVisible());
    EXPECT_TRUE(s.statusText().startsWith("Call ended"));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }, 2s));
}

TEST_F(CallScreenTest, Screenshots)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    // The call's own dark page shows at the bottom corner, and the status line's words are
    // painted light inside its box; `more` checks what else the picture must show.
    const QColor page(0x07, 0x0D, 0x14);
    auto shoot = [&](const char *name, bool backdrop = true, const std::function<void(const QImage &)> &more = {}) {
        SCOPED_TRACE(name);
        settle(300ms);
        const QImage shot = navigator->grab().toImage();
        EXPECT_TRUE(shot.save(QDir(folder).filePath(name)));
        if (backdrop) {
            EXPECT_EQ(shot.pixelColor(3, shot.height() - 3).rgb(), page.rgb()) << "the call's dark page";
        }
        if (QWidget *status = find("call-status"); status && status->isVisible()) {
            const QRect box(status->mapTo(navigator.data(), QPoint(0, 0)), status->size());
            ASSERT_TRUE(shot.rect().contains(box));
            EXPECT_GT(test::inkIn(shot, box, page, 150), 20) << "the status line's words";
        }
        if (more)
            more(shot);
        delete navigator.data();
    };
    QImage frame(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(40 + x * 150 / 640, 90 + y * 100 / 480, 150));

    make();
    placed9();
    show();
    shoot("call-outgoing-voice.png");

    make();
    ringIn(true);
    show();
    shoot("call-incoming-video.png");

    make();
    FakePeerConnection &pc = activeVideo();
    calls->remoteRenderer().push(frame);
    calls->localRenderer().push(frame.mirrored(true, false));
    show();
    shoot("call-active-video.png", false, [&](const QImage &shot) {
        // The peer's picture fills the middle of the screen: its blue, not the page.
        const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        EXPECT_GT(middle.blue(), 100) << middle.name().toStdString();
        EXPECT_GT(middle.green(), 60) << middle.name().toStdString();
    });

    make();
    FakePeerConnection &voice = active9();
    show();
    Q_EMIT voice.connectionState(PeerState::Disconnected);
    shoot("call-reconnecting.png");
    (void)pc;

    make();
    active9();
    show();
    run(calls->hangUp());
    shoot("call-ended.png");

    // No microphone: the call goes on and says so. The screen keeps its own dark look in both themes.
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        make();
        media->absent = {"audio"};
        active9();
        show();
        shoot(brightness == Brightness::Dark ? "call-no-microphone-dark.png" : "call-no-microphone-light.png");
    }
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);

    make();
    media->failure = "the media element opusenc is missing";
    calls->placeCall(bob(), false);
    show();
    shoot("call-failed.png");
}
