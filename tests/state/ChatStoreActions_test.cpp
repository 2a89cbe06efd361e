// Actions on existing messages end to end: edit, delete for everyone and for oneself, reactions
// (shown at once, rolled back when the newest request fails), pins and forwards.
#include "ChatStoreFixture.h"

#include "api/ApiException.h"
#include "util/Detached.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Builds the body with which the fake service answers a reaction request. The entries go into a
// JSON array, so they keep the order given here, and the tests compare that order too.
QJsonObject reactionsAnswer(const QList<std::pair<QString, int>> &counts)
{
    QJsonArray list;
    for (const auto &[emoji, count] : counts) {
        QJsonObject entry;
        entry.insert("emoji", emoji);
        entry.insert("count", count);
        list.append(entry);
    }
    QJsonObject answer;
    answer.insert("reactions", list);
    return answer;
}

// Flattens the reactions to plain pairs, so that one comparison covers emoji, count, order and the
// number of entries.
QList<std::pair<QString, qint64>> countsOf(const ChatMessage &message)
{
    QList<std::pair<QString, qint64>> counts;
    for (const ReactionCount &c : message.reactions)
        counts.append({c.emoji, c.count});
    return counts;
}

} // namespace

// Gives the tests below a common start. A test calls `startWithChats` first and works on the
// running store; a test that also checks the account's file does so at its end, because the store
// is taken down before the file is read.
class ChatStoreActionsTest : public ChatStoreTest {
protected:
    // A group (1), a channel (2) and a private chat (3), each with messages 1 to 3 loaded.
    void startWithChats()
    {
        // Gathers the messages of all three chats for the file. The newest message of a chat
        // serves a second time as the last message in its chat entry.
        QList<QJsonObject> stored;
        QJsonArray chats;
        const char *types[] = {"group", "channel", "private"};
        for (qint64 chat = 1; chat <= 3; ++chat) {
            // Messages 1 and 2 come from user 7 and message 3 from 42, the account itself. Their
            // texts are "m1" to "m3", which the tests use to see that a message was left alone.
            for (int seq = 1; seq <= 3; ++seq)
                stored.append(messageJson(chat, seq, seq == 3 ? 42 : 7, QStringLiteral("m%1").arg(seq), seq));
            // The inner loop has just ended, so `stored.last()` is message 3 of this very chat.
            // Just the private chat gets a peer, user 7.
            chats.append(chatJson(chat, types[chat - 1], 3, stored.last(), chat == 3 ? 7 : 0));
        }
        // The file and the fake service hold the same chat list, so the sync at the start has
        // nothing to drop. A group that the service did not list would be forgotten.
        seed(42, chats, stored);
        serviceChats = chats;
        startOnline(42);
        for (qint64 chat = 1; chat <= 3; ++chat)
            run(store->room(chat)->prime());
    }

    // Reads the newest rows of a chat, at most 60, as a later start would find them. It destroys
    // the store first, so a test must not use `store` after this call. The rows come oldest first:
    // with three messages, index 2 is message 3.
    QList<ChatMessage> storedRows(qint64 chatId)
    {
        store.reset();
        return LocalDb::open(42)->latestMessages(chatId, 60);
    }
};

TEST_F(ChatStoreActionsTest, AnEditAsksTheServiceAndTakesItsCopy)
{
    startWithChats();
    QJsonObject edited = messageJson(1, 3, 42, "better", 3, "c-1-3");
    edited.insert("edited_at", isoAt(9));
    service.on("PATCH", "/v1/chats/1/messages/3", FakeReply::json(edited));
    // The range of 6 from offset 0 fits "better" as it is sent, not "  better " as it is typed.
    // The text is trimmed on the way, while the entities go out as the caller gave them.
    QJsonObject bold;
    bold.insert("type", "bold");
    bold.insert("offset", 0);
    bold.insert("length", 6);
    // Held across the edit, so that the checks below can compare the old record with the new one
    // by pointer as well as by content.
    const MessagePtr message = store->room(1)->findBySeq(3);
    run(store->room(message->chatId)->edit(message, "  better ", QJsonArray{bold}));

    const QList<FakeRequest> asked = service.requestsTo("/v1/chats/1/messages/3");
    ASSERT_EQ(asked.size(), 1);
    QJsonObject body;
    body.insert("text", "better");
    body.insert("entities", QJsonArray{bold});
    EXPECT_EQ(asked[0].json(), body);
    // The service's copy is merged into a new record; the one held before stays as it was.
    const MessagePtr merged = store->room(1)->findBySeq(3);
    EXPECT_NE(merged, message) << "a new record";
    EXPECT_EQ(merged->text, "better");
    EXPECT_TRUE(merged->editedAt);
    EXPECT_EQ(message->text, "m3");
    EXPECT_FALSE(message->editedAt);

    // A refusal changes nothing.
    service.on("PATCH", "/v1/chats/1/messages/2", FakeReply::error(403, "not_allowed"));
    // The refusal reaches the caller as an exception. The message is then looked up afresh, which
    // would show a text that had been changed before the answer came.
    EXPECT_THROW(run(store->room(1)->edit(store->room(1)->findBySeq(2), "nope", {})), ApiException);
    EXPECT_EQ(store->room(1)->findBySeq(2)->text, "m2");
    // Index 2 is message 3: the merged copy has to be in the file too, not just in the room.
    EXPECT_EQ(storedRows(1)[2].text, "better");
}

