// The desktop's ringing and its sounds over a player double that records what it was asked to
// play: one loop for a kind started twice, switching from ring to ring-back, the stop after the
// time limit (a short clock), single sounds skipped while a loop plays and played after it, and
// the prepared files (made once, rewritten only when their length differs).

#include "desktop/DesktopRing.h"
#include "desktop/DesktopSound.h"

#include "support/RunTask.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

class RecordingPlayer : public SoundPlayer {
public:
    explicit RecordingPlayer(std::shared_ptr<QStringList> log) : m_log(std::move(log)) {}
    void play(const QString &path) override { *m_log << "play " + QFileInfo(path).fileName(); }
    void loop(const QString &path) override { *m_log << "loop " + QFileInfo(path).fileName(); }
    void stop() override { *m_log << "stop"; }

private:
    std::shared_ptr<QStringList> m_log;
};

class Ringing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        DesktopSound::reset();
        DesktopRing::reset();
        DesktopSound::folder = folder.filePath("sounds");
        auto played = log;
        DesktopSound::makePlayer = [played] { return std::make_unique<RecordingPlayer>(played); };
        DesktopRing::limit = 400ms;
    }
    void TearDown() override
    {
        DesktopRing::stop();
        DesktopSound::reset();
        DesktopRing::reset();
        DesktopRing::limit = DesktopRing::kLimit;
        DesktopSound::folder.clear();
        DesktopSound::makePlayer = [] { return std::unique_ptr<SoundPlayer>(); };
    }
    static void pass(std::chrono::milliseconds span) { waitUntil([] { return false; }, span); }

    QTemporaryDir folder;
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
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
        {"a name outside the sounds is skipped", {"play:chime", "play:in"}, {}, std::nullopt},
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

TEST_F(Ringing, TheFilesAreMadeOnceAndRewrittenOnlyWhenTheirLengthDiffers)
{
    const QString ring = folder.filePath("sounds/qm_ring.wav");
    const QString ringback = folder.filePath("sounds/qm_ringback.wav");
    DesktopSound::loop("ring");
    ASSERT_TRUE(QFileInfo::exists(ring));
    QFile made(ring);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();
    made.close();
    EXPECT_TRUE(bytes.startsWith("RIFF"));
    EXPECT_EQ(bytes.mid(8, 4), "WAVE");
    EXPECT_EQ(bytes, DesktopSound::generated("ring"));
    EXPECT_EQ(DesktopSound::files().keys(), (QStringList{"ring", "ringback"}));

    // A truncated copy is made whole again; one of the same length is left as it is.
    QFile cut(ring);
    ASSERT_TRUE(cut.resize(100));
    QByteArray same(int(DesktopSound::generated("ringback").size()), 'x');
    QFile other(ringback);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(same);
    other.close();
    DesktopSound::reset();
    auto played = log;
    DesktopSound::makePlayer = [played] { return std::make_unique<RecordingPlayer>(played); };
    DesktopSound::play("ring");
    EXPECT_EQ(QFileInfo(ring).size(), bytes.size());
    QFile kept(ringback);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), same);
}

TEST_F(Ringing, AFolderThatCannotBeMadeSilencesEverySound)
{
    QFile blocker(folder.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DesktopSound::folder = folder.filePath("blocked/sounds");
    DesktopRing::start("ring");
    DesktopSound::stopLoop();
    DesktopSound::play("ring");
    EXPECT_TRUE(log->isEmpty());
}

} // namespace
