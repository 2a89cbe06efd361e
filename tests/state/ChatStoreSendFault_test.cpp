// A link that keeps breaking while messages flow both ways: the service drops the WebSocket
// every few hundred frames while the user sends 1,000 messages and the other side sends 1,000.
// Afterwards every message is stored exactly once, in the order of its seq, and every own
// message is acknowledged.
#include "ChatStoreFixture.h"

#include "util/Detached.h"

#include <QTimer>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Messages per side, so the shared history ends at 2 * kEach = 2,000 entries with seqs 1 to 2,000.
constexpr int kEach = 1000;
constexpr qint64 kChat = 1;
constexpr qint64 kMe = 42;
constexpr qint64 kPeer = 7;

// The service's side of the one chat: its history, the sockets it talks on, and the drops.
class FlakyChatService {
public:
    explicit FlakyChatService(FakeService &fake) : service(fake)
    {
        QObject::connect(&service, &FakeService::webSocketMessage, &service,
                         [this](QWebSocket *socket, const QString &text) { onFrame(socket, text); });
        // The list is built at request time, so a client that reconnects sees the seq and last
        // message as they stand then; an empty history gives a chat without a last message.
        service.on("GET", "/v1/chats", [this](const FakeRequest &) {
            const std::optional<QJsonObject> last =
                history.isEmpty() ? std::nullopt : std::optional<QJsonObject>(history.last());
            return FakeReply::json(QJsonArray{chatJson(kChat, "private", history.size(), last, kPeer)});
        });
        service.on("GET", QStringLiteral("/v1/chats/%1/messages").arg(kChat), [this](const FakeRequest &request) {
            const QUrlQuery query(QUrl(request.path).query());
            const qint64 after = query.queryItemValue("after_seq").toLongLong();
            const qint64 limit = query.queryItemValue("limit").toLongLong();
            QJsonArray page;
            // Seq n sits at index n - 1. With 90 messages stored, after_seq=40 and limit=100
            // return seqs 41 to 90. An absent limit parses as 0 and gives an empty page.
            for (qint64 seq = after + 1; seq <= history.size() && page.size() < limit; ++seq)
                page.append(history[seq - 1]);
            return FakeReply::json(page);
        });
    }

    // One message of the other side: stored, and pushed when a link is up.
    void peerWrites(int n)
    {
        // Stored before it is written: with the link down, write() sends nothing and the client
        // can get the message only from the history pages.
        const QJsonObject m = store(messageJson(kChat, history.size() + 1, kPeer, QStringLiteral("theirs %1").arg(n), 0,
                                                QStringLiteral("peer-%1").arg(n)));
        QJsonObject frame;
        frame.insert("type", "message");
        frame.insert("message", m);
        write(frame);
    }

    FakeService &service;
    QList<QJsonObject> history; // by seq - 1
    // Client message id to the seq given on first arrival; this is what keeps a repeated send from
    // being stored twice.
    QHash<QString, qint64> ownSeq;
    QList<qint64> gaps; // messages stored while the link was down, per drop
    int drops = 0;

private:
    QJsonObject store(QJsonObject message)
    {
        // Replaces whatever seq the caller passed, which keeps history[seq - 1] valid for every
        // entry.
        message.insert("seq", history.size() + 1);
        history.append(message);
        return message;
    }

    void onFrame(QWebSocket *socket, const QString &text)
    {
        const QJsonObject frame = parseFrame(text);
        const QString type = frame.value("type").toString();
        if (type == QLatin1String("auth")) {
            // A repeated auth on the current link must not restart its frame count.
            if (live == socket)
                return;
            live = socket;
            frames = 0;
            // -1 means no drop came before, so the first link records no gap. A drop at 500 stored
            // messages followed by an auth at 512 records 12.
            if (downSince >= 0)
                gaps.append(history.size() - downSince);
            downSince = -1;
            write(QJsonObject{{"type", "ready"}});
            return;
        }
        // Frames of a socket that was already dropped, or that has not sent its auth yet, count
        // for nothing and store nothing.
        if (socket != live)
            return;
        // Counting comes first and may break the link on this very frame. The send is then neither
        // stored nor acknowledged, and the client has to send it again.
        count();
        if (type != QLatin1String("send") || !live)
            return;
        // A message sent again (its ack was lost) keeps its seq.
        const QString id = frame.value("client_msg_id").toString();
        QJsonObject stored;
        if (ownSeq.contains(id)) {
            stored = history[ownSeq.value(id) - 1];
        } else {
            // The 0 is a placeholder; store() sets the real seq, which is read back for ownSeq.
            stored = store(messageJson(kChat, 0, kMe, frame.value("text").toString(), 0, id));
            ownSeq.insert(id, stored.value("seq").toInteger());
        }
        QJsonObject ack;
        ack.insert("type", "ack");
        ack.insert("message", stored);
        write(ack);
    }

