// One room per open chat: every holder of a chat shares its room, which lives while held and
// hears only its own chat's changes, in the order the frames came; a chat that goes ends its room.
#include "ChatStoreFixture.h"

#include "state/ChatRoom.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// What one holder of a room heard, as short texts in order.
struct RoomLog {
    // Connects to the room's signals with the context member as receiver, so the connections end
    // with the log and no handler runs on a destroyed one.
    explicit RoomLog(ChatRoom &room)
    {
        const auto seqs = [](const QList<MessageKey> &keys) {
            QStringList texts;
            for (const MessageKey &key : keys)
                texts.append(QString::number(key.seq));
            // A signal carrying several messages becomes one line, such as "inserted 2,3", so a
            // batch can be told from separate signals.
            return texts.join(',');
        };
        QObject::connect(&room, &ChatRoom::messagesInserted, &context,
                         [this, seqs](const QList<MessageKey> &k) { log.append("inserted " + seqs(k)); });
        QObject::connect(&room, &ChatRoom::messagesRemoved, &context,
                         [this, seqs](const QList<MessageKey> &k) { log.append("removed " + seqs(k)); });
        QObject::connect(&room, &ChatRoom::messageChanged, &context,
                         [this](const MessageKey &k) { log.append("changed " + QString::number(k.seq)); });
        QObject::connect(&room, &ChatRoom::messagesReset, &context, [this] { log.append("reset"); });
        QObject::connect(&room, &ChatRoom::typingChanged, &context, [this] { log.append("typing"); });
        QObject::connect(&room, &ChatRoom::draftChanged, &context, [this] { log.append("draft"); });
        QObject::connect(&room, &ChatRoom::chatRemoved, &context, [this] { log.append("gone"); });
    }
    // Hands over the lines and leaves the log empty, so the next call returns only what was heard
    // since. In contrast, messages() leaves the log as it is.
    QStringList take() { return std::exchange(log, {}); }
    // Only what says the messages changed.
    QStringList messages() const
    {
        QStringList out;
        for (const QString &line : log)
            if (line.startsWith("inserted") || line.startsWith("removed") || line.startsWith("changed"))
                out.append(line);
        return out;
    }

    QObject context;
    QStringList log;
};

QJsonObject messageFrame(qint64 chatId, qint64 seq)
{
    return QJsonObject{{"type", "message"}, {"message", messageJson(chatId, seq, 7, QStringLiteral("m%1").arg(seq), int(seq))}};
}

} // namespace

// Gives the tests two groups that are alike except for their ids, so a change that reaches the
// wrong room can be noticed.
class ChatRoomTest : public ChatStoreTest {
protected:
    // Groups 1 and 2, each with message 1 stored, started online.
    void startWithTwoChats()
    {
        QJsonArray chats;
        for (qint64 id : {1, 2})
            chats.append(chatJson(id, "group", 1, messageJson(id, 1, 7, "m1", 1)));
        // The service and the seeded database get the same chats, so both sides start out in
        // agreement.
        serviceChats = chats;
        seed(42, chats, {messageJson(1, 1, 7, "m1", 1), messageJson(2, 1, 7, "m1", 1)});
        startOnline(42);
    }
};

TEST_F(ChatRoomTest, TwoHoldersShareOneRoomAndHearTheSameChanges)
{
    startWithTwoChats();
    const std::shared_ptr<ChatRoom> first = store->room(1);
    const std::shared_ptr<ChatRoom> second = store->room(1);
    ASSERT_EQ(first, second) << "one room for the chat";
    EXPECT_NE(store->room(2), first);
    // Priming comes before the logs are attached, so whatever it signals stays out of the compared
    // lines.
    run(first->prime());
    RoomLog one(*first), two(*second);

    push(messageFrame(1, 2));
    // Pushed frames take effect later, so the test waits for each one's result before going on.
    // The draft is set directly and needs no wait.
    ASSERT_TRUE(waitUntil([&] { return first->findBySeq(2) != nullptr; }));
    first->setDraft("half a thought");
    push(QJsonObject{{"type", "typing"}, {"chat_id", 1}, {"user_id", 7}});
    ASSERT_TRUE(waitUntil([&] { return second->isTyping(); }));

    const QStringList heard = one.take();
    EXPECT_TRUE(heard.contains("inserted 2")) << heard.join(" | ").toStdString();
    EXPECT_EQ(heard.count("draft"), 1);
    EXPECT_EQ(heard.count("typing"), 1);
    // The whole lists are compared, so the second holder must hear the same lines in the same
    // order, including the draft set through the first.
    EXPECT_EQ(two.take(), heard) << "both holders hear the same, once each";
    EXPECT_EQ(second->draft(), "half a thought");
    EXPECT_EQ(second->messages(), store->room(1)->messages()) << "the store hands out the held room";
}

