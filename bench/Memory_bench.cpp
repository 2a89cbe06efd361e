// Resident memory of the whole client with an account's chats loaded and the chat list shown,
// 20 seconds after the sign-in (VmRSS of /proc/self/status): the app root signs in against the
// fake service on a loopback port and the desktop shell shows the list. Four cases, each in a
// process of its own (this program started again with the case): 30 and 10,000 chats, each on a
// first sign-in (an empty database, the catch-up fills it) and after a restart (the database
// holds the chats, the catch-up finds them unchanged). Printed beside each: the process before
// the app root was made (Qt, the fake service and its answer), so the client's own share shows.
// Targets: at most 70 MB with 30 chats and 100 MB with 10,000; a restart within 10 % of the
// first sign-in.
//
//   quillmar_Memory_bench [seconds after the sign-in, default 20]
#include "BenchAccount.h"
#include "BenchSignedIn.h"

#include "desktop/DesktopShell.h"
#include "platform/DesktopAuth.h"
#include "root/App.h"
#include "root/ChatsRunning.h"
#include "root/RootGate.h"
#include "screens/home/ChatListView.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"

#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QUrlQuery>
#include <QWebSocket>

#include <cstdio>

using namespace quillmar;
using namespace quillmar::test;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 7;
const QSize kWindow(1180, 760);

// The chats as the service lists them.
QJsonArray chatsOf(int count)
{
    QJsonArray chats;
    for (qint64 id = 1; id <= count; ++id)
        chats.append(chatJson(id));
    return chats;
}

// One case in this process, in the home folder `folder`: prints "<before> <after>" in MB on
// stdout. "build" only writes the database a restart finds (in a process of its own, so that its
// work leaves nothing in the measured one).
int runCase(int argc, char **argv, const QString &folder, int chatCount, const QByteArray &mode, int seconds)
{
    qputenv("QUILLMAR_HOME", folder.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (mode == "build") {
        QCoreApplication app(argc, argv);
        buildAccount(kUser, chatsOf(chatCount));
        return 0;
    }
    QApplication app(argc, argv);
    FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    auto secure = std::make_shared<FakeSecureStore>();
    DesktopAuth::useStore(secure);
    for (const QString &slot : Accounts::accountSlots)
        DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));

    const QByteArray chatsBody = QJsonDocument(chatsOf(chatCount)).toJson(QJsonDocument::Compact);
    serveSignedIn(service, kUser, chatsBody);
    idleFor(200);
    const double before = residentMb();

    QTemporaryDir settings;
    auto tree = std::make_unique<TestTree>(settings.path());
    auto window = std::make_unique<QWidget>();
    window->resize(kWindow);
    auto *root = new App(*tree->services, *tree->openers, window.get());
    root->setGeometry(window->rect());
    window->show();
    ChatStore &store = tree->services->store();
    QElapsedTimer clock;
    clock.start();
    runUntil([&] {
        ChatsRunning *running = root->gate().signedInRoot();
        auto *shell = running ? qobject_cast<desktop::DesktopShell *>(running->child()) : nullptr;
        home::ChatListView *list = shell ? shell->chatList() : nullptr;
        return (list && list->mainChats().size() == chatCount && store.connectionStatus() == ConnectionStatus::online &&
                !store.syncing())
               || clock.elapsed() > 120000;
    });
    idleFor(seconds * 1000);
    std::printf("%.1f %.1f\n", before, residentMb());
    std::fflush(stdout);
    window.reset();
    tree.reset();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 5 && QByteArray(argv[1]) == "--case")
        return runCase(argc, argv, QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), argv[4],
                       QByteArray(argv[5]).toInt());
    const int seconds = argc > 1 ? std::max(0, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    QCoreApplication app(argc, argv);
    struct Figure {
        double before = -1, after = -1;
    };
    const auto measure = [&](int chats, bool restart) {
        const QTemporaryDir folder;
        const auto runMode = [&](const QString &mode) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QCoreApplication::applicationFilePath(),
                           {"--case", folder.path(), QString::number(chats), mode, QString::number(seconds)});
            process->waitForFinished(-1);
            return process;
        };
        if (restart)
            runMode("build");
        const auto measured = runMode(restart ? "restart" : "first");
        QProcess &process = *measured;
        const QList<QByteArray> numbers = process.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        Figure figure;
        if (numbers.size() == 2) {
            figure.before = numbers[0].toDouble();
            figure.after = numbers[1].toDouble();
        }
        return figure;
    };
    for (const int chats : {30, kChats}) {
        const Figure first = measure(chats, false);
        const Figure again = measure(chats, true);
        std::printf("%d chats, %d s after the sign-in: first sign-in %.1f MB (%.1f MB before the app root), "
                    "after a restart %.1f MB (%.1f MB before); restart/first %.2f (target within 1.10); target %d MB\n",
                    chats, seconds, first.after, first.before, again.after, again.before, again.after / first.after,
                    chats == 30 ? 70 : 100);
    }
    return 0;
}
