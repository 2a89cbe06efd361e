// The error reporter and work nobody waits for.
#include "util/Detached.h"
#include "util/ErrorReport.h"

#include "support/RunTask.h"

#include <QTimer>
#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// A global because a Qt message handler is a plain function and cannot capture the fixture.
QStringList g_lines;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines.append(message);
}

// Collects what is logged in g_lines and what is sent in `sent`. The reset comes first so that
// each test has the full allowance of thirty.
class Reports : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorReportsForTesting();
        g_lines.clear();
        previous = qInstallMessageHandler(capture);
        setErrorReportSink([this](QJsonObject event) { sent.append(event); });
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        // The sink captured this fixture, so it must be gone before the fixture is.
        setErrorReportSink(nullptr);
    }
    QtMessageHandler previous = nullptr;
    QList<QJsonObject> sent;
};

} // namespace

TEST_F(Reports, OnlyTheFirstThirtyAreSentAndEveryOneIsLogged)
{
    setErrorReportSink(nullptr);
    // Uses up one of the thirty places, so of the 34 reports that follow only 29 are sent, while
    // all 35 are logged.
    reportError("before the client", {}, QString("boot")); // counts although nothing can be sent
    setErrorReportSink([this](QJsonObject event) { sent.append(event); });
    for (int i = 0; i < 34; ++i)
        reportError(QString("e%1").arg(i), {}, QString("where"));
    EXPECT_EQ(errorReportCount(), 35);
    EXPECT_EQ(sent.size(), 29);
    EXPECT_EQ(g_lines.size(), 35);
    EXPECT_EQ(g_lines.last(), "QUILLMAR ERROR [where] e33\n");
}

TEST_F(Reports, EventsAreCutAndAMissingPlaceIsNull)
{
    // Only frames naming quillmar are kept, and the 200 x's push them past the 170-character
    // limit.
    const QString stack = "#0 libc\n#1 quillmar::ChatStore::onEvent " + QString(200, 'x') + "\n#2 quillmar::a\n#3 quillmar::b\n#4 quillmar::c";
    reportError(QString(300, 'E'), stack, std::nullopt);
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject event = sent.first();
    EXPECT_EQ(event.value("ev"), QJsonValue("error"));
    EXPECT_TRUE(event.value("where").isNull());
    EXPECT_EQ(event.value("err").toString().size(), 160);
    EXPECT_EQ(event.value("at_code").toString().size(), 170);
    EXPECT_TRUE(g_lines.first().startsWith("QUILLMAR ERROR [null] EEE"));

    // With no such frame the code place is an empty string, unlike a missing `where`, which is
    // null.
    reportError("plain", "#0 libc\n#1 libstdc++", QString("x"));
    EXPECT_EQ(sent.last().value("at_code"), QJsonValue(""));
}

TEST_F(Reports, DetachedWorkReportsItsFailureAsAsyncAndPrintsItsLabel)
{
    bool finished = false;
    // `finished` is passed as a parameter, not captured: the lambda object dies at the end of this
    // statement, while the coroutine's frame keeps its parameters across the wait.
    startDetached([](bool &done) -> QCoro::Task<> {
        QTimer timer;
        timer.start(10);
        co_await timer;
        done = true;
        throw std::runtime_error("event failed");
    }(finished), "store event");
    ASSERT_TRUE(test::waitUntil([&] { return finished && !sent.isEmpty(); }));
    EXPECT_EQ(sent.first().value("where"), QJsonValue("async"));
    EXPECT_EQ(sent.first().value("err"), QJsonValue("event failed"));
    // Waited for separately, because printing is paced and may come after sending.
    ASSERT_TRUE(test::waitUntil([] { return !g_lines.isEmpty(); }));
    EXPECT_EQ(g_lines.first(), "QUILLMAR ERROR [async] store event: event failed\n");
}

TEST_F(Reports, ABurstIsPrintedAtAMeasuredPaceAndNothingIsLost)
{
    // Each report is about 2,000 characters: a burst of 20 is far over what one second prints.
    const QString stack(2000, QLatin1Char('s'));
    // Twenty stays below the limit of thirty, so pacing alone decides what is delayed.
    for (int i = 0; i < 20; ++i)
        reportError(QString("burst%1").arg(i), stack, QString("paint"));
    EXPECT_GT(g_lines.size(), 0);
    EXPECT_LT(g_lines.size(), 20) << "the burst is paced, not printed at once";
    ASSERT_TRUE(test::waitUntil([] { return g_lines.size() == 20; }, std::chrono::seconds(8)));
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(g_lines[i].startsWith(QString("QUILLMAR ERROR [paint] burst%1").arg(i))) << i;
    // Sending is not paced: every one of the first thirty counts at once.
    EXPECT_EQ(sent.size(), 20);
}
