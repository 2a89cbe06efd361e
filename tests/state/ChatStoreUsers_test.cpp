// Users, members, typing, read marks and views of the chat store end to end: frames on the
// fake service's WebSocket, batched requests and what reaches memory and the account's file.
#include "ChatStoreFixture.h"

#include "state/MessageLabels.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Both ends count: range(1, 3) gives 1, 2, 3. When from is greater than to the loop never runs and
// the list is empty.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> seqs;
    for (qint64 seq = from; seq <= to; ++seq)
        seqs.append(seq);
    return seqs;
}

// Builds one row per seq in the order given. The text follows the seq, so the row for 12 reads
// "m12", the same text a test puts into the chat's last message when file and chat have to agree.
QList<QJsonObject> stored(qint64 chatId, const QList<qint64> &seqs)
{
    QList<QJsonObject> rows;
    for (qint64 seq : seqs)
        rows.append(messageJson(chatId, seq, 9, QStringLiteral("m%1").arg(seq)));
    return rows;
}

// A value that is not an array comes out as an empty list, and an element that is not an integer
// as 0. A malformed body therefore fails the comparison in the test instead of crashing it.
QList<qint64> intsOf(const QJsonValue &list)
{
    QList<qint64> ints;
    for (const QJsonValue &v : list.toArray())
        ints.append(v.toInteger());
    return ints;
}

} // namespace

// Follows one chat through three calls of markRead: with something to mark, with nothing new, and
// without a link. Each part relies on the state the one before left behind, so their order
// matters.
TEST_F(ChatStoreTest, MarkReadSendsTheReadFrameOrFallsBackToTheApiWhenTheLinkIsDown)
{
    // The figures fit together: 12 messages, read up to 10, leave 2 unread. The marked_unread flag
    // is separate from that count and is cleared by a request of its own.
    QJsonObject group = chatJson(5, "group", 12, messageJson(5, 12, 9, "m12"));
    group.insert("my_last_read_seq", 10);
    group.insert("unread_count", 2);
    group.insert("marked_unread", true);
    // The file and the service are given the same chat and the same messages, so connecting has
    // nothing new to bring and the changes checked below come from markRead.
    seed(42, QJsonArray{group}, stored(5, range(1, 12)));
    serviceChats = QJsonArray{group};
    serveHistory(5, range(1, 12));
    QJsonObject unmarked = group;
    unmarked.insert("marked_unread", false);
    service.on("PUT", "/v1/chats/5/flags", FakeReply::json(unmarked));
    service.on("POST", "/v1/chats/5/read", FakeReply::json(QJsonObject{}));
    startOnline(42);

    store->room(5)->markRead();
    // Looked up right after the call, with no wait in between, so the checks see what markRead did
    // before the service could reply.
    const ChatPtr chat = store->chat(5);
    EXPECT_EQ(chat->unreadCount, 0) << "memory changes before any answer";
    EXPECT_EQ(chat->myLastReadSeq, 12);
    EXPECT_FALSE(chat->markedUnread);
    // One call leads to two sends: the read position goes as a frame over the socket, the cleared
    // flag as a PUT.
    ASSERT_TRUE(waitUntil([&] { return framesOfType("read").size() == 1; }));
    const QJsonObject read = framesOfType("read")[0];
    EXPECT_EQ(read.value("chat_id"), 5);
    EXPECT_EQ(read.value("seq"), 12);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/5/flags").size() == 1; }));
    // Compares the whole body as text, so an additional field would fail the check as well as a
    // wrong value.
    EXPECT_EQ(frameText(service.requestsTo("/v1/chats/5/flags")[0].json().toObject()), R"({"marked_unread":false})");

    // Position 12 is already marked and the flag already cleared. The pause gives an unwanted
    // frame or request time to show up before the counts are compared.
    store->room(5)->markRead();
    settle();
    EXPECT_EQ(framesOfType("read").size(), 1) << "nothing new to mark";
    EXPECT_TRUE(service.requestsTo("/v1/chats/5/read").isEmpty());

    // The link goes down; a newer message is marked over the API instead.
    answerReady = false;
    // answerReady is switched off before the socket closes. Otherwise a quick reconnect could
    // bring the link back, and the next mark would go out as a frame.
    socket()->close();
    ASSERT_TRUE(waitUntil([&] { return store->connectionStatus() != ConnectionStatus::online; }));
    // Only the chat record moves to 14; no message 13 or 14 is delivered. The 14 in the request
    // below therefore comes from the chat's lastSeq and not from the newest loaded message.
    editChat(5, [](Chat &c) { c.lastSeq = 14; });
    store->room(5)->markRead();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/5/read").size() == 1; }));
    EXPECT_EQ(frameText(service.requestsTo("/v1/chats/5/read")[0].json().toObject()), R"({"seq":14})");
    EXPECT_EQ(framesOfType("read").size(), 1);

    // The store is let go before the file is opened again, so the 14 is read from disk and not
    // from the store's memory.
    store.reset();
    auto db = LocalDb::open(42);
    EXPECT_EQ(db->loadChats().value(0).myLastReadSeq, 14);
}

