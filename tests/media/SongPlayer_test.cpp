// The story song's looped clip against an audio adapter that plays nothing: the window it keeps
// by watching the position, the start it moves, and what a file that does not open leaves.
#include "media/SongPlayer.h"

#include "support/LoggedAudio.h"
#include "support/RunTask.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmar {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Drives a looped song through an audio adapter that writes down what it is asked and makes no
// sound. The tests play the file's part by reporting positions and an end by hand, then read the
// log to see which seeks, plays and pauses came back. Each look empties the log, so an expected
// list holds just what happened since the one before.
class ScriptedAudio : public test::LoggedAudio {
public:
    ScriptedAudio(QStringList &log, std::optional<milliseconds> length, bool opens = true)
        : LoggedAudio(log), m_length(length), m_opens(opens)
    {
    }
    QCoro::Task<std::optional<milliseconds>> open(QString path) override
    {
        // Logged ahead of the throw, so a failed open still shows in the log.
        m_log.append("open " + path);
        // Thrown inside a coroutine, so it travels in the task and surfaces where the task is
        // awaited.
        if (!m_opens)
            throw std::runtime_error("not audio");
        co_return m_length;
    }
    QCoro::Task<> stop() override { co_return; }
    QCoro::Task<> setSpeed(double) override { co_return; }
    QCoro::Task<> setVolume(double volume) override
    {
        m_log.append(QStringLiteral("volume %1").arg(volume));
        co_return;
    }
    void dispose() override { m_log.append("dispose"); }
    void at(milliseconds position) { Q_EMIT positionReported(position); }
    void ended() { Q_EMIT stateReported(false, true); }

private:
    std::optional<milliseconds> m_length;
    bool m_opens;
};

// The log is declared first because the adapter writes into it, so it is built before the adapter
// and outlives the song. The song takes ownership; the raw pointer stays for sending reports.
struct Song {
    QStringList log;
    ScriptedAudio *audio;
    LoopedSong song;
    explicit Song(std::optional<milliseconds> length, bool opens = true)
        : audio(new ScriptedAudio(log, length, opens)), song(std::unique_ptr<AudioPlayer>(audio))
    {
    }
    // What the player asked since the last look, once its detached work has run.
    QStringList asked()
    {
        QCoreApplication::processEvents();
        QTest::qWait(1);
        QStringList out = log;
        log.clear();
        return out;
    }
};

TEST(LoopedSong, KeepsItsWindowAndMovesIt)
{
    {
        Song nine(9s);
        EXPECT_EQ(test::run(nine.song.open("/a.mp3")), 9s);
        EXPECT_EQ(nine.song.clip().from, 0ms);
        // A start of 0 s plus 15 s would be 15 s, past the 9 s the file has.
        EXPECT_EQ(nine.song.clip().to, 9s); // cut at the length
        nine.song.play();
        EXPECT_EQ(nine.asked(), (QStringList{"open /a.mp3", "seek 0", "play"}));
        nine.audio->at(8900ms);
        EXPECT_TRUE(nine.asked().isEmpty());
        nine.audio->ended(); // the file ran out: round again
        EXPECT_EQ(nine.asked(), (QStringList{"seek 0", "play"}));
    }
    {
        Song three(3min);
        test::run(three.song.open("/b.mp3", 1min));
        three.song.play();
        EXPECT_EQ(three.asked(), (QStringList{"open /b.mp3", "seek 60000", "play"}));
        // The window runs from 60 s to 75 s: 74 s is still inside, 75 s goes round.
        three.audio->at(74s);
        EXPECT_TRUE(three.asked().isEmpty());
        three.audio->at(75s);
        EXPECT_EQ(three.asked(), (QStringList{"seek 60000", "play"}));
        // Moving the start seeks without a second play, and the end moves along to 135 s.
        test::run(three.song.setStart(2min));
        EXPECT_EQ(three.asked(), (QStringList{"seek 120000"}));
        three.audio->at(134s);
        EXPECT_TRUE(three.asked().isEmpty());
        three.audio->at(135s);
        EXPECT_EQ(three.asked(), (QStringList{"seek 120000", "play"}));
        three.song.pause();
        three.audio->ended(); // paused: no going round
        EXPECT_EQ(three.asked(), (QStringList{"pause"}));
    }
    {
        Song unknown(std::nullopt);
        EXPECT_EQ(test::run(unknown.song.open("/c.mp3", 5s)), std::nullopt);
        // 5 s + 15 s, with no length to cut it at.
        EXPECT_EQ(unknown.song.clip().to, 20s); // always 15 s without a length
    }
}

TEST(LoopedSong, AFileThatDoesNotOpenFailsAndDisposalIsFinal)
{
    Song broken(9s, false);
    EXPECT_THROW(test::run(broken.song.open("/x.txt")), std::runtime_error);
    broken.song.dispose();
    broken.song.play();
    broken.song.setVolume(0);
    // 20 s would be past a 15 s window, yet nothing follows once disposed.
    broken.audio->at(20s);
    EXPECT_EQ(broken.asked(), (QStringList{"open /x.txt", "dispose"}));

    // Volume reaches an adapter with nothing open, so the silence above comes from the disposal.
    Song quiet(9s);
    quiet.song.setVolume(0);
    EXPECT_EQ(quiet.asked(), (QStringList{"volume 0"}));
}

} // namespace
} // namespace quillmar
