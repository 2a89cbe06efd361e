// One message arriving in an open chat, end to end, with 500 and with 5,000 messages loaded: the
// fake service writes a "message" frame to the loopback WebSocket; RealtimeClient, the store, the
// database and the message list (wired to the chat's room as the chat screen wires it) take
// it until the list has painted the new row at the bottom. Beside it the bare loop: a QWebSocket
// receives the same frame, parses it, runs the same SQL, appends one row to a QStandardItemModel
// behind a plain QListView of the same size (uniform rows, scrolled to the bottom) and waits for
// its paint. Each window is on screen and every measure waits for the paint event; the next frame
// goes out once the list has stood still (our rows grow in over 340 ms after their first paint).
// Targets: ours within 1.5x of the bare loop, and flat from 500 to 5,000 loaded messages.
//
//   quillmar_ChatArrival_bench
#include "BenchStore.h"

#include "screens/chat/list/MessageList.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "state/MessageLabels.h"
#include "util/Detached.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStandardItemModel>
#include <QWebSocket>

#include <cstdio>

using namespace quillmar;
using namespace quillmar::bench;
using quillmar::test::FakeService;

namespace {

constexpr qint64 kUser = 42;
constexpr int kFrames = 150;
constexpr qint64 kPerDay = 50; // messages a day, as a busy group writes
const QSize kSize(480, 760);
const int kLoaded[] = {500, 5000};

qint64 chatIdFor(int loaded)
{
    return loaded;
}

qint64 timeOf(qint64 seq)
{
    return baseTime() + seq * (86400000 / kPerDay);
}

QJsonObject groupJson(qint64 id, int loaded)
{
    return QJsonObject{{"id", id},
                       {"type", "group"},
                       {"title", QStringLiteral("Group %1").arg(id)},
                       {"last_seq", loaded},
                       {"my_last_read_seq", loaded},
                       {"unread_count", 0},
                       {"last_message", messageJson(id, loaded, timeOf(loaded))}};
}

// The user's database with each chat's whole history.
void buildChats(const QJsonArray &chats)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(LocalDb::pathFor(kUser) + suffix);
    auto db = LocalDb::open(kUser);
    QList<Chat> list;
    for (const QJsonValue &value : chats) {
        const Chat chat = Chat::fromJson(value.toObject());
        QList<ChatMessage> messages;
        for (qint64 seq = 1; seq <= chat.lastSeq; ++seq)
            messages.append(ChatMessage::fromJson(messageJson(chat.id, seq, timeOf(seq))));
        db->saveMessages(messages);
        list.append(chat);
    }
    db->saveChats(list);
}

QString frameOf(qint64 chatId, qint64 seq)
{
    QJsonObject m = messageJson(chatId, seq, timeOf(seq));
    m.insert("text", QStringLiteral("live message %1").arg(seq));
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"type", "message"}, {"message", m}}).toJson(QJsonDocument::Compact));
}

// Our list over the store's chat, as the chat screen shows it.
struct OurChat {
    OurChat(ChatStore &store, qint64 chatId) : store(store), chatId(chatId), room(store.room(chatId))
    {
        const ChatPtr chat = store.chat(chatId);
        view.setChat(*chat, {.myId = kUser,
                             .ticks = [snapshot = *chat](const ChatMessage &m) { return labels::ticksFor(snapshot, m); },
                             .name = [&store](const ChatMessage &m) { return labels::senderName(store.labelReads(), m, false); },
                             .repliedTo = [&store, chatId](qint64 seq) { return store.room(chatId)->findBySeq(seq); }});
        view.setSlid(true);
        view.resize(kSize);
        view.setMessages(store.room(chatId)->messages());
        view.viewport()->installEventFilter(&paints);
        view.show();
        auto follow = [this] { view.setMessages(room->messages()); };
        QObject::connect(room.get(), &ChatRoom::messagesInserted, &view, follow);
        QObject::connect(room.get(), &ChatRoom::messagesRemoved, &view, follow);
        QObject::connect(room.get(), &ChatRoom::messageChanged, &view, follow);
        QObject::connect(room.get(), &ChatRoom::messagesReset, &view, follow);
        runUntil([&] { return paints.paints > 0; });
    }
    ChatStore &store;
    qint64 chatId;
    std::shared_ptr<ChatRoom> room;
    chat::MessageListView view;
    PaintCounter paints;
};

// The bare side: one item per message behind a plain list.
struct PlainChat {
    explicit PlainChat(const QList<MessagePtr> &messages)
    {
        for (const MessagePtr &m : messages)
            model.appendRow(new QStandardItem(m->text));
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setFrameShape(QFrame::NoFrame);
        view.setModel(&model);
        view.resize(kSize);
        view.viewport()->installEventFilter(&paints);
        view.show();
        view.scrollToBottom();
        runUntil([&] { return paints.paints > 0; });
    }
    QStandardItemModel model;
    QListView view;
    PaintCounter paints;
};

