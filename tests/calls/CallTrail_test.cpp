// The call trail on disk: a leftover of a crashed run goes to the debug log once, steps reach
// the disk before the next one runs (a killed process keeps them), and the file goes twelve quiet
// seconds after a release unless a new call began.
#include "CallFixture.h"

#include "calls/FileCallTrail.h"

#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillmar;
using namespace quillmar::test;

namespace {

class CallTrailTest : public CallFixture {
public:
    QString path() const { return folder.filePath("call-trail.txt"); }
    void write(const QByteArray &text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    bool hasLine(const QString &pattern) const
    {
        const QRegularExpression re(pattern);
        const QStringList all = lines();
        return std::any_of(all.begin(), all.end(), [&](const QString &line) { return re.match(line).hasMatch(); });
    }
    QStringList lines() const
    {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QList<QJsonObject> sentTrails() const
    {
        QList<QJsonObject> found;
        for (const FakeRequest &request : service.requestsTo("/v1/debug/log")) {
            for (const QJsonValue &event : request.json().toObject().value("events").toArray()) {
                if (event.toObject().value("ev") == "call_crash_trail")
                    found << event.toObject();
            }
        }
        return found;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(CallTrailTest, ALeftoverIsSentOnceWithItsLastFortyStepsAndDeleted)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> leftover; // none: no file
        std::optional<QString> steps;       // what is sent, none: nothing
    };
    QByteArray hundred;
    QStringList last;
    for (int i = 1; i <= 100; ++i) {
        const QString line = QStringLiteral("14:03:07.%1 step %2").arg(i, 3, 10, QLatin1Char('0')).arg(i);
        hundred += line.toUtf8() + '\n';
        if (i >= 61)
            last << line;
    }
    const QList<Case> cases = {
        {"a hundred lines", hundred, last.join(" | ")},
        {"an empty file", QByteArray(), std::nullopt},
        {"no file", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        if (c.leftover)
            write(*c.leftover);
        FileCallTrail trail(folder.path());
        trail.init(*api);
        trail.init(*api); // a second start in the same run looks no more
        settle(200ms);
        EXPECT_FALSE(QFile::exists(path()));
        const QList<QJsonObject> sent = sentTrails();
        if (!c.steps) {
            EXPECT_TRUE(sent.isEmpty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().value("steps").toString(), *c.steps);
        EXPECT_FALSE(sent.first().value("os").toString().isEmpty());
        // The next call's first step makes the file afresh.
        trail.mark("place: voice");
        ASSERT_EQ(lines().size(), 1);
        EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d\.\d\d\d place: voice$)").match(lines().first()).hasMatch())
            << lines().first().toStdString();
        trail.clear();
        EXPECT_FALSE(QFile::exists(path()));
    }
}

TEST_F(CallTrailTest, AStepIsOnDiskBeforeTheProcessCanDie)
{
    FileCallTrail trail(folder.path());
    trail.init(*api);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        trail.mark("release: pc.close");
        ::kill(::getpid(), SIGKILL);
        _exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines().first().endsWith(" release: pc.close"));
}

TEST_F(CallTrailTest, TwelveQuietSecondsAfterAReleaseClearTheTrailAndANewCallKeepsIt)
{
    CallTimings t = shortClocks();
    t.releaseWatchTick = 40ms; // stands for a second
    t.noAnswer = 20s;
    CallParts parts = fakeCallParts(record, peers, media, t);
    parts.trail = std::make_unique<FileCallTrail>(folder.path());
    calls = std::make_unique<CallService>(*api, *store, std::move(parts));
    calls->start(1, &owner);

    placed9();
    run(calls->hangUp());
    EXPECT_TRUE(hasLine("release: done$")) << lines().join("\n").toStdString();
    // A new call within the twelve ticks stops the countdown: the file stays.
    settle(200ms);
    ASSERT_TRUE(waitUntil([&] { return calls->phase() == CallPhase::idle; }));
    placed = callJson(9, "ringing");
    placed9();
    settle(800ms);
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_FALSE(hasLine(R"(after \+12s$)"));
    EXPECT_TRUE(hasLine(R"(place: voice$)"));
    // The second call's release is followed by twelve quiet ticks: the file goes.
    run(calls->hangUp());
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(path()); }, 3s));
}