// Covers both directions: what this user's typing sends, and what incoming typing frames show.
TEST_F(ChatStoreTest, TypingIsSentAtMostEveryThreeSecondsAndShownForOthersOnly)
{
    // Each chat has its own part: 5 is a group where someone else types, 6 is a private chat with
    // user 7, and 4 receives nothing but the user's own echo.
    const QJsonArray chats{chatJson(4, "group", 0), chatJson(5, "group", 0), chatJson(6, "private", 0, std::nullopt, 7)};
    seed(42, chats);
    // The group's typing text needs a name, so user 9 is put into the account's file before the
    // store starts.
    LocalDb::open(42)->saveUsers(QList<PublicUser>{PublicUser::fromJson(QJsonObject{{"id", 9}, {"name", "Ann Lee"}})});
    serviceChats = chats;
    startOnline(42);

    // The limit is kept per chat: the second call for 5 is swallowed, while the call for 6 goes
    // out although it follows at once. Three calls make two frames.
    store->room(5)->typing();
    store->room(5)->typing();
    store->room(6)->typing();
    ASSERT_TRUE(waitUntil([&] { return framesOfType("typing").size() == 2; }));
    // The wait ends as soon as two frames are there. Without the pause a late third one would slip
    // past the size check.
    settle();
    const QList<QJsonObject> sent = framesOfType("typing");
    ASSERT_EQ(sent.size(), 2) << "one frame per chat within three seconds";
    EXPECT_EQ(sent[0], QJsonObject({{"type", "typing"}, {"chat_id", 5}}));
    EXPECT_EQ(sent[1].value("chat_id"), 6);

    push(QJsonObject{{"type", "typing"}, {"chat_id", 5}, {"user_id", 9}});
    push(QJsonObject{{"type", "typing"}, {"chat_id", 6}, {"user_id", 7}});
    push(QJsonObject{{"type", "typing"}, {"chat_id", 4}, {"user_id", 42}}); // the own echo
    // The wait covers only chats 5 and 6. The echo for chat 4 was pushed last, so the pause lets
    // it be handled before its lack of effect is checked.
    ASSERT_TRUE(waitUntil([&] { return store->room(5)->isTyping() && store->room(6)->isTyping(); }));
    settle();
    // A group names the typist by the first word of the name, "Ann" from "Ann Lee". A private chat
    // leaves the name out, as there is just one other person.
    EXPECT_EQ(store->typingText(5), QStringLiteral("Ann is typing\u2026"));
    EXPECT_EQ(store->typingText(6), QStringLiteral("typing\u2026"));
    EXPECT_FALSE(store->room(4)->isTyping());
    EXPECT_EQ(store->typingText(4), std::nullopt);
}