TEST_F(ChatRoomTest, ARoomLivesWhileHeldAndAChatWithoutOneChangesTheStoreAndDatabaseOnly)
{
    startWithTwoChats();
    std::shared_ptr<ChatRoom> screen = store->room(1);
    std::shared_ptr<ChatRoom> kept = screen;
    run(screen->prime());
    // A QPointer does not keep the room alive; it turns null when the room is destroyed, which is
    // how its end is seen below.
    QPointer<ChatRoom> watched = screen.get();
    screen.reset(); // the screen went; another holder keeps the room
    RoomLog heard(*kept);
    push(messageFrame(1, 2));
    ASSERT_TRUE(waitUntil([&] { return kept->findBySeq(2) != nullptr; }));
    EXPECT_TRUE(heard.messages().contains("inserted 2"));
    EXPECT_EQ(store->room(1), kept) << "still the same room";

    kept.reset();
    settle(50ms); // the room is let go after its last holder
    EXPECT_TRUE(watched.isNull());
    push(messageFrame(1, 3));
    // With no room to ask, the chat's last message in the store is the sign that the frame was
    // handled.
    ASSERT_TRUE(waitUntil([&] { return store->chat(1)->lastMessage && store->chat(1)->lastMessage->seq == 3; }));
    auto db = LocalDb::open(42);
    // The three are the seeded message 1, message 2 that came while a room was held, and message 3
    // that came without one.
    EXPECT_EQ(db->latestMessages(1, 60).size(), 3);
    // A new holder gets a new room that reads the store as it is.
    EXPECT_EQ(store->room(1)->messages().size(), 3);
}

TEST_F(ChatRoomTest, InterleavedFramesKeepEachRoomsOrderAndReachOnlyItsRoom)
{
    startWithTwoChats();
    const auto one = store->room(1), two = store->room(2);
    run(one->prime());
    run(two->prime());
    RoomLog heardOne(*one), heardTwo(*two);
    QStringList expected;
    for (qint64 seq = 2; seq <= 12; ++seq) {
        push(messageFrame(1, seq));
        push(messageFrame(2, seq));
        // One list serves both rooms, since they get the same numbers. Each message needs its own
        // line: a joined "inserted 2,3" would not match.
        expected.append("inserted " + QString::number(seq));
    }
    ASSERT_TRUE(waitUntil([&] { return one->findBySeq(12) && two->findBySeq(12); }));
    settle(50ms);
    for (const RoomLog *log : {&heardOne, &heardTwo}) {
        QStringList inserted;
        // The log may also hold changed or removed lines, which are skipped; only the order of the
        // insertions matters here.
        for (const QString &line : log->messages())
            if (line.startsWith("inserted"))
                inserted.append(line);
        EXPECT_EQ(inserted, expected) << log->log.join(" | ").toStdString();
    }
    QList<qint64> seqs;
    for (const MessagePtr &m : one->messages())
        seqs.append(*m->seq);
    // Message 1 was seeded before the frames, so the room holds twelve messages although only
    // eleven were pushed.
    EXPECT_EQ(seqs, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    for (const MessagePtr &m : two->messages())
        EXPECT_EQ(m->chatId, 2);
}

TEST_F(ChatRoomTest, AChatThatGoesEndsItsRoomWithOneSignal)
{
    startWithTwoChats();
    const auto room = store->room(1);
    run(room->prime());
    RoomLog heard(*room);
    push(QJsonObject{{"type", "chat_removed"}, {"chat_id", 1}});
    // Waiting for the store to drop the chat makes the frames below truly late ones.
    ASSERT_TRUE(waitUntil([&] { return !store->chat(1); }));
    // Nothing more reaches it, not even a late frame of the chat.
    push(messageFrame(1, 2));
    push(QJsonObject{{"type", "typing"}, {"chat_id", 1}, {"user_id", 7}});
    // The late frames should leave no trace to wait for, so they get a fixed time in which a wrong
    // signal would show.
    settle(200ms);
    const QStringList log = heard.take();
    EXPECT_EQ(log.count("gone"), 1) << log.join(" | ").toStdString();
    // The first "gone" has to be the last line. The count above is needed too: with an empty log
    // both sides here would be -1 and pass.
    EXPECT_EQ(log.indexOf("gone"), log.size() - 1) << "nothing after it: " << log.join(" | ").toStdString();
    EXPECT_TRUE(room->removed());
    // The test's own pointer keeps the room object alive after the chat went, so a holder must be
    // ready for a null chat and an empty message list.
    EXPECT_EQ(room->chat(), nullptr);
    EXPECT_TRUE(room->messages().isEmpty());
    // The other chat's room is untouched.
    const auto other = store->room(2);
    EXPECT_FALSE(other->removed());
}
