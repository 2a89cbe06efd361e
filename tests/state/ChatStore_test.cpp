// The chat store's life cycle end to end: loading the account's file, connecting, the sorted
// chat list, the connecting indication, and switching accounts while requests are in flight.
#include "ChatStoreFixture.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Keeps the order of the list, so comparing the ids also checks the sorting.
QList<qint64> idsOf(const QList<ChatPtr> &chats)
{
    QList<qint64> ids;
    for (const ChatPtr &chat : chats)
        ids.append(chat->id);
    return ids;
}

} // namespace

// Each chat stands for one rule of the list. The same data lies in the file and at the service, so
// the order is the same before and after catching up.
TEST_F(ChatStoreTest, StartShowsTheStoredChatsSortedThenConnectsAndCatchesUp)
{
    // The pinned chat has the oldest message and the archived one the newest. Sorting by time
    // alone would put them in the wrong places, so only their flags can explain the expected
    // result.
    QJsonObject pinned = chatJson(4, "group", 1, messageJson(4, 1, 9, "old", 1));
    pinned.insert("pinned", true);
    QJsonObject archived = chatJson(6, "group", 1, messageJson(6, 1, 9, "newest", 59));
    archived.insert("archived", true);
    archived.insert("unread_count", 3);
    QJsonObject notes = chatJson(8, "private", 0);
    notes.insert("notes", true);
    // Chat 9 is as empty as chat 3 apart from cleared_seq, and that alone makes it appear in the
    // list.
    QJsonObject cleared = chatJson(9, "group", 0);
    cleared.insert("cleared_seq", 5);
    const QJsonArray stored{
        chatJson(1, "private", 2, messageJson(1, 2, 7, "b", 30), 7),
        chatJson(2, "private", 2, messageJson(2, 2, 7, "same time", 30), 7), // same peer, same time as 1
        chatJson(3, "group", 0),                                             // nothing to show
        pinned, archived, notes, cleared,
        chatJson(5, "channel", 7, messageJson(5, 7, 9, "c", 40)),
    };
    seed(42, stored);
    serviceChats = stored;

    ChatStore &s = makeStore();
    int notified = 0;
    QObject listening; // goes before `notified`, taking the connection with it
    QObject::connect(&s, &ChatStore::changed, &listening, [&] { ++notified; });
    run(s.start(42, &owner));

    // Pinned first; then newest first; ties in chat id order; the notes chat and a cleared chat
    // are listed without messages, the empty chat and the archived one are not.
    EXPECT_EQ(idsOf(s.chats()), (QList<qint64>{4, 5, 1, 2, 8, 9}));
    EXPECT_EQ(&s.chats(), &s.chats()) << "computed once between two changes";
    EXPECT_EQ(idsOf(s.archivedChats()), QList<qint64>{6});
    EXPECT_TRUE(s.chat(3)) << "every chat stays reachable";
    EXPECT_EQ(s.allChats().size(), 8);
    // The 3 comes from archived chat 6, the only one given an unread count here.
    EXPECT_EQ(s.totalUnread(), 3) << "archived chats count";
    // Chats 1 and 2 have the same peer, 7, who must appear once. The notes chat adds no contact.
    ASSERT_EQ(s.contacts().size(), 1);
    EXPECT_EQ(s.contacts().first()->id, 7);
    EXPECT_GT(notified, 0);
    EXPECT_EQ(s.myId(), 42);

    ASSERT_TRUE(waitUntil([&] { return s.connectionStatus() == ConnectionStatus::online; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats").size() == 1; }));
    // The first message on the socket must be the auth frame, ahead of anything else the store
    // sends.
    const QJsonObject auth = parseFrame(service.webSocketMessages(socket()).value(0));
    EXPECT_EQ(auth.value("type"), "auth");
    EXPECT_FALSE(s.showConnecting());

    // A second start for the same user changes nothing.
    run(s.start(42, &owner));
    settle();
    // A restart would have opened a second socket during the pause.
    EXPECT_EQ(service.webSockets().size(), 1);
}

TEST_F(ChatStoreTest, QueuedStartsEndInTheLastWishAndAStrangerCannotStop)
{
    ChatStore &s = makeStore();
    usedUsers << 50 << 51;
    // Removes what an earlier run may have left, so that the file's absence at the end says
    // something about this run.
    QFile::remove(LocalDb::pathFor(50));
    // Both starts are requested before either is awaited. The second is then awaited first, and
    // the first must still finish instead of hanging.
    auto first = s.start(50, &owner);
    auto second = s.start(51, &owner);
    run(std::move(second));
    run(std::move(first));
    EXPECT_EQ(s.myId(), 51);
    EXPECT_FALSE(QFile::exists(LocalDb::pathFor(50))) << "the first user's file was never opened";

    // Stopping is tied to the object that was passed to start. A stop with a different one returns
    // without effect and user 51 stays.
    QObject stranger;
    run(s.stop(&stranger));
    EXPECT_EQ(s.myId(), 51);
    run(s.stop(&owner));
    EXPECT_FALSE(s.myId());
    EXPECT_TRUE(s.allChats().isEmpty());
}

TEST_F(ChatStoreTest, ConnectingShowsOnlyAfterTwoAndAHalfSecondsWithoutALink)
{
    answerReady = false;
    ChatStore &s = makeStore();
    usedUsers << 42;
    run(s.start(42, &owner));
    // 1.5 seconds is still below the limit of 2.5. The wait that follows allows 3 more, 4.5 in
    // all, so the change falls within it.
    settle(1500ms);
    EXPECT_FALSE(s.showConnecting());
    ASSERT_TRUE(waitUntil([&] { return s.showConnecting(); }, 3s));
    answerReady = true;
    s.reconnectNow();
    ASSERT_TRUE(waitUntil([&] { return s.connectionStatus() == ConnectionStatus::online; }, 5s));
    EXPECT_FALSE(s.showConnecting());
}

// Two slow answers for user 42 are still on their way when user 43 starts. They must reach neither
// the store's memory nor either of the two files.
TEST_F(ChatStoreTest, AnotherUserStartedWhileRequestsAreInFlightGetsNothingOfTheFirst)
{
    seed(42, QJsonArray{chatJson(1, "private", 1, messageJson(1, 1, 7, "for 42"), 7)});
    seed(43, QJsonArray{});
    // Answers for 42 come late; the answer depends on whose token asked.
    service.on("GET", "/v1/chats", [](const FakeRequest &request) {
        // The token tells which account is asking, so one handler can give 42 two chats late and
        // 43 an empty list at once.
        const bool for42 = request.header("Authorization") == "Bearer token-of-42";
        FakeReply reply = FakeReply::json(for42 ? QJsonArray{chatJson(1, "private", 3, messageJson(1, 3, 7, "late"), 7),
                                                             chatJson(2, "group", 1, messageJson(2, 1, 7, "g"))}
                                                : QJsonArray{});
        if (for42)
            reply.headDelay = 400ms;
        return reply;
    });
    service.on("GET", "/v1/chats/11", [](const FakeRequest &) {
        FakeReply reply = FakeReply::json(chatJson(11, "private", 1, std::nullopt, 7));
        reply.headDelay = 400ms;
        return reply;
    });

    ChatStore &s = makeStore();
    run(s.start(42, &owner));
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats").size() == 1; }, 5s));
    // 42 has no chat 11, so this message makes the store fetch it. The next step waits until that
    // request has reached the service, which puts its delayed answer in flight too.
    push(QJsonObject{{"type", "message"}, {"message", messageJson(11, 1, 7, "new chat for 42")}});
    ASSERT_TRUE(service.waitForRequests(service.requests().size() + 1, 2s));

    // The token is changed before the second start, so that the requests of 43 carry the new one.
    token = QStringLiteral("token-of-43");
    QObject next;
    run(s.start(43, &next));
    EXPECT_EQ(s.myId(), 43);
    // 900 ms outlasts the delay of 400 ms, so both late answers would have arrived before the
    // checks.
    settle(900ms);

    EXPECT_TRUE(s.allChats().isEmpty()) << "nothing of 42 in memory";
    auto db43 = LocalDb::open(43);
    EXPECT_TRUE(db43->loadChats().isEmpty()) << "nothing of 42 in 43's file";
    EXPECT_EQ(db43->maxSeq(11), 0);
    db43.reset();
    auto db42 = LocalDb::open(42);
    // Only chat 1 was seeded. Chats 2 and 11 from the late answers would have raised the count.
    EXPECT_EQ(db42->loadChats().size(), 1) << "the late answers did not land in 42's file either";
}

TEST_F(ChatStoreTest, AFileThatCannotBeOpenedFallsBackToMemoryAndStillConnects)
{
    usedUsers << 44;
    // Opening a database at a path that is a folder fails, which forces the fallback.
    QDir().mkpath(LocalDb::pathFor(44)); // a folder where the file should be
    // Nothing can come from a file here, so chat 3 can be known only from the service.
    serviceChats = QJsonArray{chatJson(3, "private", 1, messageJson(3, 1, 7, "hi"), 7)};
    startOnline(44);
    EXPECT_TRUE(store->chat(3));
    push(QJsonObject{{"type", "message"}, {"message", messageJson(3, 2, 7, "second")}});
    ASSERT_TRUE(waitUntil([&] { return store->chat(3)->lastSeq == 2; }));
    EXPECT_EQ(store->chat(3)->unreadCount, 1);
    // The store goes first, then the folder, which would otherwise still block the path for user
    // 44 in a later run.
    store.reset();
    QDir(LocalDb::pathFor(44)).removeRecursively();
}
