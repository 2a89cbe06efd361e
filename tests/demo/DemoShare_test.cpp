// Files handed to the quillmar program over the demo service: `quillmar FILE` signs in and opens
// the share page, and a second `quillmar FILE` hands its file to the running copy, which opens
// the share page again.
#include "DemoProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

QProcessEnvironment demoEnvironment(const QTemporaryDir &home, const QString &base)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QUILLMAR_TRACE_START");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QUILLMAR_HOME", home.path());
    environment.insert("QUILLMAR_API_BASE", base);
    // No session bus: the demo login must not reach the secure store of the machine's user.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

// Reads the program's error output until it holds `text` `times` times.
bool waitForNote(QProcess &program, QByteArray &output, const QByteArray &text, int times, std::chrono::milliseconds limit)
{
    for (auto left = limit; left > 0ms; left -= 100ms) {
        output += program.readAllStandardError();
        if (output.count(text) >= times)
            return true;
        if (program.state() != QProcess::Running)
            return false;
        program.waitForReadyRead(100);
    }
    return false;
}

} // namespace

TEST(DemoShare, TwoRunsWithAFileEndOnTheRunningCopysSharePage)
{
    test::DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0.5")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    QTemporaryDir home;
    QTemporaryDir files;
    const QString first = files.filePath("notes.txt");
    const QString second = files.filePath("plan.txt");
    for (const QString &path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("shared from the command line");
    }

    QProcess running;
    running.setProcessEnvironment(demoEnvironment(home, demo.baseUrl));
    running.start(QStringLiteral(QUILLMAR_PROGRAM), {first});
    ASSERT_TRUE(running.waitForStarted(10000));
    EXPECT_TRUE(demo.waitForOutput("QR sign-in approved", 20s)) << demo.out.toStdString();
    QByteArray output;
    const QByteArray opened = "QUILLMAR NOTE share: the share page opened with 1 file(s)";
    ASSERT_TRUE(waitForNote(running, output, opened, 1, 30s)) << output.toStdString();

    QProcess again;
    again.setProcessEnvironment(demoEnvironment(home, demo.baseUrl));
    again.start(QStringLiteral(QUILLMAR_PROGRAM), {second});
    ASSERT_TRUE(again.waitForFinished(10000));
    EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again.exitCode(), 0);
    ASSERT_TRUE(waitForNote(running, output, opened, 2, 20s)) << output.toStdString();
    EXPECT_TRUE(output.contains("links: 1 file(s) came from another copy"));
    EXPECT_FALSE(output.contains("plan.txt")) << "what is shared is never logged";
    EXPECT_EQ(running.state(), QProcess::Running);

    running.terminate();
    ASSERT_TRUE(running.waitForFinished(10000));
    EXPECT_EQ(running.exitCode(), 0);
}
