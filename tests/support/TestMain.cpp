// The main of every test executable: the offscreen platform, a temporary application-support
// folder (with a Downloads folder in it), and one QApplication for the whole run.
#include "desktop/DesktopNotices.h"
#include "platform/LinuxSoundOutput.h"
#include "platform/FileDialogs.h"
#include "platform/Notifications.h"
#include "support/server/FakeService.h"
#include "widgets/FileDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <ctime>

#include <gtest/gtest.h>

// NAME=value entries of the test folder's ENVIRONMENT file, ending with nullptr.
extern const char *const quillmarTestEnvironment[];

namespace {

// The threads of this process that run a network access manager's requests. Each manager has
// one until it is deleted; one still running as the application goes can deliver a socket event
// into the application's destructor and crash the process at exit, in rare runs only. (Read from
// /proc, so none are seen where there is none.)
int networkThreadsRunning()
{
    int running = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM"))
            ++running;
    }
    return running;
}

// Whether every network thread is gone; one of a manager deleted at the very end may take a
// moment to wind down.
bool networkThreadsEnded()
{
    const QDeadlineTimer limit(std::chrono::seconds(2));
    while (networkThreadsRunning() > 0) {
        if (limit.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *const *entry = quillmarTestEnvironment; *entry; ++entry) {
        const QByteArray line(*entry);
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
    }
    tzset(); // a TZ from the file applies to the C library's local time too
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    // Saved media go here, never into the real Downloads folder.
    qputenv("QUILLMAR_DOWNLOADS", (home.path() + QStringLiteral("/Downloads")).toUtf8());
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    // File dialogs are Qt's own, which a test can drive.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    // Notifications and sounds never reach the desktop the tests run on: a notification server
    // is only one a test starts on a bus of its own, and sounds play silently.
    quillmar::DesktopNotices::makeLayer = [] {
        return quillmar::busNotifications(QStringLiteral("unix:path=/nonexistent/quillmar-tests-bus"));
    };
    quillmar::useSoundOutput(std::make_shared<quillmar::LinuxSoundOutput>(
        QString(), [] { return std::unique_ptr<quillmar::SoundPlayer>(); }));
    // The pickers open the windows the running app opens.
    quillmar::setFileDialogs(&quillmar::widgets::QtFileDialogs::instance());
    // A request for a local file fails the test that made it.
    quillmar::test::FakeService::setLocalFileWatch([](const quillmar::test::FakeRequest &request) {
        ADD_FAILURE() << "the service was asked for a local file: " << request.method.constData() << ' '
                      << request.path.toStdString();
    });
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!networkThreadsEnded()) {
        std::fputs("A network access manager outlives the tests: delete every client before the run ends, "
                   "or its thread may crash the process at exit.\n",
                   stderr);
        return result == 0 ? 1 : result;
    }
    return result;
}