// Uses the test access to ask for users directly, then counts the requests and compares their id
// lists. The handler answers for every id it is asked for, so an id that stays unknown was never
// requested.
TEST_F(ChatStoreTest, UnknownUsersAreFetchedInBatchesOfTwoHundred)
{
    startOnline(42);
    service.on("GET", "/v1/users", [](const FakeRequest &request) {
        QJsonArray users;
        for (const QString &id : QUrlQuery(QUrl(request.path).query()).queryItemValue("ids").split(','))
            users.append(QJsonObject{{"id", id.toLongLong()}, {"name", "User " + id}});
        return FakeReply::json(users);
    });
    // Reads the ids of the request at index i back from its query. They are sorted because the
    // store collects ids in no fixed order. The request must already have arrived, which is why
    // each use follows a wait for the count.
    const auto idsAsked = [&](qsizetype i) {
        QList<qint64> ids;
        const QString list = QUrlQuery(QUrl(service.requestsTo("/v1/users")[i].path).query()).queryItemValue("ids");
        for (const QString &id : list.split(','))
            ids.append(id.toLongLong());
        std::sort(ids.begin(), ids.end());
        return ids;
    };

    // Calls within 250 ms join one request; the own id is never asked for.
    ChatStoreTestAccess::needUsers(*store, {7, 8, 42});
    // Five ids go in over the two calls. The repeated 7 is merged and the own id 42 dropped, which
    // leaves 7, 8 and 9 in a single request.
    ChatStoreTestAccess::needUsers(*store, {9, 7});
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/users").size() == 1; }));
    EXPECT_EQ(idsAsked(0), (QList<qint64>{7, 8, 9}));
    // The request is recorded before its answer has been taken in, so the user needs a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return store->user(9) != nullptr; }));
    EXPECT_EQ(store->user(9)->name, "User 9");
    ChatStoreTestAccess::needUsers(*store, {8, 9});
    // 400 ms outlasts the 250 ms in which calls are joined, so a request for 8 or 9 would have
    // been seen by now.
    settle(400ms);
    EXPECT_EQ(service.requestsTo("/v1/users").size(), 1) << "known users are not asked again";

    // 250 ids, from 1000 to 1249, need two requests: 200 in the first and the remaining 50 in the
    // second.
    QSet<qint64> many;
    for (qint64 id = 1000; id < 1250; ++id)
        many.insert(id);
    ChatStoreTestAccess::needUsers(*store, many);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/users").size() == 2; }));
    // Just the size is checked here, because which 200 ids go first is not fixed. The contents are
    // checked once both requests are in.
    EXPECT_EQ(idsAsked(1).size(), 200);
    // One second ends well within the two second gap. The wait after it then allows up to three
    // more seconds for the rest.
    settle(1000ms);
    EXPECT_EQ(service.requestsTo("/v1/users").size(), 2) << "the rest waits two seconds";
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/users").size() == 3; }, 3s));
    EXPECT_EQ(idsAsked(2).size(), 50);
    // Joined and sorted, the two lists must equal the full range, which shows that no id was lost
    // and none was asked for twice.
    QList<qint64> all = idsAsked(1) + idsAsked(2);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, range(1000, 1249));
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(many.begin(), many.end(), [&](qint64 id) { return store->user(id) != nullptr; });
    }));

    store.reset();
    // 3 users from the first part and 250 from the second make 253.
    EXPECT_EQ(LocalDb::open(42)->loadUsers().size(), 253) << "fetched users are kept for the next start";
}

