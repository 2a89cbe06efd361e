// The service's searches against the fake service, their result records, and the entries kept
// for the recent searches.
#include "OperationTable.h"

#include "models/ChannelPreview.h"
#include "models/Chat.h"
#include "models/FoundEntry.h"
#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Drives the search calls of ApiClient through a table whose rows pair a coroutine, which makes
// one call and checks what comes back, with the method, path, body and canned answer that belong
// to it. The fixture adds nothing of its own: service and api come from the base, and an answer is
// registered on service before the call runs on api. The JSON builders feed the table rows as well
// as the direct fromJson checks, so changing them moves expectations in several tests. The
// FoundEntry and ChannelPreview tests work on records alone and need no fixture.
class SearchOps : public OperationTable {};

// A text with every sign that could change a query's shape, and its form-encoded value.
const QString kTyped = QStringLiteral("Zoë & co=1 +x#y");
// The ë is two bytes in UTF-8, hence %C3%AB. A space is written as +, so the typed plus has to
// become %2B or it would read back as a space. Left bare, & would end the value of q and # would
// cut off the rest of the address.
const QString kTypedForm = QStringLiteral("Zo%C3%AB+%26+co%3D1+%2Bx%23y");

// The client id is derived from seq, so seq 9 gives "c9"; sender, text and time are the same in
// all messages, which leaves chat and seq as the values to tell them apart by.
QJsonObject messageJson(qint64 chatId, qint64 seq)
{
    return {{"chat_id", chatId},
            {"client_msg_id", QStringLiteral("c%1").arg(seq)},
            {"sender_id", 7},
            {"seq", seq},
            {"text", "hi"},
            {"created_at", "2026-01-01T09:30:00Z"}};
}

// The chat id stands in the hit and again in its message; both come from the same argument, so
// they agree.
QJsonObject hitJson(qint64 chatId, qint64 seq)
{
    return {{"chat_id", chatId}, {"chat_title", "Team"}, {"chat_type", "group"}, {"message", messageJson(chatId, seq)}};
}

// The seqs of a list of hits or messages, to compare in one go.
QList<qint64> seqsOf(const QList<SearchHitInfo> &hits)
{
    QList<qint64> seqs;
    // A missing seq becomes -1 and keeps its place, so a comparison fails visibly instead of the
    // list getting shorter.
    for (const SearchHitInfo &hit : hits)
        seqs.append(hit.message.seq.value_or(-1));
    return seqs;
}

// searchChat returns bare messages without the hit around them, so it needs this overload.
QList<qint64> seqsOf(const QList<ChatMessage> &messages)
{
    QList<qint64> seqs;
    for (const ChatMessage &message : messages)
        seqs.append(message.seq.value_or(-1));
    return seqs;
}

} // namespace

