// Recording from the composer's record button over the chat screen, the real store and the fake
// service, with doubles of the recorders and an injected clock: the gestures (tap, hold, release
// early or in time, slide to cancel, lock, throw away), a release before the recorder started, a
// press while busy, quick videos (the 60 s limit, the first hold that asks for a camera, a
// computer without one), the composer closed or the app paused mid-recording, and the start and
// stop failures; the waveform and live bar tables; one recording through the real pipeline with
// a test tone; and pictures of the strip held and locked.
#include "chat/ComposerFixture.h"

#include "media/QuickVideoCamera.h"
#include "media/QuickVideoRecorder.h"
#include "media/QuickVideoRecording.h"
#include "screens/chat/composer/QuickVideoStage.h"
#include "screens/chat/composer/RecordingStrip.h"
#include "screens/chat/composer/VoiceRecordButton.h"
#include "screens/text/FormatStrip.h"
#include "support/FakeHaptics.h"
#include "support/FakeVoiceRecorder.h"
#include "support/TestCameraLayer.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Tooltip.h"
#include "widgets/FrameView.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QTemporaryDir>

using namespace quillmar;
using namespace quillmar::test;
using chat::VoiceRecordButton;

namespace {

// Gestures on the record button are played here as mouse events, and the outcome is read from the
// store, the notices and the files on disk. A test opens a chat, presses and waits for the
// recorder, moves clockMs forward in place of real talking time, then drags, releases or closes
// the screen. The recorder doubles keep a script that sets failures and delays beforehand and
// counts starts, stops and disposals afterwards. The video mode and the clock belong to the button
// class and not to one button, so they are set before each test and put back after it.
class RecordTest : public ComposerTest {
protected:
    void SetUp() override
    {
        ComposerTest::SetUp();
        // A tap in an earlier test may have left the mode on video, and it would carry over to
        // every composer made here.
        VoiceRecordButton::setVideoMode(false);
        // The button measures a voice recording with this clock, so a test can make one of 700 ms
        // or 2.4 s without waiting that long.
        VoiceRecordButton::useClock([this] { return clockMs; });
    }
    void TearDown() override
    {
        ComposerTest::TearDown();
        // The installed function reads clockMs through this fixture, so it has to be taken out
        // before the fixture is destroyed.
        VoiceRecordButton::useClock({});
        VoiceRecordButton::setVideoMode(false);
    }

    // Looked up on each call and not kept, because tests open further chats and close them again,
    // and every composer has a button of its own.
    VoiceRecordButton &button() { return composer().recordButton(); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton changed, Qt::MouseButtons held)
    {
        // A move names no changed button, so the held one is passed separately; without it the
        // event would look like a plain hover. sendEvent() delivers at once, and the effect can be
        // checked on the next line.
        QMouseEvent event(type, at, button().mapToGlobal(at), changed, held, Qt::NoModifier);
        QApplication::sendEvent(&button(), &event);
    }
    void press() { QTest::mousePress(&button(), Qt::LeftButton, {}, centre); }
    void release() { QTest::mouseRelease(&button(), Qt::LeftButton, {}, centre); }
    // A move of the held finger, from where it went down.
    void drag(int dx, int dy) { mouse(QEvent::MouseMove, centre + QPoint(dx, dy), Qt::NoButton, Qt::LeftButton); }
    // Press and hold until the recording runs.
    void hold()
    {
        press();
        // clockMs stands still during this wait, so the delay that turns a press into a hold
        // passes in real time and adds nothing to the recording's length. A failed ASSERT leaves
        // this helper but not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return button().recordingStarted(); }, 3s));
    }
    QList<MessagePtr> recordings(qint64 chatId = 3)
    {
        QList<MessagePtr> out;
        // Messages without a local attachment are skipped before its kind is read, since the
        // pointer is null for them.
        for (const MessagePtr &m : store().room(chatId)->messages())
            if (m->local && (m->local->kind == "voice" || m->local->kind == "note"))
                out << m;
        return out;
    }

    // Every gesture starts here. drag(-110, 0) therefore ends at (-87, 23), outside the button,
    // which still gets the event because it is sent to it directly.
    const QPoint centre{23, 23};
    qint64 clockMs = 1000;
    RecorderScope recorders;
    HapticsScope haptics;
};

} // namespace