// Runs the event loop until the list has painted nothing for `quietMs` (at most 3 s): the
// arrival before, with its grow-in, is over before the next frame goes out, on both sides.
void untilStill(const PaintCounter &paints, int quietMs = 80)
{
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    int seen = paints.paints;
    while (quiet.elapsed() < quietMs && total.elapsed() < 3000) {
        idleFor(5);
        if (paints.paints != seen) {
            seen = paints.paints;
            quiet.restart();
        }
    }
}

// The frame went in (the row is there), then the list's next paint.
struct Arrival {
    bool handled = false;
    int paintsThen = 0;
    const QElapsedTimer *clock = nullptr;
    double handledAt = 0; // ms from the send to the row
    void take(const PaintCounter &paints)
    {
        if (handled)
            return;
        handled = true;
        paintsThen = paints.paints;
        if (clock)
            handledAt = clock->nsecsElapsed() / 1e6;
    }
    bool painted(const PaintCounter &paints) const { return handled && paints.paints > paintsThen; }
};

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);

    QJsonArray chats;
    for (int loaded : kLoaded)
        chats.append(groupJson(chatIdFor(loaded), loaded));
    std::printf("building chats of %d and %d messages...\n", kLoaded[0], kLoaded[1]);
    buildChats(chats);

    StartedStore started(kUser, chats);
    ChatStore &store = started.store;
    QWebSocket *server = started.service.webSockets().last();
    for (int loaded : kLoaded) {
        const qint64 chatId = chatIdFor(loaded);
        startDetached(store.room(chatId)->prime(), QStringLiteral("bench.prime"));
        runUntil([&] { return store.room(chatId)->ready(); });
        while (store.room(chatId)->messages().size() < loaded) {
            bool done = false;
            auto older = [](ChatStore &store, qint64 chatId, bool &done) -> QCoro::Task<> {
                co_await store.room(chatId)->loadOlder();
                done = true;
            };
            startDetached(older(store, chatId, done), QStringLiteral("bench.older"));
            runUntil([&] { return done; });
        }
    }

    FakeService bare;
    BareSql sql(kUser);
    QWebSocket client;
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/ws").arg(bare.port())));
    runUntil([&] { return !bare.webSockets().isEmpty() && client.state() == QAbstractSocket::ConnectedState; });
    QWebSocket *bareServer = bare.webSockets().last();

    for (int loaded : kLoaded) {
        const qint64 chatId = chatIdFor(loaded);
        qint64 seq = loaded;
        std::vector<double> ours, plain, oursToRow, plainToRow;
        quint64 fullBuilds = 0;
        {
            OurChat chat(store, chatId);
            Arrival arrival;
            QObject::connect(&chat.view.rows(), &QAbstractItemModel::rowsInserted, &chat.view,
                             [&] { arrival.take(chat.paints); });
            const quint64 buildsBefore = chat.view.rows().fullBuilds();
            for (int n = 0; n < kFrames; ++n) {
                const QString text = frameOf(chatId, ++seq);
                arrival = {};
                QElapsedTimer clock;
                arrival.clock = &clock;
                clock.start();
                server->sendTextMessage(text);
                runUntil([&] { return arrival.painted(chat.paints); });
                ours.push_back(clock.nsecsElapsed() / 1e6);
                oursToRow.push_back(arrival.handledAt);
                untilStill(chat.paints);
            }
            fullBuilds = chat.view.rows().fullBuilds() - buildsBefore;
        }
        {
            PlainChat chat(store.room(chatId)->messages());
            Arrival arrival;
            auto connection = QObject::connect(&client, &QWebSocket::textMessageReceived, &client, [&](const QString &text) {
                const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object().value("message").toObject();
                sql.store(m);
                chat.model.appendRow(new QStandardItem(m.value("text").toString()));
                chat.view.scrollToBottom();
                arrival.take(chat.paints);
            });
            for (int n = 0; n < kFrames; ++n) {
                const QString text = frameOf(chatId, ++seq);
                arrival = {};
                QElapsedTimer clock;
                arrival.clock = &clock;
                clock.start();
                bareServer->sendTextMessage(text);
                runUntil([&] { return arrival.painted(chat.paints); });
                plain.push_back(clock.nsecsElapsed() / 1e6);
                plainToRow.push_back(arrival.handledAt);
                untilStill(chat.paints);
            }
            QObject::disconnect(connection);
        }
        const double a = median(ours), b = median(plain);
        std::printf("one message arriving with %d loaded: ours %.3f ms (%llu full row builds), bare loop %.3f ms, "
                    "ratio %.2fx (target 1.5x)\n",
                    loaded, a, static_cast<unsigned long long>(fullBuilds), b, a / b);
        std::printf("  to the inserted row: ours %.3f ms, bare loop %.3f ms\n", median(oursToRow), median(plainToRow));
    }
    store.dispose();
    return 0;
}