TEST_F(SearchOps, EveryOperationSendsWhatTheServiceExpects)
{
    // more_channels is left out, so the first row also shows that an absent flag reads as false.
    // The entries of top name a kind and an id: "c:40" is the channel and "u:3" the user listed
    // here.
    const QJsonObject found{{"users", QJsonArray{userJson(3, "Zoë")}},
                            {"channels", QJsonArray{QJsonObject{{"id", 40}, {"title", "News"}, {"member_count", 9}}}},
                            {"more_users", true},
                            {"top", QJsonArray{"c:40", "u:3"}}};
    runTable({
        {"searchQuillmar first page",
         [](ApiClient &api) -> QCoro::Task<> {
             // Only the text is passed; the expected path shows what the defaults send: kind=all,
             // offset=0 and limit=20.
             const QuillmarFound result = co_await api.searchQuillmar(kTyped);
             EXPECT_EQ(result.users.size(), 1);
             EXPECT_EQ(result.channels.size(), 1);
             // EXPECT_EQ records a failure and carries on, so the sizes are tested again before
             // indexing. ASSERT_EQ is no way out here: it leaves with a plain return, which a
             // coroutine may not contain.
             if (result.users.size() == 1 && result.channels.size() == 1) {
                 EXPECT_EQ(result.users[0].id, 3);
                 EXPECT_EQ(result.channels[0].id, 40);
                 EXPECT_EQ(result.channels[0].memberCount, 9);
             }
             EXPECT_TRUE(result.moreUsers);
             EXPECT_FALSE(result.moreChannels);
             EXPECT_EQ(result.top, (QList<QString>{"c:40", "u:3"}));
         },
         "GET", "/v1/search?q=" + kTypedForm + "&kind=all&offset=0&limit=20", std::nullopt, answer(found)},
        {"searchQuillmar answer without lists or flags",
         [](ApiClient &api) -> QCoro::Task<> {
             // The limit comes before the offset in the arguments, the other way round than in the
             // query: 30, 20 is sent as offset=20&limit=30. An empty object is a valid answer and
             // equals a default record.
             const QuillmarFound result = co_await api.searchQuillmar("bob", "channels", 30, 20);
             EXPECT_EQ(result, QuillmarFound());
         },
         "GET", "/v1/search?q=bob&kind=channels&offset=20&limit=30", std::nullopt, answer(QJsonObject{})},
        {"searchMessages",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<SearchHitInfo> hits = co_await api.searchMessages(kTyped, 30, 30);
             EXPECT_EQ(seqsOf(hits), (QList<qint64>{9, 4}));
             // An empty list would make hits[0] an invalid access, as the failed comparison above
             // does not end the coroutine.
             if (!hits.isEmpty()) {
                 EXPECT_EQ(hits[0].chatId, 5);
                 EXPECT_EQ(hits[0].chatTitle, QStringLiteral("Team"));
                 EXPECT_EQ(hits[0].message.text, QStringLiteral("hi"));
             }
         },
         "GET", "/v1/messages/search?q=" + kTypedForm + "&offset=30&limit=30", std::nullopt,
         answer(QJsonArray{hitJson(5, 9), hitJson(6, 4)})},
        {"searchMessages per chat",
         [](ApiClient &api) -> QCoro::Task<> {
             // The fourth argument adds per_chat=true; when it is not given, as in the row before,
             // the parameter is absent. Here 3 is the limit and 0 the offset.
             EXPECT_TRUE((co_await api.searchMessages("hi", 3, 0, true)).isEmpty());
         },
         "GET", "/v1/messages/search?q=hi&offset=0&limit=3&per_chat=true", std::nullopt, answer(QJsonArray{})},
        {"sharedEverywhere without a query sends no q",
         [](ApiClient &api) -> QCoro::Task<> {
             // The second argument is the offset. There is no argument for the limit in these
             // calls, and both rows expect 30.
             const QList<SearchHitInfo> hits = co_await api.sharedEverywhere("media", 0, QString());
             EXPECT_EQ(seqsOf(hits), (QList<qint64>{2}));
         },
         "GET", "/v1/messages/shared?kind=media&offset=0&limit=30", std::nullopt, answer(QJsonArray{hitJson(5, 2)})},
        {"sharedEverywhere with a query",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.sharedEverywhere("links", 30, kTyped); },
         "GET", "/v1/messages/shared?kind=links&offset=30&limit=30&q=" + kTypedForm, std::nullopt,
         answer(QJsonArray{})},
        {"searchChat first page, in the order received",
         [](ApiClient &api) -> QCoro::Task<> {
             // The seqs 3, 8, 5 are neither rising nor falling, so sorting in the client would
             // show up. Paging goes by seq here, not by offset: before_seq is missing on the first
             // page and is 3 when the next row passes 3.
             const QList<ChatMessage> messages = co_await api.searchChat(12, kTyped);
             EXPECT_EQ(seqsOf(messages), (QList<qint64>{3, 8, 5}));
         },
         "GET", "/v1/chats/12/search?q=" + kTypedForm + "&low=1", std::nullopt,
         answer(QJsonArray{messageJson(12, 3), messageJson(12, 8), messageJson(12, 5)})},
        {"searchChat further page",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.searchChat(12, "hi", 3); },
         "GET", "/v1/chats/12/search?q=hi&low=1&before_seq=3", std::nullopt, answer(QJsonArray{})},
    });
}