TEST_F(ChatStoreActionsTest, DeletingForEveryoneAndForOneself)
{
    startWithChats();
    // The answers carry no message, so the deleted mark and its empty text checked below are not
    // taken from them.
    for (const char *route : {"/v1/chats/1/messages/2", "/v1/chats/2/messages/2"})
        service.on("DELETE", route, FakeReply::json(QJsonObject{}));
    service.on("POST", "/v1/chats/3/messages/hide", FakeReply::json(QJsonObject{}));

    // In a group a deleted mark stays; a channel post goes.
    run(store->room(1)->deleteForEveryone(store->room(1)->findBySeq(2)));
    const MessagePtr mark = store->room(1)->findBySeq(2);
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->deleted);
    EXPECT_TRUE(mark->text.isEmpty());
    run(store->room(2)->deleteForEveryone(store->room(2)->findBySeq(2)));
    EXPECT_FALSE(store->room(2)->findBySeq(2));
    // Messages 1 and 3 are left. The same request in the group kept all three places, so the
    // chat's type decides whether a mark remains.
    EXPECT_EQ(store->room(2)->messages().size(), 2);

    // Hiding for oneself: the sequenced ones through the service, the unsent one discarded.
    service.setWebSocketUpgrade(false);
    // New connections are refused before the socket is cut. In the other order the store could
    // reconnect at once and send the message that has to stay unsent here.
    socket()->abort();
    ASSERT_TRUE(waitUntil([&] { return store->connectionStatus() != ConnectionStatus::online; }));
    ASSERT_TRUE(run(store->room(3)->send("unsent")));
    const MessagePtr unsent = store->room(3)->messages().last();
    // The unsent message stands between the two others on purpose. The request must leave it out
    // and keep the order of the rest, which gives the seqs 3 and 1.
    run(store->room(3)->deleteForMe({store->room(3)->findBySeq(3), unsent, store->room(3)->findBySeq(1)}));
    const QList<FakeRequest> hidden = service.requestsTo("/v1/chats/3/messages/hide");
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0].json().toObject().value("seqs"), (QJsonArray{3, 1}));
    ASSERT_EQ(store->room(3)->messages().size(), 1);
    EXPECT_EQ(store->room(3)->messages()[0]->seq, 2);
    // Message 3 was the chat's last message and is now hidden, so the chat has to fall back to
    // message 2, the one that remains.
    EXPECT_EQ(store->chat(3)->lastMessage->seq, 2) << "the last message is mended";

    // A refused delete keeps the message.
    service.on("DELETE", "/v1/chats/1/messages/1", FakeReply::error(403, "not_allowed"));
    EXPECT_THROW(run(store->room(1)->deleteForEveryone(store->room(1)->findBySeq(1))), ApiException);
    EXPECT_FALSE(store->room(1)->findBySeq(1)->deleted);

    // The marked message still has its row, so the group keeps three rows and index 1 is message
    // 2. This call ends the store; the checks after it read the file directly.
    const QList<ChatMessage> group = storedRows(1);
    ASSERT_EQ(group.size(), 3);
    EXPECT_TRUE(group[1].deleted);
    auto db = LocalDb::open(42);
    // The range 1 to 10 spans the whole channel. Rows 1 and 3 are found, so the deleted post has
    // left the file as well.
    EXPECT_EQ(db->seqsBetween(2, 1, 10).size(), 2);
    const QList<ChatMessage> rest = db->latestMessages(3, 60);
    ASSERT_EQ(rest.size(), 1) << "neither the hidden nor the unsent one is kept";
    EXPECT_EQ(rest[0].seq, 2);
}

