// The now-playing bar over the real voice player with a scripted audio adapter: what its lines
// read, which controls it shows, and when its seek line seeks.

#include "widgets/NowPlayingBar.h"

#include "media/VoicePlayer.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Tooltip.h"
#include "widgets/SpeedButton.h"

#include "support/LoggedAudio.h"
#include "support/RunTask.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Tests the bar against a real VoicePlayer whose audio adapter plays nothing: open() answers with
// a length the test picks, and at() reports a position whenever the test wants one. The adapter
// and the fixture share one string list of calls, which is how the seek test learns what the
// player asked for. The tests make a bar, load an item through the player, then report positions
// or send mouse events, and wait where an effect arrives through the event loop.
class ScriptedAudio : public test::LoggedAudio {
public:
    using LoggedAudio::LoggedAudio;
    QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString) override { co_return length; }
    QCoro::Task<> stop() override
    {
        m_log.append("stop");
        co_return;
    }
    QCoro::Task<> setSpeed(double) override { co_return; }
    void dispose() override {}
    void at(std::chrono::milliseconds position) { Q_EMIT positionReported(position); }

    // Read when open() runs, so a change counts from the next load on. With nullopt the item opens
    // with its length unknown.
    std::optional<std::chrono::milliseconds> length = 42s;
};

class NowPlayingBarTest : public ::testing::Test {
protected:
    NowPlayingBarTest()
        : player([this] {
              // Ownership goes to the player; the fixture keeps a plain pointer, usable only as
              // long as the player holds the adapter.
              auto made = std::make_unique<ScriptedAudio>(log);
              adapter = made.get();
              return made;
          })
    {
    }

    void load(const QString &title, const QString &label, bool voice)
    {
        PlayItem item;
        item.id = "item";
        item.path = "/files/item";
        item.title = title;
        item.label = label;
        item.voice = voice;
        // An ASSERT in a helper returns from the helper alone: a failed load is recorded, but the
        // calling test carries on.
        ASSERT_EQ(test::run(player.play(item)), std::nullopt);
    }

    // Mouse steps along the seek line, in fractions of its width.
    void drag(SeekableBar &line, std::initializer_list<double> fractions, bool release = true)
    {
        QWidget *touch = line.findChild<QWidget *>("seek-line");
        ASSERT_TRUE(touch);
        const int y = touch->height() - 4;
        auto point = [&](double f) { return QPoint(int(f * touch->width()), y); };
        auto it = fractions.begin();
        QTest::mousePress(touch, Qt::LeftButton, {}, point(*it));
        // A single fraction skips this loop, so press and release meet at one point, which makes a
        // tap. The list must hold at least one fraction, as the first is read unchecked.
        for (++it; it != fractions.end(); ++it)
            QTest::mouseMove(touch, point(*it));
        // Without the release the button stays down, so a caller can look at the running drag and
        // must end it itself.
        if (release)
            QTest::mouseRelease(touch, Qt::LeftButton, {}, point(*(fractions.end() - 1)));
    }

    QStringList seeks() const { return log.filter("seek"); }

    // The order of these three matters. The player comes last because its factory uses the log and
    // sets the adapter pointer; declared earlier, the pointer's nullptr initialiser would run
    // afterwards and wipe it. The player is also destroyed first, while the log still exists.
    QStringList log;
    ScriptedAudio *adapter = nullptr;
    VoicePlayer player;
};

