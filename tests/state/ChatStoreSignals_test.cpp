// What the store's records and heard promise a view: a record never changes under its
// holder, a change replaces exactly the records it touches, and the heard of a step say
// which, before `changed`.
#include "ChatStoreFixture.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Every signal of the store, in the order they came, as short texts.
struct SignalLog {
    // Records from its construction on, so create it after the setup whose signals don't matter.
    // The connections have `context` as receiver and end with it, which keeps the captured `this`
    // valid.
    explicit SignalLog(ChatStore &store)
    {
        // Sorts a copy of the ids, so that an expected text doesn't depend on the order in which
        // the store lists them. The slots below capture this helper by value because they outlive
        // the constructor.
        const auto ids = [](const QList<qint64> &list) {
            QList<qint64> sorted = list;
            std::sort(sorted.begin(), sorted.end());
            QStringList texts;
            for (qint64 id : sorted)
                texts.append(QString::number(id));
            return texts.join(',');
        };
        QObject::connect(&store, &ChatStore::changed, &context, [this] { log.append("changed"); });
        QObject::connect(&store, &ChatStore::chatsReset, &context, [this] { log.append("reset"); });
        QObject::connect(&store, &ChatStore::chatsInserted, &context,
                         [this, ids](const QList<qint64> &l) { log.append("inserted " + ids(l)); });
        QObject::connect(&store, &ChatStore::chatsRemoved, &context,
                         [this, ids](const QList<qint64> &l) { log.append("removed " + ids(l)); });
        QObject::connect(&store, &ChatStore::chatsMoved, &context,
                         [this, ids](const QList<qint64> &l) { log.append("moved " + ids(l)); });
        QObject::connect(&store, &ChatStore::chatChanged, &context,
                         [this](qint64 id) { log.append("chat " + QString::number(id)); });
        QObject::connect(&store, &ChatStore::archivedChanged, &context, [this] { log.append("archived"); });
        QObject::connect(&store, &ChatStore::typingChanged, &context,
                         [this](qint64 id) { log.append("typing " + QString::number(id)); });
        // The number after the colon is how many messages were inserted or removed, but for
        // changed messages it is their seqs. "messages inserted 1:1" is one message in chat 1;
        // "messages changed 1:1" is the message with seq 1.
        QObject::connect(&store, &ChatStore::messagesInserted, &context, [this](qint64 id, const QList<MessageKey> &k) {
            log.append(QStringLiteral("messages inserted %1:%2").arg(id).arg(k.size()));
        });
        QObject::connect(&store, &ChatStore::messagesRemoved, &context, [this](qint64 id, const QList<MessageKey> &k) {
            log.append(QStringLiteral("messages removed %1:%2").arg(id).arg(k.size()));
        });
        QObject::connect(&store, &ChatStore::messagesChanged, &context, [this](qint64 id, const QList<MessageKey> &k) {
            QStringList seqs;
            for (const MessageKey &key : k)
                seqs.append(QString::number(key.seq));
            log.append(QStringLiteral("messages changed %1:%2").arg(id).arg(seqs.join(',')));
        });
        QObject::connect(&store, &ChatStore::foldersChanged, &context, [this] { log.append("folders"); });
        QObject::connect(&store, &ChatStore::unavailableChanged, &context, [this] { log.append("unavailable"); });
        QObject::connect(&store, &ChatStore::storiesChanged, &context, [this] { log.append("stories"); });
        QObject::connect(&store, &ChatStore::messagesReset, &context,
                         [this](qint64 id) { log.append("messages reset " + QString::number(id)); });
    }
    // Hands out the log and empties it, so each call covers the signals since the one before.
    QStringList take() { return std::exchange(log, {}); }

    QObject context;
    QStringList log;
};

QJsonObject frameOf(const char *type, const QJsonObject &message)
{
    QJsonObject f;
    f.insert("type", type);
    f.insert("message", message);
    return f;
}

} // namespace

