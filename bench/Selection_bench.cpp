// A mouse sweep across 2,000 messages on the chat screen, beside the same scroll with nothing
// selected, in one run: the chat screen over a store fed by the fake service, 480 x 760. The sweep
// presses on the newest message, moves 18 px and holds the pointer in the middle of the list while
// the list scrolls towards older messages by the edge scrolling's step (14 px a frame), so every
// frame scrolls, grows the run by the rows that came under the pointer, re-lays the selection bar
// and repaints the check marks; the plain scroll takes the same steps with nothing selected.
// Frame times (median, 95th percentile) of each, and the ratio (target: within 1.5x). Then the
// edge scrolling itself: the pointer held in the top band for 2 s, the ticks it managed against
// the one every 16 ms it aims at.
//
//   quillmar_Selection_bench [frames, default 3000]
#include "BenchAccount.h"
#include "BenchScroll.h"
#include "BenchServices.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/Selection.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Navigator.h"

#include "support/FakeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWebSocket>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quillmar;
using namespace quillmar::bench;

namespace {

constexpr qint64 kUser = 42;
constexpr qint64 kMessages = 2000;

QJsonObject textJson(qint64 seq)
{
    QJsonObject m = messageJson(1, seq, baseTime() + seq * 45'000);
    m.insert("sender_id", (seq / 3) % 2 == 0 ? kUser : 1001);
    m.insert("text", QStringLiteral("message %1 about the meeting at noon, see you soon").arg(seq));
    return m;
}

void send(QWidget *viewport, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

// Scrolls `list` towards older messages by 14 px a frame, from the bottom, at most `frames`.
std::vector<double> scrollUp(chat::MessageListView &list, int frames)
{
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < frames && !list.atTop(); ++i) {
        clock.start();
        list.scrollByPixels(-chat::MessageSelection::kEdgeStep);
        QCoreApplication::processEvents(); // the run follows the rows after the list's layout
        list.viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;

    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    QJsonArray history;
    for (qint64 seq = 1; seq <= kMessages; ++seq)
        history.append(textJson(seq));
    QJsonObject chat{{"id", 1},           {"type", "private"},         {"title", "Ann"},
                     {"last_seq", kMessages}, {"my_last_read_seq", kMessages}, {"unread_count", 0},
                     {"last_message", history.last()}, {"peer", QJsonObject{{"id", 1001}, {"name", "Ann"}}}};
    service.on("GET", "/v1/chats", test::FakeReply::json(QJsonArray{chat}));
    service.on("GET", "/v1/users", test::FakeReply::json(QJsonArray{}));
    service.on("GET", "/v1/me/folders", test::FakeReply::json(QJsonObject{{"folders", QJsonArray{}}}));
    // Every page asked for is the whole history: the store holds all of it after the first.
    service.on("GET", "/v1/chats/1/messages",
               test::FakeReply::raw(200, QJsonDocument(history).toJson(QJsonDocument::Compact), "application/json"));
    QObject::connect(&service, &test::FakeService::webSocketMessage, &service, [](QWebSocket *socket, const QString &text) {
        if (QJsonDocument::fromJson(text.toUtf8()).object().value("type") == QLatin1String("auth"))
            QTimer::singleShot(0, socket, [socket] { socket->sendTextMessage(R"({"type":"ready"})"); });
    });

    Services services(benchParts(home.path()));
    services.store().setPlaySound([](const QString &) {});
    QObject owner;
    auto started = services.store().start(kUser, &owner);
    runUntil([&] { return services.store().chats().size() == 1; });

    QWidget window;
    window.resize(480, 760);
    auto *navigator = new ui::Navigator(&window);
    navigator->setGeometry(window.rect());
    navigator->push(new QWidget);
    window.show();
    auto *screen = new ChatScreen(services, 1);
    navigator->push(screen, {.name = "chat"});
    QElapsedTimer waiting;
    waiting.start();
    runUntil([&] {
        if (waiting.elapsed() > 30000) {
            std::printf("the chat did not load: %d messages\n", int(services.store().room(1)->messages().size()));
            std::exit(1);
        }
        return screen->loaded() && services.store().room(1)->messages().size() == kMessages && !navigator->isTransitioning();
    });
    idleFor(300);
    chat::MessageListView &list = screen->list();
    chat::MessageSelection &selection = screen->selection();
    QWidget *viewport = list.viewport();

    // Once over the whole chat first, so both measured runs meet laid-out rows.
    scrollUp(list, 100000);
    list.scrollToBottom();
    idleFor(200);

    const std::vector<double> plainTimes = scrollUp(list, frames);
    const Stats plain = statsOf(plainTimes);
    list.scrollToBottom();
    idleFor(200);

    const int newest = list.rows().rowOfSeq(kMessages);
    const QPoint press = list.bubbleRect(newest).center();
    send(viewport, QEvent::MouseButtonPress, press, Qt::LeftButton);
    send(viewport, QEvent::MouseMove, press - QPoint(0, chat::MessageSelection::kSweepThreshold), Qt::LeftButton);
    const QPoint middle(press.x(), viewport->height() / 2);
    send(viewport, QEvent::MouseMove, middle, Qt::LeftButton);
    if (!selection.dragging() || selection.edgeScrolling()) {
        std::printf("the sweep did not start\n");
        return 1;
    }
    const std::vector<double> sweepTimes = scrollUp(list, frames);
    const Stats sweep = statsOf(sweepTimes);
    const qsizetype picked = selection.picked().size();

    // The edge scrolling of its own: held in the top band.
    const int before = list.verticalScrollBar()->value();
    send(viewport, QEvent::MouseMove, QPoint(press.x(), 10), Qt::LeftButton);
    QElapsedTimer held;
    held.start();
    int ticks = 0;
    int last = list.verticalScrollBar()->value();
    while (held.elapsed() < 2000 && !list.atTop()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int now = list.verticalScrollBar()->value();
        if (now != last)
            ++ticks;
        last = now;
    }
    const double heldMs = double(held.elapsed());
    send(viewport, QEvent::MouseButtonRelease, QPoint(press.x(), 10), Qt::NoButton);

    std::printf("Plain scroll  median %7.3f ms   p95 %7.3f ms   (%zu frames)\n", plain.median, plain.p95, plainTimes.size());
    std::printf("Sweep         median %7.3f ms   p95 %7.3f ms   (%zu frames, %lld picked)\n", sweep.median, sweep.p95,
                sweepTimes.size(), qlonglong(picked));
    std::printf("Ratio         median %.2f   p95 %.2f   (target within 1.5x)\n", sweep.median / plain.median,
                sweep.p95 / plain.p95);
    std::printf("Edge scroll   %d ticks in %.0f ms (aims at %.0f), %d px\n", ticks, heldMs, heldMs / 16.0,
                before - list.verticalScrollBar()->value());
    services.store().dispose();
    runUntil([&] { return !services.store().myId(); });
    return 0;
}
