// Chat operations against the fake service, and the records they read: unavailable chats,
// channel previews and invite previews.
#include "OperationTable.h"

#include "util/Json.h"
#include "util/UrlParts.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Checks chat operations in two ways: through a fake service, where each call's method, path and
// body are compared and its answer is read, and directly on the JSON records. The table test
// covers the normal exchange, and later tests cover texts refused before sending, malformed
// answers, defaults of missing keys and a refusal by the service. The fixture supplies the client,
// the service and the helpers that run coroutines, so a test registers its answer first and then
// runs the call.
class ChatOps : public OperationTable {};

// Builds a small chat answer whose title follows from the id, so chatJson(5) is a group titled
// "Chat 5". Rows that need a private chat or a channel pass the type.
QJsonObject chatJson(qint64 id, const QString &type = QStringLiteral("group"))
{
    return {{"id", id}, {"type", type}, {"title", QStringLiteral("Chat %1").arg(id)}};
}

// Carries only id, title and a count of 12, so the flags and texts of a channel preview read from
// it come from the reader's defaults.
QJsonObject channelJson(qint64 id)
{
    return {{"id", id}, {"title", "News"}, {"member_count", 12}};
}

// Returns a fresh object on each call, so a test can insert or remove one key to make a variant
// without touching the others. Both already_member and member_count are needed here, because
// reading refuses a preview that lacks either.
QJsonObject invitePreviewJson()
{
    return {{"chat_id", -1001}, {"title", "Club"}, {"already_member", false}, {"member_count", 40}};
}

// QDateTime equality compares moments and not time zones, so this UTC value also matches a parsed
// time that is held as local time.
const QDateTime kNoon = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

} // namespace