TEST_F(ChatStoreActionsTest, AReactionShowsAtOnceAndOnlyTheNewestRequestSettlesIt)
{
    startWithChats();
    // This record is handed to `react` in all the cases below, even after the store has replaced
    // its own. Results are therefore read through `stored`, not through this pointer.
    const MessagePtr message = store->room(1)->findBySeq(1);
    // The store's record now (a change replaces it).
    const auto stored = [&] { return store->room(1)->findBySeq(1); };
    ReactionCount heart;
    heart.emoji = "❤";
    heart.count = 2;
    editMessage(message, [&](ChatMessage &m) { m.reactions = {heart}; });

    struct Step {
        QString emoji;
        FakeReply answer;
    };
    // The answer is held back for 300 ms, so the second request is made while the first is still
    // open. Its heart count of 3 appears in neither expected list, which would give it away if the
    // overtaken answer were applied.
    const FakeReply slowHeartAndThumb = [] {
        FakeReply r = FakeReply::json(reactionsAnswer({{"❤", 3}, {"👍", 1}}));
        r.headDelay = 300ms;
        return r;
    }();
    // In the first case the heart stays at 2 and the thumb shows 1 until the service says 5. In
    // the second a heart goes from 2 to 3 and back to 2 on the refusal. In the last two, the fire
    // takes the place of the thumb: the thumb drops from 1 to 0 and its entry goes, so two hearts
    // and one fire show at once.
    const struct {
        const char *name;
        QList<Step> steps;
        QList<std::pair<QString, qint64>> shown;  // right after the last request was made
        QList<std::pair<QString, qint64>> settled;
        std::optional<QString> mine;
        bool fails; // the newest request's error reaches its caller
    } cases[] = {
        {"one request, taken from the service", {{"👍", FakeReply::json(reactionsAnswer({{"❤", 2}, {"👍", 5}}))}},
         {{"❤", 2}, {"👍", 1}}, {{"❤", 2}, {"👍", 5}}, "👍", false},
        {"a refused request rolls back", {{"❤", FakeReply::error(500, "oops")}},
         {{"❤", 3}}, {{"❤", 2}}, std::nullopt, true},
        {"two quick requests: only the second counts",
         {{"👍", slowHeartAndThumb}, {"🔥", FakeReply::json(reactionsAnswer({{"❤", 2}, {"🔥", 1}}))}},
         {{"❤", 2}, {"🔥", 1}}, {{"❤", 2}, {"🔥", 1}}, "🔥", false},
        {"the first of two fails: nothing is rolled back",
         {{"👍", FakeReply::error(500, "oops")}, {"🔥", FakeReply::json(reactionsAnswer({{"❤", 4}, {"🔥", 1}}))}},
         {{"❤", 2}, {"🔥", 1}}, {{"❤", 4}, {"🔥", 1}}, "🔥", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the message back to two hearts and no own reaction, since the case before may have
        // left both changed.
        editMessage(message, [&](ChatMessage &m) {
            m.reactions = {heart};
            m.myReaction.reset();
        });
        service.clearRequests();
        int ended = 0;
        QStringList errors;
        for (const Step &step : c.steps) {
            // One answer is queued per step on the same route, so the first request gets the first
            // step's answer and the second request the second's.
            service.once("PUT", "/v1/chats/1/messages/1/reaction", step.answer);
            // Starts the request without waiting for it, so that the next step can overtake it.
            // The lambda captures nothing and takes parameters instead: a coroutine keeps its
            // parameters in its own frame, while captures would die with the temporary lambda at
            // the end of this statement.
            startDetached(
                [](ChatStore *s, MessagePtr m, QString emoji, int *done, QStringList *failed) -> QCoro::Task<> {
                    try {
                        co_await s->room(m->chatId)->react(m, emoji);
                    } catch (const ApiException &e) {
                        failed->append(e.code);
                    }
                    *done += 1;
                }(store.get(), message, step.emoji, &ended, &errors),
                "react");
        }
        // Nothing has been waited for since the last request was started, so these counts are the
        // store's own reckoning and not the service's.
        EXPECT_EQ(countsOf(*stored()), c.shown);
        ASSERT_TRUE(waitUntil([&] { return ended == int(c.steps.size()); }, 5s));
        EXPECT_EQ(countsOf(*stored()), c.settled);
        EXPECT_EQ(stored()->myReaction, c.mine);
        // In the last case the first request does fail with "oops", yet the list must be empty:
        // the error of an overtaken request is kept from its caller.
        EXPECT_EQ(errors, c.fails ? QStringList{"oops"} : QStringList{});
        QStringList sent;
        for (const FakeRequest &r : service.requestsTo("/v1/chats/1/messages/1/reaction"))
            sent.append(r.json().toObject().value("emoji").toString());
        QStringList asked;
        for (const Step &step : c.steps)
            asked.append(step.emoji);
        EXPECT_EQ(sent, asked) << "one after another, in the order made";
    }

    // The same emoji again takes the reaction back; an entry that drops to 0 goes.
    editMessage(message, [](ChatMessage &m) {
        m.reactions = {};
        m.myReaction = "👍";
    });
    service.once("PUT", "/v1/chats/1/messages/1/reaction", FakeReply::json(reactionsAnswer({})));
    run(store->room(message->chatId)->react(message, "👍"));
    // A default `QJsonValue` is null, whereas a missing member reads as undefined and would not be
    // equal. Taking a reaction back thus has to send the emoji as an explicit null.
    EXPECT_EQ(service.requestsTo("/v1/chats/1/messages/1/reaction").last().json().toObject().value("emoji"),
              QJsonValue());
    EXPECT_TRUE(stored()->reactions.isEmpty());
    EXPECT_FALSE(stored()->myReaction);
}

TEST_F(ChatStoreActionsTest, PinsFollowTheServicesSuccess)
{
    startWithChats();
    // The answer names no pins, so the lists expected below are worked out by the store from its
    // own requests.
    service.on("POST", "/v1/chats/1/pin", FakeReply::json(QJsonObject{}));
    // The store's record now (a change replaces it).
    const auto chat = [&] { return store->chat(1); };
    run(store->room(1)->pin(2, false));
    run(store->room(1)->pin(3, false));
    run(store->room(1)->pin(2, false));
    // The list grows to 2, then to 2 and 3. Pinning 2 again takes it out and appends it, which
    // leaves 3 and 2; the unpin after that leaves just 2.
    EXPECT_EQ(chat()->pinnedSeqs, (QList<qint64>{3, 2})) << "a pin again moves to the end";
    run(store->room(1)->pin(3, true));
    EXPECT_EQ(chat()->pinnedSeqs, (QList<qint64>{2}));
    QJsonObject body;
    body.insert("seq", 3);
    body.insert("unpin", true);
    EXPECT_EQ(service.requestsTo("/v1/chats/1/pin").last().json(), body);

    // Replaces the answer given to the earlier pins. The refused pin of message 1 must not show up
    // in the list, either in memory or in the file.
    service.on("POST", "/v1/chats/1/pin", FakeReply::error(403, "not_allowed"));
    EXPECT_THROW(run(store->room(1)->pin(1, false)), ApiException);
    EXPECT_EQ(chat()->pinnedSeqs, (QList<qint64>{2}));
    store.reset();
    // The loop below checks something just when chat 1 is among the rows, so the count is tested
    // first to keep a missing chat from passing unnoticed.
    EXPECT_EQ(LocalDb::open(42)->loadChats().size(), 3);
    for (const Chat &stored : LocalDb::open(42)->loadChats()) {
        if (stored.id == 1) {
            EXPECT_EQ(stored.pinnedSeqs, (QList<qint64>{2}));
        }
    }
}

TEST_F(ChatStoreActionsTest, AForwardIsSentByTheServiceAndMergedIntoTheTarget)
{
    startWithChats();
    QJsonObject copy = messageJson(3, 4, 42, "", 20);
    QJsonObject from;
    from.insert("chat_id", 1);
    from.insert("seq", 2);
    copy.insert("forward", from);
    // The client id is made up by the store for this request, so the answer is built when the
    // request arrives and echoes the id it carried.
    service.on("POST", "/v1/chats/3/messages", [&](const FakeRequest &request) {
        QJsonObject answer = copy;
        answer.insert("client_msg_id", request.json().toObject().value("client_msg_id"));
        return FakeReply::json(answer);
    });
    run(store->forward(store->room(1)->findBySeq(2), 3, true));
    const QList<FakeRequest> asked = service.requestsTo("/v1/chats/3/messages");
    ASSERT_EQ(asked.size(), 1);
    QJsonObject body = asked[0].json().toObject();
    // `take` removes the generated id, of which just the length is known in advance. What is left
    // can then be compared as a whole, so an extra member in the body would fail the test.
    EXPECT_EQ(body.take("client_msg_id").toString().size(), 36);
    QJsonObject expected;
    expected.insert("text", "");
    expected.insert("forward_from_chat_id", 1);
    expected.insert("forward_from_seq", 2);
    expected.insert("forward_plain", true);
    EXPECT_EQ(body, expected);
    ASSERT_TRUE(store->room(3)->findBySeq(4));
    EXPECT_EQ(store->chat(3)->lastSeq, 4);
    // Compares the pointers: the chat list and the room have to share one record, not two equal
    // copies.
    EXPECT_EQ(store->chat(3)->lastMessage, store->room(3)->findBySeq(4));

    // Media the service no longer has and this device has not cached cannot be forwarded.
    QJsonObject photo;
    photo.insert("id", "m-old");
    photo.insert("kind", "photo");
    // Gives the photo to the loaded record of message 1, as the seeded messages carry text alone.
    editMessage(store->room(1)->findBySeq(1), [&](ChatMessage &m) { m.media = MediaInfo::fromJson(photo); });
    service.on("POST", "/v1/chats/3/messages", FakeReply::error(410, "media_expired"));
    try {
        run(store->forward(store->room(1)->findBySeq(1), 3));
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.status, 410);
        EXPECT_EQ(e.code, "media_expired");
        // The fake answer holds a status and a code but no such sentence, so the store has to
        // supply it.
        EXPECT_EQ(e.detail, "This can't be forwarded: the file is no longer available. Ask for it to be sent again.");
    }
    EXPECT_TRUE(media.isGone(*store->room(1)->findBySeq(1)->media)) << "marked gone for the next try";
    // Three seeded messages and the first forward make four; the failed one leaves no trace in the
    // target chat.
    EXPECT_EQ(store->room(3)->messages().size(), 4);

    store.reset();
    EXPECT_EQ(LocalDb::open(42)->maxSeq(3), 4);
}