TEST(RecordingWaveform, FortyBarsFromTheLoudestLevelOfEachShare)
{
    // A level from -50 to 0 dBFS maps to a bar from 0 to 31 in proportion. These samples rise from
    // -50 in steps of 2.5, and with 40 bars for 20 samples each one fills two neighbours. Sample
    // 10 is -25 dBFS: 25 / 50 × 31 = 15.5, rounded to 16.
    QList<double> twenty;
    for (int i = 0; i < 20; ++i)
        twenty << -50.0 + i * 2.5;
    QList<qint64> twice;
    for (int i = 0; i < 20; ++i)
        twice << std::lround((i * 2.5 / 50) * 31) << std::lround((i * 2.5 / 50) * 31);
    QList<double> eighty;
    QList<qint64> eightyBars;
    for (int i = 0; i < 80; ++i)
        eighty << (i % 2 ? -10.0 : -45.0); // every bar holds a loud and a quiet sample
    // The louder sample decides: -10 dBFS gives 40 / 50 × 31 = 24.8, rounded to 25. An average of
    // the two would be -27.5 dBFS and give 14, so the two rules cannot be confused.
    eightyBars.fill(std::lround(40.0 / 50 * 31), 40);
    // A recording without samples gets a flat 4 in every bar, which differs from the 0 of measured
    // silence. The tests below that feed no levels expect those fours in the message they send.
    struct Case {
        const char *name;
        QList<double> levels;
        QList<qint64> bars;
    } cases[] = {
        {"no samples", {}, QList<qint64>(40, 4)},
        {"20 samples feed two bars each", twenty, twice},
        {"80 samples: the loudest of each pair", eighty, eightyBars},
        {"-50 dBFS and less give 0", QList<double>(40, -50) + QList<double>(40, -200), QList<qint64>(40, 0)},
        {"0 dBFS gives 31, louder too", QList<double>(20, 0) + QList<double>(20, 3), QList<qint64>(40, 31)},
        {"one sample fills every bar", {-25}, QList<qint64>(40, 16)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chat::recordingWaveform(c.levels), c.bars) << c.name;
}

TEST(LiveLevels, TheNewestThatFitStandAtTheRight)
{
    using chat::LiveLine;
    // Lines stand 5 apart, the newest 3 from the right edge: at 47 in a box 50 wide, at 9 in one
    // 12 wide, where floor(12 / 5) = 2 lines fit. Each is centred in the height of 28. Half level
    // is 14 high, from 7 to 21, and the quietest keeps 1.4, so it stays visible.
    struct Case {
        const char *name;
        QList<double> levels;
        QSizeF box;
        QList<LiveLine> lines;
    } cases[] = {
        {"nothing yet", {}, {50, 28}, {}},
        {"three: full, half, quietest", {0, -25, -50}, {50, 28},
         {{37, 0, 28}, {42, 7, 21}, {47, 13.3, 14.7}}},
        {"more than fit: the last floor(width / 5)", {0, 0, 0, -25, -50}, {12, 28},
         {{4, 7, 21}, {9, 13.3, 14.7}}},
    };
    for (const Case &c : cases) {
        const QList<LiveLine> got = chat::liveLines(c.levels, c.box);
        // The sizes are asserted first, so the loop cannot read past the end of the shorter list.
        ASSERT_EQ(got.size(), c.lines.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].x, c.lines[i].x) << c.name << " " << i;
            EXPECT_NEAR(got[i].top, c.lines[i].top, 1e-9) << c.name << " " << i;
            EXPECT_NEAR(got[i].bottom, c.lines[i].bottom, 1e-9) << c.name << " " << i;
        }
    }
}

