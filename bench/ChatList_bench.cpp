// The chat list with 10,000 chats, each measure beside a bare loop doing the same work: the same
// rows from the same data, painted by a tile of the same elements, in a window of the same size
// that is on screen (every measure waits for the paint event, so neither side can skip it).
//   Build    a new list over the loaded chats until its first screen is painted; bare: the
//            chats put in a QStandardItemModel behind a plain QListView, to its first paint.
//   Scroll   24 px down and a synchronous repaint, over the whole list.
//   Message  one "message" frame end to end: the fake service writes it to the loopback
//            WebSocket; RealtimeClient, the store, the database and the list take it until the
//            list has painted the chat at the top. Bare: a QWebSocket receives the same frame,
//            parses it, runs the same SQL, moves the chat's item to the top of the model and the
//            plain list repaints.
//   Typing   one "typing" frame end to end, to the repainted row; bare: the same without SQL,
//            the item's preview set to "typing…".
// Targets: build and scroll within 1.5x, message within 2x, typing within 1.5x.
//
//   quillmar_ChatList_bench
#include "BenchStore.h"

#include "api/ApiClient.h"
#include "screens/home/ChatListView.h"
#include "state/ChatStore.h"
#include "ui/ListView.h"
#include "util/ListTime.h"

#include "support/FakeMediaCache.h"
#include "support/FakeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWebSocket>

#include <cstdio>

using namespace quillmar;
using namespace quillmar::bench;
using quillmar::test::FakeReply;
using quillmar::test::FakeService;

namespace {

constexpr qint64 kUser = 42;
constexpr int kBuildRuns = 9;
constexpr int kScrollFrames = 400;
constexpr int kFrames = 200;
const QSize kSize(340, 760);

QString frameText(const QJsonObject &frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

QStandardItem *plainItem(const Chat &chat)
{
    auto *item = new QStandardItem;
    item->setData(chat.displayName(), PlainTileDelegate::Name);
    item->setData(chat.lastMessage ? chat.lastMessage->text : QString(), PlainTileDelegate::Preview);
    item->setData(chat.lastMessage ? listTime(chat.lastMessage->createdAt.dateTime()) : QString(), PlainTileDelegate::Time);
    item->setData(chat.unreadCount > 0 ? QString::number(chat.unreadCount) : QString(), PlainTileDelegate::Badge);
    item->setData(chat.id, PlainTileDelegate::Id);
    return item;
}

// The bare side: a plain list over a QStandardItemModel, in its own window.
struct PlainList {
    explicit PlainList(const QList<ChatPtr> &chats)
    {
        items.reserve(chats.size());
        for (const ChatPtr &chat : chats) {
            pinned += chat->pinned ? 1 : 0;
            QStandardItem *item = plainItem(*chat);
            items.insert(chat->id, item);
            model.appendRow(item);
        }
        view.setItemDelegate(&tile);
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setFrameShape(QFrame::NoFrame);
        view.setModel(&model);
        view.resize(kSize);
        view.viewport()->installEventFilter(&paints);
        view.show();
    }
    // The newest chat that is not pinned.
    qint64 topId() const { return model.item(pinned)->data(PlainTileDelegate::Id).toLongLong(); }
    void moveToTop(qint64 chatId)
    {
        QStandardItem *item = items.value(chatId);
        const int row = item->row();
        if (row > pinned) {
            QList<QStandardItem *> taken = model.takeRow(row);
            model.insertRow(pinned, taken);
        }
    }
    int pinned = 0;

    QStandardItemModel model;
    QHash<qint64, QStandardItem *> items;
    PlainTileDelegate tile;
    QListView view;
    PaintCounter paints;
};

struct OurList {
    explicit OurList(ChatStore &store)
    {
        home::ChatListView::Options options;
        options.bare = true; // as the desktop shell shows it
        view = std::make_unique<home::ChatListView>(store, nullptr, nullptr, options);
        view->resize(kSize);
        view->listView()->viewport()->installEventFilter(&paints);
        view->show();
    }
    // The newest chat that is not pinned.
    qint64 topId() const
    {
        for (const ChatPtr &chat : view->mainChats())
            if (!chat->pinned)
                return chat->id;
        return 0;
    }
    std::unique_ptr<home::ChatListView> view;
    PaintCounter paints;
};

// Waits until the list has painted again (after `before` paints) and `done` holds.
void untilPainted(PaintCounter &paints, int before, const std::function<bool()> &done)
{
    runUntil([&] { return paints.paints > before && done(); });
}

// One frame's way through: handled (the store or the bare loop took it in), then the list's
// first paint after that.
struct Arrival {
    qint64 chatId = 0;
    bool handled = false;
    int paintsThen = 0;
    void expect(qint64 id)
    {
        chatId = id;
        handled = false;
    }
    void take(qint64 id, const PaintCounter &paints)
    {
        if (id != chatId || handled)
            return;
        handled = true;
        paintsThen = paints.paints;
    }
    bool painted(const PaintCounter &paints) const { return handled && paints.paints > paintsThen; }
};

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);

