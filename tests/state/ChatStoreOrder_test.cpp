// Frames of the realtime link take effect in arrival order, also when a handler waits (a chat
// fetched first): memory and database end as if every frame had run at once; a stop drops what
// is still queued.
#include "ChatStoreFixture.h"

#include <random>

using namespace quillmar;
using namespace quillmar::test;

namespace {

QJsonObject frame(const char *type, const QJsonObject &message)
{
    QJsonObject f;
    f.insert("type", type);
    f.insert("message", message);
    return f;
}

QJsonObject edited(qint64 chatId, qint64 seq, const QString &text)
{
    QJsonObject m = messageJson(chatId, seq, 9, text, 1);
    m.insert("edited_at", isoAt(2));
    return m;
}

// What the store holds of the chats, in memory and in its database, as comparable JSON.
QJsonObject stateOf(const ChatStore &store, qint64 user, const QList<qint64> &chatIds)
{
    QJsonObject memory;
    for (qint64 id : chatIds) {
        const ChatPtr chat = store.chat(id);
        memory.insert(QString::number(id), chat ? QJsonValue(chat->toJson()) : QJsonValue());
    }
    QJsonObject stored;
    auto db = LocalDb::openFile(LocalDb::pathFor(user));
    for (const Chat &chat : db->loadChats())
        stored.insert(QStringLiteral("chat %1").arg(chat.id), chat.toJson());
    for (qint64 id : chatIds) {
        QJsonArray rows;
        for (const ChatMessage &m : db->latestMessages(id, 10000))
            rows.append(m.toJson());
        stored.insert(QStringLiteral("messages %1").arg(id), rows);
    }
    QJsonObject all;
    all.insert("memory", memory);
    all.insert("database", stored);
    return all;
}

} // namespace

// Found in review: the edit of a message in a chat not loaded yet ran while the message's own
// handler still fetched the chat, and the original text then overwrote the edit.
TEST_F(ChatStoreTest, AnEditAfterItsMessageWinsWhateverTheChatFetchTakes)
{
    for (const std::chrono::milliseconds delay : {0ms, 300ms}) {
        SCOPED_TRACE(delay.count());
        const qint64 user = 42 + delay.count();
        seed(user, QJsonArray{});
        const QJsonObject chat = chatJson(7, "group", 1, messageJson(7, 1, 9, "original", 1));
        // The first fetch (the message's) is the slow one; the edit's would come back at once.
        FakeReply slow = FakeReply::json(chat);
        slow.headDelay = delay;
        service.once("GET", "/v1/chats/7", slow);
        service.on("GET", "/v1/chats/7", FakeReply::json(chat));
        store.reset();
        startOnline(user);

        push(frame("message", messageJson(7, 1, 9, "original", 1)));
        push(frame("message_edited", edited(7, 1, "edited")));
        ASSERT_TRUE(waitUntil([&] { return store->chat(7) && store->chat(7)->lastMessage; }, 5s));
        settle(delay + 200ms);

        EXPECT_EQ(store->chat(7)->lastMessage->text, "edited");
        const QList<ChatMessage> rows = LocalDb::openFile(LocalDb::pathFor(user))->latestMessages(7);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].text, "edited");
        EXPECT_TRUE(rows[0].editedAt);
    }
}

// 2,000 frames for 50 chats none of which is known yet: every chat is fetched on its first
// frame, once with a random delay on every fetch and once without.
TEST_F(ChatStoreTest, ManyFramesEndTheSameWithAndWithoutSlowChatFetches)
{
    constexpr int kChats = 50;
    constexpr int kFrames = 2000;
    QList<qint64> chatIds;
    for (int i = 0; i < kChats; ++i)
        chatIds.append(100 + i);

    // One script of frames: new messages, edits of sent ones and read receipts, mixed.
    std::mt19937 random(15);
    QList<QJsonObject> frames;
    QHash<qint64, qint64> lastSeq;
    while (frames.size() < kFrames - 1) {
        const qint64 chatId = chatIds[std::uniform_int_distribution<int>(0, kChats - 1)(random)];
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        const qint64 last = lastSeq.value(chatId);
        if (what < 6 || last == 0) {
            lastSeq[chatId] = last + 1;
            frames.append(frame("message", messageJson(chatId, last + 1, 9, QStringLiteral("m%1").arg(frames.size()), 1)));
        } else if (what < 9) {
            const qint64 seq = std::uniform_int_distribution<qint64>(1, last)(random);
            frames.append(frame("message_edited", edited(chatId, seq, QStringLiteral("e%1").arg(frames.size()))));
        } else {
            QJsonObject read;
            read.insert("type", "read");
            read.insert("chat_id", chatId);
            read.insert("user_id", 9);
            read.insert("seq", last);
            frames.append(read);
        }
    }
    lastSeq[chatIds[0]] += 1;
    frames.append(frame("message", messageJson(chatIds[0], lastSeq[chatIds[0]], 9, "the end", 1)));
    const QJsonObject lastFrame = frames.last().value("message").toObject();

    QList<QJsonObject> ends;
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow);
        const qint64 user = slow ? 61 : 60;
        seed(user, QJsonArray{});
        std::mt19937 delays(7);
        for (qint64 id : chatIds) {
            service.on("GET", QStringLiteral("/v1/chats/%1").arg(id), [&, id, slow](const FakeRequest &) {
                FakeReply reply = FakeReply::json(chatJson(id, "group", 0));
                if (slow)
                    reply.headDelay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 40)(delays));
                return reply;
            });
        }
        store.reset();
        startOnline(user);

        for (const QJsonObject &f : std::as_const(frames))
            push(f);
        const qint64 lastChat = lastFrame.value("chat_id").toInteger();
        ASSERT_TRUE(waitUntil(
            [&] {
                const ChatPtr chat = store->chat(lastChat);
                return chat && chat->lastMessage && chat->lastMessage->text == lastFrame.value("text").toString();
            },
            60s));
        settle(300ms);
        ends.append(stateOf(*store, user, chatIds));
    }
    EXPECT_EQ(ends[0], ends[1]);
    // The frames really landed: the script's last text of every chat is its last message's.
    const QJsonObject memory = ends[1].value("memory").toObject();
    for (qint64 id : chatIds)
        EXPECT_EQ(memory.value(QString::number(id)).toObject().value("last_seq").toInteger(), lastSeq.value(id));
}