TEST_F(RecordTest, GesturesEndInASendOrADeletedFile)
{
    // Each case is a list of these steps, played in order on one and the same screen. Anything a
    // gesture leaves behind would therefore upset the case after it.
    enum Step { Hold, Advance650, Advance700, Release, SlideLeft, SlideLeftAndUp, SlideUp, Tap, ThrowAway };
    struct Case {
        const char *name;
        QList<Step> steps;
        bool sent;
        QString notice;
    } cases[] = {
        {"let go at 650 ms", {Hold, Advance650, Release}, false, "Hold the button while you talk, and let go to send"},
        {"let go at 700 ms", {Hold, Advance700, Release}, true, {}},
        {"slide 110 left", {Hold, Advance700, SlideLeft}, false, {}},
        {"slide left wins over up", {Hold, Advance700, SlideLeftAndUp}, false, {}},
        {"lock, lift, tap", {Hold, SlideUp, Release, Advance700, Tap}, true, {}},
        {"lock, lift, throw away", {Hold, SlideUp, Release, Advance700, ThrowAway}, false, {}},
    };
    open();
    screenFor(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        snacks.clear();
        // Messages sent by earlier cases stay in the room, so each case compares with the count at
        // its own start.
        const qsizetype before = recordings().size();
        const int lights = haptics.fake->lights;
        for (Step step : c.steps) {
            switch (step) {
            case Hold:
                hold();
                EXPECT_TRUE(button().holding());
                EXPECT_TRUE(composer().recordButton().isVisible());
                EXPECT_TRUE(button().strip().isVisible());
                EXPECT_TRUE(button().lockPill()) << "the lock pill shows once the recorder runs";
                break;
            case Advance650:
                clockMs += 650;
                break;
            case Advance700:
                clockMs += 700;
                break;
            case Release:
                release();
                break;
            case SlideLeft:
                // The first move stays short of the cancel line and merely fades the hint; the
                // second crosses it. Together they place the line between 60 and 110 px.
                drag(-60, 0);
                EXPECT_TRUE(button().holding()) << "not yet past the line";
                EXPECT_LT(button().strip().hintOpacity(), 1);
                drag(-110, 0);
                break;
            case SlideLeftAndUp:
                // This one jump passes both the cancel line and the lock line, so the result shows
                // which is judged first: the recording is thrown away and not locked.
                drag(-110, -90);
                break;
            case SlideUp:
                // Half way to the lock: 40 of 80 px gives a progress of 0.5. The pill is asserted
                // first because the next check reads through its pointer.
                drag(0, -40);
                ASSERT_TRUE(button().lockPill());
                EXPECT_DOUBLE_EQ(button().lockPill()->progress(), 0.5);
                drag(0, -80);
                EXPECT_TRUE(button().locked());
                EXPECT_FALSE(button().lockPill()) << "the pill goes once locked";
                EXPECT_EQ(button().label(), "Send");
                EXPECT_TRUE(button().strip().throwAway().isVisible());
                break;
            case Tap:
                // The release of the finger that slid up has already happened by this step, so the
                // recording must still be running.
                EXPECT_TRUE(button().locked()) << "lifting the finger that locked sends nothing";
                press();
                release();
                break;
            case ThrowAway:
                QTest::mouseClick(&button().strip().throwAway(), Qt::LeftButton);
                break;
            }
        }
        // The button must be idle before the next case presses it again. settle() then leaves time
        // for work that follows the gesture, such as storing the message or deleting the file.
        ASSERT_TRUE(waitUntil([&] { return !button().busy(); }, 3s));
        settle();
        EXPECT_FALSE(button().strip().isVisible());
        EXPECT_FALSE(button().lockPill());
        const QString path = recorders.script->started.last();
        if (c.sent) {
            ASSERT_EQ(recordings().size(), before + 1);
            const LocalAttachment &sent = *recordings().last()->local;
            EXPECT_EQ(sent.path, path);
            EXPECT_EQ(sent.kind, "voice");
            EXPECT_EQ(sent.name, "voice.m4a");
            EXPECT_EQ(sent.mime, "audio/mp4");
            // The length comes from the injected clock alone: the real time spent waiting for the
            // hold is not in it.
            EXPECT_EQ(sent.durationMs, 700);
            EXPECT_EQ(sent.waveform, QList<qint64>(40, 4));
            EXPECT_TRUE(path.endsWith(".m4a") && path.contains("/outbox/"));
        } else {
            EXPECT_EQ(recordings().size(), before);
            EXPECT_FALSE(QFile::exists(path)) << "the recording is deleted";
        }
        if (c.notice.isEmpty())
            EXPECT_TRUE(snacks.isEmpty()) << snacks.join("|").toStdString();
        else
            EXPECT_EQ(snacks, QStringList{c.notice});
        // Sliding away gives one light haptic. The count runs on across the cases, so it is
        // compared with the value taken before the steps.
        if (c.steps.contains(SlideLeft) || c.steps.contains(SlideLeftAndUp)) {
            EXPECT_EQ(haptics.fake->lights, lights + 1);
        }
    }
    // Six cases with one hold each. Presses on a locked button add no tick, or this sum would be
    // higher.
    EXPECT_EQ(haptics.fake->ticks, 6) << "a medium tick as every hold begins";
}

