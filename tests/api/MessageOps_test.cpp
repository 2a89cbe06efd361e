// Message operations against the fake service, and the reading of their answers.
#include "OperationTable.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Runs message calls of a real ApiClient against a fake HTTP service and checks both directions:
// the request that arrives and the value read from the answer. The bulk is one table handed to
// runTable, which queues a case's reply, runs its coroutine, and then compares method, path with
// query, body and sign-in header. The three tests after it use the fixture's service and api
// directly, registering a reply before the call that needs it. They cover answers carrying
// device-side fields, answers of the wrong shape, and refusals. The fixture adds nothing of its
// own to OperationTable.
class MessageOps : public OperationTable {};

// Builds the message object that the fake service answers with. Callers choose the chat, seq and
// client id they want to find again in the result; sender, time and kind stay fixed. There is no
// text key, so the cases using it also show that a message can be read without one.
QJsonObject messageJson(qint64 chatId, qint64 seq, const QString &clientMsgId = QStringLiteral("c-1"))
{
    return {{"chat_id", chatId},    {"client_msg_id", clientMsgId},         {"sender_id", 7},
            {"seq", seq},           {"created_at", "2026-03-01T09:00:00Z"}, {"kind", "text"}};
}

// Lists built outside the coroutines: g++ 12 cannot take a braced list inside a co_await.
const QList<qint64> kJustEight{8};

// Serves as both the service's answer and the expected result in the poll cases, so comparing
// against it shows that the poll object is handed on unchanged.
const QJsonObject kPoll{{"id", 3}, {"question", "Lunch?"}, {"options", QJsonArray{QJsonObject{{"text", "Yes"}}}}};

} // namespace