// Takes the view reports through a failure, a second attempt and a success, and follows the
// resulting counts into memory and the file.
TEST_F(ChatStoreTest, ViewsAreReportedInBatchesOnceAndAgainAfterAFailure)
{
    const QJsonArray chats{chatJson(5, "channel", 150, messageJson(5, 150, 9, "m150"))};
    seed(42, chats, stored(5, range(1, 150)));
    serviceChats = chats;
    serveHistory(5, range(1, 150));
    // Both batches of the first round are answered with an error, so none of the 150 views counts
    // as reported afterwards.
    service.on("POST", "/v1/chats/5/views", FakeReply::error(500, "internal"));
    startOnline(42);
    ASSERT_TRUE(store->room(5)->findBySeq(150)) << "the newest page is loaded at start";

    for (qint64 seq = 1; seq <= 150; ++seq)
        store->room(5)->reportView(seq);
    // Neither the repeated 3 nor a message without a seq may add anything. The batches below hold
    // exactly 1 to 100 and 101 to 150.
    store->room(5)->reportView(3);
    store->room(5)->reportView(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/chats/5/views").size() == 2; }, 3s));
    // Also shows that a failed batch is not sent again by itself during the pause; it takes a new
    // view of the message.
    settle();
    QList<FakeRequest> asked = service.requestsTo("/v1/chats/5/views");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(intsOf(asked[0].json()["seqs"]), range(1, 100));
    EXPECT_EQ(intsOf(asked[1].json()["seqs"]), range(101, 150));

    // The failed batch is reported again when seen again; a report that went through is not.
    service.on("POST", "/v1/chats/5/views", FakeReply::json(QJsonObject{{"149", 10}, {"150", 11}}));
    // The new answer maps each seq to its view count: 149 to 10 and 150 to 11. Only these two are
    // seen again, so the third request must hold just them and not the other failed ones.
    store->room(5)->reportView(149);
    store->room(5)->reportView(150);
    ASSERT_TRUE(waitUntil([&] { return store->room(5)->findBySeq(150)->views == 11; }, 3s));
    EXPECT_EQ(store->room(5)->findBySeq(149)->views, 10);
    asked = service.requestsTo("/v1/chats/5/views");
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(intsOf(asked[2].json()["seqs"]), (QList<qint64>{149, 150}));
    // 150 has gone through by now, so seeing it again must not queue it. The long pause gives a
    // wrongly queued report time to leave.
    store->room(5)->reportView(150);
    settle(1800ms);
    EXPECT_EQ(service.requestsTo("/v1/chats/5/views").size(), 3);

    store.reset();
    // The newest message is 150. If the file held none, value(0) would give a default record and
    // the check would fail without a crash.
    EXPECT_EQ(LocalDb::open(42)->latestMessages(5, 1).value(0).views, 11);
}

TEST_F(ChatStoreTest, MembersAndBotDescriptionsAreFetchedOnceAndFailuresReachTheCaller)
{
    startOnline(42);
    const QJsonArray list{QJsonObject{{"user", QJsonObject{{"id", 7}, {"name", "Bo Ek"}}}, {"role", "admin"}}};
    service.on("GET", "/v1/chats/5/members", FakeReply::json(list));
    service.on("GET", "/v1/users/8/bot", FakeReply::json(QJsonObject{{"about", "Helps"}, {"commands", QJsonArray{}}}));
    service.on("GET", "/v1/users/9/bot", FakeReply::error(500, "internal"));

    // An empty optional means the members were never fetched, which differs from a fetched list
    // that is empty.
    EXPECT_EQ(store->room(5)->cachedMembers(), std::nullopt);
    const QList<Member> members = run(store->room(5)->members());
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].role, "admin");
    // The second call gives the same list while the request count stays at 1, so it was served
    // from what the first call kept.
    EXPECT_EQ(run(store->room(5)->members()), members);
    EXPECT_EQ(service.requestsTo("/v1/chats/5/members").size(), 1);
    EXPECT_EQ(store->room(5)->cachedMembers(), members);
    // The people in a member list also become known users, without a request to the users
    // endpoint.
    ASSERT_TRUE(store->user(7));
    EXPECT_EQ(store->user(7)->name, "Bo Ek");
    // Passing true skips the kept list and asks the service again, so the count rises to 2.
    run(store->room(5)->members(true));
    EXPECT_EQ(service.requestsTo("/v1/chats/5/members").size(), 2);

    EXPECT_EQ(run(store->botInfo(8)).about, "Helps");
    run(store->botInfo(8));
    EXPECT_EQ(service.requestsTo("/v1/users/8/bot").size(), 1);
    EXPECT_TRUE(store->cachedBotInfo(8));
    // The error reaches the awaiting caller as an exception, and nothing is kept for user 9, so a
    // failure is not mistaken for a description.
    EXPECT_THROW(run(store->botInfo(9)), ApiException);
    EXPECT_EQ(store->cachedBotInfo(9), std::nullopt);
}