TEST_F(RecordTest, LevelsBecomeTheWaveformTheStripShowsTheTimeAndTheReplyGoesWithIt)
{
    open();
    screenFor(3);
    // The reply is chosen before the recording starts, to show that it survives the hold, goes
    // with the voice message and is then cleared from the composer.
    sending().startReply(message(3, 1));
    hold();
    EXPECT_EQ(button().strip().timeText(), "0:00");
    // Under the strip the pills and the field fade out over 120 ms and take no pointer; the
    // formatting strip is left out.
    QWidget *pill = composer().findChild<QWidget *>("composer-pill");
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(composer().findChild<text::FormatStrip *>()->isVisible());
    // A pill without an effect counts as fully opaque, because the effect is removed when the fade
    // back ends.
    auto pillOpacity = [&] {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(pill->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    EXPECT_TRUE(waitUntil([&] { return pillOpacity() == 0; }, 1s));
    // Forty samples make one bar each: the first twenty at -50 dBFS become 0 and the last twenty
    // at 0 dBFS become 31.
    for (int i = 0; i < 40; ++i)
        recorders.last()->level(i < 20 ? -50 : 0);
    // The strip shows whole seconds that have passed, so 2.4 s reads 0:02, while the message keeps
    // the exact 2400 ms.
    clockMs += 2400;
    QTest::qWait(300); // a tick refreshes the strip
    EXPECT_EQ(button().strip().timeText(), "0:02");
    EXPECT_EQ(button().strip().state().levels.size(), 40);
    release();
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 3s));
    QList<qint64> expected = QList<qint64>(20, 0) + QList<qint64>(20, 31);
    EXPECT_EQ(recordings()[0]->local->waveform, expected);
    EXPECT_EQ(recordings()[0]->local->durationMs, 2400);
    EXPECT_EQ(recordings()[0]->replyToSeq, 1) << "the voice message takes the reply";
    EXPECT_FALSE(sending().replyTo());
    EXPECT_FALSE(pill->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(waitUntil([&] { return !pill->graphicsEffect(); }, 1s)) << "back in full";
    EXPECT_TRUE(composer().findChild<text::FormatStrip *>()->isVisibleTo(&composer()));
}

TEST_F(RecordTest, ATapFlipsTheModeOfEveryComposerAndNamesItInTheTooltip)
{
    open();
    // The first chat's screen stays alive beneath the second, so the reference can show that a tap
    // in one composer changes the button in the other.
    ChatScreen &first = screenFor(3);
    screenFor(2);
    EXPECT_EQ(button().icon(), "mic");
    // Released at once, before the hold delay can pass, so this counts as a tap.
    press();
    release();
    EXPECT_TRUE(VoiceRecordButton::videoMode());
    EXPECT_EQ(haptics.fake->clicks, 1);
    EXPECT_EQ(button().icon(), "videocam");
    EXPECT_EQ(first.composer().recordButton().icon(), "videocam") << "the mode is the process's";
    EXPECT_EQ(first.composer().recordButton().label(), "Hold to record a quick video · tap for voice");
    ASSERT_TRUE(waitUntil([&] { return !button().tipShown().isEmpty(); }, 1s));
    EXPECT_EQ(button().tipShown(), "Hold to record a quick video · tap for voice");
    // If the tap had left the hold timer running, it would fire within this wait and start a
    // recorder.
    QTest::qWait(250);
    EXPECT_TRUE(recorders.script->started.isEmpty()) << "a tap records nothing";
    EXPECT_FALSE(button().busy());
    press();
    release();
    EXPECT_EQ(button().label(), "Hold to record a voice message · tap for video");
}

TEST_F(RecordTest, AReleaseBeforeTheRecorderStartedThrowsTheLateFileAway)
{
    open();
    screenFor(3);
    // The gate keeps the recorder's start pending until it is opened. hold() cannot be used here,
    // as it waits for a recording that runs, so the test waits for holding() instead.
    recorders.script->startGate = std::make_shared<Gate>();
    press();
    ASSERT_TRUE(waitUntil([&] { return button().holding(); }, 2s));
    EXPECT_EQ(button().strip().timeText(), "0:00");
    release();
    EXPECT_EQ(snacks, QStringList{"Hold the button while you record, and let go to send"});
    // The button is free again at once, though the recorder's start is still pending and will
    // finish later.
    EXPECT_FALSE(button().busy());
    // Now the late start completes. Nobody holds the button any more, so the recorder is stopped
    // once and its file deleted.
    recorders.script->startGate->open();
    ASSERT_TRUE(waitUntil([&] { return recorders.script->stops == 1; }, 2s));
    settle();
    ASSERT_EQ(recorders.script->started.size(), 1);
    EXPECT_FALSE(QFile::exists(recorders.script->started[0]));
    EXPECT_FALSE(button().busy()) << "the late start leaves the button idle";
    EXPECT_TRUE(recordings().isEmpty());
}

TEST_F(RecordTest, APressWhileBusyStartsNothing)
{
    open();
    screenFor(3);
    hold();
    // 90 px is past the 80 that lock, so the release on the next line leaves the recording
    // running.
    drag(0, -90);
    release();
    ASSERT_TRUE(button().locked());
    press(); // ignored while locked: no second hold begins
    // Long enough for a second hold to begin if the press had been taken as one; the single tick
    // and single start below show that it was not.
    QTest::qWait(250);
    EXPECT_EQ(haptics.fake->ticks, 1);
    EXPECT_EQ(recorders.script->started.size(), 1);
    clockMs += 1000;
    release(); // the tap on the locked button sends
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 3s));
}