    const QJsonArray chats = builtAccount(kUser);

    // ---- the store, started over the fake service, online and caught up ----
    StartedStore started(kUser, chats);
    ChatStore &store = started.store;
    FakeService &service = started.service;
    QWebSocket *server = service.webSockets().last();

    // ---- build ----
    std::vector<double> ours, plain;
    for (int run = 0; run < kBuildRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        {
            OurList list(store);
            untilPainted(list.paints, 0, [&] { return list.topId() != 0; });
            ours.push_back(clock.nsecsElapsed() / 1e6);
        }
        clock.restart();
        {
            PlainList list(store.chats());
            untilPainted(list.paints, 0, [&] { return list.tile.painted > 0; });
            plain.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    const double buildOurs = median(ours), buildPlain = median(plain);

    // ---- scroll ----
    double scrollOurs = 0, scrollPlain = 0, lookShare = 0;
    int plainRowsPerFrame = 0;
    {
        OurList list(store);
        untilPainted(list.paints, 0, [] { return true; });
        ui::ListView *view = list.view->listView();
        QElapsedTimer clock;
        clock.start();
        for (int frame = 0; frame < kScrollFrames; ++frame) {
            view->scrollByPixels(24);
            view->viewport()->repaint();
        }
        scrollOurs = clock.nsecsElapsed() / 1e3 / kScrollFrames;
        // What the tiles' looks alone cost (worked out from the store for each painted row).
        clock.restart();
        for (int frame = 0; frame < kScrollFrames; ++frame)
            for (int row = 0; row < 11; ++row)
                list.view->tileLook(list.view->mainChats().at(frame + row)->id);
        lookShare = clock.nsecsElapsed() / 1e3 / kScrollFrames;
    }
    {
        PlainList list(store.chats());
        untilPainted(list.paints, 0, [] { return true; });
        QScrollBar *bar = list.view.verticalScrollBar();
        const int before = list.tile.painted;
        QElapsedTimer clock;
        clock.start();
        for (int frame = 0; frame < kScrollFrames; ++frame) {
            bar->setValue(bar->value() + 24);
            list.view.viewport()->repaint();
        }
        scrollPlain = clock.nsecsElapsed() / 1e3 / kScrollFrames;
        plainRowsPerFrame = (list.tile.painted - before) / kScrollFrames;
    }

    // ---- one message, end to end ----
    // Each frame goes to a chat far down the list (never one moved up before), with its next seq.
    QList<qint64> farDown;
    for (qsizetype i = store.chats().size() - 1; i >= 0 && farDown.size() < kFrames * 2; --i)
        farDown.append(store.chats().at(i)->id);
    auto messageFrame = [&](qint64 chatId, int n) {
        QJsonObject m = messageJson(chatId, kMessagesPerChat + 1, baseTime() + 40LL * 86400000 + n * 1000);
        m.insert("text", QStringLiteral("live message %1").arg(n));
        return frameText(QJsonObject{{"type", "message"}, {"message", m}});
    };
    std::vector<double> messageOurs, messagePlain;
    int ourPaintsPerMessage = 0;
    {
        OurList list(store);
        untilPainted(list.paints, 0, [] { return true; });
        Arrival arrival;
        QObject::connect(&store, &ChatStore::chatChanged, list.view.get(), [&](qint64 id) { arrival.take(id, list.paints); });
        for (int n = 0; n < kFrames; ++n) {
            const qint64 chatId = farDown.at(n);
            const QString text = messageFrame(chatId, n);
            const int before = list.paints.paints;
            arrival.expect(chatId);
            QElapsedTimer clock;
            clock.start();
            server->sendTextMessage(text);
            runUntil([&] { return arrival.painted(list.paints) && list.topId() == chatId; });
            messageOurs.push_back(clock.nsecsElapsed() / 1e6);
            ourPaintsPerMessage += list.paints.paints - before;
        }
    }
    int plainRowsPerMessage = 0;
    {
        FakeService bare;
        BareSql sql(kUser);
        PlainList list(store.chats());
        untilPainted(list.paints, 0, [] { return true; });
        Arrival arrival;
        QWebSocket client;
        QObject::connect(&client, &QWebSocket::textMessageReceived, &client, [&](const QString &text) {
            const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = frame.value("type").toString();
            if (type == QLatin1String("message")) {
                const QJsonObject m = frame.value("message").toObject();
                sql.store(m);
                const qint64 chatId = m.value("chat_id").toInteger();
                list.moveToTop(chatId);
                QStandardItem *item = list.items.value(chatId);
                item->setData(m.value("text").toString(), PlainTileDelegate::Preview);
                item->setData(listTime(QDateTime::fromString(m.value("created_at").toString(), Qt::ISODateWithMs)),
                              PlainTileDelegate::Time);
                item->setData(QString::number(item->data(PlainTileDelegate::Badge).toString().toInt() + 1),
                              PlainTileDelegate::Badge);
                arrival.take(chatId, list.paints);
            } else if (type == QLatin1String("typing")) {
                const qint64 chatId = frame.value("chat_id").toInteger();
                if (QStandardItem *item = list.items.value(chatId)) {
                    // QListView repaints its whole viewport on any dataChanged; the bare loop
                    // repaints the one row, as our list does.
                    list.model.blockSignals(true);
                    item->setData(QStringLiteral("typing\u2026"), PlainTileDelegate::Preview);
                    item->setData(frame.value("user_id").toInteger(), PlainTileDelegate::Typist);
                    list.model.blockSignals(false);
                    list.view.viewport()->update(list.view.visualRect(item->index()));
                }
                arrival.take(chatId, list.paints);
            }
        });
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/ws").arg(bare.port())));
        runUntil([&] { return !bare.webSockets().isEmpty() && client.state() == QAbstractSocket::ConnectedState; });
        QWebSocket *bareServer = bare.webSockets().last();
        const int rowsBefore = list.tile.painted;
        for (int n = 0; n < kFrames; ++n) {
            const qint64 chatId = farDown.at(kFrames + n);
            const QString text = messageFrame(chatId, kFrames + n);
            arrival.expect(chatId);
            QElapsedTimer clock;
            clock.start();
            bareServer->sendTextMessage(text);
            runUntil([&] { return arrival.painted(list.paints) && list.topId() == chatId; });
            messagePlain.push_back(clock.nsecsElapsed() / 1e6);
        }
        plainRowsPerMessage = (list.tile.painted - rowsBefore) / kFrames;

        // ---- typing, bare: the chats on screen in turn ----
        std::vector<double> typingPlain;
        const int typingRowsBefore = list.tile.painted;
        for (int n = 0; n < kFrames; ++n) {
            const qint64 chatId = list.model.item(1 + n % 8)->data(PlainTileDelegate::Id).toLongLong();
            arrival.expect(chatId);
            QElapsedTimer clock;
            clock.start();
            bareServer->sendTextMessage(frameText(QJsonObject{{"type", "typing"}, {"chat_id", chatId}, {"user_id", 100 + n}}));
            runUntil([&] { return arrival.painted(list.paints); });
            typingPlain.push_back(clock.nsecsElapsed() / 1e6);
            idleFor(1);
        }
        const int plainRowsPerTyping = (list.tile.painted - typingRowsBefore) / kFrames;
        // ---- typing, ours: the same chats, on the same rows ----
        std::vector<double> typingOurs;
        OurList ourList(store);
        untilPainted(ourList.paints, 0, [] { return true; });
        Arrival typed;
        QObject::connect(&store, &ChatStore::typingChanged, ourList.view.get(), [&](qint64 id) { typed.take(id, ourList.paints); });
        for (int n = 0; n < kFrames; ++n) {
            const qint64 chatId = ourList.view->mainChats().at(1 + n % 8)->id;
            typed.expect(chatId);
            QElapsedTimer clock;
            clock.start();
            server->sendTextMessage(frameText(QJsonObject{{"type", "typing"}, {"chat_id", chatId}, {"user_id", 100 + n}}));
            runUntil([&] { return typed.painted(ourList.paints); });
            typingOurs.push_back(clock.nsecsElapsed() / 1e6);
            idleFor(1);
        }
        const double typeOurs = median(typingOurs), typePlain = median(typingPlain);

        const double msgOurs = median(messageOurs), msgPlain = median(messagePlain);
        std::printf("build %d chats to the first painted screen: ChatListView %.2f ms, plain QListView %.2f ms, "
                    "ratio %.2fx (target 1.5x)\n",
                    kChats, buildOurs, buildPlain, buildOurs / buildPlain);
        std::printf("scroll 24 px and repaint: ChatListView %.1f us, plain QListView %.1f us (%d rows a frame), "
                    "ratio %.2fx (target 1.5x)\n",
                    scrollOurs, scrollPlain, plainRowsPerFrame, scrollOurs / scrollPlain);
        std::printf("  of which working out the 11 tiles' looks: %.1f us a frame\n", lookShare);
        std::printf("one message end to end: ours %.3f ms (%.1f paints each), bare loop %.3f ms (%d rows painted each), "
                    "ratio %.2fx (target 2x)\n",
                    msgOurs, double(ourPaintsPerMessage) / kFrames, msgPlain, plainRowsPerMessage, msgOurs / msgPlain);
        std::printf("one typing frame end to end: ours %.3f ms, bare loop %.3f ms (%d rows painted each), ratio %.2fx "
                    "(target 1.5x)\n",
                    typeOurs, typePlain, plainRowsPerTyping, typeOurs / typePlain);
    }
    store.dispose();
    return 0;
}