TEST_F(ChatStoreTest, EachIncomingMessageEarnsTheSoundItsChatAndSenderCallFor)
{
    // The mute ends far in the future, so it is in force while the test runs.
    QJsonObject muted = chatJson(4, "group", 0);
    muted.insert("muted_until", "2099-01-01T00:00:00Z");
    const QJsonArray chats{chatJson(1, "private", 1, messageJson(1, 1, 7, "m1"), 7), chatJson(2, "private", 0, std::nullopt, 8),
                           chatJson(3, "group", 0), muted, chatJson(5, "channel", 0)};
    // An own message of this device waiting for its acknowledgement in the open chat.
    QJsonObject pending = messageJson(1, std::nullopt, 42, "mine", 2, "own-1");
    pending.insert("status", "pending");
    seed(42, chats, {messageJson(1, 1, 7, "m1"), pending});
    LocalDb::open(42)->saveUsers(QList<PublicUser>{
        PublicUser::fromJson(QJsonObject{{"id", 7}, {"name", "Ann"}}),
        PublicUser::fromJson(QJsonObject{{"id", 8}, {"name", "Helper"}, {"is_bot", true}, {"is_verified", true}}),
        PublicUser::fromJson(QJsonObject{{"id", 10}, {"name", "Quizbot"}, {"is_bot", true}}),
    });
    serviceChats = chats;
    serveHistory(1, {1});
    startOnline(42);
    // Chat 1 counts as the open one, which is why its messages earn other sounds than those
    // arriving elsewhere.
    store->openChatId = 1;
    UserSettings settings;
    settings.notifyPrivate = settings.notifyChannels = true;
    settings.notifyGroups = false;
    ChatStoreTestAccess::noteNotifySettings(*store, settings);

    // The edit carries seq 2, the message delivered by the first case, so it has something to
    // change only after that case has run.
    QJsonObject edited = messageJson(1, 2, 7, "hi, edited");
    edited.insert("edited_at", isoAt(5));
    // An empty sound means silence is expected. The cases share one store and run in order: a
    // repeat is only a repeat because the case before it delivered the same frame.
    struct Case {
        const char *what;
        const char *type;
        QJsonObject message;
        std::optional<QString> sound;
    };
    const QList<Case> cases{
        {"a person in the open chat", "message", messageJson(1, 2, 7, "hi"), "in"},
        {"a bot in the open chat", "message", messageJson(1, 3, 10, "beep"), "bot"},
        {"the same message again", "message", messageJson(1, 3, 10, "beep"), std::nullopt},
        {"an edit in the open chat", "message_edited", edited, "edit"},
        {"the same edit again", "message_edited", edited, std::nullopt},
        {"the own message acknowledged", "ack", messageJson(1, 4, 42, "mine", 2, "own-1"), "out"},
        {"a verified bot elsewhere", "message", messageJson(2, 1, 8, "notice"), "notice"},
        {"a muted group", "message", messageJson(4, 1, 9, "shh"), std::nullopt},
        {"a group with group sounds off", "message", messageJson(3, 1, 9, "quiet"), std::nullopt},
        {"a channel with channel sounds on", "message", messageJson(5, 1, 9, "post"), "other"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Sounds are collected across the whole test, so the list is emptied before each frame to
        // count that frame alone.
        sounds.clear();
        push(QJsonObject{{"type", c.type}, {"message", c.message}});
        const qint64 chatId = c.message.value("chat_id").toInteger();
        const qint64 seq = c.message.value("seq").toInteger();
        // The chat must have reached the seq, and if its messages are loaded, the text must match
        // too; for an edit only the text tells that it has arrived. For a repeated frame the
        // condition holds at once.
        ASSERT_TRUE(waitUntil([&] {
            const MessagePtr m = store->room(chatId)->findBySeq(seq);
            return store->chat(chatId) && store->chat(chatId)->lastSeq >= seq &&
                   (!store->room(chatId)->ready() || (m && m->text == c.message.value("text").toString()));
        }));
        // Needed for the silent cases above all: when the wait ends immediately, the frame may not
        // have been handled yet.
        settle(50ms);
        EXPECT_EQ(sounds, c.sound ? QStringList{*c.sound} : QStringList{});
    }
}

TEST_F(ChatStoreTest, APrivateChatsPeerAndTheUserThemselfAreNamedBeforeAnyUserIsFetched)
{
    // The reply banner, reply quotes, service texts and previews read names through the label
    // lookup: the peer of a private chat is known from the chat itself, and the user, whose own
    // record is never fetched, from their notes chat.
    serviceChats.append(chatJson(5, "private", 1, messageJson(5, 1, 105, "hi", 5), 105));
    // The notes chat has the user, 42, as its own peer, and that is where the name "Person 42"
    // below can come from.
    QJsonObject notes = chatJson(9, "private", 0, std::nullopt, 42);
    notes.insert("notes", true);
    serviceChats.append(notes);
    startOnline(42);
    const LabelReads reads = store->labelReads();
    EXPECT_EQ(labels::nameOf(reads, 105), "Person 105");
    EXPECT_EQ(labels::nameOf(reads, 42), "You");
    // With false as the third argument the lookup gives the user's real name instead of "You". An
    // id found nowhere, such as 999, becomes "Someone".
    EXPECT_EQ(labels::nameOf(reads, 42, false), "Person 42");
    EXPECT_EQ(labels::nameOf(reads, 999), "Someone");
}