TEST_F(RecordTest, StartAndStopFailures)
{
    open();
    screenFor(3);
    // No microphone at all, or one that may not be used: each says so, nothing starts.
    struct Case {
        // Each case fails in one of the two conditions and meets the other, so the notice can be
        // traced to a single cause.
        bool microphone, granted;
        const char *says;
    };
    for (const Case &c : {Case{false, true, "No microphone found"}, Case{true, false, "Allow the microphone to record voice messages"}}) {
        SCOPED_TRACE(c.says);
        snacks.clear();
        recorders.script->microphone = c.microphone;
        recorders.script->granted = c.granted;
        press();
        ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 2s));
        EXPECT_EQ(snacks, QStringList{c.says});
        EXPECT_FALSE(button().busy());
        release();
        // The finger comes up after the refusal, and this wait would let a second notice appear,
        // such as the one for letting go too early.
        settle();
        EXPECT_EQ(snacks.size(), 1) << "the release after a refused start says nothing more";
        EXPECT_TRUE(recorders.script->started.isEmpty());
    }
    recorders.script->microphone = true;

    snacks.clear();
    recorders.script->granted = true;
    // Microphone and permission are in order now, so the failure comes from the recorder itself
    // and its reason is shown in brackets.
    recorders.script->startError = "no such device";
    press();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 2s));
    EXPECT_EQ(snacks, QStringList{"Couldn't start recording (no such device)"});
    EXPECT_FALSE(button().busy());
    release();

    // A stop that fails leaves a file without its index: it is thrown away, nothing is sent, and
    // the user is told.
    recorders.script->startError.reset();
    recorders.script->stopFails = true;
    snacks.clear();
    hold();
    // 900 ms is more than the 700 that are enough to send, so a short recording cannot be the
    // reason that nothing goes out.
    clockMs += 900;
    release();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 3s));
    EXPECT_EQ(snacks, QStringList{"Couldn't finish the recording. Try again."});
    EXPECT_TRUE(recordings().isEmpty());
    // The deletion may finish after the notice is shown, so the file is waited for.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(recorders.script->started.last()); }, 2s));
}

