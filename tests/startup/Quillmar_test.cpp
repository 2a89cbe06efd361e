// The quillmar program itself, started offscreen: it ends cleanly when asked to, runs as one copy
// per QUILLMAR_HOME (a second copy ends with 0 and hands its link to the first; a lock left by
// a killed copy does not block), and an unusable home ends the start with a message and a
// non-zero code.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include "support/MappedLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// An address where nothing answers.
QString unreachableBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

std::unique_ptr<QProcess> start(const QString &home, const QStringList &arguments = {},
                                const QList<std::pair<QString, QString>> &variables = {})
{
    auto program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QUILLMAR_TRACE_START");
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QUILLMAR_HOME", home);
    environment.insert("QUILLMAR_API_BASE", unreachableBase());
    program->setProcessEnvironment(environment);
    program->start(QUILLMAR_PROGRAM, arguments);
    EXPECT_TRUE(program->waitForStarted(10000));
    return program;
}

// Running and holding its lock, with the link socket open.
bool isUp(QProcess &program, const QString &home)
{
    for (int i = 0; i < 100; ++i) {
        if (program.state() != QProcess::Running)
            return false;
        if (QFile::exists(QDir(home).filePath("running.lock")) && QFile::exists(QDir(home).filePath("links.socket")))
            return true;
        program.waitForFinished(100);
    }
    return false;
}

void endsCleanly(QProcess &program)
{
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace

TEST(QuillmarProgram, StartsOffscreenAndExitsCleanlyOnTerminate)
{
    // The service can't be reached: the program still starts, stays up and ends cleanly.
    QTemporaryDir home;
    auto program = start(home.path());
    ASSERT_TRUE(isUp(*program, home.path())) << program->readAllStandardError().toStdString();
    EXPECT_FALSE(program->waitForFinished(1500)) << program->readAllStandardError().toStdString();
    endsCleanly(*program);
    EXPECT_TRUE(QDir(home.filePath("databases")).exists());
    EXPECT_FALSE(QFile::exists(home.filePath("running.lock")));
    EXPECT_FALSE(program->readAllStandardError().contains("quillmar start:")) << "no trace unless asked for";
}

TEST(QuillmarProgram, TracesItsStartAndLoadsNoBrowserEngineNorMediaStackOnTheWay)
{
    QTemporaryDir home;
    auto program = start(home.path(), {}, {{"QUILLMAR_TRACE_START", "1"}});
    QByteArray err;
    QStringList steps;
    QList<double> times;
    for (int i = 0; i < 300 && !steps.contains("app in the window") && program->state() == QProcess::Running; ++i) {
        program->waitForReadyRead(50);
        err += program->readAllStandardError();
        steps.clear();
        times.clear();
        for (const QByteArray &line : err.split('\n')) {
            const QRegularExpressionMatch step =
                QRegularExpression(R"(^quillmar start:\s+([0-9.]+) ms  (.+)$)").match(QString::fromUtf8(line));
            if (step.hasMatch()) {
                times << step.captured(1).toDouble();
                steps << step.captured(2);
            }
        }
    }
    ASSERT_TRUE(steps.contains("first paint")) << err.toStdString();
    for (const char *step : {"process start", "main", "application object", "window shown", "services"})
        EXPECT_TRUE(steps.contains(step)) << step << "\n" << err.toStdString();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << err.toStdString();

    // Started, painted and the sign-in screen up: nothing of the browser engine or its GL driver
    // is mapped into the program, nothing of the media stack (calls, players, recorder, camera),
    // nor the image plugins (the bundled pictures are read without them), nor the archive and QR
    // readers' module with what it brings (libzip, its bzip2, ZXing).
    ASSERT_TRUE(steps.contains("app in the window")) << err.toStdString();
    program->waitForFinished(1000);
    const QString pid = QString::number(program->processId());
    const char *const widgets[] = {"libQt6Widgets"};
    EXPECT_EQ(quillmar::test::mappedOf(widgets, pid).size(), 1) << "the maps were read";
    const char *const unused[] = {"libQt6WebEngine", "libQt6Quick", "swrast_dri", "libquillmar-media",
                                  "libgstreamer-1.0", "libgstwebrtc-1.0", "libnice", "libQt6Multimedia",
                                  "libQt6Positioning", "imageformats/libq", "libquillmar-codecs", "libzip",
                                  "libbz2", "libZXing"};
    EXPECT_EQ(quillmar::test::mappedOf(unused, pid), QStringList());
    endsCleanly(*program);
}

TEST(QuillmarProgram, ASecondCopyEndsWithZeroAndHandsItsLinkToTheFirst)
{
    QTemporaryDir home;
    auto first = start(home.path());
    ASSERT_TRUE(isUp(*first, home.path())) << first->readAllStandardError().toStdString();

    auto second = start(home.path(), {"https://quillmar.example/i/handed"});
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // It ended before any window: nothing of the window's set-up reached its output.
    EXPECT_FALSE(second->readAllStandardError().contains("raise()"));

    QByteArray output;
    for (int i = 0; i < 50 && !output.contains("a link came from another copy"); ++i) {
        first->waitForReadyRead(100);
        output += first->readAllStandardError();
    }
    EXPECT_TRUE(output.contains("QUILLMAR NOTE links: a link came from another copy")) << output.toStdString();
    EXPECT_FALSE(output.contains("handed")); // the link itself is never logged
    EXPECT_EQ(first->state(), QProcess::Running);
    endsCleanly(*first);
}

TEST(QuillmarProgram, ALockLeftByAKilledCopyDoesNotBlock)
{
    QTemporaryDir home;
    auto first = start(home.path());
    ASSERT_TRUE(isUp(*first, home.path()));
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(home.filePath("running.lock")));

    auto next = start(home.path());
    ASSERT_TRUE(isUp(*next, home.path())) << next->readAllStandardError().toStdString();
    EXPECT_FALSE(next->waitForFinished(1000));
    endsCleanly(*next);
}

TEST(QuillmarProgram, AnUnusableHomeEndsTheStartWithAMessage)
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto program = start(folder.filePath("file/home"));
    ASSERT_TRUE(program->waitForFinished(10000));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program->exitCode(), 0);
    EXPECT_TRUE(program->readAllStandardError().contains("Quillmar can't start: "));
}
