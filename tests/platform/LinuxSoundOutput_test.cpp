// The system's sound layer: the packaged sounds copied in their order at the first sound, a copy
// of the right length kept and one of another length rewritten, a name outside the sounds playing
// nothing, a failed step silencing every later sound, one sound at a time handed to the player,
// and the real player on a machine that may have no sound device at all.

#include "platform/LinuxSoundOutput.h"

#include "support/FakeSoundOutput.h"
#include "support/RunTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SystemSounds : public ::testing::Test {
protected:
    LinuxSoundOutput make()
    {
        auto played = log;
        return LinuxSoundOutput(sounds(), [played] { return std::make_unique<RecordingSoundPlayer>(played); });
    }
    QString sounds() const { return folder.filePath("sounds"); }
    QString copy(const QString &name) const { return sounds() + "/qm_" + name + ".wav"; }

    QTemporaryDir folder;
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
};

TEST_F(SystemSounds, TheFirstSoundCopiesAllEightPackagedFiles)
{
    EXPECT_EQ(LinuxSoundOutput::names, (QStringList{"in", "out", "bot", "edit", "other", "notice", "ring", "ringback"}));
    auto output = make();
    EXPECT_FALSE(QFileInfo::exists(sounds())); // nothing before the first sound
    output.play("in");
    ASSERT_TRUE(output.ready());
    EXPECT_EQ(output.files().size(), 8);
    QSet<QByteArray> distinct;
    for (const QString &name : LinuxSoundOutput::names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray packaged = readAll(LinuxSoundOutput::asset(name));
        ASSERT_GT(packaged.size(), 44);
        EXPECT_TRUE(packaged.startsWith("RIFF"));
        EXPECT_EQ(packaged.mid(8, 4), "WAVE");
        EXPECT_EQ(readAll(copy(name)), packaged);
        EXPECT_EQ(output.files().value(name), copy(name));
        distinct.insert(packaged);
    }
    EXPECT_EQ(distinct.size(), 8); // each sound its own
    EXPECT_EQ(*log, (QStringList{"play qm_in.wav"}));
}

TEST_F(SystemSounds, ACopyOfTheSameLengthIsKeptAndAnotherLengthRewritten)
{
    ASSERT_TRUE(QDir().mkpath(sounds()));
    const QByteArray same(int(readAll(LinuxSoundOutput::asset("out")).size()), 'x');
    for (const auto &[name, bytes] : {std::pair{QString("out"), same}, std::pair{QString("edit"), QByteArray("short")}}) {
        QFile file(copy(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto output = make();
    output.play("out");
    EXPECT_EQ(readAll(copy("out")), same);
    EXPECT_EQ(readAll(copy("edit")), readAll(LinuxSoundOutput::asset("edit")));
}

TEST_F(SystemSounds, AFailedStepSilencesTheRestAndKeepsTheCopiesBeforeIt)
{
    // A folder where the fifth copy belongs: the first four are made, then everything is silent.
    ASSERT_TRUE(QDir().mkpath(copy("other")));
    auto output = make();
    output.play("in");
    output.loop("ring");
    output.play("out");
    EXPECT_FALSE(output.ready());
    EXPECT_FALSE(output.looping());
    EXPECT_EQ(output.files().keys(), (QStringList{"bot", "edit", "in", "out"}));
    for (const char *later : {"notice", "ring", "ringback"})
        EXPECT_FALSE(QFileInfo::exists(copy(later))) << later;
    EXPECT_TRUE(log->isEmpty());

    // A folder that cannot be made at all, or no player: silent too, and no copies.
    QFile blocker(folder.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LinuxSoundOutput blocked(folder.filePath("blocked/sounds"), [this] {
        return std::make_unique<RecordingSoundPlayer>(log);
    });
    blocked.play("in");
    LinuxSoundOutput mute(folder.filePath("mute"), [] { return std::unique_ptr<SoundPlayer>(); });
    mute.play("in");
    EXPECT_TRUE(log->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("mute")));
}

TEST_F(SystemSounds, PlaysKnownNamesOnlyAndSkipsSoundsWhileALoopPlays)
{
    auto output = make();
    output.play("chime");
    output.play("");
    output.play("in");
    output.loop("ring");
    output.play("out"); // skipped: the ring keeps playing
    output.stopLoop();
    output.stopLoop(); // a second stop asks the player nothing
    output.play("out");
    EXPECT_EQ(*log, (QStringList{"play qm_in.wav", "loop qm_ring.wav", "stop", "play qm_out.wav"}));
}

TEST_F(SystemSounds, TheRealPlayerNeitherBlocksNorFailsWithoutASoundDevice)
{
    LinuxSoundOutput output(sounds());
    QElapsedTimer clock;
    clock.start();
    output.play("in");
    output.play("out"); // replaces "in"
    output.loop("ringback");
    output.stopLoop();
    output.play("notice");
    EXPECT_LT(clock.elapsed(), 3000);
    waitUntil([] { return false; }, 300ms); // the player's own events run
    EXPECT_TRUE(output.ready());
    EXPECT_EQ(output.files().size(), 8);
}

} // namespace