TEST_F(ChatStoreActionsTest, ForwardingToManyChatsGoesOnPastARefusalAndWaitsOutTheRateLimit)
{
    // The pauses are static members and would stay changed for later tests. The old values are
    // read when this object is made, so it must stand before the assignments, and the destructor
    // puts them back even when an assertion leaves the test early.
    struct Restore {
        std::chrono::milliseconds shortPause = ChatStore::forwardPauseShort;
        std::chrono::milliseconds longPause = ChatStore::forwardPauseLong;
        ~Restore()
        {
            ChatStore::forwardPauseShort = shortPause;
            ChatStore::forwardPauseLong = longPause;
        }
    } restore;
    ChatStore::forwardPauseShort = 1ms;
    ChatStore::forwardPauseLong = 2ms;
    startWithChats();
    // Chat 3 is limited twice before it takes each message; chat 2 refuses; chat 1 takes all.
    int limited = 0;
    for (qint64 target : {1, 2, 3}) {
        // `target` is captured by value because the loop variable is gone by the time a request
        // arrives. The counter and the fixture outlive the calls and are captured by reference.
        service.on("POST", QStringLiteral("/v1/chats/%1/messages").arg(target), [&, target](const FakeRequest &request) {
            if (target == 2)
                return FakeReply::error(403, "not_allowed", QStringLiteral("You can't post here."));
            // The counter runs over all requests to chat 3: 0 and 1 are limited and 2 passes, 3
            // and 4 are limited and 5 passes, and so on. Three messages thus take nine requests.
            if (target == 3 && limited++ % 3 != 2)
                return FakeReply::error(429, "rate_limited");
            // The seq grows with the requests made to this route, which keeps the copies apart
            // from one another and from the seeded messages 1 to 3.
            QJsonObject answer = messageJson(target, 100 + service.requestsTo(request.route()).size(), 42, "", 30,
                                             request.json().toObject().value("client_msg_id").toString());
            return FakeReply::json(answer);
        });
    }
    QList<int> progress;
    const QList<MessagePtr> messages{store->room(1)->findBySeq(1), store->room(1)->findBySeq(2), store->room(1)->findBySeq(3)};
    const ForwardOutcome outcome =
        run(store->forwardMany(messages, {3, 2, 1}, false, [&](int done) { progress.append(done); }));
    ForwardOutcome expected;
    // `done` counts chats that took everything: chat 3 and chat 1. The refused chat 2 in between
    // adds nothing and makes no progress call, hence the two calls with 1 and 2.
    expected.done = 2;
    expected.total = 3;
    expected.failedChatId = 2;
    expected.error = "You can't post here.";
    EXPECT_EQ(outcome, expected);
    EXPECT_EQ(progress, (QList<int>{1, 2}));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/messages").size(), 9) << "each message after two waits";
    EXPECT_EQ(service.requestsTo("/v1/chats/2/messages").size(), 1) << "the first refusal ends that chat";
    EXPECT_EQ(store->room(1)->messages().size(), 6);

    // A refusal without detail names its code; a limit that never lifts fails after 40 waits.
    service.on("POST", "/v1/chats/2/messages", FakeReply::error(403, "not_allowed"));
    service.on("POST", "/v1/chats/3/messages", FakeReply::error(429, "rate_limited"));
    // Drops the nine requests of the first round from the record, so that the count at the end
    // belongs to this round alone.
    service.clearRequests();
    const ForwardOutcome refused = run(store->forwardMany({messages[0]}, {2, 3}, false));
    EXPECT_EQ(refused.done, 0);
    // Both chats fail in this round, but the outcome names the first failure and its error. The 41
    // requests to chat 3 are one attempt and one more after each of the 40 waits.
    EXPECT_EQ(refused.failedChatId, 2);
    EXPECT_EQ(refused.error, "Couldn't forward (not_allowed)");
    EXPECT_FALSE(refused.aborted);
    EXPECT_EQ(service.requestsTo("/v1/chats/3/messages").size(), 41);
}

