// A restart with 10,000 chats in the database, the whole client as the user starts it: the app
// root signs in against the fake service on a loopback port, the desktop shell comes up and the
// chat store loads the account. Measured:
//   First paint  from building the app root to the first painted chat list holding the chats,
//                beside the bare work: the chats table read with sqlite3, the same JSON decoded,
//                sorted the same way, put in a QStandardItemModel behind a plain QListView of the
//                same size and painted once (and beside the read and sort alone);
//   Idle         CPU time of the process over 10 seconds after the start has settled (the
//                realtime link is up, the catch-up answered), with nothing arriving.
// Targets: first paint within 1.5x of the bare work, idle under 1 % CPU.
//
//   quillmar_Restart_bench [settle seconds, default 5]
#include "BenchAccount.h"
#include "BenchSignedIn.h"

#include "data/LocalDb.h"
#include "desktop/DesktopShell.h"
#include "platform/DesktopAuth.h"
#include "screens/home/ChatListView.h"
#include "root/App.h"
#include "root/ChatsRunning.h"
#include "root/RootGate.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/ChatStore.h"
#include "ui/ListView.h"

#include "support/FakeSecureStore.h"
#include "support/FakeService.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quillmar;
using namespace quillmar::test;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 7;
const QSize kWindow(1180, 760);

// The bare side: read, decode, keep the listed, sort as the store does, fill a plain list, paint.
double bareFirstPaintMs(bool paint)
{
    QElapsedTimer clock;
    clock.start();
    const QList<ChatPtr> list = bareListedChats(kUser);
    if (!paint)
        return clock.nsecsElapsed() / 1e6;
    QStandardItemModel model;
    for (const ChatPtr &chat : list) {
        auto *item = new QStandardItem(chat->displayName() + QLatin1Char('\n') + chat->lastMessage->text);
        item->setSizeHint(QSize(0, 72));
        model.appendRow(item);
    }
    QWidget window;
    window.resize(kWindow);
    QListView view(&window);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.setGeometry(77, 60, 340, kWindow.height() - 60);
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    window.show();
    runUntil([&] { return counter.paints > 0; });
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    const int settleSeconds = argc > 1 ? std::max(0, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    auto secure = std::make_shared<FakeSecureStore>();
    DesktopAuth::useStore(secure);
    for (const QString &slot : Accounts::accountSlots)
        DesktopAuth::forSlot(slot).setStoredToken(std::nullopt);
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(QStringLiteral("login-token-1"));

    const QJsonArray chats = builtAccount(kUser);
    const QByteArray chatsBody = QJsonDocument(chats).toJson(QJsonDocument::Compact);

    serveSignedIn(service, kUser, chatsBody);

    // ---- the bare side ----
    double bareRead = 1e9, barePaint = 1e9;
    for (int run = 0; run < 3; ++run) {
        bareRead = std::min(bareRead, bareFirstPaintMs(false));
        barePaint = std::min(barePaint, bareFirstPaintMs(true));
    }

    // ---- our side ----
    QTemporaryDir settings;
    auto tree = std::make_unique<TestTree>(settings.path());
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<QWidget>();
    window->resize(kWindow);
    auto *root = new App(*tree->services, *tree->openers, window.get());
    root->setGeometry(window->rect());
    window->show();
    ChatStore &store = tree->services->store();
    auto shell = [&]() -> desktop::DesktopShell * {
        ChatsRunning *running = root->gate().signedInRoot();
        return running ? qobject_cast<desktop::DesktopShell *>(running->child()) : nullptr;
    };
    PaintCounter counter;
    QPointer<QWidget> watched;
    double firstPaint = -1;
    int primedBefore = 0; // of the first 14 chats, those whose messages were read before the first paint
    runUntil([&] {
        desktop::DesktopShell *s = shell();
        home::ChatListView *list = s ? s->chatList() : nullptr;
        if (list && list->listView()->viewport() != watched) {
            watched = list->listView()->viewport();
            counter.paints = 0;
            watched->installEventFilter(&counter);
        }
        if (list && counter.paints > 0 && list->mainChats().size() == kChats && firstPaint < 0) {
            firstPaint = clock.nsecsElapsed() / 1e6;
            for (int i = 0; i < 14; ++i)
                primedBefore += store.room(list->mainChats().at(i)->id)->ready() ? 1 : 0;
        }
        // A paint before the chats were all there does not count: wait for the next one.
        if (list && list->mainChats().size() != kChats)
            counter.paints = 0;
        return firstPaint >= 0 || clock.elapsed() > 60000;
    });
    std::printf("restart to the first painted list of %d chats: %.1f ms (%d of the first 14 chats primed before it)\n",
                kChats, firstPaint, primedBefore);
    std::printf("  bare read + decode + sort %.1f ms; with a plain list filled and painted %.1f ms\n", bareRead, barePaint);
    std::printf("  ratio %.2fx of the bare read and sort, %.2fx of the bare read, sort and paint (target 1.5x)\n",
                firstPaint / bareRead, firstPaint / barePaint);

    // ---- idle ----
    runUntil([&] { return store.connectionStatus() == ConnectionStatus::online; });
    idleFor(settleSeconds * 1000);
    const int paintsBefore = counter.paints;
    const qsizetype requestsBefore = service.requests().size();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    idleFor(10000);
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = idle.nsecsElapsed() / 1e9;
    std::printf("idle for %.1f s after %d s of settling: CPU %.3f s = %.2f %% (target under 1 %%), %d list paints\n", wall,
                settleSeconds, cpu, 100 * cpu / wall, counter.paints - paintsBefore);
    QMap<QString, int> routes;
    for (qsizetype i = requestsBefore; i < service.requests().size(); ++i)
        routes[QString::fromLatin1(service.requests().at(i).method) + QLatin1Char(' ') + service.requests().at(i).route()] += 1;
    for (auto it = routes.cbegin(); it != routes.cend(); ++it)
        std::printf("  while idle: %d x %s\n", it.value(), qPrintable(it.key()));

    window.reset();
    tree.reset();
    return 0;
}
