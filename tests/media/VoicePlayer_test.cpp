// The voice player over a fake audio adapter: speeds, the start point, a stop that stalls, a
// failed open, continuations and the user taking over during one; and the real adapter on a
// generated WAV file where this machine has an audio output.
#include "media/VoicePlayer.h"
#include "widgets/SpeedButton.h"

#include "media/FloatingNote.h"
#include "media/QtAudioPlayer.h"
#include "util/Gate.h"

#include "support/LoggedAudio.h"
#include "support/MadeBytes.h"
#include "support/RunTask.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Records what the player asks; a stop can be made to stall and an open to fail.
class FakeAudio : public test::LoggedAudio {
public:
    using LoggedAudio::LoggedAudio;

    QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path) override
    {
        m_log.append("open " + path);
        if (path.contains("broken"))
            throw std::runtime_error("cannot open " + path.toStdString());
        co_return length;
    }
    QCoro::Task<> stop() override
    {
        m_log.append("stop");
        if (stall)
            co_await Gate::wait(stall);
    }
    QCoro::Task<> setSpeed(double speed) override
    {
        m_log.append(QStringLiteral("speed %1").arg(speed));
        co_return;
    }
    void dispose() override { m_log.append("dispose"); }

    // The file played to its end.
    void finish() { Q_EMIT stateReported(false, true); }

    std::optional<std::chrono::milliseconds> length = 10s;
    std::shared_ptr<Gate> stall; // a stop waits on it while it is closed
};

class VoicePlayerTest : public ::testing::Test {
protected:
    VoicePlayer::MakePlayer maker()
    {
        return [this] {
            auto made = std::make_unique<FakeAudio>(log);
            adapters.append(made.get());
            return made;
        };
    }
    FakeAudio &adapter() const { return *adapters.last(); }

    static PlayItem item(const QString &id, bool voice = true, PlayContinuation next = {})
    {
        PlayItem made;
        made.id = id;
        made.path = "/files/" + id;
        made.title = "title " + id;
        made.label = "label " + id;
        made.voice = voice;
        made.next = std::move(next);
        return made;
    }
    // A continuation that yields `next` once the gate opens (at once without a gate).
    static PlayContinuation yielding(std::optional<PlayItem> next, std::shared_ptr<Gate> gate = {})
    {
        return [next, gate]() -> QCoro::Task<std::optional<PlayItem>> {
            if (gate)
                co_await Gate::wait(gate);
            co_return next;
        };
    }

    QStringList log;
    QList<FakeAudio *> adapters;
};

} // namespace

TEST_F(VoicePlayerTest, SpeedsStepThroughTheListAndApplyToVoiceMessagesOnly)
{
    VoicePlayer player(maker());
    struct Step {
        double from;
        double to;
        const char *label;
    };
    for (const Step &step : {Step{1.0, 1.5, "1.5×"}, Step{1.5, 2.0, "2×"}, Step{2.0, 1.0, "1×"}, Step{1.25, 1.0, "1×"}}) {
        player.setSpeedForTest(step.from);
        test::run(player.cycleSpeed());
        EXPECT_EQ(player.speed(), step.to) << step.from;
        EXPECT_EQ(player.speedLabel(), QString::fromUtf8(step.label)) << step.from;
    }

    // An audio file plays at 1.0 and keeps it when the speed changes; the next voice message
    // takes the new speed.
    EXPECT_EQ(test::run(player.play(item("song", false))), std::nullopt);
    test::run(player.cycleSpeed());
    EXPECT_EQ(player.speedLabel(), "1.5×");
    EXPECT_EQ(test::run(player.play(item("v1"))), std::nullopt);
    EXPECT_EQ(log.filter("speed"), (QStringList{"speed 1", "speed 1.5"}));
    EXPECT_EQ(player.trail(), "stop>open>play");
    // While a voice message is loaded a change reaches the adapter at once.
    test::run(player.cycleSpeed());
    EXPECT_EQ(log.filter("speed").last(), "speed 2");
}