TEST_F(SearchOps, AnswersOfTheWrongShapeFail)
{
    // Built from a valid message, so the added status is the only thing that could change the
    // result.
    QJsonObject messageWithStatus = messageJson(5, 1);
    messageWithStatus.insert("status", "failed");
    // The service's message carries no local state of this device.
    const SearchHitInfo hit = SearchHitInfo::fromJson(QJsonObject{{"chat_id", 5}, {"message", messageWithStatus}});
    // The "failed" in the JSON is passed over and the status is sent.
    EXPECT_EQ(hit.message.status, SendStatus::sent);
    // A missing title is allowed and reads as an empty text; only a title of another type is
    // refused, as the cases below show.
    EXPECT_EQ(hit.chatTitle, QString());

    // chat_id and message are required. chat_type and chat_title may be absent but must be texts
    // when present.
    const struct {
        const char *what;
        QJsonObject hit;
    } brokenHits[] = {
        {"no chat_id", QJsonObject{{"message", messageJson(5, 1)}}},
        {"no message", QJsonObject{{"chat_id", 5}}},
        {"message not an object", QJsonObject{{"chat_id", 5}, {"message", "hi"}}},
        {"chat_type not a text", QJsonObject{{"chat_id", 5}, {"chat_type", 1}, {"message", messageJson(5, 1)}}},
        {"chat_title not a text", QJsonObject{{"chat_id", 5}, {"chat_title", 1}, {"message", messageJson(5, 1)}}},
    };
    // The cases share one check, so the label is streamed to tell which of them failed.
    for (const auto &c : brokenHits)
        EXPECT_THROW(SearchHitInfo::fromJson(c.hit), json::TypeError) << c.what;

    // Absent fields are fine in this record, but present ones are checked down to the single
    // element: in the top case "u:3" is valid and the 3 after it still fails the whole. The text
    // "true" is an error for more_users and is not converted.
    const struct {
        const char *what;
        QJsonObject found;
    } brokenFound[] = {
        {"a user that is not an object", QJsonObject{{"users", QJsonArray{3}}}},
        {"a user without id", QJsonObject{{"users", QJsonArray{QJsonObject{{"name", "Zoë"}}}}}},
        {"a channel without title", QJsonObject{{"channels", QJsonArray{QJsonObject{{"id", 40}}}}}},
        {"top with a number", QJsonObject{{"top", QJsonArray{"u:3", 3}}}},
        {"users not a list", QJsonObject{{"users", QJsonObject{}}}},
        {"more_users as text", QJsonObject{{"more_users", "true"}}},
    };
    for (const auto &c : brokenFound)
        EXPECT_THROW(QuillmarFound::fromJson(c.found), json::TypeError) << c.what;

    // A list operation fails as a whole on one bad entry, and on an object in place of a list.
    service.on("GET", "/v1/messages/search", answer(QJsonArray{hitJson(5, 1), QJsonObject{{"chat_id", 5}}}));
    // The first hit is complete and the second lacks its message; the caller gets the exception,
    // not a list of one.
    EXPECT_THROW(run(api.searchMessages("hi", 30)), json::TypeError);
    service.on("GET", "/v1/messages/shared", answer(QJsonObject{{"hits", QJsonArray{}}}));
    EXPECT_THROW(run(api.sharedEverywhere("files", 0, QString())), json::TypeError);
    service.on("GET", "/v1/chats/12/search", answer(QJsonObject{}));
    EXPECT_THROW(run(api.searchChat(12, "hi")), json::TypeError);
    // The reverse of the three calls above: this answer has to be an object, so a list is the
    // wrong shape.
    service.on("GET", "/v1/search", answer(QJsonArray{}));
    EXPECT_THROW(run(api.searchQuillmar("hi")), json::TypeError);
}