// Bodies are compared as compact JSON text. QJsonObject keeps its keys sorted, so the key order
// written in a case does not matter, but an extra or missing key fails the case, and so does
// another array order. Paths are compared as plain strings, so the order of the query parameters
// does matter.
TEST_F(MessageOps, EveryOperationSendsWhatTheServiceExpects)
{
    // Cases run in the order listed on one shared client and service. runCase clears the recorded
    // requests first, so its check for exactly one request counts the current case alone. A fatal
    // check there returns from runCase only, and the remaining cases still run.
    runTable({
        {"sendMessage forwarding: text is always empty, forward_plain only when true",
         [](ApiClient &api) -> QCoro::Task<> {
             // The two empty optionals are the reply and the medium. Their keys must be missing
             // from the body, not null, while text is sent as an empty string although the call
             // takes no text. The next case fills both optionals and adds true as a last argument,
             // which is what brings forward_plain into the body.
             const ChatMessage sent = co_await api.sendMessage(5, "c-1", std::nullopt, std::nullopt, 9, 41);
             EXPECT_EQ(sent.seq, 12);
         },
         "POST", "/v1/chats/5/messages",
         QJsonObject{{"client_msg_id", "c-1"}, {"text", ""}, {"forward_from_chat_id", 9}, {"forward_from_seq", 41}},
         answer(messageJson(5, 12))},
        {"sendMessage with a medium, a reply and a plain forward",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.sendMessage(5, "c-2", 3, QStringLiteral("m/1"), 9, 41, true); },
         "POST", "/v1/chats/5/messages",
         QJsonObject{{"client_msg_id", "c-2"},
                     {"text", ""},
                     {"reply_to_seq", 3},
                     {"media_id", "m/1"},
                     {"forward_from_chat_id", 9},
                     {"forward_from_seq", 41},
                     {"forward_plain", true}},
         answer(messageJson(5, 13, "c-2"))},
        {"editMessage with no entities sends no entities key",
         [](ApiClient &api) -> QCoro::Task<> {
             // An empty entities array counts as nothing to send, so the body holds text alone.
             // The negative chat id goes into the path with its sign: -100 gives
             // /v1/chats/-100/messages/8.
             EXPECT_EQ((co_await api.editMessage(-100, 8, "fixed", QJsonArray())).seq, 8);
         },
         "PATCH", "/v1/chats/-100/messages/8", QJsonObject{{"text", "fixed"}}, answer(messageJson(-100, 8))},
        {"editMessage with entities and a new medium",
         [](ApiClient &api) -> QCoro::Task<> {
             // The entities reach the body as they are given, and the empty text is still sent
             // beside them. The call does not hold the length of 2 against the empty text.
             const QJsonArray entities{QJsonObject{{"type", "bold"}, {"offset", 0}, {"length", 2}}};
             co_await api.editMessage(5, 8, "", entities, QStringLiteral("m2"));
         },
         "PATCH", "/v1/chats/5/messages/8",
         QJsonObject{{"text", ""},
                     {"entities", QJsonArray{QJsonObject{{"type", "bold"}, {"offset", 0}, {"length", 2}}}},
                     {"media_id", "m2"}},
         answer(messageJson(5, 8))},
        {"deleteMessage",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.deleteMessage(5, 8); },
         "DELETE", "/v1/chats/5/messages/8", std::nullopt, noContent()},
        {"hideMessages ignores whatever the service answers",
         [](ApiClient &api) -> QCoro::Task<> {
             // The reply queued for this case is a 200 whose body is not JSON. Any attempt to
             // parse it that ended in an exception would fail runCase's no-throw check, so the
             // call has to finish without needing the body.
             const QList<qint64> seqs{8, 9};
             co_await api.hideMessages(5, seqs);
         },
         "POST", "/v1/chats/5/messages/hide", QJsonObject{{"seqs", QJsonArray{8, 9}}},
         FakeReply::raw(200, "not json")},
        {"react",
         [](ApiClient &api) -> QCoro::Task<> {
             // The list is compared element by element, so the counts must come back in the order
             // of the answer: the thumb with 2 first, then the fire with 1.
             const QList<ReactionCount> counts = co_await api.react(5, 8, QStringLiteral("👍"));
             EXPECT_EQ(counts, (QList<ReactionCount>{{"👍", 2}, {"🔥", 1}}));
         },
         "PUT", "/v1/chats/5/messages/8/reaction", QJsonObject{{"emoji", "👍"}},
         answer(QJsonObject{{"reactions", QJsonArray{QJsonObject{{"emoji", "👍"}, {"count", 2}},
                                                     QJsonObject{{"emoji", "🔥"}, {"count", 1}}}}})},
        {"react without an emoji takes the reaction back with null",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_TRUE((co_await api.react(5, 8, std::nullopt)).isEmpty()); },
         "PUT", "/v1/chats/5/messages/8/reaction", QJsonObject{{"emoji", QJsonValue::Null}},
         answer(QJsonObject{{"reactions", QJsonArray{}}})},
        {"pinMessage always sends unpin",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.pinMessage(5, 8, false); },
         "POST", "/v1/chats/5/pin", QJsonObject{{"seq", 8}, {"unpin", false}}, noContent()},
        {"markRead",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.markRead(5, 8); },
         "POST", "/v1/chats/5/read", QJsonObject{{"seq", 8}}, noContent()},
        {"markReceived",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.markReceived(5, 8); },
         "POST", "/v1/chats/5/received", QJsonObject{{"seq", 8}}, noContent()},
        {"getMessages without bounds",
         [](ApiClient &api) -> QCoro::Task<> {
             // The second argument is the page size and becomes limit=60. Bounds that are not
             // given leave no key in the query, whereas low=1 is there in each of the getMessages
             // cases.
             const QList<ChatMessage> page = co_await api.getMessages(5, 60);
             // Checks inside these lambdas use EXPECT, not ASSERT. ASSERT leaves the function with
             // a plain return, which the language forbids in a coroutine.
             EXPECT_EQ(page.size(), 2);
             // QList::value gives a default-made message when the index is out of range, so a page
             // that is too short fails these checks instead of reading past its end. The answer
             // lists 9 before 8, and that order must survive.
             EXPECT_EQ(page.value(0).seq, 9);
             EXPECT_EQ(page.value(1).seq, 8);
         },
         "GET", "/v1/chats/5/messages?limit=60&low=1", std::nullopt,
         answer(QJsonArray{messageJson(5, 9), messageJson(5, 8)})},
        {"getMessages with both bounds: after before before, low last",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.getMessages(5, 200, 10, 90); },
         "GET", "/v1/chats/5/messages?after_seq=10&before_seq=90&limit=200&low=1", std::nullopt,
         answer(QJsonArray{})},
        {"getMessages older page",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.getMessages(5, 60, std::nullopt, 90); },
         "GET", "/v1/chats/5/messages?before_seq=90&limit=60&low=1", std::nullopt, answer(QJsonArray{})},
        {"report a message",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.report("message", "spam", 5, QString(), 8); },
         "POST", "/v1/reports",
         QJsonObject{{"target", "message"}, {"reason", "spam"}, {"comment", ""}, {"chat_id", 5}, {"seq", 8}},
         noContent()},
        {"report a user without a comment sends comment null",
         [](ApiClient &api) -> QCoro::Task<> {
             co_await api.report("user", "fake", std::nullopt, std::nullopt, std::nullopt, 44);
         },
         "POST", "/v1/reports",
         QJsonObject{{"target", "user"}, {"reason", "fake"}, {"comment", QJsonValue::Null}, {"user_id", 44}},
         noContent()},
        {"reportViews",
         [](ApiClient &api) -> QCoro::Task<> {
             // Named here for the co_await below. The seqs go out as JSON numbers, in the given
             // order.
             const QList<qint64> seqs{8, 9};
             // The answer is an object keyed by seq written as text, because JSON keys are
             // strings. The call turns the keys back into numbers: "8": 120 becomes the entry 8 to
             // 120. Keys and counts it cannot take exactly are errors, as the test of malformed
             // answers shows.
             const QMap<qint64, qint64> views = co_await api.reportViews(-100, seqs);
             EXPECT_EQ(views, (QMap<qint64, qint64>{{8, 120}, {9, 3}}));
         },
         "POST", "/v1/chats/-100/views", QJsonObject{{"seqs", QJsonArray{8, 9}}},
         answer(QJsonObject{{"8", 120}, {"9", 3}})},
        {"shareContact",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.shareContact(5, "c-3")).clientMsgId, "c-3"); },
         "POST", "/v1/chats/5/messages", QJsonObject{{"client_msg_id", "c-3"}, {"share_contact", true}},
         answer(messageJson(5, 14, "c-3"))},
        {"whoReacted keeps the answer's order",
         [](ApiClient &api) -> QCoro::Task<> {
             // One entry per reacting user, each with the emoji and a nested user object. User 3
             // with the fire comes first in the answer and must stay first.
             const QList<ReactedUser> reacted = co_await api.whoReacted(5, 8);
             EXPECT_EQ(reacted.size(), 2);
             EXPECT_EQ(reacted.value(0).emoji, "🔥");
             EXPECT_EQ(reacted.value(0).user.id, 3);
             EXPECT_EQ(reacted.value(1).user.name, "Bo");
         },
         "GET", "/v1/chats/5/messages/8/reactions", std::nullopt,
         answer(QJsonArray{QJsonObject{{"emoji", "🔥"}, {"user", userJson(3, "Al")}},
                           QJsonObject{{"emoji", "👍"}, {"user", userJson(4, "Bo")}}})},
        {"sendPoll sends all seven keys, absent ones as null",
         [](ApiClient &api) -> QCoro::Task<> {
             // The option texts are sent as plain strings in this order.
             const QList<QString> options{"Yes", "No"};
             // The three flags are anonymous, multiple and quiz, in that order. Here the two
             // trailing arguments are left out, and correct_option and explanation must still
             // arrive, as null. That differs from sendMessage, which drops the keys of absent
             // values.
             co_await api.sendPoll(5, "c-4", "Lunch?", options, true, false, false);
         },
         "POST", "/v1/chats/5/messages",
         QJsonObject{{"client_msg_id", "c-4"},
                     {"poll", QJsonObject{{"question", "Lunch?"},
                                          {"options", QJsonArray{"Yes", "No"}},
                                          {"anonymous", true},
                                          {"multiple", false},
                                          {"quiz", false},
                                          {"correct_option", QJsonValue::Null},
                                          {"explanation", QJsonValue::Null}}}},
         answer(messageJson(5, 15, "c-4"))},
        {"sendPoll as a quiz",
         [](ApiClient &api) -> QCoro::Task<> {
             // The correct option is sent as a position counted from zero: the 1 passed below
             // points at "4" in this list.
             const QList<QString> options{"3", "4"};
             co_await api.sendPoll(5, "c-5", "2+2?", options, false, false, true, 1, QStringLiteral("Count."));
         },
         "POST", "/v1/chats/5/messages",
         QJsonObject{{"client_msg_id", "c-5"},
                     {"poll", QJsonObject{{"question", "2+2?"},
                                          {"options", QJsonArray{"3", "4"}},
                                          {"anonymous", false},
                                          {"multiple", false},
                                          {"quiz", true},
                                          {"correct_option", 1},
                                          {"explanation", "Count."}}}},
         answer(messageJson(5, 16, "c-5"))},
        {"vote",
         [](ApiClient &api) -> QCoro::Task<> {
             // Votes are option positions counted from zero, so 0 is a real choice and must not be
             // dropped as an empty value.
             const QList<qint64> options{0, 2};
             const PollVote vote = co_await api.vote(5, 8, options);
             // The poll in the answer has a single option while the votes name option 2. The call
             // is expected to hand on both parts as they came, without holding one against the
             // other.
             EXPECT_EQ(vote.poll, kPoll);
             EXPECT_EQ(vote.myVotes, (QList<qint64>{0, 2}));
             // The quiz answer is optional in the result. When the service sends it, the object is
             // kept whole.
             EXPECT_EQ(vote.quizAnswer, (QJsonObject{{"correct_option", 2}}));
         },
         "POST", "/v1/chats/5/messages/8/vote", QJsonObject{{"options", QJsonArray{0, 2}}},
         answer(QJsonObject{{"poll", kPoll}, {"my_votes", QJsonArray{0, 2}}, {"quiz_answer", QJsonObject{{"correct_option", 2}}}})},
        {"vote taken back: an answer without my_votes gives no own votes",
         [](ApiClient &api) -> QCoro::Task<> {
             // Taking a vote back sends the options key with an empty array, not a body without
             // the key. The answer carries my_votes as null and no quiz_answer at all; the first
             // must read as an empty list, the second as no value.
             const PollVote vote = co_await api.vote(5, 8, QList<qint64>());
             EXPECT_TRUE(vote.myVotes.isEmpty());
             EXPECT_FALSE(vote.quizAnswer);
         },
         "POST", "/v1/chats/5/messages/8/vote", QJsonObject{{"options", QJsonArray{}}},
         answer(QJsonObject{{"poll", kPoll}, {"my_votes", QJsonValue::Null}})},
        {"closePoll",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ(co_await api.closePoll(5, 8), kPoll); },
         "POST", "/v1/chats/5/messages/8/poll/close", std::nullopt, answer(QJsonObject{{"poll", kPoll}})},
        {"pollVoters: a later entry for the same option wins",
         [](ApiClient &api) -> QCoro::Task<> {
             // The answer holds three entries, for options 0, 1 and 0 again. The result is keyed
             // by option, so the last entry replaces the first: option 0 ends with user 4 alone,
             // and users 3 and 9 are gone rather than merged in.
             const QMap<qint64, QList<PublicUser>> voters = co_await api.pollVoters(5, 8);
             // This size check is what proves that option 1 is present. QMap::value also gives an
             // empty list for a key that is missing, so the check on option 1 below could not tell
             // the two apart.
             EXPECT_EQ(voters.size(), 2);
             EXPECT_EQ(voters.value(0).size(), 1);
             EXPECT_EQ(voters.value(0).value(0).id, 4);
             EXPECT_TRUE(voters.value(1).isEmpty());
         },
         "GET", "/v1/chats/5/messages/8/voters", std::nullopt,
         answer(QJsonArray{QJsonObject{{"option", 0}, {"users", QJsonArray{userJson(3), userJson(9)}}},
                           QJsonObject{{"option", 1}, {"users", QJsonArray{}}},
                           QJsonObject{{"option", 0}, {"users", QJsonArray{userJson(4)}}}})},
        {"pollVoters with an empty answer",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_TRUE((co_await api.pollVoters(5, 8)).isEmpty()); },
         "GET", "/v1/chats/5/messages/8/voters", std::nullopt, answer(QJsonArray{})},
        {"sendLocation without accuracy or live period",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.sendLocation(5, "c-6", 52.5, 13.25); },
         "POST", "/v1/chats/5/messages",
         QJsonObject{{"client_msg_id", "c-6"}, {"location", QJsonObject{{"latitude", 52.5}, {"longitude", 13.25}}}},
         answer(messageJson(5, 17, "c-6"))},
        {"sendLocation live",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.sendLocation(5, "c-7", 52.5, 13.25, 12.5, 900); },
         "POST", "/v1/chats/5/messages",
         QJsonObject{{"client_msg_id", "c-7"},
                     {"location", QJsonObject{{"latitude", 52.5}, {"longitude", 13.25}, {"accuracy", 12.5}, {"live_period", 900}}}},
         answer(messageJson(5, 18, "c-7"))},
        {"moveLiveLocation always sends accuracy",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.moveLiveLocation(5, 18, 1.5, 2.5, 30)).seq, 18); },
         "POST", "/v1/chats/5/messages/18/location",
         QJsonObject{{"latitude", 1.5}, {"longitude", 2.5}, {"accuracy", 30}}, answer(messageJson(5, 18))},
        {"moveLiveLocation with a heading",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.moveLiveLocation(5, 18, 1.5, 2.5, 30, 90.5); },
         "POST", "/v1/chats/5/messages/18/location",
         QJsonObject{{"latitude", 1.5}, {"longitude", 2.5}, {"accuracy", 30}, {"heading", 90.5}},
         answer(messageJson(5, 18))},
        {"stopLiveLocation",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.stopLiveLocation(5, 18); },
         "POST", "/v1/chats/5/messages/18/location", QJsonObject{{"stop", true}}, answer(messageJson(5, 18))},
        {"linkPreview form-encodes the address and hands the answer back unchanged",
         [](ApiClient &api) -> QCoro::Task<> {
             // The address holds characters that would break the query if sent bare: & would start
             // another parameter and # would end the query. Form encoding turns them into %26 and
             // %23 and the blank into +, so the service receives one url value.
             const QJsonObject preview = co_await api.linkPreview("https://a.example/x?y=1&z=a b#top");
             EXPECT_EQ(preview, (QJsonObject{{"title", "A"}, {"big", true}}));
         },
         "GET", "/v1/link-preview?url=https%3A%2F%2Fa.example%2Fx%3Fy%3D1%26z%3Da+b%23top", std::nullopt,
         answer(QJsonObject{{"title", "A"}, {"big", true}})},
        {"sharedCounts truncates every count and keeps every key",
         [](ApiClient &api) -> QCoro::Task<> {
             // Counts lose their fraction here, so 7.9 becomes 7, and a kind such as "other" is
             // kept under its own name. reportViews is stricter and refuses a fraction.
             const QMap<QString, qint64> counts = co_await api.sharedCounts(5);
             EXPECT_EQ(counts, (QMap<QString, qint64>{{"media", 3}, {"files", 0}, {"links", 7}, {"other", 2}}));
         },
         "GET", "/v1/chats/5/shared/counts?low=1", std::nullopt,
         answer(QJsonObject{{"media", 3.0}, {"files", 0}, {"links", 7.9}, {"other", 2}})},
        {"sharedMessages backwards",
         [](ApiClient &api) -> QCoro::Task<> {
             // The arguments after the kind are the upper bound and then the page size: 40 becomes
             // before_seq and 30 becomes limit. The query puts the bounds last, before_seq ahead
             // of after_seq, which is the reverse of getMessages.
             EXPECT_EQ((co_await api.sharedMessages(5, "files", 40, 30)).value(0).seq, 39);
         },
         "GET", "/v1/chats/5/shared?kind=files&limit=30&low=1&before_seq=40", std::nullopt,
         answer(QJsonArray{messageJson(5, 39)})},
        {"sharedMessages both ways, first page without bounds",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.sharedMessages(5, "media", 40, 30, 10); },
         "GET", "/v1/chats/5/shared?kind=media&limit=30&low=1&before_seq=40&after_seq=10", std::nullopt,
         answer(QJsonArray{})},
        {"sharedMessages: an odd kind stays one query value",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.sharedMessages(5, "media&limit=1", std::nullopt, 30); },
         "GET", "/v1/chats/5/shared?kind=media%26limit%3D1&limit=30&low=1", std::nullopt, answer(QJsonArray{})},
    });
}

