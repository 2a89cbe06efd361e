// The chat sounds over a virtual clock and a fake sound layer: the switches and least gaps per
// name, the wait of an incoming sound right after an outgoing one, overlapping calls judged by the
// times they were asked at, and the settings file read (missing, damaged, "in_app", nulls) and
// written with exactly its two keys.

#include "state/ChatSounds.h"

#include "support/FakeSoundOutput.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Time moves only when the test says so; a wait ends when the clock reaches its end, and the
// sound it held back is handed over at exactly that time.
class VirtualClock : public ChatSounds::Clock {
public:
    std::chrono::milliseconds now() override { return at; }
    QCoro::Task<> wait(std::chrono::milliseconds span) override
    {
        const int id = next++;
        wakes[id] = at + span;
        while (wakes.contains(id))
            co_await QCoro::sleepFor(1ms);
        woken.insert(id);
    }
    // Moves to `to`, ending the waits due on the way one by one, each at its own time.
    void advanceTo(std::chrono::milliseconds to)
    {
        for (;;) {
            auto due = wakes.end();
            for (auto it = wakes.begin(); it != wakes.end(); ++it)
                if (it->second <= to && (due == wakes.end() || it->second < due->second))
                    due = it;
            if (due == wakes.end())
                break;
            const int id = due->first;
            at = due->second;
            wakes.erase(due);
            waitUntil([&] { return woken.contains(id); }, 2s);
            QCoreApplication::processEvents();
        }
        at = to;
    }

    std::chrono::milliseconds at{100'000};
    std::map<int, std::chrono::milliseconds> wakes;
    QSet<int> woken;
    int next = 0;
};

class Sounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        ChatSounds::reset();
        ChatSounds::useClock(clock);
        output.fake->onPlay = [this](const QString &) { stamps << (clock->at - start).count(); };
    }
    void TearDown() override
    {
        ChatSounds::reset();
        qputenv("QUILLMAR_HOME", previousHome);
    }
    QString settingsPath() const { return QDir(home.path()).filePath("sounds.json"); }
    void writeSettings(const QByteArray &text)
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // A fresh process as far as sounds go, with the clock at `start`.
    void restart()
    {
        ChatSounds::reset();
        clock = std::make_shared<VirtualClock>();
        ChatSounds::useClock(clock);
        output.fake->played.clear();
        stamps.clear();
    }
    // Plays `steps` (ms after the start, name) without waiting for one before the next, then lets
    // every wait end; returns "name@ms" for each sound handed over.
    QStringList playAll(const std::vector<std::pair<int, QString>> &steps)
    {
        std::vector<QCoro::Task<>> running;
        for (const auto &[at, name] : steps) {
            clock->advanceTo(start + std::chrono::milliseconds(at));
            running.push_back(ChatSounds::play(name));
        }
        clock->advanceTo(start + 10s);
        for (auto &task : running)
            run(std::move(task));
        QStringList out;
        for (int i = 0; i < output.fake->played.size(); ++i)
            out << QStringLiteral("%1@%2").arg(output.fake->played[i]).arg(stamps.value(i));
        return out;
    }

    QTemporaryDir home;
    QByteArray previousHome;
    SoundOutputScope<> output;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    const std::chrono::milliseconds start{100'000};
    QList<qint64> stamps;
};