// Frames still queued behind a waiting handler belong to the link they came on: a stop drops
// them, and nothing of them reaches the next account.
TEST_F(ChatStoreTest, AStopDropsTheFramesStillQueued)
{
    seed(42, QJsonArray{});
    seed(43, QJsonArray{});
    FakeReply slow = FakeReply::json(chatJson(7, "group", 1));
    slow.headDelay = 400ms;
    service.on("GET", "/v1/chats/7", slow);
    service.on("GET", "/v1/chats/8", FakeReply::json(chatJson(8, "group", 1)));
    startOnline(42);

    push(frame("message", messageJson(7, 1, 9, "held", 1)));
    push(frame("message", messageJson(8, 1, 9, "queued", 1)));
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/7").size() == 1; }));
    settle(50ms); // the second frame is in the queue, behind the first one's fetch
    run(store->start(43, &owner));
    settle(700ms);

    EXPECT_FALSE(store->chat(7));
    EXPECT_FALSE(store->chat(8));
    EXPECT_TRUE(service.requestsTo("/v1/chats/8").isEmpty()) << "the queued frame never ran";
    for (qint64 user : {42, 43}) {
        auto db = LocalDb::openFile(LocalDb::pathFor(user));
        EXPECT_TRUE(db->latestMessages(7).isEmpty()) << user;
        EXPECT_TRUE(db->latestMessages(8).isEmpty()) << user;
    }
}

namespace {

// Hands a sent file over to the cache only when the test opens the gate.
class HeldMedia : public FakeMediaCache {
public:
    QCoro::Task<> adopt(QString mediaId, QString path) override
    {
        asked = true;
        co_await Gate::wait(gate);
        adopted.append({mediaId, path});
    }
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    bool asked = false;
};

} // namespace

// The acknowledgement of an own file waits while the file goes to the cache; a chat deleted
// meanwhile must not come back with the message, in memory or in the database.
TEST_F(ChatStoreTest, AChatDeletedWhileItsSentFileIsHandedOverStaysDeleted)
{
    QJsonObject mine = messageJson(1, std::nullopt, 42, "caption", 50, "mine-1");
    mine.insert("status", "pending");
    mine.insert("local", QJsonObject{{"path", "/nonexistent/photo-1.jpg"}, {"kind", "photo"}, {"name", "photo-1.jpg"},
                                     {"mime", "image/jpeg"}});
    mine.insert("media", QJsonObject{{"id", "m-77"}, {"kind", "photo"}});
    const QJsonArray chats{chatJson(1, "group", 2, messageJson(1, 2, 7, "two", 2))};
    seed(42, chats, {messageJson(1, 2, 7, "two", 2), mine});
    serviceChats = chats;
    service.on("DELETE", "/v1/chats/1", FakeReply::json(QJsonObject{}));
    HeldMedia held;
    store = std::make_unique<ChatStore>(api, held, fastRealtime());
    startOnline(42);

    QJsonObject acked = messageJson(1, 3, 42, "caption", 50, "mine-1");
    acked.insert("media", QJsonObject{{"id", "m-77"}, {"kind", "photo"}});
    push(QJsonObject{{"type", "ack"}, {"message", acked}});
    ASSERT_TRUE(waitUntil([&] { return held.asked; }));
    run(store->room(1)->deleteChat());
    held.gate->open();
    settle(300ms);

    EXPECT_FALSE(store->chat(1));
    auto db = LocalDb::openFile(LocalDb::pathFor(42));
    EXPECT_TRUE(db->loadChats().isEmpty());
    EXPECT_TRUE(db->latestMessages(1).isEmpty());
}