TEST_F(NowPlayingBarTest, LinesNameTheItemWithItsTimesAndTheSpeedShowsForVoiceOnly)
{
    struct Case {
        const char *name;
        QString title, label;
        bool voice;
        std::optional<std::chrono::milliseconds> length;
        QString first, second;
    };
    // An untitled item moves its label up to the first line and leaves the times alone on the
    // second. A missing label falls back to "Voice message" or "Audio", depending on the voice
    // flag.
    const Case cases[] = {
        {"titled voice", "Anna", "Voice message", true, 42s, "Anna", "Voice message  ·  0:05 / 0:42"},
        {"untitled voice", "", "Voice message", true, 42s, "Voice message", "0:05 / 0:42"},
        {"titled voice without a label", "Anna", "", true, 42s, "Anna", "Voice message  ·  0:05 / 0:42"},
        {"titled audio", "Song", "Artist", false, 42s, "Song", "Artist  ·  0:05 / 0:42"},
        {"titled audio without a label", "Song", "", false, 42s, "Song", "Audio  ·  0:05 / 0:42"},
        {"untitled audio of unknown length", "", "", false, std::nullopt, "Audio", "0:05 / 0:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the load, since open() hands it over. The pointer is already valid here
        // because the player makes its adapter on construction.
        adapter->length = c.length;
        NowPlayingBar bar(&player);
        bar.resize(400, 48);
        load(c.title, c.label, c.voice);
        adapter->at(5s);
        EXPECT_EQ(bar.firstLine(), c.first);
        EXPECT_EQ(bar.secondLine(), c.second);
        // The bar is not shown in this test, so isVisible() would be false for every case;
        // isVisibleTo() asks whether the button would show along with the bar.
        EXPECT_EQ(bar.speedButton()->isVisibleTo(&bar), c.voice);
        EXPECT_EQ(bar.targetHeight(), 48);
        // 5 s of 42 s is about 0.119; with no length there is nothing to divide by and the line
        // stays at 0.
        EXPECT_DOUBLE_EQ(bar.seekLine()->fraction(), c.length ? 5.0 / 42 : 0.0);
        // Unloads the item so that the next case's bar starts with an idle player.
        test::run(player.stop());
    }
}

TEST_F(NowPlayingBarTest, TakesNoRoomUntilAnItemLoadsAndGivesItBackOnStop)
{
    // A bar without a player is allowed and stays at height zero.
    NowPlayingBar none(nullptr);
    EXPECT_EQ(none.height(), 0);
    EXPECT_EQ(none.targetHeight(), 0);

    NowPlayingBar bar(&player);
    bar.resize(400, bar.height());
    bar.show();
    EXPECT_EQ(bar.height(), 0);
    EXPECT_FALSE(bar.playButton()->isVisible()) << "no hidden Play for the keys or a screen reader to find";
    load("Anna", "Voice message", true);
    EXPECT_TRUE(test::waitUntil([&] { return bar.height() == 48; }, 2s)) << bar.height();

    // Play/pause follows the player, Stop unloads it and the bar goes.
    EXPECT_EQ(bar.playButton()->iconName(), "pause");
    EXPECT_EQ(ui::Tooltip::textOf(bar.playButton()), "Pause");
    bar.playButton()->click();
    EXPECT_TRUE(test::waitUntil([&] { return !player.playing(); }, 2s));
    EXPECT_EQ(bar.playButton()->iconName(), "play_arrow");
    EXPECT_EQ(ui::Tooltip::textOf(bar.playButton()), "Play");
    EXPECT_EQ(ui::Tooltip::textOf(bar.stopButton()), "Stop");
    bar.stopButton()->click();
    EXPECT_TRUE(test::waitUntil([&] { return !player.currentId() && bar.height() == 0; }, 2s)) << bar.height();
    // Waited for separately, since the button may be hidden a little after the height reaches 0.
    EXPECT_TRUE(test::waitUntil([&] { return !bar.playButton()->isVisible(); }, 1s));
}

TEST_F(NowPlayingBarTest, TheSeekLineSeeksOnceWhenADragEndsAndNeverOnATapOrACancelledDrag)
{
    adapter->length = 10s;
    NowPlayingBar bar(&player);
    bar.resize(500, 48);
    bar.show();
    load("", "", true);
    ASSERT_TRUE(test::waitUntil([&] { return bar.height() == 48; }, 2s));
    SeekableBar &line = *bar.seekLine();
    // Drops what loading logged, so that the list holds only what the drags cause.
    log.clear();

    drag(line, {0.1, 0.2, 0.4, 0.6}, false);
    ASSERT_TRUE(line.dragged());
    EXPECT_NEAR(*line.dragged(), 0.6, 0.01) << "the line shows the fraction under the pointer";
    EXPECT_TRUE(seeks().isEmpty()) << "no seek while the drag runs: " << seeks().join(", ").toStdString();
    // x = 300 is 0.6 of the bar's 500 pixels, and 0.6 of the 10 s item gives the 6000 ms expected
    // below.
    QTest::mouseRelease(line.findChild<QWidget *>("seek-line"), Qt::LeftButton, {}, QPoint(300, 14));
    ASSERT_TRUE(test::waitUntil([&] { return !seeks().isEmpty(); }, 2s));
    // The wait above ends at the first seek; these 20 ms give a second one time to turn up before
    // the list is compared.
    QTest::qWait(20);
    EXPECT_EQ(seeks(), QStringList{"seek 6000"});
    EXPECT_FALSE(line.dragged());

    log.clear();
    drag(line, {0.3}); // a tap
    drag(line, {0.1, 0.5}, false);
    QTest::keyClick(line.findChild<QWidget *>("seek-line"), Qt::Key_Escape);
    EXPECT_FALSE(line.dragged()) << "Escape cancels the drag";
    // The button is still down after Escape, and letting it go must not bring the cancelled seek
    // back. The one check below covers both this and the tap.
    QTest::mouseRelease(line.findChild<QWidget *>("seek-line"), Qt::LeftButton, {}, QPoint(250, 14));
    QTest::qWait(20);
    EXPECT_TRUE(seeks().isEmpty()) << seeks().join(", ").toStdString();

    // A tap in the touch strip over a control presses that control.
    QWidget *touch = line.findChild<QWidget *>("seek-line");
    // The point lies 3 pixels above the button's lower edge. It goes through the bar's coordinates
    // because mapTo() and mapFrom() need an ancestor, and the bar is one to both widgets.
    const QPoint overStop =
        touch->mapFrom(&bar, bar.stopButton()->mapTo(&bar, QPoint(bar.stopButton()->width() / 2, bar.stopButton()->height() - 3)));
    ASSERT_TRUE(touch->rect().contains(overStop)) << "the stop button's foot lies in the touch strip";
    // The click is sent to the touch strip, not to the button, so the stop happens only if the
    // strip passes it on.
    QTest::mouseClick(touch, Qt::LeftButton, {}, overStop);
    EXPECT_TRUE(test::waitUntil([&] { return !player.currentId() && bar.height() == 0; }, 2s)) << "stopped, the bar goes";
}

TEST_F(NowPlayingBarTest, LooksRightInLightAndDark)
{
    const QString dir = QStringLiteral(QUILLMAR_PLAYING_SHOTS_DIR);
    QDir().mkpath(dir);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        const QString tone = brightness == theme::Brightness::Dark ? "dark" : "light";
        struct Shot {
            QString name, title, label;
            bool voice;
        };
        for (const Shot &shot : {Shot{"voice", "Anna", "Voice message", true}, Shot{"audio", "", "", false}}) {
            NowPlayingBar bar(&player);
            bar.resize(420, 48);
            load(shot.title, shot.label, shot.voice);
            adapter->at(15s);
            ASSERT_TRUE(test::waitUntil([&] { return bar.height() == 48; }, 2s));
            // The look itself is not asserted: the pictures, such as now-playing-voice-dark.png,
            // are there to be viewed.
            bar.grab().save(QDir(dir).filePath("now-playing-" + shot.name + "-" + tone + ".png"));
            test::run(player.stop());
        }
    }
    // The theme is one shared instance, so the brightness set here would carry over into later
    // tests.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}

} // namespace