TEST_F(Sounds, SwitchesGapsAndTheWaitAfterOut)
{
    const struct {
        const char *name;
        std::optional<QByteArray> settings;
        std::vector<std::pair<int, QString>> steps;
        QStringList heard;
    } cases[] = {
        {"two in 300 ms apart: the second is dropped", {}, {{0, "in"}, {300, "in"}, {449, "in"}}, {"in@0"}},
        {"two in 450 ms apart: both play", {}, {{0, "in"}, {450, "in"}}, {"in@0", "in@450"}},
        {"out then in at 100 ms: in waits until 320", {}, {{0, "out"}, {100, "in"}}, {"out@0", "in@320"}},
        {"out then in at 400 ms: in at once", {}, {{0, "out"}, {400, "in"}}, {"out@0", "in@400"}},
        {"bot and edit wait after out too, notice does not",
         {},
         {{0, "out"}, {10, "notice"}, {50, "bot"}, {60, "edit"}},
         {"out@0", "notice@10", "bot@320", "edit@320"}},
        {"out has a 200 ms gap", {}, {{0, "out"}, {199, "out"}, {200, "out"}}, {"out@0", "out@200"}},
        {"edit has a 1200 ms gap", {}, {{0, "edit"}, {1199, "edit"}, {1200, "edit"}}, {"edit@0", "edit@1200"}},
        {"other and notice have 1500 ms each, apart from each other",
         {},
         {{0, "other"}, {0, "notice"}, {1499, "other"}, {1500, "notice"}},
         {"other@0", "notice@0", "notice@1500"}},
        {"a name outside the table: 400 ms, in-chat switch",
         {},
         {{0, "chime"}, {399, "chime"}, {400, "chime"}},
         {"chime@0", "chime@400"}},
        {"other chats off: other and notice silent, in plays",
         QByteArray(R"({"in_chat": true, "other": false})"),
         {{0, "other"}, {0, "notice"}, {0, "in"}},
         {"in@0"}},
        {"in chat off: in, out, bot, edit and unknown silent, other plays",
         QByteArray(R"({"in_chat": false})"),
         {{0, "in"}, {0, "out"}, {0, "bot"}, {0, "edit"}, {0, "chime"}, {0, "other"}},
         {"other@0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        if (c.settings)
            writeSettings(*c.settings);
        restart();
        EXPECT_EQ(playAll(c.steps), c.heard);
    }
}

TEST_F(Sounds, OverlappingCallsAreJudgedByTheTimesTheyWereAskedAt)
{
    // The first "in" waits from 100 to 320 ms. The one at 300 is judged against 100 and dropped;
    // the one at 560 is 460 ms after the first was asked for and plays, though only 240 ms after
    // it sounded.
    EXPECT_EQ(playAll({{0, "out"}, {100, "in"}, {300, "in"}, {560, "in"}}), (QStringList{"out@0", "in@320", "in@560"}));

    // While one waits, another name goes through at once: the later "bot" is not queued behind it.
    restart();
    clock->advanceTo(start);
    auto out = ChatSounds::play("out");
    clock->advanceTo(start + 50ms);
    auto in = ChatSounds::play("in");
    auto other = ChatSounds::play("other");
    EXPECT_EQ(output.fake->played, QStringList({"out", "other"}));
    clock->advanceTo(start + 320ms);
    run(std::move(out));
    run(std::move(in));
    run(std::move(other));
    EXPECT_EQ(output.fake->played, QStringList({"out", "other", "in"}));
}

TEST_F(Sounds, TheStoreHookStartsTheSoundWithoutWaitingForIt)
{
    clock->advanceTo(start);
    ChatSounds::playDetached("out");
    ChatSounds::playDetached("in"); // held 320 ms: the hook has returned already
    EXPECT_EQ(output.fake->played, QStringList({"out"}));
    clock->advanceTo(start + 400ms);
    EXPECT_TRUE(waitUntil([&] { return output.fake->played.size() == 2; }, 2s));
    EXPECT_EQ(output.fake->played, QStringList({"out", "in"}));
}

TEST_F(Sounds, TheSettingsFileIsReadOnceAndAnythingButFalseIsOn)
{
    const struct {
        const char *name;
        std::optional<QByteArray> text;
        bool inChat;
        bool other;
    } cases[] = {
        {"missing", std::nullopt, true, true},
        {"damaged", QByteArray("{\"in_chat\": fal"), true, true},
        {"not an object", QByteArray("[false, false]"), true, true},
        {"in_app alone", QByteArray(R"({"in_app": false})"), false, false},
        {"in_app with other", QByteArray(R"({"in_app": false, "other": true})"), false, true},
        {"in_chat beats in_app", QByteArray(R"({"in_app": false, "in_chat": true})"), true, false},
        {"null values", QByteArray(R"({"in_chat": null, "other": null, "in_app": false})"), true, true},
        {"only exactly false", QByteArray(R"({"in_chat": "false", "other": 0})"), true, true},
        {"both false", QByteArray(R"({"in_chat": false, "other": false})"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsPath());
        if (c.text)
            writeSettings(*c.text);
        restart();
        EXPECT_EQ(run(ChatSounds::inChat()), c.inChat);
        EXPECT_EQ(run(ChatSounds::otherChats()), c.other);
        // Read once per process: a later change of the file is not seen.
        writeSettings(R"({"in_chat": false, "other": false})");
        EXPECT_EQ(run(ChatSounds::inChat()), c.inChat);
    }
}

TEST_F(Sounds, ASwitchIsStoredWithExactlyItsTwoKeysAndHoldsEvenWhenTheWriteFails)
{
    writeSettings(R"({"in_app": false, "other": true})");
    run(ChatSounds::setOtherChats(false));
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    EXPECT_EQ(stored, (QJsonObject{{"in_chat", false}, {"other", false}}));

    run(ChatSounds::setInChat(true));
    restart(); // a new process reads what was stored
    EXPECT_TRUE(run(ChatSounds::inChat()));
    EXPECT_FALSE(run(ChatSounds::otherChats()));

    // A folder in the file's place: the write fails, the switch holds for this process.
    ASSERT_TRUE(QFile::remove(settingsPath()));
    ASSERT_TRUE(QDir(home.path()).mkdir("sounds.json"));
    restart();
    run(ChatSounds::setInChat(false));
    EXPECT_FALSE(run(ChatSounds::inChat()));
    EXPECT_EQ(playAll({{0, "in"}, {0, "other"}}), QStringList({"other@0"}));
}

} // namespace