TEST_F(SearchOps, RefusalReachesTheCallerAsApiException)
{
    service.on("GET", "/v1/search", FakeReply::error(429, "too_many_requests", "Slow down"));
    // refusal hands back the exception that ended the call, so its fields can be compared one by
    // one.
    const ApiException error = refusal(api.searchQuillmar("bob"));
    EXPECT_EQ(error.status, 429);
    EXPECT_EQ(error.code, QStringLiteral("too_many_requests"));
    EXPECT_EQ(error.detail, QStringLiteral("Slow down"));
}

TEST(FoundEntry, StoredFormAndDefaults)
{
    // A stored entry with only its kind and id reads with the defaults.
    const FoundEntry bare = FoundEntry::fromJson(QJsonObject{{"kind", "chat"}, {"id", 42}});
    // Comparing with a default entry that has only kind and id set also covers the fields not
    // named here.
    FoundEntry expected;
    expected.kind = "chat";
    expected.id = 42;
    EXPECT_EQ(bare, expected);
    EXPECT_EQ(bare.key(), QStringLiteral("chat:42"));

    // A "user" that is not an object is ignored; a null one is absent.
    for (const QJsonValue &user : {QJsonValue("bob"), QJsonValue(3), QJsonValue(QJsonArray{}), QJsonValue()})
        EXPECT_FALSE(FoundEntry::fromJson(QJsonObject{{"kind", "user"}, {"id", 3}, {"user", user}}).user);

    // kind and id are required, and "42" is not turned into a number. A user of another type is
    // ignored, as shown above, but once it is an object it must be a valid user, or the whole
    // entry fails.
    const struct {
        const char *what;
        QJsonObject entry;
    } broken[] = {
        {"no kind", QJsonObject{{"id", 42}}},
        {"no id", QJsonObject{{"kind", "chat"}}},
        {"id as text", QJsonObject{{"kind", "chat"}, {"id", "42"}}},
        {"member_count as text", QJsonObject{{"kind", "chat"}, {"id", 42}, {"member_count", "3"}}},
        {"a user object without id", QJsonObject{{"kind", "user"}, {"id", 3}, {"user", QJsonObject{{"name", "B"}}}}},
    };
    for (const auto &c : broken)
        EXPECT_THROW(FoundEntry::fromJson(c.entry), json::TypeError) << c.what;

    // Written with null for absent texts and without "user" when there is none; read back equal.
    const QJsonObject written = bare.toJson();
    EXPECT_EQ(written.value("username"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(written.value("photo_url"), QJsonValue(QJsonValue::Null));
    EXPECT_FALSE(written.contains("user"));
    // QJsonObject returns its keys sorted, so a new field has to be put into this list at its
    // alphabetical place.
    EXPECT_EQ(written.keys(), (QStringList{"chat_type", "id", "is_bot", "kind", "member_count", "photo_url", "title",
                                           "username", "verified"}));

    PublicUser bob = PublicUser::fromJson(QJsonObject{{"id", 3}, {"name", "Bob"}, {"username", "bob"},
                                                      {"photo_url", "/p/3.jpg"}, {"is_bot", true}, {"is_verified", true}});
    const FoundEntry person = FoundEntry::ofUser(bob);
    // This entry carries a nested user and the next one has null texts and no user, so both
    // written forms are read back.
    EXPECT_EQ(FoundEntry::fromJson(person.toJson()), person);
    EXPECT_EQ(FoundEntry::fromJson(bare.toJson()), bare);
}

TEST(FoundEntry, MadeFromUsersChatsAndChannels)
{
    // A user's JSON says is_verified, while the group and channel further down say verified; in
    // the entry both end up in the one field verified.
    const PublicUser bob = PublicUser::fromJson(QJsonObject{
        {"id", 3}, {"name", "Bob"}, {"username", "bob"}, {"photo_url", "/p/3.jpg"}, {"is_bot", true}, {"is_verified", true}});
    const FoundEntry person = FoundEntry::ofUser(bob);
    EXPECT_EQ(person.kind, QStringLiteral("user"));
    EXPECT_EQ(person.id, 3);
    EXPECT_EQ(person.title, QStringLiteral("Bob"));
    EXPECT_EQ(person.username, QStringLiteral("bob"));
    EXPECT_EQ(person.photoUrl, QStringLiteral("/p/3.jpg"));
    EXPECT_TRUE(person.isBot);
    EXPECT_TRUE(person.verified);
    EXPECT_EQ(person.chatType, QString());
    EXPECT_EQ(person.memberCount, 0);
    // The entry keeps the whole user besides the fields copied from it.
    EXPECT_EQ(person.user, bob);

    // A private chat is its peer: the same key as the person found among the people results.
    Chat privateChat = Chat::fromJson(QJsonObject{{"id", 77}, {"type", "private"}, {"peer", bob.toJson()}});
    EXPECT_EQ(FoundEntry::ofChat(privateChat), person);
    EXPECT_EQ(FoundEntry::ofChat(privateChat).key(), QStringLiteral("user:3"));

    // The own notes chat stays a chat.
    Chat notes = privateChat;
    // The copy is still private and still has bob as its peer. The notes flag therefore has to win
    // over the peer, or the key would be "user:3".
    notes.notes = true;
    const FoundEntry notesEntry = FoundEntry::ofChat(notes);
    EXPECT_EQ(notesEntry.key(), QStringLiteral("chat:77"));
    EXPECT_EQ(notesEntry.title, QStringLiteral("My Notes"));
    EXPECT_FALSE(notesEntry.user);
    // Bob is a bot, so false shows that nothing of the peer leaks into the entry.
    EXPECT_FALSE(notesEntry.isBot);

    const Chat group = Chat::fromJson(QJsonObject{{"id", 50}, {"type", "group"}, {"title", "Team"}, {"username", "team"},
                                                  {"photo_url", "/g.jpg"}, {"member_count", 12}, {"verified", true}});
    // The expected entry is filled in field by field; user and isBot keep their defaults, so the
    // comparison also checks that a group sets neither.
    FoundEntry groupEntry;
    groupEntry.kind = "chat";
    groupEntry.id = 50;
    groupEntry.title = "Team";
    groupEntry.username = "team";
    groupEntry.photoUrl = "/g.jpg";
    groupEntry.chatType = "group";
    groupEntry.memberCount = 12;
    groupEntry.verified = true;
    EXPECT_EQ(FoundEntry::ofChat(group), groupEntry);

    const ChannelPreview news = ChannelPreview::fromJson(QJsonObject{
        {"id", 40}, {"title", "News"}, {"username", "news"}, {"photo_url", "/n.jpg"}, {"member_count", 9},
        {"verified", true}, {"is_member", true}, {"description", "Daily"}});
    FoundEntry channelEntry;
    // A channel is stored with kind "chat" and differs from a group by chatType. is_member and
    // description have no counterpart here and are dropped.
    channelEntry.kind = "chat";
    channelEntry.id = 40;
    channelEntry.title = "News";
    channelEntry.username = "news";
    channelEntry.photoUrl = "/n.jpg";
    channelEntry.chatType = "channel";
    channelEntry.memberCount = 9;
    channelEntry.verified = true;
    EXPECT_EQ(FoundEntry::ofChannel(news), channelEntry);
}

TEST(ChannelPreview, SizeLine)
{
    // Only exactly 1 takes the singular, 0 takes the plural, and 1500 is written without a
    // separator. A hidden count replaces the line whatever the number is.
    const struct {
        qint64 members;
        bool hidden;
        const char *line;
    } cases[] = {
        {0, false, "0 subscribers"}, {1, false, "1 subscriber"}, {2, false, "2 subscribers"},
        {1500, false, "1500 subscribers"}, {1, true, "New channel"}, {0, true, "New channel"},
    };
    // Each case starts from a new preview, so no count or flag carries over from the one before.
    for (const auto &c : cases) {
        ChannelPreview channel;
        channel.memberCount = c.members;
        channel.countHidden = c.hidden;
        EXPECT_EQ(channel.sizeLine(), QString::fromUtf8(c.line)) << c.members << " " << c.hidden;
    }
}