TEST_F(ChatOps, EveryOperationSendsWhatTheServiceExpects)
{
    // The service's copy of a last message never carries this device's send state.
    QJsonObject withLast = chatJson(5);
    // The status "failed" and the local path are planted here on purpose: getChat has to come back
    // with a message marked as sent in spite of them.
    withLast.insert("last_message", QJsonObject{{"chat_id", 5},
                                                {"seq", 3},
                                                {"client_msg_id", "c"},
                                                {"sender_id", 2},
                                                {"created_at", "2026-03-01T12:00:00Z"},
                                                {"status", "failed"},
                                                {"local", QJsonObject{{"path", "/tmp/x"}}}});

    // A row holds its name, the call to make, the expected method, path with query, and body, and
    // then the answer to give. In the body column std::nullopt and QJsonObject{} are different
    // expectations: clearChat has the first, while deleteChat without proof has the second.
    runTable({
        {"getChat reads the service's copy",
         [](ApiClient &api) -> QCoro::Task<> {
             const Chat chat = co_await api.getChat(5);
             EXPECT_EQ(chat.id, 5);
             // The pointer-like check comes first, so an answer read without its last message
             // fails the expectation and is not dereferenced.
             EXPECT_TRUE(chat.lastMessage && chat.lastMessage->status == SendStatus::sent);
         },
         "GET", "/v1/chats/5", std::nullopt, answer(withLast)},
        {"listChats in answer order",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<Chat> chats = co_await api.listChats();
             EXPECT_EQ(chats.size(), 2);
             // value() gives a default-constructed entry when the index is out of range, so a list
             // that came back too short shows up as a failed comparison and not as a bad access.
             // The ids 9 and 4 are in descending order, which would expose a client that sorts.
             EXPECT_EQ(chats.value(0).id, 9);
             EXPECT_EQ(chats.value(1).type, "private");
         },
         "GET", "/v1/chats", std::nullopt, answer(QJsonArray{chatJson(9), chatJson(4, "private")})},
        {"setChatFlags with only markedUnread",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.setChatFlags(5, ChatFlags().withMarkedUnread(true)); },
         "PUT", "/v1/chats/5/flags", QJsonObject{{"marked_unread", true}}, answer(chatJson(5))},
        {"setChatFlags with every flag",
         [](ApiClient &api) -> QCoro::Task<> {
             // A flag set to false is not the same as a flag left unset: archived and
             // marked_unread go out as false here, while the row above sends marked_unread alone
             // and leaves the other three keys out.
             const ChatFlags flags = ChatFlags().withStarred(true).withArchived(false).withPinned(true).withMarkedUnread(false);
             co_await api.setChatFlags(5, flags);
         },
         "PUT", "/v1/chats/5/flags",
         QJsonObject{{"starred", true}, {"archived", false}, {"pinned", true}, {"marked_unread", false}},
         answer(chatJson(5))},
        {"mute without hours sends only muted",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.mute(5, true); },
         "POST", "/v1/chats/5/mute", QJsonObject{{"muted", true}}, answer(chatJson(5))},
        {"mute for hours",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.mute(5, true, 8); },
         "POST", "/v1/chats/5/mute", QJsonObject{{"muted", true}, {"for_hours", 8}}, answer(chatJson(5))},
        {"muteMany",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<qint64> ids{5, -1001};
             const MutedChats muted = co_await api.muteMany(ids, true, 1);
             // Two ids are sent and the service confirms one, so the result has to come from the
             // answer's chat_ids and not from the argument.
             EXPECT_EQ(muted.chatIds, (QList<qint64>{5}));
             // value_or lets a missing end reach the comparison and fail there, where
             // dereferencing an empty optional would be undefined.
             EXPECT_EQ(muted.mutedUntil.value_or(Timestamp()).dateTime(), kNoon);
         },
         "POST", "/v1/chats/mute", QJsonObject{{"chat_ids", QJsonArray{5, -1001}}, {"muted", true}, {"for_hours", 1}},
         answer(QJsonObject{{"chat_ids", QJsonArray{5}}, {"muted_until", "2026-03-01T12:00:00Z"}})},
        {"muteMany unmuting without hours",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<qint64> ids{5};
             // With no hours given the body has no for_hours key. The answer is an empty object,
             // so reading it must get by without chat_ids and muted_until.
             co_await api.muteMany(ids, false);
         },
         "POST", "/v1/chats/mute", QJsonObject{{"chat_ids", QJsonArray{5}}, {"muted", false}}, answer(QJsonObject{})},
        {"clearChat without forget has no query",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.clearChat(5); },
         "POST", "/v1/chats/5/clear", std::nullopt, noContent()},
        {"clearChat with forget",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.clearChat(5, true); },
         "POST", "/v1/chats/5/clear?forget=true", std::nullopt, noContent()},
        {"deleteChat without proof still sends the empty object",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.deleteChat(-1001); },
         "DELETE", "/v1/chats/-1001", QJsonObject{}, noContent()},
        {"deleteChat with a code",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.deleteChat(-1001, QStringLiteral("123456")); },
         "DELETE", "/v1/chats/-1001", QJsonObject{{"code", "123456"}}, noContent()},
        {"deleteChat with a password",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.deleteChat(-1001, std::nullopt, QStringLiteral("s3cret")); },
         "DELETE", "/v1/chats/-1001", QJsonObject{{"password", "s3cret"}}, noContent()},
        {"block",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.block(2); },
         "POST", "/v1/users/2/block", std::nullopt, noContent()},
        {"unblock",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.unblock(2); },
         "DELETE", "/v1/users/2/block", std::nullopt, noContent()},
        {"openPrivateChat",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.openPrivateChat(2)).id, 12); },
         "POST", "/v1/chats/private", QJsonObject{{"user_id", 2}}, answer(chatJson(12, "private"))},
        {"joinChannel",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_TRUE((co_await api.joinChannel(-1001)).isChannel()); },
         "POST", "/v1/chats/-1001/join", std::nullopt, answer(chatJson(-1001, "channel"))},
        {"leaveGroup",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.leaveGroup(-1001); },
         "POST", "/v1/chats/-1001/leave", std::nullopt, noContent()},
        {"createGroup sends an empty description",
         [](ApiClient &api) -> QCoro::Task<> {
             // The member ids go out in the given order, and the empty description is sent as ""
             // and not dropped. A photo behaves differently: photo_media_id appears only in the
             // next row, which passes one.
             const QList<qint64> memberIds{2, 3};
             EXPECT_EQ((co_await api.createGroup("Team", memberIds, "")).id, -1002);
         },
         "POST", "/v1/chats/group", QJsonObject{{"title", "Team"}, {"member_ids", QJsonArray{2, 3}}, {"description", ""}},
         answer(chatJson(-1002))},
        {"createGroup with a photo",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.createGroup("Team", {}, "Us", QStringLiteral("m1")); },
         "POST", "/v1/chats/group",
         QJsonObject{{"title", "Team"}, {"member_ids", QJsonArray{}}, {"description", "Us"}, {"photo_media_id", "m1"}},
         answer(chatJson(-1002))},
        {"createChannel private",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.createChannel("News", "Daily"); },
         "POST", "/v1/chats/channel", QJsonObject{{"title", "News"}, {"description", "Daily"}},
         answer(chatJson(-1003, "channel"))},
        {"createChannel public with a photo",
         [](ApiClient &api) -> QCoro::Task<> {
             // The third argument is the photo and the fourth the username, both plain texts, so
             // swapping them would still compile. The body tells them apart: "m2" must land in
             // photo_media_id and "daily_news" in username.
             co_await api.createChannel("News", "", QStringLiteral("m2"), QStringLiteral("daily_news"));
         },
         "POST", "/v1/chats/channel",
         QJsonObject{{"title", "News"}, {"description", ""}, {"username", "daily_news"}, {"photo_media_id", "m2"}},
         answer(chatJson(-1003, "channel"))},
        {"updateGroup with nothing sends the empty object",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.updateGroup(-1001, GroupChanges()); },
         "PATCH", "/v1/chats/-1001", QJsonObject{}, answer(chatJson(-1001))},
        {"updateGroup removing the photo sends the empty media id",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.updateGroup(-1001, GroupChanges().withPhotoMediaId("")); },
         "PATCH", "/v1/chats/-1001", QJsonObject{{"photo_media_id", ""}}, answer(chatJson(-1001))},
        {"updateGroup with every change",
         [](ApiClient &api) -> QCoro::Task<> {
             // Every change that was set must appear in the body, even when its value is false or
             // empty: reactions goes out as [] and reset_reactions as false. What was never set
             // stays out, which is why a bare GroupChanges() gives {} and an empty photo id can
             // mean removal.
             const GroupChanges changes = GroupChanges()
                                              .withTitle("T")
                                              .withDescription("D")
                                              .withPhotoMediaId("m3")
                                              .withOnlyAdminsSend(true)
                                              .withMembersCanAdd(false)
                                              .withMemberDenied({"media", "polls"})
                                              .withUsername("club")
                                              .withSignMessages(true)
                                              .withReactions({})
                                              .withResetReactions(false);
             const Chat chat = co_await api.updateGroup(-1001, changes);
             // The title sent is "T" and the one answered is "Renamed", so this passes only if the
             // returned chat is read from the answer.
             EXPECT_EQ(chat.title, "Renamed");
         },
         "PATCH", "/v1/chats/-1001",
         QJsonObject{{"title", "T"},
                     {"description", "D"},
                     {"photo_media_id", "m3"},
                     {"only_admins_send", true},
                     {"members_can_add", false},
                     {"member_denied", QJsonArray{"media", "polls"}},
                     {"username", "club"},
                     {"sign_messages", true},
                     {"reactions", QJsonArray{}},
                     {"reset_reactions", false}},
         answer(QJsonObject{{"id", -1001}, {"type", "group"}, {"title", "Renamed"}})},
        {"folders",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<ChatFolder> folders = co_await api.folders();
             EXPECT_EQ(folders.size(), 1);
             // Chat ids keep the order of the answer. The folders must sit under a "folders" key:
             // the next row answers with a bare list, and that reads as no folders and not as an
             // error.
             EXPECT_EQ(folders.value(0).chatIds, (QList<qint64>{5, 9}));
         },
         "GET", "/v1/me/folders", std::nullopt,
         answer(QJsonObject{{"folders", QJsonArray{QJsonObject{{"id", 1}, {"name", "Work"}, {"chat_ids", QJsonArray{5, 9}}}}}})},
        {"folders answered with a list gives none",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_TRUE((co_await api.folders()).isEmpty()); },
         "GET", "/v1/me/folders", std::nullopt, answer(QJsonArray{QJsonObject{{"id", 1}}})},
        {"setFolders in list order",
         [](ApiClient &api) -> QCoro::Task<> {
             // Position in the list is what carries the folder order, so ids 2 and 1 must go out
             // in that sequence, and the chat ids 9 and 5 must stay unsorted within their folder.
             ChatFolder work;
             work.id = 2;
             work.name = "Work";
             work.chatIds = {9, 5};
             // Left without a name and chats to show that both keys are still written, as "" and
             // [].
             ChatFolder empty;
             empty.id = 1;
             const QList<ChatFolder> list{work, empty};
             const QList<ChatFolder> kept = co_await api.setFolders(list);
             // Two folders are sent and one is answered, so the kept list is the service's. That
             // answer also leaves out chat_ids, which a folder may lack.
             EXPECT_EQ(kept.size(), 1);
         },
         "PUT", "/v1/me/folders",
         QJsonObject{{"folders", QJsonArray{QJsonObject{{"id", 2}, {"name", "Work"}, {"chat_ids", QJsonArray{9, 5}}},
                                            QJsonObject{{"id", 1}, {"name", ""}, {"chat_ids", QJsonArray{}}}}}},
         answer(QJsonObject{{"folders", QJsonArray{QJsonObject{{"id", 2}, {"name", "Work"}}}}})},
        {"awayChats",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.awayChats()).value(0).id, -1001); },
         "GET", "/v1/chats/away", std::nullopt, answer(QJsonArray{chatJson(-1001)})},
        {"unavailableChats",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<UnavailableChat> chats = co_await api.unavailableChats();
             EXPECT_EQ(chats.size(), 1);
             EXPECT_EQ(chats.value(0).kind, "country");
             // isChannel() follows the answered type "channel". Without a type the record counts
             // as a group, as PreviewRecordsReadTheirDefaults checks.
             EXPECT_TRUE(chats.value(0).isChannel());
         },
         "GET", "/v1/chats/unavailable", std::nullopt,
         answer(QJsonArray{QJsonObject{{"id", -1004}, {"type", "channel"}, {"kind", "country"}}})},
        {"chatActivity",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<ChatActivity> log = co_await api.chatActivity(-1001);
             EXPECT_EQ(log.size(), 1);
             EXPECT_EQ(log.value(0).action, "title_changed");
             EXPECT_EQ(log.value(0).at, kNoon);
         },
         "GET", "/v1/chats/-1001/activity", std::nullopt,
         answer(QJsonArray{QJsonObject{{"id", 1}, {"action", "title_changed"}, {"at", "2026-03-01T12:00:00Z"}}})},
        {"chatInsights gives the answer unchanged",
         [](ApiClient &api) -> QCoro::Task<> {
             // The call names no period, yet the expected query has days=30, so that value is the
             // client's default and changing it breaks this row.
             const QJsonObject insights = co_await api.chatInsights(-1001);
             EXPECT_EQ(insights.value("views"), QJsonValue(QJsonArray{1, 2}));
         },
         "GET", "/v1/chats/-1001/insights?days=30", std::nullopt, answer(QJsonObject{{"views", QJsonArray{1, 2}}})},
        {"findByUsername",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.findByUsername("ann_b")).id, 7); },
         "GET", "/v1/users/by-username/ann_b", std::nullopt, answer(userJson(7, "Ann"))},
        {"channel by username: the at sign is encoded",
         [](ApiClient &api) -> QCoro::Task<> {
             // The at sign becomes %40 and the space %20, giving "%40daily%20news" as one path
             // segment. The same call takes an id as text, and "-1003" in the next row passes
             // through unchanged because digits and the hyphen need no encoding.
             const ChannelPreview channel = co_await api.channel("@daily news");
             EXPECT_EQ(channel.memberCount, 12);
         },
         "GET", "/v1/channels/%40daily%20news", std::nullopt, answer(channelJson(-1003))},
        {"channel by id",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.channel("-1003"); },
         "GET", "/v1/channels/-1003", std::nullopt, answer(channelJson(-1003))},
        {"invitePreview: a slash stays inside the code",
         [](ApiClient &api) -> QCoro::Task<> {
             // Unencoded, the slash would start a new path segment and the question mark a query,
             // so "ab/c?d" has to travel as "ab%2Fc%3Fd". The false argument adds no query; true
             // in the next row adds from=install.
             const InvitePreview preview = co_await api.invitePreview("ab/c?d", false);
             EXPECT_EQ(preview.chatId, -1001);
         },
         "GET", "/v1/invites/ab%2Fc%3Fd", std::nullopt, answer(invitePreviewJson())},
        {"invitePreview from the install link",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.invitePreview("abc", true); },
         "GET", "/v1/invites/abc?from=install", std::nullopt, answer(invitePreviewJson())},
        {"useInvite joins",
         [](ApiClient &api) -> QCoro::Task<> {
             // A chat object in the answer means the user has joined. A missing or null chat gives
             // an empty optional in the two rows that follow, while a chat of another kind is a
             // TypeError in MalformedAnswersFailAsTypeErrors.
             const std::optional<Chat> chat = co_await api.useInvite("ab c");
             EXPECT_TRUE(chat && chat->id == -1001);
         },
         "POST", "/v1/invites/ab%20c/use", std::nullopt, answer(QJsonObject{{"chat", chatJson(-1001)}})},
        {"useInvite that files a join request gives none",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_FALSE(co_await api.useInvite("abc")); },
         "POST", "/v1/invites/abc/use", std::nullopt, answer(QJsonObject{{"requested", true}})},
        {"useInvite with a null chat gives none",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_FALSE(co_await api.useInvite("abc")); },
         "POST", "/v1/invites/abc/use", std::nullopt, answer(QJsonObject{{"chat", QJsonValue::Null}})},
        {"suggestedChannels in answer order",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<ChannelPreview> channels = co_await api.suggestedChannels();
             EXPECT_EQ(channels.size(), 2);
             // The second entry is checked because the first alone would not show that the order
             // of the answer is kept.
             EXPECT_EQ(channels.value(1).id, -1005);
         },
         "GET", "/v1/channels", std::nullopt, answer(QJsonArray{channelJson(-1003), channelJson(-1005)})},
    });
}

