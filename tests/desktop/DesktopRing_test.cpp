// The desktop's ringing and its sounds over a player double that records what it was asked to
// play: one loop for a kind started twice, switching from ring to ring-back, the stop after the
// time limit (a short clock), single sounds skipped while a loop plays and played after it, and
// a name outside the sounds played by no one.

#include "desktop/DesktopRing.h"
#include "desktop/DesktopSound.h"
#include "platform/LinuxSoundOutput.h"

#include "support/FakeSoundOutput.h"
#include "support/RunTask.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

class Ringing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        DesktopRing::reset();
        auto played = log;
        previous = useSoundOutput(std::make_shared<LinuxSoundOutput>(
            folder.filePath("sounds"), [played] { return std::make_unique<RecordingSoundPlayer>(played); }));
        DesktopRing::limit = 400ms;
    }
    void TearDown() override
    {
        DesktopRing::stop();
        DesktopRing::reset();
        DesktopRing::limit = DesktopRing::kLimit;
        useSoundOutput(previous);
    }
    static void pass(std::chrono::milliseconds span) { waitUntil([] { return false; }, span); }

    QTemporaryDir folder;
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    std::shared_ptr<SoundOutput> previous;
};

TEST_F(Ringing, StartsSwitchesAndStopsTheLoop)
{
    // Steps: "ring", "ringback", "stop", "play:<name>", "stopLoop", "wait:<ms>".
    const struct {
        const char *name;
        std::vector<const char *> steps;
        QStringList played;
        std::optional<QString> kindAfter;
    } cases[] = {
        {"ring twice: one loop", {"ring", "ring"}, {"loop qm_ring.wav"}, QString("ring")},
        {"ring then ringback", {"ring", "ringback"}, {"loop qm_ring.wav", "loop qm_ringback.wav"}, QString("ringback")},
        {"stop while idle", {"stop"}, {}, std::nullopt},
        {"a stop ends the loop", {"ring", "stop"}, {"loop qm_ring.wav", "stop"}, std::nullopt},
        {"the limit ends a ring", {"ring", "wait:600"}, {"loop qm_ring.wav", "stop"}, std::nullopt},
        {"a sound while looping is skipped, after stopLoop it plays",
         {"ring", "play:ringback", "stopLoop", "play:ringback"},
         {"loop qm_ring.wav", "stop", "play qm_ringback.wav"},
         QString("ring")},
        {"a name outside the sounds is skipped", {"play:chime", "play:in"}, {"play qm_in.wav"}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DesktopRing::stop();
        log->clear();
        DesktopRing::reset();
        for (const char *step : c.steps) {
            const QString s = QString::fromLatin1(step);
            if (s == "ring" || s == "ringback")
                DesktopRing::start(s);
            else if (s == "stop")
                DesktopRing::stop();
            else if (s == "stopLoop")
                DesktopSound::stopLoop();
            else if (s.startsWith("play:"))
                DesktopSound::play(s.mid(5));
            else if (s.startsWith("wait:"))
                pass(std::chrono::milliseconds(s.mid(5).toInt()));
        }
        EXPECT_EQ(*log, c.played);
        EXPECT_EQ(DesktopRing::kind(), c.kindAfter);
    }
}

TEST_F(Ringing, ASwitchedRingStopsOnItsOwnClockNotTheFirstOnes)
{
    DesktopRing::start("ring");
    pass(250ms);
    DesktopRing::start("ringback");
    pass(250ms); // the first ring's 400 ms have passed
    EXPECT_EQ(DesktopRing::kind(), std::optional<QString>("ringback"));
    EXPECT_EQ(*log, (QStringList{"loop qm_ring.wav", "loop qm_ringback.wav"}));
    ASSERT_TRUE(waitUntil([] { return !DesktopRing::kind(); }, 1s)); // 400 ms after the switch
    EXPECT_EQ(log->last(), "stop");
    // A ring started twice keeps one timer: one stop when it runs out.
    log->clear();
    DesktopRing::start("ring");
    DesktopRing::start("ring");
    pass(700ms);
    EXPECT_EQ(*log, (QStringList{"loop qm_ring.wav", "stop"}));
}

} // namespace