class ChatStoreSignalsTest : public ChatStoreTest {
protected:
    // Private chats 1..count, chat n's last message at minute n % 60 (many equal times).
    void startWithChats(int count)
    {
        QJsonArray chats;
        // Times repeat every 60 chats: 1, 61 and 121 share minute 1, and chat 60 is at minute 0.
        // Only chat 1 has its message seeded as a row as well.
        for (int id = 1; id <= count; ++id)
            chats.append(chatJson(id, "private", 1, messageJson(id, 1, 7, "m", id % 60), 7));
        seed(42, chats, {messageJson(1, 1, 7, "m", 1)});
        startOnline(42);
    }

    // Maps each chat id to the record the store holds now. Comparing two such maps compares
    // pointers, which tells whether a record was replaced; whether its content changed takes a
    // comparison of the records themselves.
    QHash<qint64, ChatPtr> records() const
    {
        QHash<qint64, ChatPtr> all;
        for (const ChatPtr &chat : store->allChats())
            all.insert(chat->id, chat);
        return all;
    }
};

TEST_F(ChatStoreSignalsTest, ATypingFrameAmongTenThousandChatsReplacesNoRecordAndSortsNothing)
{
    startWithChats(10000);
    const QHash<qint64, ChatPtr> before = records();
    const QList<ChatPtr> listed = store->chats();
    // Copies of a QList share one buffer until one of them is modified, so an equal address means
    // the store still has the same list. `listed` keeps that buffer alive, so a rebuilt list could
    // not end up at the old address.
    const void *listData = store->chats().constData();
    SignalLog heard(*store);

    QJsonObject typing;
    typing.insert("type", "typing");
    typing.insert("chat_id", 500);
    typing.insert("user_id", 7);
    push(typing);
    ASSERT_TRUE(waitUntil([&] { return store->room(500)->isTyping(); }));

    // The whole log is compared: a typing frame may signal the typing itself and the closing
    // `changed`, but no "chat 500", as the chat's record stays the same.
    EXPECT_EQ(heard.take(), (QStringList{"typing 500", "changed"}));
    EXPECT_EQ(records(), before);
    EXPECT_EQ(store->chats(), listed);
    EXPECT_EQ(store->chats().constData(), listData) << "the listed order was not rebuilt";
}

// A read mark, the peer's or the user's own, replaces the one chat's record and no other.
TEST_F(ChatStoreSignalsTest, AReadMarkReplacesOneChatsRecordAndNoOther)
{
    startWithChats(300);
    // Gives the second case something to mark: without unread messages its end condition, a count
    // of 0, would hold before markRead() ran.
    editChat(120, [](Chat &c) { c.unreadCount = 3; });
    store->room(1)->markRead(); // nothing to mark yet: settles the step of the edit above
    SignalLog heard(*store);

    const struct {
        const char *name;
        qint64 chatId;
        std::function<void()> mark;
        std::function<bool(const Chat &)> done;
    } cases[] = {
        {"the peer read",
         200,
         [&] {
             QJsonObject read;
             read.insert("type", "read");
             read.insert("chat_id", 200);
             read.insert("user_id", 7);
             read.insert("seq", 1);
             push(read);
         },
         [](const Chat &c) { return c.peerLastReadSeq == 1; }},
        {"the user read", 120, [&] { store->room(120)->markRead(); }, [](const Chat &c) { return c.unreadCount == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QHash<qint64, ChatPtr> before = records();
        // A copy by value, next to the pointer in `before`. Checking the old record against it
        // later shows that the change went into a new record and did not touch the old one.
        const Chat old = *before.value(c.chatId);
        // Drops what earlier cases left in the log, so the exact comparison below sees this mark
        // alone.
        heard.take();
        c.mark();
        ASSERT_TRUE(waitUntil([&] { return c.done(*store->chat(c.chatId)); }));

        const QHash<qint64, ChatPtr> after = records();
        // Goes through all 300 chats: the marked one must have a new pointer and the other 299 the
        // very same one.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() == c.chatId)
                EXPECT_NE(after.value(it.key()), *it);
            else
                ASSERT_EQ(after.value(it.key()), *it) << "chat " << it.key();
        }
        EXPECT_EQ(*before.value(c.chatId), old) << "the record held before is as it was";
        EXPECT_EQ(heard.take(), (QStringList{"chat " + QString::number(c.chatId), "changed"}));
    }
}

TEST_F(ChatStoreSignalsTest, ARecordHeldBeforeAChangeIsUnchangedAfterIt)
{
    startWithChats(3);
    run(store->room(1)->prime());
    const ChatPtr heldChat = store->chat(1);
    const MessagePtr heldMessage = store->room(1)->findBySeq(1);
    ASSERT_EQ(heldChat->lastMessage, heldMessage) << "the chat's last message is the loaded record";
    // The pointers above follow whatever happens to the records, so these value copies are what
    // the held records are compared with at the end.
    const Chat chatCopy = *heldChat;
    const ChatMessage messageCopy = *heldMessage;
    SignalLog heard(*store);

    QJsonObject edited = messageJson(1, 1, 7, "edited", 1);
    edited.insert("edited_at", isoAt(2));
    push(frameOf("message_edited", edited));
    // Waiting for the edit before pushing the reactions keeps the two changes in separate steps.
    // That is why each signal is expected exactly twice further down.
    ASSERT_TRUE(waitUntil([&] { return store->room(1)->findBySeq(1)->text == "edited"; }));
    QJsonObject reactions;
    reactions.insert("type", "reactions");
    reactions.insert("chat_id", 1);
    reactions.insert("seq", 1);
    reactions.insert("reactions", QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 2}}});
    push(reactions);
    ASSERT_TRUE(waitUntil([&] { return !store->room(1)->findBySeq(1)->reactions.isEmpty(); }));

    EXPECT_EQ(*heldChat, chatCopy);
    EXPECT_EQ(*heldMessage, messageCopy);
    EXPECT_EQ(heldMessage->text, "m");
    // The store's new records agree with each other.
    EXPECT_EQ(store->chat(1)->lastMessage, store->room(1)->findBySeq(1));
    EXPECT_EQ(store->room(1)->messages().size(), 1);
    const QStringList log = heard.take();
    EXPECT_EQ(log.count("messages changed 1:1"), 2) << log.join(" | ").toStdString();
    EXPECT_EQ(log.count("chat 1"), 2) << log.join(" | ").toStdString();
    EXPECT_FALSE(log.contains("reset")) << log.join(" | ").toStdString();
}