// Percent-encoding can't protect these texts. Dots are unreserved characters, so "." and ".." stay
// as they are and URL resolution would fold them away: "/v1/users/by-username/.." would end up at
// "/v1/users/". An empty text would leave no segment at all.
TEST_F(ChatOps, TextsThatCannotBeOneSegmentAreRefusedBeforeSending)
{
    EXPECT_THROW(run(api.findByUsername("..")), url::SegmentError);
    EXPECT_THROW(run(api.channel("")), url::SegmentError);
    EXPECT_THROW(run(api.invitePreview(".", false)), url::SegmentError);
    EXPECT_THROW(run(api.useInvite("..")), url::SegmentError);
    // The throw alone would not prove that nothing went out, so the service's request log must be
    // empty after all four calls.
    EXPECT_TRUE(service.requests().isEmpty());
}

// A wrong shape must surface as an exception and not as a partly filled result. In the first case
// one good chat is followed by the number 5, and the whole list fails, where skipping the bad
// entry would hide the problem.
TEST_F(ChatOps, MalformedAnswersFailAsTypeErrors)
{
    // The answer is a QJsonValue and not an object, so a case can also reply with an array or with
    // null. The call is stored as a function because each task must be created after its answer
    // has been registered.
    struct Case {
        const char *name;
        std::function<QCoro::Task<>(ApiClient &)> call;
        QByteArray method;
        QString route;
        QJsonValue answer;
    };
    // Two variants of the valid preview: one has no count and the other has it as the text "40".
    // Neither is accepted, whereas a channel preview without a count reads as 0.
    QJsonObject noCount = invitePreviewJson();
    noCount.remove("member_count");
    QJsonObject textCount = invitePreviewJson();
    textCount.insert("member_count", "40");
    const QList<Case> cases{
        {"a chat list with an entry that is no object",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.listChats(); }, "GET", "/v1/chats",
         QJsonArray{chatJson(1), 5}},
        {"a chat where a list is needed",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.awayChats(); }, "GET", "/v1/chats/away", chatJson(1)},
        {"no chat object at all",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.getChat(1); }, "GET", "/v1/chats/1", QJsonValue::Null},
        {"an invite preview without member_count",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.invitePreview("abc", false); }, "GET", "/v1/invites/abc",
         noCount},
        {"an invite preview with a text member_count",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.invitePreview("abc", false); }, "GET", "/v1/invites/abc",
         textCount},
        {"muteMany with ids that are not integers",
         [](ApiClient &api) -> QCoro::Task<> {
             // The id 1 is sent as a number and answered as the text "1", which is not converted.
             // A null chat_ids is tolerated, as MuteManyAnswerReading shows, so only a wrong entry
             // inside the list fails.
             const QList<qint64> ids{1};
             co_await api.muteMany(ids, true);
         }, "POST", "/v1/chats/mute",
         QJsonObject{{"chat_ids", QJsonArray{"1"}}}},
        {"useInvite with a chat that is not an object",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.useInvite("abc"); }, "POST", "/v1/invites/abc/use",
         QJsonObject{{"chat", 5}}},
        {"an unavailable chat without id",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.unavailableChats(); }, "GET", "/v1/chats/unavailable",
         QJsonArray{QJsonObject{{"title", "Gone"}}}},
        {"a channel without title",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.suggestedChannels(); }, "GET", "/v1/channels",
         QJsonArray{QJsonObject{{"id", -1003}}}},
    };
    for (const Case &c : cases) {
        // All cases share one expectation, so the trace is what names the failing case in the
        // output.
        SCOPED_TRACE(c.name);
        // Registered inside the loop, right before its call, because several cases use the same
        // method and route with different answers, such as the two for GET /v1/invites/abc.
        service.once(c.method, c.route, answer(c.answer));
        EXPECT_THROW(run(c.call(api)), json::TypeError);
    }
}