    void write(const QJsonObject &frame)
    {
        if (!live)
            return;
        live->sendTextMessage(frameText(frame));
        // Counted after sending, so the drop can hit right behind an ack: the message is stored,
        // yet the client may never learn of it. Its next send then takes the ownSeq branch.
        count();
    }

    // Every few hundred frames either way, the link breaks without a word.
    void count()
    {
        // Frames per link, picked by the number of drops so far: the first link breaks at its
        // 230th frame, the second at its 310th, the sixth at 230 again.
        static constexpr int kEvery[] = {230, 310, 270, 350, 290};
        if (++frames < kEvery[drops % 5])
            return;
        QWebSocket *dropped = live;
        // Cleared before abort(), so whatever runs because of the abort finds no link to write to.
        live = nullptr;
        drops += 1;
        downSince = history.size();
        dropped->abort();
    }

    QWebSocket *live = nullptr;
    int frames = 0;
    qint64 downSince = -1;
};

} // namespace

TEST_F(ChatStoreTest, ALinkThatKeepsBreakingLosesNoMessageAndDoublesNone)
{
    answerReady = false; // the flaky service answers "auth" itself
    seed(kMe, QJsonArray{chatJson(kChat, "private", 0, std::nullopt, kPeer)});
    FlakyChatService flaky(service);
    startOnline(kMe);
    run(store->room(kChat)->prime());

    int mine = 0;
    int theirs = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] {
        if (mine < kEach) {
            ++mine;
            // Not awaited, so later ticks go on while earlier sends still wait for their acks,
            // also across a drop.
            startDetached(store->room(kChat)->send(QStringLiteral("mine %1").arg(mine)), "send");
        }
        if (theirs < kEach)
            flaky.peerWrites(++theirs);
        if (mine == kEach && theirs == kEach)
            ticks.stop();
    });
    ticks.start();

    const auto allAcknowledged = [&] {
        if (ticks.isActive())
            return false;
        int sent = 0;
        // Own acks alone prove nothing about the other side's messages, and the newest seq can
        // arrive ahead of a gap. Hence lastSeq and the end of syncing are required too.
        for (const MessagePtr &m : store->room(kChat)->messages()) {
            if (m->senderId == kMe && m->status == SendStatus::sent)
                ++sent;
        }
        return sent == kEach && store->chat(kChat)->lastSeq == 2 * kEach && !store->syncing();
    };
    ASSERT_TRUE(waitUntil(allAcknowledged, 60s)) << "drops: " << flaky.drops;
    settle(300ms);
    // Eight drops take 2,260 counted frames: 1,450 for one round of five, then 230, 310 and 270.
    ASSERT_GE(flaky.drops, 8) << "the link broke often";
    // Only the other side's messages make up a gap, since own sends are not stored without a link.
    for (qint64 gap : flaky.gaps)
        ASSERT_LT(gap, 400) << "each gap stays within the catch-up's reach";
    EXPECT_EQ(flaky.ownSeq.size(), kEach) << "the service stored each own message once";

    // In memory: each message once, by seq.
    const QList<MessagePtr> loaded = store->room(kChat)->messages();
    ASSERT_EQ(loaded.size(), 2 * kEach);
    // Seq i + 1 at index i rules out a missing, doubled or misplaced message in one check.
    for (qsizetype i = 0; i < loaded.size(); ++i)
        ASSERT_EQ(loaded[i]->seq, i + 1);

    // In the database: the same, with nothing left pending.
    run(store->stop(&owner));
    auto db = LocalDb::open(kMe);
    EXPECT_TRUE(db->pendingMessages().isEmpty());
    // The limit is above the 2,000 expected rows so that surplus ones would show in the size.
    const QList<ChatMessage> rows = db->latestMessages(kChat, 3 * kEach);
    ASSERT_EQ(rows.size(), 2 * kEach);
    QSet<QString> ids;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].seq, i + 1);
        EXPECT_EQ(rows[i].status, SendStatus::sent);
        ids.insert(rows[i].clientMsgId);
    }
    EXPECT_EQ(ids.size(), 2 * kEach);
    // Each own message must lie under the seq the service gave it, not merely exist.
    for (auto it = flaky.ownSeq.cbegin(); it != flaky.ownSeq.cend(); ++it)
        ASSERT_EQ(rows[it.value() - 1].clientMsgId, it.key());
}