// Found in review: a screen holding a chat read the copy changed in place by setMarkedUnread,
// which the service's answer then replaced, so the screen kept a stale copy. Now each change
// is a new record with chatChanged, and a screen that reads on the signal holds the store's.
TEST_F(ChatStoreSignalsTest, MarkingUnreadLeavesNoScreenWithAStaleCopy)
{
    startWithChats(3);
    QJsonObject answer = chatJson(2, "private", 1, messageJson(2, 1, 7, "m", 2), 7);
    answer.insert("marked_unread", true);
    answer.insert("title", "Renamed meanwhile");
    // The same answer is set for both verbs, so the test doesn't depend on which one the store
    // uses. Its new title makes the answer differ from the local change, so that applying it has
    // something to replace.
    service.on("PATCH", "/v1/chats/2/flags", FakeReply::json(answer));
    service.on("POST", "/v1/chats/2/flags", FakeReply::json(answer));
    ChatPtr shown = store->chat(2);
    const ChatPtr before = shown;
    QObject screen;
    int repaints = 0;
    // Stands for a screen that reads its chat again on chatChanged and at no other time. A change
    // made without the signal would leave `shown` behind the store.
    QObject::connect(store.get(), &ChatStore::chatChanged, &screen, [&](qint64 id) {
        if (id != 2)
            return;
        shown = store->chat(2);
        ++repaints;
    });

    run(store->room(2)->setMarkedUnread(true));
    settle();

    EXPECT_FALSE(before->markedUnread) << "the held record did not change";
    EXPECT_EQ(shown, store->chat(2));
    EXPECT_TRUE(shown->markedUnread);
    // At least one and not exactly one: the local mark and the service's answer may each announce
    // a change.
    EXPECT_GE(repaints, 1);
}