TEST_F(ChatOps, MuteManyAnswerReading)
{
    const MutedChats bare = MutedChats::fromJson({});
    EXPECT_TRUE(bare.chatIds.isEmpty());
    EXPECT_FALSE(bare.mutedUntil);
    // Only a text names an end; a number or null means none.
    EXPECT_FALSE(MutedChats::fromJson(QJsonObject{{"muted_until", 1767225600}}).mutedUntil);
    // A null chat_ids is accepted here too, since a throw while reading it would fail the test.
    EXPECT_FALSE(MutedChats::fromJson(QJsonObject{{"muted_until", QJsonValue::Null}, {"chat_ids", QJsonValue::Null}})
                     .mutedUntil);
    // 14:00 at an offset of +02:00 is 12:00 UTC, so the offset has to be applied for this to equal
    // kNoon.
    const MutedChats timed = MutedChats::fromJson(QJsonObject{{"muted_until", "2026-03-01T14:00:00+02:00"}});
    // ASSERT leaves the test at this point if no end was read, which keeps the dereferences below
    // from touching an empty optional.
    ASSERT_TRUE(timed.mutedUntil);
    EXPECT_EQ(timed.mutedUntil->dateTime(), kNoon);
    // Needed next to the comparison above, because equality ignores the time zone: a value left in
    // UTC would pass that line but not this one.
    EXPECT_EQ(timed.mutedUntil->dateTime().timeSpec(), Qt::LocalTime);
    // A text that is no date is an error, unlike the number and the null above, which read as no
    // end.
    EXPECT_THROW(MutedChats::fromJson(QJsonObject{{"muted_until", "soon"}}), json::FormatError);
}