TEST_F(ChatStoreTest, ALinkReadyAgainDuringACatchUpGetsACatchUpOfItsOwn)
{
    // Two groups: 5 is caught up quickly, 6 slowly; the link breaks again while 6 waits.
    QHash<qint64, QList<QJsonObject>> history;
    const auto add = [&](qint64 chat, int upTo) {
        for (int seq = history[chat].size() + 1; seq <= upTo; ++seq)
            history[chat].append(messageJson(chat, seq, 9, QStringLiteral("m%1").arg(seq), seq));
        // Both histories need a last message for the chat list, so the first call, which fills
        // only chat 5, stops here.
        if (history[5].isEmpty() || history[6].isEmpty())
            return;
        serviceChats = QJsonArray{chatJson(5, "group", history[5].size(), history[5].last()),
                                  chatJson(6, "group", history[6].size(), history[6].last())};
    };
    add(5, 10);
    add(6, 10);
    seed(kMe, serviceChats, history[5] + history[6]);
    bool slow = false;
    for (qint64 chat : {5, 6}) {
        service.on("GET", QStringLiteral("/v1/chats/%1/messages").arg(chat), [&, chat](const FakeRequest &request) {
            const qint64 after = QUrlQuery(QUrl(request.path).query()).queryItemValue("after_seq").toLongLong();
            QJsonArray page;
            for (qint64 seq = after + 1; seq <= history[chat].size(); ++seq)
                page.append(history[chat][seq - 1]);
            FakeReply reply = FakeReply::json(page);
            // One use only: the exchange clears the flag, so just the next page of chat 6 is held
            // back. The page is already built, so it shows the history as of the request.
            if (chat == 6 && std::exchange(slow, false))
                reply.headDelay = 600ms;
            return reply;
        });
    }
    startOnline(kMe);
    run(store->room(5)->prime());
    // From here on, one request for chat 6 means the catch-up after the break.
    service.clearRequests();

    // Added without a push, so the client can learn of these messages only by catching up.
    add(5, 15);
    add(6, 12);
    slow = true;
    socket()->abort();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/6/messages").size() == 1; }, 5s));
    ASSERT_EQ(store->room(5)->messages().size(), 15) << "5 was caught up first";
    // The running catch-up is already past chat 5, so 16 to 20 need another one.
    add(5, 20);
    socket()->abort();
    // The first link and two reconnects.
    ASSERT_TRUE(waitUntil([&] { return service.webSockets().size() == 3; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return store->connectionStatus() == ConnectionStatus::online; }, 5s));
    // The new link brings a live message at once, before any catch-up of its gap.
    add(5, 21);
    QJsonObject live;
    live.insert("type", "message");
    live.insert("message", history[5].last());
    // Seq 21 arrives while the room holds 1 to 15. A catch-up that started after the newest known
    // seq would skip 16 to 20, and the room would never reach 21 messages.
    push(live);

    ASSERT_TRUE(waitUntil([&] { return store->room(5)->messages().size() == 21 && !store->syncing(); }, 5s))
        << store->room(5)->messages().size() << " messages";
    store.reset();
    auto db = LocalDb::open(kMe);
    EXPECT_EQ(db->seqsBetween(5, 1, 100).size(), 21);
    // Chat 6 must be complete as well, although the link broke while its page was held back.
    EXPECT_EQ(db->seqsBetween(6, 1, 100).size(), 12);
}