TEST_F(RecordTest, AQuickVideoGoesOnTheTickAfterSixtySeconds)
{
    QuickVideoScope video;
    // With a camera already chosen the hold starts recording straight away; the test after this
    // one covers the case without a choice.
    video.script->saved = "front";
    open();
    screenFor(3);
    VoiceRecordButton::setVideoMode(true);
    press();
    ASSERT_TRUE(waitUntil([&] { return button().recordingStarted(); }, 2s));
    ASSERT_TRUE(button().stage());
    EXPECT_EQ(button().stage()->line(), "Let go to send · slide left to cancel · slide up to keep recording");
    EXPECT_TRUE(button().lockPill());
    EXPECT_EQ(video.script->cameras, QStringList{"front"});
    drag(0, -90);
    EXPECT_TRUE(button().stage()->locked());
    EXPECT_EQ(button().stage()->line(), "Recording hands-free · tap send when you are done");
    // A quick video's length comes from the recorder's script and not from clockMs. One
    // millisecond under the limit, 300 ms of ticks must leave the recording alone.
    video.script->elapsed = std::chrono::milliseconds(59999);
    QTest::qWait(300);
    EXPECT_TRUE(button().busy());
    // No gesture follows, so a tick has to notice the limit and send the note.
    video.script->elapsed = std::chrono::milliseconds(60000);
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 1s)) << "sent without a release";
    const LocalAttachment &note = *recordings()[0]->local;
    EXPECT_EQ(note.kind, "note");
    EXPECT_EQ(note.durationMs, 60000);
    EXPECT_FALSE(button().stage());
    EXPECT_EQ(video.script->disposed, 1);
}

TEST_F(RecordTest, TheFirstVideoHoldAsksForTheCameraAndRecordsNothing)
{
    QuickVideoScope video;
    // This is the camera the user picks when asked. No saved choice is set, so the first hold has
    // to ask.
    video.script->answer = "back";
    open();
    screenFor(3);
    VoiceRecordButton::setVideoMode(true);
    press();
    ASSERT_TRUE(waitUntil([&] { return video.script->asked == 1; }, 2s));
    settle();
    EXPECT_EQ(snacks, QStringList{"Now hold the button to record. The back camera starts."});
    EXPECT_TRUE(video.script->cameras.isEmpty());
    EXPECT_FALSE(button().busy());
    // The question used up the first hold, so letting go adds no second notice.
    release();
    settle();
    EXPECT_EQ(snacks.size(), 1);

    // The second hold finds the answer remembered: the back camera opens without another question.
    press();
    ASSERT_TRUE(waitUntil([&] { return button().recordingStarted(); }, 2s));
    EXPECT_EQ(video.script->cameras, QStringList{"back"});
    video.script->elapsed = std::chrono::milliseconds(500);
    release();
    ASSERT_TRUE(waitUntil([&] { return !button().busy() && video.script->stops == 1; }, 2s));
    EXPECT_EQ(snacks.last(), "Hold the button while you record, and let go to send") << "under a second";
    EXPECT_TRUE(recordings().isEmpty());
}

TEST_F(RecordTest, AComputerWithoutACameraSaysSo)
{
    // Unlike the tests around it, this one makes no QuickVideoScope, so no double supplies a
    // camera.
    open();
    screenFor(3);
    VoiceRecordButton::setVideoMode(true);
    press();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 2s));
    EXPECT_EQ(snacks, QStringList{"This computer has no camera"});
    EXPECT_FALSE(button().busy());
    EXPECT_FALSE(button().stage());
    release();
}

TEST_F(RecordTest, ClosingTheChatMidRecordingSendsNothingAndLeavesNothing)
{
    QuickVideoScope video;
    video.script->saved = "front";
    open();
    screenFor(3);
    hold();
    // Locked and released, the recording depends on no finger, so closing the chat is what ends
    // it.
    drag(0, -90);
    release();
    // The path is taken before the screen closes, to look for the file afterwards.
    const QString path = recorders.script->started.last();
    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return recorders.script->stops == 1; }, 3s));
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(path); }, 3s));
    EXPECT_GE(recorders.script->disposed, 1);

    // Gone while the recorder was still starting: the start, once done, stops and deletes.
    screenFor(3);
    recorders.script->startGate = std::make_shared<Gate>();
    press();
    ASSERT_TRUE(waitUntil([&] { return button().holding(); }, 2s));
    stack->pop();
    // The closing screen has to be gone before the disposals are counted, so that the one added
    // later belongs to the late start.
    ASSERT_TRUE(waitUntil([&] { return !stack->isTransitioning(); }, 3s));
    const int disposedBefore = recorders.script->disposed;
    recorders.script->startGate->open();
    // Stops add up over the test: one from the first recording and one from this late start.
    ASSERT_TRUE(waitUntil([&] { return recorders.script->stops == 2; }, 3s));
    ASSERT_TRUE(waitUntil([&] { return recorders.script->disposed == disposedBefore + 1; }, 3s));
    EXPECT_FALSE(QFile::exists(recorders.script->started.last()));
    // With the gate removed, later recorder starts no longer wait.
    recorders.script->startGate.reset();

    screenFor(3);
    VoiceRecordButton::setVideoMode(true);
    // Five seconds is well over the shortest length that is sent, so a kept count of 0 shows that
    // closing the chat threw the video away.
    video.script->elapsed = std::chrono::milliseconds(5000);
    press();
    ASSERT_TRUE(waitUntil([&] { return button().recordingStarted(); }, 2s));
    stack->pop();
    ASSERT_TRUE(waitUntil([&] { return video.script->disposed == 1; }, 3s));
    EXPECT_EQ(video.script->kept, 0);
    settle();
    EXPECT_TRUE(recordings().isEmpty());
    // No file may stay in the outbox after any of the three closings.
    EXPECT_EQ(outboxFiles(), 0);
}