// A message read from an answer must come out as sent and without local data, whatever the answer
// says about either.
TEST_F(MessageOps, MessagesFromTheServiceNeverCarryThisDevicesState)
{
    // Start from a normal answer and add the two device-side keys, so that nothing else could
    // explain a difference in the result.
    QJsonObject answerJson = messageJson(5, 12);
    // A value other than the expected one is needed here; with "sent" in the answer the test could
    // not tell ignoring the key from reading it.
    answerJson.insert("status", "pending");
    answerJson.insert("local", QJsonObject{{"path", "/tmp/x"}, {"kind", "photo"}, {"name", "x"}, {"mime", "image/png"}});
    service.on("POST", "/v1/chats/5/messages", answer(answerJson));
    const ChatMessage sent = run(api.sendMessage(5, "c-1", std::nullopt, QStringLiteral("m1")));
    EXPECT_EQ(sent.status, SendStatus::sent);
    EXPECT_FALSE(sent.local);
}

// Each answer arrives with a success status and valid JSON but lacks the shape the call needs. The
// call must throw json::TypeError instead of returning a half-filled result.
TEST_F(MessageOps, AnswersOfAnotherShapeFailAsTypeErrors)
{
    // The route carries no query, because the fake service is given paths without one. What the
    // request looked like is not checked in this test.
    struct Case {
        const char *name;
        QByteArray method;
        QString route;
        QJsonValue answer;
        std::function<QCoro::Task<>(ApiClient &)> call;
    };
    // The view-count keys show how strict the reading is: "8a" must not be cut to 8, and " 8" must
    // not be trimmed, though a lenient number parser would take it. The last case passes no emoji,
    // so its request is valid and the fault lies in the answer alone.
    const QList<Case> cases{
        {"a view-count key that is not a decimal", "POST", "/v1/chats/5/views", QJsonObject{{"8a", 1}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.reportViews(5, kJustEight); }},
        {"a view-count key with a blank", "POST", "/v1/chats/5/views", QJsonObject{{" 8", 1}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.reportViews(5, kJustEight); }},
        {"a view count that is a fraction", "POST", "/v1/chats/5/views", QJsonObject{{"8", 1.5}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.reportViews(5, kJustEight); }},
        {"a history page that is not a list", "GET", "/v1/chats/5/messages", QJsonObject{},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.getMessages(5, 60); }},
        {"a message without its sender in a page", "GET", "/v1/chats/5/messages",
         QJsonArray{QJsonObject{{"chat_id", 5}, {"client_msg_id", "c"}, {"created_at", "2026-03-01T09:00:00Z"}}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.getMessages(5, 60); }},
        {"no message object where one is needed", "POST", "/v1/chats/5/messages", QJsonValue::Null,
         [](ApiClient &api) -> QCoro::Task<> { co_await api.shareContact(5, "c"); }},
        {"a reaction without its user", "GET", "/v1/chats/5/messages/8/reactions", QJsonArray{QJsonObject{{"emoji", "x"}}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.whoReacted(5, 8); }},
        {"voters without their users", "GET", "/v1/chats/5/messages/8/voters", QJsonArray{QJsonObject{{"option", 0}}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.pollVoters(5, 8); }},
        {"a vote answer without the poll", "POST", "/v1/chats/5/messages/8/vote", QJsonObject{{"my_votes", QJsonArray{1}}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.vote(5, 8, kJustEight); }},
        {"a closed poll that is not an object", "POST", "/v1/chats/5/messages/8/poll/close", QJsonObject{{"poll", 1}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.closePoll(5, 8); }},
        {"a shared count that is text", "GET", "/v1/chats/5/shared/counts", QJsonObject{{"media", "3"}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.sharedCounts(5); }},
        {"reactions that are not a list", "PUT", "/v1/chats/5/messages/8/reaction", QJsonObject{{"reactions", 2}},
         [](ApiClient &api) -> QCoro::Task<> { co_await api.react(5, 8, std::nullopt); }},
    };
    for (const Case &c : cases) {
        // Adds the case name to any failure inside the loop body, since the line number alone
        // would be the same for all of them.
        SCOPED_TRACE(c.name);
        // The answer is registered just before its own call. Several cases share a route, the
        // three about view counts for example, and each has to meet its own answer.
        service.once(c.method, c.route, answer(c.answer));
        // An exception of an unrelated type fails the check as well as no exception at all. Either
        // way the loop goes on with the next case.
        EXPECT_THROW(run(c.call(api)), json::TypeError);
    }
}

// An error status must surface as ApiException with the HTTP status and the service's code intact,
// so that callers can tell one refusal from another.
TEST_F(MessageOps, RefusalReachesTheCallerAsApiException)
{
    service.on("POST", "/v1/chats/5/messages/18/location", FakeReply::error(409, "live_ended"));
    const ApiException error = refusal(api.moveLiveLocation(5, 18, 1, 2, 3));
    EXPECT_EQ(error.status, 409);
    EXPECT_EQ(error.code, QStringLiteral("live_ended"));

    // The second refusal uses another route and another status, to show that the handling is not
    // tied to the location call.
    service.on("POST", "/v1/chats/5/messages", FakeReply::error(429, "rate_limited"));
    EXPECT_EQ(refusal(api.sendMessage(5, "c", std::nullopt, std::nullopt, 9, 41)).status, 429);
}