TEST_F(VoicePlayerTest, StartAtSeeksIntoTheFileAndAPlainStartDoesNot)
{
    VoicePlayer player(maker());
    QSignalSpy closed(&FloatingNote::instance(), &FloatingNote::closeAsked);
    struct Case {
        double startAt;
        std::optional<std::chrono::milliseconds> length;
        QStringList seeks;
    };
    for (const Case &c : {Case{1.0, 10s, {"seek 9900"}}, Case{0.5, 10s, {"seek 5000"}}, Case{0.0, 10s, {}},
                          Case{0.5, std::nullopt, {}}}) {
        log.clear();
        adapter().length = c.length;
        EXPECT_EQ(test::run(player.play(item("v"), c.startAt)), std::nullopt);
        EXPECT_EQ(log.filter("seek"), c.seeks) << c.startAt;
        EXPECT_EQ(player.currentId(), "v");
        EXPECT_EQ(player.duration(), c.length);
    }
    EXPECT_EQ(closed.size(), 4) << "every load closes the floating quick-video player";
    EXPECT_EQ(player.title(), "title v");
    EXPECT_EQ(player.label(), "label v");
}

TEST_F(VoicePlayerTest, AStopStallingPastThreeSecondsStillPlaysTheNewestItemOnly)
{
    VoicePlayer player(maker());
    adapter().stall = std::make_shared<Gate>(); // never opens
    std::optional<std::optional<QString>> first;
    [](VoicePlayer &player, PlayItem item, std::optional<std::optional<QString>> &out) -> QCoro::Task<> {
        out = co_await player.play(std::move(item));
    }(player, item("old"), first);
    QTest::qWait(200);
    // The user picks another item while the first still waits for the stop.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(test::run(player.play(item("new")), 10s), std::nullopt);
    EXPECT_GE(clock.elapsed(), 2900);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, std::nullopt);
    EXPECT_EQ(log.filter("open"), QStringList{"open /files/new"}) << "the overtaken load never opened";
    EXPECT_EQ(player.currentId(), "new");
    EXPECT_EQ(player.trail(), "stop_timeout>open>play");
}

TEST_F(VoicePlayerTest, AFailedOpenGivesItsTextAndAFreshAdapterAndNeverContinues)
{
    VoicePlayer player(maker());
    FakeAudio *first = &adapter();
    const std::optional<QString> error = test::run(player.play(item("broken", true, yielding(item("after")))));
    EXPECT_EQ(error, "cannot open /files/broken");
    EXPECT_EQ(player.currentId(), std::nullopt);
    EXPECT_FALSE(player.playing());
    ASSERT_EQ(adapters.size(), 2);
    EXPECT_TRUE(log.contains("dispose"));
    EXPECT_EQ(&player.adapter(), adapters.last());

    // The fresh adapter drives the player; the old one is no longer heard.
    Q_EMIT first->positionReported(4s);
    EXPECT_EQ(player.position(), 0ms);
    EXPECT_EQ(test::run(player.play(item("fine"))), std::nullopt);
    Q_EMIT adapter().positionReported(2s);
    EXPECT_EQ(player.position(), 2s);
}