TEST_F(RecordTest, PausingThrowsAQuickVideoAwayWhileAVoiceRecordingGoesOn)
{
    QuickVideoScope video;
    video.script->saved = "front";
    open();
    screenFor(3);
    hold();
    // Minimised and not hidden: the voice recording must still be running when the window comes
    // back, and the later release sends it as usual.
    stackWindow->showMinimized();
    settle();
    EXPECT_TRUE(button().recordingStarted()) << "voice goes on while the window is away";
    stackWindow->showNormal();
    settle();
    clockMs += 1000;
    release();
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 3s));

    VoiceRecordButton::setVideoMode(true);
    // Long enough to be sent, so the missing message is due to the pause and not to a short
    // recording.
    video.script->elapsed = std::chrono::milliseconds(5000);
    press();
    ASSERT_TRUE(waitUntil([&] { return button().recordingStarted(); }, 2s));
    stackWindow->hide();
    ASSERT_TRUE(waitUntil([&] { return !button().busy() && video.script->stops == 1; }, 2s));
    EXPECT_EQ(video.script->kept, 0);
    stackWindow->show();
    // The finger comes up after the video is gone. The count stays at 1, which is the voice
    // message from the first half.
    release();
    settle();
    EXPECT_EQ(recordings().size(), 1);
}

TEST_F(RecordTest, PicturesOfTheStripHeldAndLocked)
{
    open();
    screenFor(3);
    const QString folder = QStringLiteral(QUILLMAR_COMPOSER_SHOTS_DIR);
    QDir().mkpath(folder);
    hold();
    // The levels swing between -40 and -5 dBFS, so the live bars in the picture have clearly
    // different heights.
    for (int i = 0; i < 60; ++i)
        recorders.last()->level(-40 + 35 * std::abs(std::sin(i / 3.0)));
    clockMs += 4000;
    // Short of both the cancel line and the lock line, so the picture shows a hold in mid-gesture,
    // with the hint partly faded and the lock pill partly filled.
    drag(-40, -30);
    QTest::qWait(300);
    EXPECT_TRUE(stackWindow->grab().toImage().save(folder + "/08-recording-held.png"));
    drag(0, -90);
    release();
    QTest::qWait(300);
    EXPECT_TRUE(button().strip().throwAway().isVisible());
    EXPECT_TRUE(stackWindow->grab().toImage().save(folder + "/09-recording-locked.png"));
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Dark);
    // The change of theme is animated, so the picture waits for the final colours.
    QTest::qWait(400);
    EXPECT_TRUE(stackWindow->grab().toImage().save(folder + "/10-recording-locked-dark.png"));
    // The theme is shared by the whole process and has to go back to light for the tests that
    // follow.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    // Thrown away and not sent, so the test ends with an idle button.
    QTest::mouseClick(&button().strip().throwAway(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !button().busy(); }, 2s));
}

// It adds nothing to RecordTest; the separate class gives its test a suite name of its own, with
// the same clock, helpers and set-up.
class ToneRecordTest : public RecordTest {};