TEST_F(ChatStoreSignalsTest, AnIncomingMessageMovesItsChatAndInsertsOneMessage)
{
    startWithChats(5);
    run(store->room(1)->prime());
    SignalLog heard(*store);

    // Chat 1 has the oldest message of the five, at minute 1, so a message at minute 59 takes it
    // from the end of the list to the top.
    push(frameOf("message", messageJson(1, 2, 7, "newest", 59)));
    ASSERT_TRUE(waitUntil([&] { return store->chat(1)->lastSeq == 2; }));
    EXPECT_EQ(store->chats().first()->id, 1);
    // The order matters too: the move in the list, then the chat's record, then its messages, with
    // `changed` closing the step once all the details are out.
    EXPECT_EQ(heard.take(), (QStringList{"moved 1", "chat 1", "messages inserted 1:1", "changed"}));

    // A message of a chat archived meanwhile changes the archive, not the list.
    editChat(3, [](Chat &c) { c.archived = true; });
    // The frame is for chat 1, while chat 3 is the archived one. Its step also brings out the
    // signals for the edit of chat 3, so the log holds both, and single entries are looked for
    // instead of the whole list.
    push(frameOf("message", messageJson(1, 3, 7, "again", 59)));
    ASSERT_TRUE(waitUntil([&] { return store->chat(1)->lastSeq == 3; }));
    const QStringList log = heard.take();
    EXPECT_TRUE(log.contains("removed 3")) << log.join(" | ").toStdString();
    EXPECT_TRUE(log.contains("archived")) << log.join(" | ").toStdString();
    EXPECT_EQ(store->archivedChats().size(), 1);
}

// The side lists are read through getters and say when they changed, in the step's signals.
TEST_F(ChatStoreSignalsTest, SideListsSayTheyChangedBeforeChanged)
{
    startWithChats(2);
    // The chat_unavailable frame below carries just an id; the title of the chat is to be had from
    // this reply.
    service.on("GET", "/v1/chats/unavailable", FakeReply::json(QJsonArray{QJsonObject{{"id", 9}, {"title", "Gone"}}}));
    service.on("GET", "/v1/stories", FakeReply::json(QJsonArray{}));
    SignalLog heard(*store);
    const struct {
        const char *frame;
        const char *signal;
        std::function<bool()> done;
    } cases[] = {
        {R"({"type":"folders","folders":[{"id":1,"name":"Work","chat_ids":[2]}]})", "folders",
         [&] { return store->folders().size() == 1; }},
        {R"({"type":"chat_unavailable","chat_id":9})", "unavailable", [&] { return store->unavailable().size() == 1; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        heard.take();
        push(QJsonDocument::fromJson(QByteArray(c.frame)).object());
        ASSERT_TRUE(waitUntil(c.done));
        // Exactly two entries: the list's own signal, then `changed`. A view that reads the list
        // on either one finds the new content.
        EXPECT_EQ(heard.take(), (QStringList{c.signal, "changed"}));
    }
}

// The store follows the life cycle start-up hands it, only while it runs: coming back to the
// foreground marks the open chat read.
TEST_F(ChatStoreSignalsTest, TheStoreFollowsTheLifeCycleItIsGivenWhileItRuns)
{
    AppLifecycle lifecycle;
    // The life cycle is handed over before the store starts, as start-up would do it.
    makeStore().setAppLifecycle(&lifecycle);
    startWithChats(2);
    store->openChatId = 2;
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::hidden);
    push(frameOf("message", messageJson(2, 2, 7, "while away", 59)));
    ASSERT_TRUE(waitUntil([&] { return store->chat(2)->lastSeq == 2; }));
    EXPECT_EQ(store->chat(2)->unreadCount, 1) << "in the background the open chat is not read";

    Q_EMIT lifecycle.stateChanged(AppLifecycleState::resumed);
    // Checked without waiting: emitting the signal calls the store directly, so the count must be
    // 0 by the time the emit returns. The "read" frame goes through the socket and has to be
    // waited for.
    EXPECT_EQ(store->chat(2)->unreadCount, 0);
    ASSERT_TRUE(waitUntil([&] { return framesOfType("read").size() == 1; }));

    // Stopped, the store hears nothing.
    run(store->stop(&owner));
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::hidden);
    Q_EMIT lifecycle.stateChanged(AppLifecycleState::resumed);
    // Gives a wrongly sent "read" frame time to arrive, as otherwise the count below would be
    // taken too early to show it.
    settle();
    EXPECT_EQ(framesOfType("read").size(), 1);
}