TEST_F(VoicePlayerTest, AnEndedItemContinuesUntilNothingFollowsAndTheUserAlwaysWins)
{
    VoicePlayer player(maker());
    // A → B → nothing.
    EXPECT_EQ(test::run(player.play(item("A", true, yielding(item("B", true, yielding(std::nullopt)))))), std::nullopt);
    EXPECT_TRUE(player.playing());
    adapter().finish();
    ASSERT_TRUE(test::waitUntil([&] { return player.currentId() == "B" && player.playing(); }));
    EXPECT_EQ(player.title(), "title B");
    adapter().finish();
    ASSERT_TRUE(test::waitUntil([&] { return !player.currentId(); }));
    EXPECT_FALSE(player.playing());

    // The last item without a continuation ends at once, paused at the start.
    log.clear();
    EXPECT_EQ(test::run(player.play(item("solo"))), std::nullopt);
    adapter().finish();
    EXPECT_EQ(player.currentId(), std::nullopt);
    EXPECT_TRUE(log.contains("pause"));
    EXPECT_TRUE(log.contains("seek 0"));

    // The user starts another item while the next one is being looked up: the look-up's result
    // is dropped.
    auto lookup = std::make_shared<Gate>();
    EXPECT_EQ(test::run(player.play(item("C", true, yielding(item("late"), lookup)))), std::nullopt);
    adapter().finish();
    EXPECT_EQ(player.currentId(), "C") << "kept while the next one is looked up";
    EXPECT_EQ(test::run(player.toggle("D", "/files/D")), std::nullopt);
    lookup->open();
    QTest::qWait(100);
    EXPECT_EQ(player.currentId(), "D");
    EXPECT_TRUE(log.filter("open /files/late").isEmpty());

    // stop cancels a pending continuation too.
    auto another = std::make_shared<Gate>();
    EXPECT_EQ(test::run(player.play(item("E", true, yielding(item("F"), another)))), std::nullopt);
    adapter().finish();
    test::run(player.stop());
    another->open();
    QTest::qWait(100);
    EXPECT_EQ(player.currentId(), std::nullopt);
    EXPECT_TRUE(log.filter("open /files/F").isEmpty());
}

TEST_F(VoicePlayerTest, ToggleOnTheCurrentItemPausesAndResumesWhereItWas)
{
    VoicePlayer player(maker());
    EXPECT_EQ(test::run(player.toggle("v", "/files/v")), std::nullopt);
    Q_EMIT adapter().positionReported(3s);
    log.clear();
    EXPECT_EQ(test::run(player.toggle("v", QString())), std::nullopt);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(test::run(player.toggle("v", QString())), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return player.playing(); }));
    EXPECT_EQ(log, (QStringList{"pause", "play"})) << "neither a stop nor an open";
    EXPECT_EQ(player.position(), 3s);

    // Seeking works on the loaded item, clamped to its length.
    test::run(player.seek(1.5));
    EXPECT_EQ(player.position(), 10s);
    EXPECT_EQ(log.last(), "seek 10000");
}


TEST(RealAudioPlayer, OpensAGeneratedWavAndPlaysItToTheEnd)
{
    if (!QtAudioPlayer::hasAudioOutput())
        GTEST_SKIP() << "this machine has no audio output";
    QTemporaryDir dir;
    const QString path = test::toneWavIn(dir.path());

    VoicePlayer player;
    EXPECT_EQ(test::run(player.play(PlayItem{"tone", path, {}, {}, true, {}})), std::nullopt);
    ASSERT_TRUE(player.duration().has_value());
    EXPECT_NEAR(double(player.duration()->count()), 1000, 100);
    ASSERT_TRUE(test::waitUntil([&] { return !player.currentId(); }, 10s)) << player.trail().toStdString();
    EXPECT_EQ(player.trail(), "stop>open>play");
}

TEST_F(VoicePlayerTest, TheSpeedButtonShowsAndStepsThePlayersSpeed)
{
    VoicePlayer player(maker());
    SpeedButton compact(&player, Qt::darkBlue, true);
    SpeedButton regular(&player, Qt::darkBlue, false);
    EXPECT_EQ(compact.size(), QSize(40, 22));
    EXPECT_EQ(regular.size(), QSize(40, 26));
    EXPECT_EQ(compact.label(), "1×");
    // A press steps the speed; both buttons read the one player.
    compact.click();
    ASSERT_TRUE(test::waitUntil([&] { return player.speed() == 1.5; }));
    EXPECT_EQ(regular.label(), "1.5×");
    // At 1 the regular form is outlined only: its middle stays clear; at another speed it is tinted.
    player.setSpeedForTest(1.0);
    QImage atOne = regular.grab().toImage();
    player.setSpeedForTest(2.0);
    QImage atTwo = regular.grab().toImage();
    // (0, 0) lies outside the rounded box: the background.
    EXPECT_EQ(atOne.pixel(3, 13), atOne.pixel(0, 0));
    EXPECT_NE(atTwo.pixel(3, 13), atTwo.pixel(0, 0));
}