TEST_F(ChatOps, PreviewRecordsReadTheirDefaults)
{
    // A null title is treated like a missing one and reads as empty, and the keys left out fall
    // back to the values checked below.
    const UnavailableChat unavailable = UnavailableChat::fromJson(QJsonObject{{"id", -1004}, {"title", QJsonValue::Null}});
    EXPECT_EQ(unavailable.type, "group");
    EXPECT_FALSE(unavailable.isChannel());
    EXPECT_EQ(unavailable.kind, "rules");
    EXPECT_EQ(unavailable.text, "This chat is unavailable.");
    EXPECT_TRUE(unavailable.title.isEmpty());
    EXPECT_FALSE(unavailable.photoUrl);
    // Defaults stand in for what is absent, not for what is wrong: a number in text is refused and
    // not replaced by the standard sentence.
    EXPECT_THROW(UnavailableChat::fromJson(QJsonObject{{"id", -1004}, {"text", 3}}), json::TypeError);

    const ChannelPreview channel = ChannelPreview::fromJson(QJsonObject{{"id", -1003}, {"title", "News"}});
    EXPECT_EQ(channel.memberCount, 0);
    // The two optionals count as true when they hold a value, so even an empty username or photo
    // text would fail this line.
    EXPECT_FALSE(channel.isMember || channel.countHidden || channel.verified || channel.username || channel.photoUrl);
    EXPECT_EQ(channel.lastSeq, 0);
    EXPECT_TRUE(channel.description.isEmpty());
    // A flag must be a JSON boolean; the number 1 is not taken as true.
    EXPECT_THROW(ChannelPreview::fromJson(QJsonObject{{"id", -1003}, {"title", "News"}, {"is_member", 1}}),
                 json::TypeError);

    const InvitePreview invite = InvitePreview::fromJson(invitePreviewJson());
    // The expected record is built without the count of 40, although reading insists on
    // member_count. The missing description becomes "", the missing photo an empty optional and
    // the missing type "group".
    EXPECT_EQ(invite, InvitePreview(-1001, "Club", "", std::nullopt, false, "group", false, false, false));
    EXPECT_FALSE(invite.isChannel());
    // insert() replaces already_member, which the base object holds as false, and adds the other
    // keys. Each one gets a value that differs from its default, so a key that is not read shows
    // up in the comparison.
    QJsonObject full = invitePreviewJson();
    full.insert("already_member", true);
    full.insert("type", "channel");
    full.insert("needs_approval", true);
    full.insert("requested", true);
    full.insert("verified", true);
    full.insert("photo_url", "/p.jpg");
    full.insert("description", "About");
    EXPECT_EQ(InvitePreview::fromJson(full),
              InvitePreview(-1001, "Club", "About", QStringLiteral("/p.jpg"), true, "channel", true, true, true));
    // Membership has no default, unlike needs_approval, requested and verified, which read as
    // false when missing.
    QJsonObject noMembership = invitePreviewJson();
    noMembership.remove("already_member");
    EXPECT_THROW(InvitePreview::fromJson(noMembership), json::TypeError);
}