TEST_F(ChatStoreActionsTest, APressedButtonYieldsTheBotsAnswerWhicheverComesFirst)
{
    struct Restore {
        std::chrono::milliseconds wait = ChatStore::buttonAnswerWait;
        ~Restore() { ChatStore::buttonAnswerWait = wait; }
    } restore;
    // Long enough for the late answer, which is pushed after 100 ms, and short enough that the
    // case without an answer ends soon.
    ChatStore::buttonAnswerWait = 300ms;
    startWithChats();
    const auto answerEvent = [](const QString &id, const QString &text) {
        QJsonObject e;
        e.insert("type", "callback_answer");
        e.insert("id", id);
        e.insert("text", text);
        return e;
    };
    InlineButton button;
    button.text = "Go";
    button.callbackData = "go";
    const struct {
        const char *name;
        bool early;             // the answer event comes before the press returns
        std::optional<QString> late; // the answer event comes while the press waits
        QString text;           // "" for an empty answer
    } cases[] = {
        {"the answer came before the press returned", true, std::nullopt, "early"},
        {"the answer comes while it waits", false, QString("late"), "late"},
        {"no answer in time", false, std::nullopt, ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id per case keeps an answer left over from one press from being taken for the
        // next one.
        const QString id = QStringLiteral("cb-%1").arg(++n);
        QJsonObject pressed;
        pressed.insert("id", id);
        FakeReply reply = FakeReply::json(pressed);
        // The event goes out while the reply that names its id is held back for 200 ms. The store
        // cannot match the two yet and has to keep the answer until the press returns.
        if (c.early) {
            reply.headDelay = 200ms;
            push(answerEvent(id, "early"));
        }
        service.once("POST", "/v1/chats/1/messages/1/callback", reply);
        // Here the reply is not delayed, so the press already waits when the timer fires. `c` may
        // be captured by reference because `run` below does not return before the press is over.
        if (c.late) {
            QTimer::singleShot(100ms, &service, [&, id] { push(answerEvent(id, *c.late)); });
        }
        const QJsonObject answer = run(store->room(1)->pressButton(store->room(1)->findBySeq(1), button));
        // Without an answer the returned object has no text, and a missing member reads as an
        // empty string, which is what the third case expects.
        EXPECT_EQ(answer.value("text").toString(), c.text);
        EXPECT_EQ(service.requestsTo("/v1/chats/1/messages/1/callback").last().json().toObject().value("data"), "go");
    }
    // Without callback data nothing is asked.
    const qsizetype asked = service.requestsTo("/v1/chats/1/messages/1/callback").size();
    EXPECT_TRUE(run(store->room(1)->pressButton(store->room(1)->findBySeq(1), InlineButton())).isEmpty());
    EXPECT_EQ(service.requestsTo("/v1/chats/1/messages/1/callback").size(), asked);
}
