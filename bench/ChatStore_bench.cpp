// The chat store beside the same work done bare, on one account of 10,000 chats and 200,000
// messages:
//   Start     start() to the first sorted chat list, beside reading the chats table with bare
//             sqlite3, decoding the same chat JSON and sorting it the same way;
//   Ingest    20,000 "message" frames over a loopback WebSocket into store and database, beside a
//             bare loop that receives the same frames and runs the same statements on the same
//             JSON with sqlite3 (one commit for the message and one for the chat, per frame);
//   Receive   the same frames received and parsed only: the link's ceiling.
// The ratios are printed at the end.
//
//   quillmar_ChatStore_bench
#include "api/ApiClient.h"
#include "data/LocalDb.h"
#include "media/MediaCache.h"
#include "state/ChatStore.h"

#include "BenchAccount.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace quillmar;

namespace {

constexpr qint64 kUser = 42;
constexpr int kChats = 10000;
constexpr int kMessagesPerChat = 20; // 200,000 in all
// Must stay above zero. With 1,000 chats in the round, 20,000 frames give each of them 20 new
// messages.
constexpr int kFrames = 20000;
constexpr int kFrameChats = 1000; // the frames go round these chats

QString iso(qint64 msecs)
{
    // Milliseconds are kept because makeFrames() spaces its frames 1 ms apart, and the bare loop
    // parses this same format back.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The client id is made from chat and seq, so it differs for each message as long as that pair
// does: chat 3, seq 21 gives "c-3-21". The sender is 7 and not kUser, so the message is somebody
// else's.
QJsonObject messageJson(qint64 chatId, qint64 seq, qint64 at)
{
    QJsonObject m;
    m.insert("chat_id", chatId);
    m.insert("client_msg_id", QStringLiteral("c-%1-%2").arg(chatId).arg(seq));
    m.insert("sender_id", 7);
    m.insert("seq", seq);
    m.insert("kind", "text");
    m.insert("text", QStringLiteral("message %1 of chat %2, a line of ordinary length").arg(seq).arg(chatId));
    m.insert("created_at", iso(at));
    return m;
}

// The last message is made by messageJson() with the same seq and time as the newest row
// buildAccount() saves for the chat, so the chat and its messages agree. Ids divisible by 3 are
// groups and carry no peer; ids divisible by 997 are pinned, which makes 10 of the 10,000.
QJsonObject chatJson(qint64 id, qint64 lastSeq, qint64 at)
{
    QJsonObject c;
    c.insert("id", id);
    c.insert("type", id % 3 == 0 ? "group" : "private");
    c.insert("title", QStringLiteral("Chat %1").arg(id));
    c.insert("last_seq", lastSeq);
    c.insert("last_message", messageJson(id, lastSeq, at));
    c.insert("pinned", id % 997 == 0);
    if (id % 3 != 0) {
        QJsonObject peer;
        peer.insert("id", 1000 + id);
        peer.insert("name", QStringLiteral("Person %1").arg(id));
        c.insert("peer", peer);
    }
    return c;
}

qint64 baseTime()
{
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

void buildAccount()
{
    auto db = LocalDb::open(kUser);
    QList<Chat> chats;
    QList<ChatMessage> messages;
    for (qint64 id = 1; id <= kChats; ++id) {
        // 7919 shares no factor with 10,000, so each chat gets its own minute and the ids are
        // scattered over time: chat 1 falls on minute 7919, chat 2 on 5838, chat 3 on 3757.
        // Sorting by time therefore has real work to do. A chat count that shares a factor with
        // 7919 would bring equal times.
        const qint64 at = baseTime() + (id * 7919 % kChats) * 60000;
        chats.append(Chat::fromJson(chatJson(id, kMessagesPerChat, at)));
        // Seqs run one second apart and end at the chat's own time: seq 20 is at that time, seq 1
        // is 19 seconds before it.
        for (qint64 seq = 1; seq <= kMessagesPerChat; ++seq)
            messages.append(ChatMessage::fromJson(messageJson(id, seq, at - (kMessagesPerChat - seq) * 1000)));
        // Saves in batches to bound the list in memory: at 20 messages a chat, one batch goes out
        // after every 1,000 chats.
        if (messages.size() >= 20000) {
            db->saveMessages(messages);
            messages.clear();
        }
    }
    // Takes what is left after the last full batch. With 10,000 chats the tenth batch has just
    // gone out, so the list is empty here; a count that is not a multiple of 1,000 leaves a
    // remainder.
    db->saveMessages(messages);
    db->saveChats(chats);
}

// Servers, sockets and store run on this thread's event loop, so waiting has to keep processing
// events. It polls without sleeping, in passes of about 5 ms at most when events keep coming, and
// has no timeout: a condition that never holds keeps the program here.
template<typename Condition>
void runUntil(Condition done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// ---- start -----------------------------------------------------------------------------------

double bareStartMs()
{
    QElapsedTimer clock;
    clock.start();
    const QList<ChatPtr> list = bench::bareListedChats(kUser);
    // Read before the size check, so a printed warning is not part of the time. A wrong count is
    // only reported; the time is returned all the same.
    const double ms = clock.nsecsElapsed() / 1e6;
    if (list.size() != kChats)
        std::printf("bare read saw %lld chats\n", qlonglong(list.size()));
    return ms;
}

double storeStartMs(ApiClient &api, MediaCache &media)
{
    ChatStore store(api, media);
    QObject owner;
    QElapsedTimer clock;
    double ms = -1;
    // Connected before start(), so a list announced while start() is still running is not missed.
    // The signal may come more than once: only the first one with all the chats present sets the
    // time, and it is taken inside the handler, so the rest of the event pass is not counted.
    QObject::connect(&store, &ChatStore::changed, &owner, [&] {
        if (ms < 0 && store.chats().size() == kChats)
            ms = clock.nsecsElapsed() / 1e6;
    });
    clock.start();
    auto started = store.start(kUser, &owner);
    runUntil([&] { return ms >= 0; });
    store.dispose();
    // The store is kept alive and events keep running until it has let go of its account; only
    // then may the next run build another store over the same database.
    runUntil([&] { return !store.myId(); });
    return ms;
}

// ---- the link --------------------------------------------------------------------------------

// Answers "auth" with "ready", then writes the frames.
class FrameServer : public QObject {
public:
    explicit FrameServer(QList<QString> frames)
        : m_server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode)
        , m_frames(std::move(frames))
    {
        // Port 0 lets the system pick a free port, which callers read back through port().
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString &text) {
                // Other texts are ignored. Each "auth" starts the whole set of frames again, so a
                // client that authenticates twice gets them twice.
                if (!text.contains(QLatin1String("\"auth\"")))
                    return;
                socket->sendTextMessage(QStringLiteral(R"({"type":"ready"})"));
                if (hold)
                    QTimer::singleShot(300, socket, [this, socket] { sendAll(socket); });
                else
                    sendAll(socket);
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool hold = false; // let the store settle after "ready" before the frames come

private:
    // Queues the whole set at once without pacing, so the receiving side sets the speed.
    void sendAll(QWebSocket *socket)
    {
        for (const QString &frame : std::as_const(m_frames))
            socket->sendTextMessage(frame);
    }
    QWebSocketServer m_server;
    QList<QString> m_frames;
};

// Goes round the chats, raising the seq after each full round: frame 0 is chat 1 with seq 21,
// frame 999 is chat 1000 with seq 21, frame 1000 is chat 1 with seq 22. Seqs start just past the
// 20 saved ones, so no frame repeats a message of the built account.
QList<QString> makeFrames()
{
    QList<QString> frames;
    frames.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const qint64 chat = 1 + i % kFrameChats;
        const qint64 seq = kMessagesPerChat + 1 + i / kFrameChats;
        QJsonObject frame;
        frame.insert("type", "message");
        frame.insert("message", messageJson(chat, seq, baseTime() + 86400000 + i));
        frames.append(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    return frames;
}

// What the last frame of makeFrames() carries, by the same formulas with i = 19,999: chat 1000 and
// seq 40. Change them together, or the store's ingest waits for a message that never comes.
constexpr qint64 kLastChat = 1 + (kFrames - 1) % kFrameChats;
constexpr qint64 kLastSeq = kMessagesPerChat + 1 + (kFrames - 1) / kFrameChats;

double storeIngestPerSecond(ApiClient &api, MediaCache &media, const QList<QString> &frames)
{
    FrameServer server(frames);
    server.hold = true;
    qputenv("QUILLMAR_API_BASE", QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toUtf8());
    ChatStore store(api, media);
    // An empty handler keeps sounds for incoming messages out of the measure.
    store.setPlaySound([](const QString &) {});
    QObject owner;
    auto started = store.start(kUser, &owner);
    runUntil([&] { return store.connectionStatus() == ConnectionStatus::online; });
    // From the first frame merged to the last, as the bare loop counts from its first frame.
    runUntil([&] {
        // Frame 0 goes to chat 1, whose saved seq is 20, so a higher one shows that the frames
        // have begun to arrive.
        const ChatPtr chat = store.chat(1);
        return chat && chat->lastSeq > kMessagesPerChat;
    });
    QElapsedTimer clock;
    clock.start();
    runUntil([&] {
        const ChatPtr chat = store.chat(kLastChat);
        return chat && chat->lastSeq == kLastSeq;
    });
    const double seconds = clock.nsecsElapsed() / 1e9;
    store.dispose();
    runUntil([&] { return !store.myId(); });
    // The first frame was merged before the clock started, so it is left out of the count.
    return (kFrames - 1) / seconds;
}

// Receives the frames; with a database, stores each message and its chat as the store does.
double bareIngestPerSecond(const QList<QString> &frames, bool store)
{
    FrameServer server(frames);
    sqlite3 *db = nullptr;
    sqlite3_stmt *insertMessage = nullptr, *insertChat = nullptr;
    QHash<qint64, QJsonObject> chats;
    if (store) {
        // Opened without the create flag: the database must already exist from buildAccount().
        sqlite3_open_v2(QFile::encodeName(LocalDb::pathFor(kUser)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT OR REPLACE INTO messages (chat_id, sender_id, client_msg_id, seq, text, reply_to_seq, "
                           "created_at, edited_at, deleted, status, kind, media, local, extra) VALUES "
                           "(?1, ?2, ?3, ?4, ?5, NULL, ?6, NULL, 0, 'sent', ?7, NULL, NULL, NULL)",
                           -1, &insertMessage, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO chats (id, data, sort_key) VALUES (?1, ?2, ?3)", -1, &insertChat,
                           nullptr);
        // Loads the chats before the clock starts, so a frame changes its chat in memory and needs
        // no read from the database, only the two writes.
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, data FROM chats", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Copies the text, because SQLite's pointer holds only until the next step.
            const QByteArray data(reinterpret_cast<const char *>(sqlite3_column_text(select, 1)),
                                  sqlite3_column_bytes(select, 1));
            chats.insert(sqlite3_column_int64(select, 0), QJsonDocument::fromJson(data).object());
        }
        sqlite3_finalize(select);
    }
    int received = 0;
    QElapsedTimer clock;
    QWebSocket socket;
    QObject::connect(&socket, &QWebSocket::connected, &socket,
                     [&] { socket.sendTextMessage(QStringLiteral(R"({"type":"auth","token":"t"})")); });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString &text) {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        // Passes over "ready", which would otherwise start the clock and be counted as a frame.
        if (frame.value("type") != QLatin1String("message"))
            return;
        if (received == 0)
            clock.start();
        ++received;
        if (!store)
            return;
        const QJsonObject m = frame.value("message").toObject();
        const qint64 chatId = m.value("chat_id").toInteger();
        const QByteArray clientId = m.value("client_msg_id").toString().toUtf8();
        const QByteArray body = m.value("text").toString().toUtf8();
        const QByteArray kind = m.value("kind").toString().toUtf8();
        const qint64 at = QDateTime::fromString(m.value("created_at").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
        sqlite3_bind_int64(insertMessage, 1, chatId);
        sqlite3_bind_int64(insertMessage, 2, m.value("sender_id").toInteger());
        // SQLITE_STATIC means SQLite does not copy the bytes: the arrays must stay alive and
        // unchanged until the step below has run.
        sqlite3_bind_text(insertMessage, 3, clientId.constData(), int(clientId.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insertMessage, 4, m.value("seq").toInteger());
        sqlite3_bind_text(insertMessage, 5, body.constData(), int(body.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insertMessage, 6, at);
        sqlite3_bind_text(insertMessage, 7, kind.constData(), int(kind.size()), SQLITE_STATIC);
        // No transaction is opened, so this step commits on its own, as does the one for the chat.
        // The reset after it is required before the statement can be bound again.
        sqlite3_step(insertMessage);
        sqlite3_reset(insertMessage);
        QJsonObject &chat = chats[chatId];
        chat.insert("last_seq", m.value("seq"));
        chat.insert("last_message", m);
        // A chat without the field counts as 0, so its first frame sets it to 1.
        chat.insert("unread_count", chat.value("unread_count").toInteger() + 1);
        const QByteArray data = QJsonDocument(chat).toJson(QJsonDocument::Compact);
        sqlite3_bind_int64(insertChat, 1, chatId);
        sqlite3_bind_text(insertChat, 2, data.constData(), int(data.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insertChat, 3, at);
        sqlite3_step(insertChat);
        sqlite3_reset(insertChat);
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/ws").arg(server.port())));
    runUntil([&] { return received == kFrames; });
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The database is null in the receive-only run. Statements are finalized first because
    // sqlite3_close() refuses to close while any are left.
    if (db) {
        sqlite3_finalize(insertMessage);
        sqlite3_finalize(insertChat);
        sqlite3_close(db);
    }
    return kFrames / seconds;
}

// Keeps the run least disturbed by the rest of the machine: the lowest for times, the highest for
// rates. It measures at least once, even if runs is below 1.
double best(int runs, const std::function<double()> &measure, bool lowest)
{
    double result = measure();
    for (int i = 1; i < runs; ++i)
        result = lowest ? std::min(result, measure()) : std::max(result, measure());
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first so that it is destroyed last: the folder is removed only after the objects
    // below are gone.
    QTemporaryDir home;
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    qputenv("QUILLMAR_API_BASE", "http://127.0.0.1:9"); // nothing answers: every request fails at once
    QCoreApplication app(argc, argv);
    ApiClient api(true, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
    MediaCache media;

    std::printf("building %d chats and %d messages...\n", kChats, kChats * kMessagesPerChat);
    buildAccount();

    // Both start measures come before the ingest, while the database still holds just the account
    // as built.
    const double bare = best(3, bareStartMs, true);
    const double store = best(3, [&] { return storeStartMs(api, media); }, true);
    std::printf("start to the first sorted list: store %.1f ms, bare sqlite3 read + decode + sort %.1f ms, ratio %.2fx (target 2x)\n",
                store, bare, store / bare);

    const QList<QString> frames = makeFrames();
    const double receive = best(3, [&] { return bareIngestPerSecond(frames, false); }, false);
    // The store goes first: its frames must be news to the account.
    const double storeIngest = storeIngestPerSecond(api, media, frames);
    // Its statements are INSERT OR REPLACE, so it can write the same messages again over the rows
    // the store has left.
    const double bareIngest = bareIngestPerSecond(frames, true);
    // This ratio is of rates, so higher is better; the start ratio above is of times, where lower
    // is better.
    std::printf("ingest of %d frames: store %.0f/s, bare loop %.0f/s (ratio %.2f, target 0.5), receive and parse alone %.0f/s\n",
                kFrames, storeIngest, bareIngest, storeIngest / bareIngest, receive);
    return 0;
}
