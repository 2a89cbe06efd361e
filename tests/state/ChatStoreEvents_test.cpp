// Every server event type of the catalogue, pushed over the fake service's WebSocket into a
// started store, one row each, in the order of the table.
#include "ChatStoreFixture.h"

#include "util/ErrorReport.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Turns a JSON literal into an event object. Text that does not parse gives an empty object
// without a complaint, so a typo in a row shows up as an event without a type.
QJsonObject event(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST_F(ChatStoreTest, EachServerEventChangesWhatItsTypeSays)
{
    // The message has no seq yet, just the client id "mine-1". The error events in the table name
    // it by that id.
    QJsonObject pending = messageJson(1, std::nullopt, 42, "mine", 50, "mine-1");
    pending.insert("status", "pending");
    const QJsonArray chats{
        chatJson(1, "private", 3, messageJson(1, 3, 7, "three", 3), 7),
        chatJson(2, "group", 2, messageJson(2, 2, 9, "two", 2)),
        chatJson(3, "private", 0, std::nullopt, 8),
    };
    // Two chats the service no longer lists: the private one stays, the group goes.
    QJsonArray stored = chats;
    // These two go into the file but not into the service's list, so the sync at the start has to
    // decide about each of them.
    stored.append(chatJson(4, "private", 1, messageJson(4, 1, 8, "kept", 1), 8));
    stored.append(chatJson(5, "group", 1, messageJson(5, 1, 8, "left", 1)));
    seed(42, stored,
         {messageJson(1, 1, 7, "one", 1), messageJson(1, 2, 7, "two", 2), messageJson(1, 3, 7, "three", 3),
          messageJson(2, 1, 9, "one", 1), messageJson(2, 2, 9, "two", 2), pending});
    serviceChats = chats;

    QJsonObject renamed = chatJson(2, "group", 2, messageJson(2, 2, 9, "two", 2));
    renamed.insert("title", "Renamed");
    // Chats 2 and 3 can be fetched singly, but chat 4 gets no answer here. That gives the row
    // about a 404 its refusal.
    service.on("GET", "/v1/chats/2", FakeReply::json(renamed));
    service.on("GET", "/v1/chats/3", FakeReply::json(chatJson(3, "private", 0, std::nullopt, 8)));
    service.on("GET", "/v1/chats/unavailable", FakeReply::json(QJsonArray{}));
    QJsonObject storyUser;
    storyUser.insert("id", 7);
    storyUser.insert("name", "Seven");
    QJsonObject group;
    group.insert("user", storyUser);
    group.insert("stories", QJsonArray{});
    service.on("GET", "/v1/stories", FakeReply::json(QJsonArray{group}));

    int contactsChanged = 0, sessionChanged = 0, accountDeleted = 0;
    QStringList sendErrors;
    QList<QJsonObject> calls;
    // The store is made and its signals are connected before it starts, so nothing sent during the
    // start is missed.
    ChatStore &s = makeStore();
    QObject::connect(&s, &ChatStore::contactsChanged, &s, [&] { ++contactsChanged; });
    QObject::connect(&s, &ChatStore::sessionChanged, &s, [&] { ++sessionChanged; });
    QObject::connect(&s, &ChatStore::accountDeleted, &s, [&] { ++accountDeleted; });
    QObject::connect(&s, &ChatStore::sendError, [&](const QString &text) { sendErrors.append(text); });
    QObject::connect(&s, &ChatStore::callEvent, [&](const QJsonObject &e) { calls.append(e); });
    startOnline(42);
    run(s.room(1)->prime());
    // Three messages with a seq and the pending one.
    ASSERT_EQ(s.room(1)->messages().size(), 4);
    EXPECT_TRUE(s.chat(4)) << "a private chat missing from the list stays";
    EXPECT_FALSE(s.chat(5)) << "a group missing from the list was left";
    ASSERT_EQ(framesOfType("send").size(), 1) << "the pending message went out again after ready";
    // Both counts are taken after the start, so that the rows measure what their own events add to
    // them.
    const int reportsBefore = errorReportCount();
    const qsizetype chatListsBefore = service.requestsTo("/v1/chats").size();

    // Looks the record up at every call, because a change replaces it and a held pointer would go
    // on showing the old state.
    const auto chat = [&](qint64 id) { return s.chat(id); };
    const auto seq = [&](qint64 chatId, qint64 n) { return s.room(chatId)->findBySeq(n); };
    // The rows build on one another and must keep their order. The read mark 3 must survive the
    // own read of 9, the session count goes from 1 to 2, and the presence row relies on the typing
    // mark that an earlier row set. Hiding message 1 takes the room from four messages to three
    // after the row before it has turned that message into a deleted mark. In lists, odd members
    // are passed over: of the ids 1, "x" and 99, just chat 1 is muted. A mistyped `chat_id`, by
    // contrast, fails the whole event.
    const struct Row {
        const char *name;
        QJsonObject event;
        std::function<bool()> holds;
    } rows[] = {
        {"delivered raises only the delivered mark", event(R"({"type":"delivered","chat_id":1,"user_id":7,"seq":2})"),
         [&] { return chat(1)->peerLastDeliveredSeq == 2 && chat(1)->peerLastReadSeq == 0; }},
        {"read raises both", event(R"({"type":"read","chat_id":1,"user_id":7,"seq":3})"),
         [&] { return chat(1)->peerLastDeliveredSeq == 3 && chat(1)->peerLastReadSeq == 3; }},
        {"read by the own id changes nothing", event(R"({"type":"read","chat_id":1,"user_id":42,"seq":9})"),
         [&] { return chat(1)->peerLastReadSeq == 3; }},
        {"typing marks the chat", event(R"({"type":"typing","chat_id":2,"user_id":9})"), [&] { return s.room(2)->isTyping(); }},
        {"own typing is ignored", event(R"({"type":"typing","chat_id":1,"user_id":42})"), [&] { return !s.room(1)->isTyping(); }},
        {"chat_updated fetches the chat", event(R"({"type":"chat_updated","chat_id":2})"),
         [&] { return chat(2)->title == "Renamed"; }},
        {"chat_updated answered 404 forgets the chat", event(R"({"type":"chat_updated","chat_id":4})"),
         [&] { return !chat(4); }},
        {"chats_muted mutes the chats in memory",
         event(R"({"type":"chats_muted","chat_ids":[1,"x",99],"muted_until":"2030-01-01T00:00:00Z"})"),
         [&] { return chat(1)->mutedUntil.has_value(); }},
        {"chats_muted with a bad date unmutes", event(R"({"type":"chats_muted","chat_ids":[1],"muted_until":"soon"})"),
         [&] { return !chat(1)->mutedUntil; }},
        {"folders replace the folders", event(R"({"type":"folders","folders":[{"id":1,"name":"Work","chat_ids":[1]}]})"),
         [&] { return s.folders().size() == 1 && s.folders()[0].name == "Work"; }},
        {"contacts_changed runs the hook", event(R"({"type":"contacts_changed"})"), [&] { return contactsChanged == 1; }},
        {"join_requests sets the count", event(R"({"type":"join_requests","chat_id":2,"pending":4})"),
         [&] { return chat(2)->pendingRequests == 4; }},
        {"join_requests without a count sets 0", event(R"({"type":"join_requests","chat_id":2})"),
         [&] { return chat(2)->pendingRequests == 0; }},
        {"reactions replace the loaded message's counts",
         event(R"({"type":"reactions","chat_id":1,"seq":2,"reactions":[{"emoji":"👍","count":2},{"emoji":"🔥"}]})"),
         [&] { return seq(1, 2)->reactions.size() == 2 && seq(1, 2)->reactions[0].count == 2 && seq(1, 2)->reactions[1].count == 0; }},
        {"poll puts the poll into extra", event(R"({"type":"poll","chat_id":1,"seq":3,"poll":{"total":5}})"),
         [&] { return seq(1, 3)->extra && seq(1, 3)->extra->value("poll").toObject().value("total") == 5; }},
        {"a rate-limited send stays pending", event(R"({"type":"error","ref":"mine-1","error":"rate_limited"})"),
         [&] { return s.room(1)->messages().last()->status == SendStatus::pending && sendErrors.isEmpty(); }},
        {"a refused send fails with its text", event(R"({"type":"error","ref":"mine-1","error":"blocked"})"),
         [&] {
             // The message was still pending after the rate limit in the row before, so the same
             // reference can be refused here. The refusal has to show in three places: the status,
             // the text for the user and the last note.
             return s.room(1)->messages().last()->status == SendStatus::failed &&
                    sendErrors == QStringList{"You can't message this person."} && !media.notes.isEmpty() &&
                    media.notes.last().value("ev") == "send_refused";
         }},
        {"presence of someone without a chat with a peer changes no chat",
         event(R"({"type":"presence","user_id":9,"online":true})"), [&] { return s.room(2)->isTyping(); }},
        {"presence offline", event(R"({"type":"presence","user_id":7,"online":false,"last_seen_at":"2026-01-02T10:00:00Z"})"),
         [&] { return !chat(1)->peer->online && chat(1)->peer->lastSeenAt.has_value(); }},
        {"presence_refresh refreshes the private chats of the user", event(R"({"type":"presence_refresh","user_id":8})"),
         [&] { return service.requestsTo("/v1/chats/3").size() == 1; }},
        {"account_banned", event(R"({"type":"account_banned"})"), [&] { return sessionChanged == 1; }},
        {"sessions_changed", event(R"({"type":"sessions_changed"})"), [&] { return sessionChanged == 2; }},
        {"account_deleted", event(R"({"type":"account_deleted"})"), [&] { return accountDeleted == 1; }},
        {"an early button answer is kept", event(R"({"type":"callback_answer","id":"cb-1","text":"ok"})"),
         [&] { return ChatStoreTestAccess::earlyAnswers(s) == 1; }},
        {"stories_changed reloads the stories", event(R"({"type":"stories_changed"})"), [&] { return s.stories().size() == 1; }},
        {"chat_unavailable reloads the unavailable chats", event(R"({"type":"chat_unavailable"})"),
         [&] { return service.requestsTo("/v1/chats/unavailable").size() >= 2; }},
        {"message_edited changes the loaded copy, not the counters",
         event(R"({"type":"message_edited","message":{"chat_id":1,"client_msg_id":"c-1-2","sender_id":7,"seq":2,"text":"edited","created_at":"2026-01-02T10:02:00Z","edited_at":"2026-01-02T11:00:00Z"}})"),
         [&] { return seq(1, 2)->text == "edited" && chat(1)->unreadCount == 0 && chat(1)->lastSeq == 3; }},
        {"message_deleted marks the copy deleted",
         event(R"({"type":"message_deleted","message":{"chat_id":1,"client_msg_id":"c-1-1","sender_id":7,"seq":1,"text":"","deleted":true,"created_at":"2026-01-02T10:01:00Z"}})"),
         [&] { return seq(1, 1) && seq(1, 1)->deleted; }},
        {"messages_hidden removes them", event(R"({"type":"messages_hidden","chat_id":1,"seqs":[1.0]})"),
         [&] { return !seq(1, 1) && s.room(1)->messages().size() == 3; }},
        {"chat_cleared drops the history up to the seq", event(R"({"type":"chat_cleared","chat_id":2,"seq":2.7})"),
         [&] { return chat(2)->clearedSeq == 2 && !chat(2)->lastMessage && chat(2)->unreadCount == 0; }},
        {"chat_removed forgets the chat", event(R"({"type":"chat_removed","chat_id":3})"),
         [&] { return !chat(3) && !s.chats().contains(nullptr); }},
        {"call events go to the call stream unchanged", event(R"({"type":"call_incoming","call_id":5})"),
         [&] { return calls.size() == 1 && calls[0].value("call_id") == 5; }},
        {"\"call\" without the underscore is ignored", event(R"({"type":"call","call_id":6})"), [&] { return calls.size() == 1; }},
        {"ready synchronises again", event(R"({"type":"ready"})"),
         [&] { return service.requestsTo("/v1/chats").size() == chatListsBefore + 1; }},
        {"a mistyped member fails the event", event(R"({"type":"typing","chat_id":"2"})"),
         [&] { return errorReportCount() == reportsBefore + 1; }},
    };
    // The condition is checked twice. Rows that expect no change, such as the own typing, hold
    // before their event has arrived, so the wait ends at once and the check after the pause is
    // the one that counts. For the others the second check catches a state that is reached and
    // then lost again. The error count of the last row is measured from before the table, so it
    // also shows that no earlier event was reported as an error.
    for (const Row &row : rows) {
        push(row.event);
        EXPECT_TRUE(waitUntil(row.holds, 3s)) << row.name;
        settle(30ms);
        EXPECT_TRUE(row.holds()) << row.name << " (after settling)";
    }

    // What the database holds after the events (the last sync has put the service's chats back).
    store.reset();
    // The file is opened after the store is gone, so the checks see what was really written and
    // not what the store held in memory.
    auto db = LocalDb::open(42);
    EXPECT_EQ(db->pendingMessages().size(), 0) << "the refused message is stored failed";
    // The range from 1 to 1 covers just message 1 of chat 1.
    EXPECT_TRUE(db->seqsBetween(1, 1, 1).isEmpty()) << "the hidden message is gone from the file";
    const QList<ChatMessage> latest = db->latestMessages(1, 60);
    // Searches by seq instead of by index, since the hidden message has left and the failed one is
    // still among the rows. The test stops if nothing is found, before the iterator is used.
    const auto edited = std::find_if(latest.begin(), latest.end(), [](const ChatMessage &m) { return m.seq == 2; });
    ASSERT_NE(edited, latest.end());
    EXPECT_EQ(edited->text, "edited");
}

// Checks the code-to-text table directly. Two codes share the sentence about a chat that is no
// longer available, and "too_big" has no sentence of its own, so it gets the general one with the
// code in brackets. The rate limit has a text as well, although the event of that name leaves a
// message pending and shows nothing.
TEST(ChatStoreTexts, RefusedSendsReadAsTheUserSeesThem)
{
    const struct {
        const char *code;
        const char *text;
    } cases[] = {
        {"blocked", "You can't message this person."},
        {"you_blocked", "Unblock this person to send messages."},
        {"admins_only", "Only admins can send messages here."},
        {"rate_limited", "You're sending too fast. Wait a moment."},
        {"chat_not_found", "This chat is no longer available."},
        {"chat_unavailable", "This chat is no longer available."},
        {"invalid_media", "This file couldn't be sent."},
        {"too_big", "Couldn't send (too_big)."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatStoreTestAccess::sendErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
}

// The refusal texts and the call events are handed on after the step that heard them; an account
// stopped or replaced in between never hears them.
TEST_F(ChatStoreTest, StreamItemsOfAnAccountThatIsGoneByDeliveryAreDropped)
{
    // What happens to the account between hearing an event and handing it on: it remains, it ends
    // without a successor, or account 43 takes its place.
    enum class Then { stays, stops, switches };
    const struct Row {
        const char *name;
        const char *event;
        Then then;
    } rows[] = {
        {"a refusal reaches the account that stays", R"({"type":"error","ref":"mine-1","error":"blocked"})", Then::stays},
        {"a refusal is dropped after a stop", R"({"type":"error","ref":"mine-1","error":"blocked"})", Then::stops},
        {"a refusal is dropped after a switch", R"({"type":"error","ref":"mine-1","error":"blocked"})", Then::switches},
        {"a call event reaches the account that stays", R"({"type":"call_incoming","call_id":5})", Then::stays},
        {"a call event is dropped after a stop", R"({"type":"call_incoming","call_id":5})", Then::stops},
        {"a call event is dropped after a switch", R"({"type":"call_incoming","call_id":5})", Then::switches},
    };
    // Enters the account to which the switching rows move; the other rows stay with 42 or end it.
    usedUsers.append(43);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Made and seeded anew for every row, because a refusal in an earlier row has already
        // settled the message, and the reference "mine-1" must find a pending one.
        QJsonObject pending = messageJson(1, std::nullopt, 42, "mine", 50, "mine-1");
        pending.insert("status", "pending");
        const QJsonArray chats{chatJson(1, "private", 0, std::nullopt, 7)};
        seed(42, chats, {pending});
        serviceChats = chats;
        ChatStore &s = makeStore();
        QStringList texts;
        QList<QJsonObject> calls;
        QObject::connect(&s, &ChatStore::sendError, [&](const QString &text) { texts.append(text); });
        QObject::connect(&s, &ChatStore::callEvent, [&](const QJsonObject &e) { calls.append(e); });
        startOnline(42);
        run(s.room(1)->prime());
        // Makes sure the refusal has a message to refer to. Without it a dropped text would prove
        // nothing.
        ASSERT_EQ(s.room(1)->messages().size(), 1);

        // No wait stands between queueing the event and settling the account, so the stop or the
        // switch comes before the delivery. An event pushed over the socket would leave that order
        // to chance.
        ChatStoreTestAccess::queueEvent(s, event(row.event));
        if (row.then == Then::stops)
            ChatStoreTestAccess::settleNow(s, std::nullopt);
        else if (row.then == Then::switches)
            ChatStoreTestAccess::settleNow(s, 43);
        // That something was dropped can be seen only after it has had time to arrive, hence a
        // fixed pause instead of waiting for a condition.
        settle(60ms);
        // A row produces either a text or a call event, so the sum is enough. Exactly 1 for an
        // account that stays also rules out a second delivery.
        const qsizetype heard = texts.size() + calls.size();
        EXPECT_EQ(heard, row.then == Then::stays ? 1 : 0);
        // Ends the store within the loop turn, because its signals write into `texts` and `calls`,
        // which go out of scope here, and because the next row seeds the file of the same account
        // again.
        store.reset();
    }
}