TEST_F(ToneRecordTest, AHeldRecordingThroughTheRealPipelineSendsTheTonesBars)
{
    // For the length of this test the scope replaces the fixture's silent recorder double with a
    // steady tone at half of full scale.
    RecorderScope tone(0.5);
    open();
    screenFor(3);
    hold();
    // The pipeline records in real time while the length is read from clockMs, so both have to
    // move by 1500 ms.
    QTest::qWait(1500);
    clockMs += 1500;
    release();
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 5s));
    const LocalAttachment &sent = *recordings()[0]->local;
    // Half of full scale is 20 × log10(0.5) ≈ -6.02 dBFS, and (50 - 6.02) / 50 × 31 ≈ 27.3 rounds
    // to 27. The tone is steady, so all forty bars agree.
    EXPECT_EQ(sent.waveform, QList<qint64>(40, 27));
    EXPECT_EQ(sent.durationMs, 1500);
    EXPECT_GT(QFileInfo(sent.path).size(), 4000);
}

// The real kit over the test camera layer: a hold in quick-video mode records from the chosen
// camera, shows the camera's picture in the stage, and letting go sends the note through the
// store with its mirroring hint.
TEST_F(RecordTest, AQuickVideoHoldOverATestCameraSendsTheNoteThroughTheStore)
{
    QTemporaryDir clips;
    if (!recordTestClip(clips.path(), "probe", 1))
        GTEST_SKIP() << "gst-launch-1.0 with x264enc and voaacenc is needed";
    auto layer = std::make_shared<TestCameraLayer>();
    layer->script.folder = clips.path();
    layer->script.cameras = {TestCameraLayer::camera("front-1", LensDirection::front),
                             TestCameraLayer::camera("back-1", LensDirection::back)};
    // The choice is made beforehand, so the hold records at once and does not stop to ask.
    QuickVideoCamera::choose("front");
    // The kit gets its camera layer, its camera question and its clock as functions. The layer is
    // shared, so the test can read its log while the kit uses it.
    useQuickVideoKit(std::make_shared<CameraQuickVideoKit>(
        [layer] { return layer; },
        [](QWidget *, std::optional<QString>) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("front"); },
        [this] { return clockMs; }));
    open();
    screenFor(3);
    VoiceRecordButton::setVideoMode(true);
    press();
    ASSERT_TRUE(waitUntil([&] { return button().recordingStarted(); }, 3s));
    ASSERT_TRUE(button().stage());
    QuickVideoStage &stage = *button().stage();
    // The exact list shows the order, opened and then started, and that the back camera was not
    // touched.
    EXPECT_EQ(layer->log, (QStringList{"open front-1", "start"}));
    clockMs += 2500;
    // Called directly to bring the time up to date without waiting for a tick. 2.5 s shows as 0:03
    // and is not cut down to 0:02.
    stage.refresh();
    EXPECT_EQ(stage.timeText(), "0:03");
    EXPECT_TRUE(stage.switchButton()->isEnabled());
    EXPECT_EQ(ui::Tooltip::textOf(stage.switchButton()), "Switch to the back camera");
    // The pixel check below needs a frame on screen, and the first one arrives some time after the
    // recording starts.
    ASSERT_TRUE(waitUntil([&] { return !stage.finder()->currentFrame().isNull(); }, 2s)) << "the camera's picture shows";
    const QPoint middle = stage.finderCircle().center().toPoint();
    EXPECT_EQ(stage.grab().toImage().pixelColor(middle), QColor(Qt::green)) << "the test pattern's middle bar in the viewfinder";
    const QString shots = QStringLiteral(QUILLMAR_PLAYING_SHOTS_DIR);
    QDir().mkpath(shots);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QTest::qWait(350);
        current->window()->grab().save(QDir(shots).filePath(
            QStringLiteral("quick-video-stage-%1.png").arg(brightness == theme::Brightness::Dark ? "dark" : "light")));
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);

    release();
    // A real file has to be finished before the message appears, hence the longer limit than with
    // the doubles.
    ASSERT_TRUE(waitUntil([&] { return recordings().size() == 1; }, 10s));
    const LocalAttachment &note = *recordings()[0]->local;
    EXPECT_EQ(note.kind, "note");
    EXPECT_EQ(note.durationMs, 2500);
    // One range from 0 to past the end at 2500 ms covers the whole take, which the front camera
    // filmed without a switch.
    EXPECT_EQ(note.mirror, "0-3000");
    EXPECT_TRUE(note.path.contains("/outbox/")) << note.path.toStdString();
    EXPECT_FALSE(button().stage());
    EXPECT_TRUE(layer->log.contains("release"));
    // The kit's clock function reads this fixture's clockMs, so the kit has to be taken out before
    // the fixture goes.
    useQuickVideoKit(nullptr);
}