TEST_F(ChatOps, ChannelSizeLine)
{
    // Hiding wins over the number: a hidden count gives "New channel" for both 1 and 0. Otherwise
    // only exactly 1 takes the singular, so 0 is "0 subscribers", and 1500 is written without a
    // thousands separator.
    const struct {
        qint64 count;
        bool hidden;
        const char *line;
    } cases[] = {
        {0, false, "0 subscribers"}, {1, false, "1 subscriber"}, {2, false, "2 subscribers"},
        {1, true, "New channel"},    {0, true, "New channel"},   {1500, false, "1500 subscribers"},
    };
    for (const auto &c : cases) {
        // The fields are set directly on a fresh record, so the line depends on the count and the
        // hidden flag and not on JSON reading.
        ChannelPreview channel;
        channel.memberCount = c.count;
        channel.countHidden = c.hidden;
        EXPECT_EQ(channel.sizeLine(), QString::fromLatin1(c.line)) << c.count << " hidden " << c.hidden;
    }
}

TEST_F(ChatOps, RefusalReachesTheCallerAsApiException)
{
    // The route is registered in its encoded form, because "@gone" reaches the service as
    // "%40gone".
    service.on("GET", "/v1/channels/%40gone", FakeReply::error(404, "chat_unavailable_rules", "Suspended."));
    // Hands back the exception that the call ended with, so that its status, code and detail can
    // be checked one by one.
    const ApiException error = refusal(api.channel("@gone"));
    EXPECT_EQ(error.status, 404);
    EXPECT_EQ(error.code, QStringLiteral("chat_unavailable_rules"));
    EXPECT_EQ(error.detail, std::optional<QString>("Suspended."));
}
