// Messages that are not plain text (forwards, uploaded media, polls, locations, the user's own
// contact), edits, deletion, reactions, pins, read and delivery marks, view counts, history
// pages, polls, live locations, reports, link previews and a chat's shared media.
#include "api/ApiClient.h"

#include "util/Json.h"
#include "util/UrlParts.h"

#include <QStringList>

namespace quillmar {

namespace {

// Just these two methods have names here; PATCH, PUT and DELETE are written out at their single
// uses in editMessage(), react() and deleteMessage().
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");

QString chatPath(qint64 chatId)
{
    return QStringLiteral("/v1/chats/") + QString::number(chatId);
}

// A sequence number names a message only together with its chat: chat 5 and message 12 give
// "/v1/chats/5/messages/12".
QString messagePath(qint64 chatId, qint64 seq)
{
    return chatPath(chatId) + QStringLiteral("/messages/") + QString::number(seq);
}

// For calls that answer with one message. Sending, editing and moving a location all end here, so
// the caller gets the message as the service stored it.
ChatMessage messageFrom(const QJsonValue &answer)
{
    return ChatMessage::fromServiceJson(json::asObject(answer, "the message"));
}

// Keeps the order in which the service lists the messages; nothing is sorted here.
QList<ChatMessage> messagesFrom(const QJsonValue &answer)
{
    QList<ChatMessage> messages;
    for (const QJsonValue &entry : json::asArray(answer))
        messages.append(ChatMessage::fromServiceJson(json::asObject(entry, "a message")));
    return messages;
}

// A decimal integer and nothing else: no blanks, no sign but a leading minus.
std::optional<qint64> decimal(const QString &text)
{
    // The digits are checked by hand because toLongLong() alone would also take a leading plus, as
    // in "+5". With a minus the check starts at index 1, so "-12" passes, while "" and "-" have no
    // digit left and give nullopt.
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == start)
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    // Digits alone do not prove that the number fits: "9223372036854775808" is one above the
    // largest qint64, so ok becomes false and the result is nullopt.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// The text is always sent empty; what the message holds comes from the media id or from the
// forwarded message. The caller supplies clientMsgId, as it does for the other calls that post to
// "/messages".
QCoro::Task<ChatMessage> ApiClient::sendMessage(qint64 chatId, QString clientMsgId, std::optional<qint64> replyToSeq,
                                                std::optional<QString> mediaId,
                                                std::optional<qint64> forwardFromChatId,
                                                std::optional<qint64> forwardFromSeq, bool forwardPlain)
{
    QJsonObject body{{QStringLiteral("client_msg_id"), clientMsgId}, {QStringLiteral("text"), QString()}};
    if (replyToSeq)
        body.insert(QStringLiteral("reply_to_seq"), *replyToSeq);
    if (mediaId)
        body.insert(QStringLiteral("media_id"), *mediaId);
    // The source chat and sequence number are added independently, with no check that both are
    // there. A forward needs the pair, since the number alone does not say which chat it belongs
    // to.
    if (forwardFromChatId)
        body.insert(QStringLiteral("forward_from_chat_id"), *forwardFromChatId);
    if (forwardFromSeq)
        body.insert(QStringLiteral("forward_from_seq"), *forwardFromSeq);
    // The flag is sent only when set, so a plain forward is marked by the key being present and
    // "forward_plain": false never goes out.
    if (forwardPlain)
        body.insert(QStringLiteral("forward_plain"), true);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return messageFrom(co_await _request(kPost, chatPath(chatId) + QStringLiteral("/messages"), options));
}

QCoro::Task<ChatMessage> ApiClient::editMessage(qint64 chatId, qint64 seq, QString text, QJsonArray entities,
                                                std::optional<QString> mediaId)
{
    QJsonObject body{{QStringLiteral("text"), text}};
    // An empty array is left out, so an edit that removes the last formatting sends the text
    // alone. The text itself is sent each time, which means a caller changing just the media must
    // pass the old text again.
    if (!entities.isEmpty())
        body.insert(QStringLiteral("entities"), entities);
    if (mediaId)
        body.insert(QStringLiteral("media_id"), *mediaId);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return messageFrom(co_await _request(QStringLiteral("PATCH"), messagePath(chatId, seq), options));
}

QCoro::Task<> ApiClient::deleteMessage(qint64 chatId, qint64 seq)
{
    co_await _request(QStringLiteral("DELETE"), messagePath(chatId, seq));
}

// Takes many messages in one request, while deleteMessage() removes one by its own path. The two
// go to different addresses and are not interchangeable.
QCoro::Task<> ApiClient::hideMessages(qint64 chatId, QList<qint64> seqs)
{
    const QJsonObject body{{QStringLiteral("seqs"), json::toArray(seqs)}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, chatPath(chatId) + QStringLiteral("/messages/hide"), options);
}

// The "emoji" key is always present, and nullopt is sent as null. The answer carries the message's
// reaction counts, so the caller need not work them out from its old ones.
QCoro::Task<QList<ReactionCount>> ApiClient::react(qint64 chatId, qint64 seq, std::optional<QString> emoji)
{
    const QJsonObject body{{QStringLiteral("emoji"), json::orNull(emoji)}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer =
        co_await _request(QStringLiteral("PUT"), messagePath(chatId, seq) + QStringLiteral("/reaction"), options);
    co_return ReactionCount::list(json::get(json::asObject(answer), "reactions"));
}

// Pinning and unpinning share one address and differ only in the flag, which is sent in both
// cases.
QCoro::Task<> ApiClient::pinMessage(qint64 chatId, qint64 seq, bool unpin)
{
    const QJsonObject body{{QStringLiteral("seq"), seq}, {QStringLiteral("unpin"), unpin}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, chatPath(chatId) + QStringLiteral("/pin"), options);
}

// Sends one sequence number and not a list. markReceived() has the same body but its own address,
// so delivery and reading are reported separately.
QCoro::Task<> ApiClient::markRead(qint64 chatId, qint64 seq)
{
    const QJsonObject body{{QStringLiteral("seq"), seq}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, chatPath(chatId) + QStringLiteral("/read"), options);
}

QCoro::Task<> ApiClient::markReceived(qint64 chatId, qint64 seq)
{
    const QJsonObject body{{QStringLiteral("seq"), seq}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, chatPath(chatId) + QStringLiteral("/received"), options);
}

// Both bounds are optional and independent; with neither, only the limit narrows the page. Chat 5
// with afterSeq 10 and limit 50 asks for "/v1/chats/5/messages?after_seq=10&limit=50&low=1".
QCoro::Task<QList<ChatMessage>> ApiClient::getMessages(qint64 chatId, qint64 limit, std::optional<qint64> afterSeq,
                                                       std::optional<qint64> beforeSeq)
{
    QStringList query;
    if (afterSeq)
        query.append(QStringLiteral("after_seq=") + QString::number(*afterSeq));
    if (beforeSeq)
        query.append(QStringLiteral("before_seq=") + QString::number(*beforeSeq));
    // The limit is added whether or not there are bounds, so the query is never empty and the "?"
    // below always has something after it.
    query.append(QStringLiteral("limit=") + QString::number(limit));
    query.append(QStringLiteral("low=1"));
    const QString path = chatPath(chatId) + QStringLiteral("/messages?") + query.join(QLatin1Char('&'));
    co_return messagesFrom(co_await _request(kGet, path));
}

QCoro::Task<> ApiClient::report(QString target, QString reason, std::optional<qint64> chatId,
                                std::optional<QString> comment, std::optional<qint64> seq,
                                std::optional<qint64> userId)
{
    // The comment is always present, as null when there is none, but the ids added below are left
    // out when absent. Which of them are needed depends on the target, and that is not checked
    // here.
    QJsonObject body{{QStringLiteral("target"), target},
                     {QStringLiteral("reason"), reason},
                     {QStringLiteral("comment"), json::orNull(comment)}};
    if (userId)
        body.insert(QStringLiteral("user_id"), *userId);
    if (chatId)
        body.insert(QStringLiteral("chat_id"), *chatId);
    if (seq)
        body.insert(QStringLiteral("seq"), *seq);
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, QStringLiteral("/v1/reports"), options);
}

// Sends the messages seen and returns view counts by sequence number. The result holds what the
// service answered, so a caller should not assume an entry for each number it sent.
QCoro::Task<QMap<qint64, qint64>> ApiClient::reportViews(qint64 chatId, QList<qint64> seqs)
{
    const QJsonObject body{{QStringLiteral("seqs"), json::toArray(seqs)}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonObject answer = json::asObject(co_await _request(kPost, chatPath(chatId) + QStringLiteral("/views"), options));
    QMap<qint64, qint64> views;
    // JSON keys are strings, so each is turned back into a number: {"12": 40} becomes views[12] =
    // 40. One key that is not a decimal number fails the whole call, and no partial map is
    // returned. Keys "012" and "12" would both land on 12, the later replacing the earlier.
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        const std::optional<qint64> seq = decimal(it.key());
        if (!seq)
            throw json::FormatError("a view count's key is not a decimal sequence number");
        views.insert(*seq, json::toInteger(it.value(), "a view count"));
    }
    co_return views;
}

// Posts to the same address as sendMessage(), but with "share_contact" and no text or contact
// data; the caller does not choose whose contact is sent.
QCoro::Task<ChatMessage> ApiClient::shareContact(qint64 chatId, QString clientMsgId)
{
    const QJsonObject body{{QStringLiteral("client_msg_id"), clientMsgId}, {QStringLiteral("share_contact"), true}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return messageFrom(co_await _request(kPost, chatPath(chatId) + QStringLiteral("/messages"), options));
}

QCoro::Task<QList<ReactedUser>> ApiClient::whoReacted(qint64 chatId, qint64 seq)
{
    const QJsonValue answer = co_await _request(kGet, messagePath(chatId, seq) + QStringLiteral("/reactions"));
    QList<ReactedUser> reacted;
    for (const QJsonValue &entry : json::asArray(answer))
        reacted.append(ReactedUser::fromJson(json::asObject(entry, "a reaction")));
    co_return reacted;
}

// All the poll's keys are always sent, with null for a missing correct option or explanation.
// Whether these fit together, for instance a quiz with no correct option, is not checked here.
QCoro::Task<ChatMessage> ApiClient::sendPoll(qint64 chatId, QString clientMsgId, QString question,
                                             QList<QString> options, bool anonymous, bool multiple, bool quiz,
                                             std::optional<qint64> correctOption,
                                             std::optional<QString> explanation)
{
    const QJsonObject poll{{QStringLiteral("question"), question},
                           {QStringLiteral("options"), json::toArray(options)},
                           {QStringLiteral("anonymous"), anonymous},
                           {QStringLiteral("multiple"), multiple},
                           {QStringLiteral("quiz"), quiz},
                           {QStringLiteral("correct_option"), json::orNull(correctOption)},
                           {QStringLiteral("explanation"), json::orNull(explanation)}};
    const QJsonObject body{{QStringLiteral("client_msg_id"), clientMsgId}, {QStringLiteral("poll"), poll}};
    // Named differently from the other calls because "options" is already the parameter with the
    // poll's answers.
    const RequestOptions request = RequestOptions().withBody(body);
    co_return messageFrom(co_await _request(kPost, chatPath(chatId) + QStringLiteral("/messages"), request));
}

// All chosen options go in one list and one request, also for a poll that allows several answers,
// so calling this once per option would not say the same.
QCoro::Task<PollVote> ApiClient::vote(qint64 chatId, qint64 seq, QList<qint64> options)
{
    const QJsonObject body{{QStringLiteral("options"), json::toArray(options)}};
    const RequestOptions request = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, messagePath(chatId, seq) + QStringLiteral("/vote"), request);
    co_return PollVote::fromJson(json::asObject(answer));
}

// Returns the "poll" object as raw JSON, unlike vote(), which reads its answer into a PollVote.
QCoro::Task<QJsonObject> ApiClient::closePoll(qint64 chatId, qint64 seq)
{
    const QJsonValue answer = co_await _request(kPost, messagePath(chatId, seq) + QStringLiteral("/poll/close"));
    co_return json::requireObject(json::asObject(answer), "poll");
}

// Maps each option number in the answer to its voters. Looking up an option that the service did
// not list finds nothing, so callers should not index the map blindly.
QCoro::Task<QMap<qint64, QList<PublicUser>>> ApiClient::pollVoters(qint64 chatId, qint64 seq)
{
    const QJsonValue answer = co_await _request(kGet, messagePath(chatId, seq) + QStringLiteral("/voters"));
    QMap<qint64, QList<PublicUser>> voters;
    for (const QJsonValue &entry : json::asArray(answer)) {
        const QJsonObject option = json::asObject(entry, "a poll option's voters");
        const qint64 index = json::requireInt(option, "option");
        // An absent list is treated as an error here, so that it cannot pass for an option nobody
        // chose. An option whose list is empty is fine and still gets its entry in the map.
        if (!json::has(option, "users"))
            throw json::TypeError("\"users\" is not present (a list is required)");
        QList<PublicUser> users;
        for (const QJsonValue &user : json::arrayOr(option, "users"))
            users.append(PublicUser::fromJson(json::asObject(user, "a voter")));
        // insert() replaces, so if an option number came twice, the later list would win and the
        // two would not be merged.
        voters.insert(index, users);
    }
    co_return voters;
}

// The position goes in its own "location" object inside the message. Leaving livePeriod out gives
// a fixed location, and "live_period" is what asks for a live one that moveLiveLocation() can
// update later.
QCoro::Task<ChatMessage> ApiClient::sendLocation(qint64 chatId, QString clientMsgId, double latitude,
                                                 double longitude, std::optional<double> accuracy,
                                                 std::optional<qint64> livePeriod)
{
    QJsonObject location{{QStringLiteral("latitude"), latitude}, {QStringLiteral("longitude"), longitude}};
    if (accuracy)
        location.insert(QStringLiteral("accuracy"), *accuracy);
    if (livePeriod)
        location.insert(QStringLiteral("live_period"), *livePeriod);
    const QJsonObject body{{QStringLiteral("client_msg_id"), clientMsgId}, {QStringLiteral("location"), location}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return messageFrom(co_await _request(kPost, chatPath(chatId) + QStringLiteral("/messages"), options));
}

// Here the coordinates are at the top of the body, not inside "location" as in sendLocation(). The
// accuracy is required for a move, while the heading is left out when unknown.
QCoro::Task<ChatMessage> ApiClient::moveLiveLocation(qint64 chatId, qint64 seq, double latitude, double longitude,
                                                     double accuracy, std::optional<double> heading)
{
    QJsonObject body{{QStringLiteral("latitude"), latitude},
                     {QStringLiteral("longitude"), longitude},
                     {QStringLiteral("accuracy"), accuracy}};
    if (heading)
        body.insert(QStringLiteral("heading"), *heading);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return messageFrom(co_await _request(kPost, messagePath(chatId, seq) + QStringLiteral("/location"), options));
}

// Uses the address of moveLiveLocation(), with "stop" in place of coordinates, so the last
// position sent is not changed by this request.
QCoro::Task<ChatMessage> ApiClient::stopLiveLocation(qint64 chatId, qint64 seq)
{
    const QJsonObject body{{QStringLiteral("stop"), true}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return messageFrom(co_await _request(kPost, messagePath(chatId, seq) + QStringLiteral("/location"), options));
}

QCoro::Task<QJsonObject> ApiClient::linkPreview(QString url)
{
    // The link is encoded because it may have a query of its own: an unencoded "&" in it would end
    // the "url" value early and start a new parameter of this request.
    const QString path = QStringLiteral("/v1/link-preview?url=") + url::formValue(url);
    co_return json::asObject(co_await _request(kGet, path));
}

// The kinds are taken as they come, so a kind this client does not know is still in the map, and
// one the service leaves out has no entry. The numbers are read with toTruncated(), not with the
// toInteger() that reportViews() uses.
QCoro::Task<QMap<QString, qint64>> ApiClient::sharedCounts(qint64 chatId)
{
    const QJsonValue answer = co_await _request(kGet, chatPath(chatId) + QStringLiteral("/shared/counts?low=1"));
    const QJsonObject object = json::asObject(answer);
    QMap<QString, qint64> counts;
    for (auto it = object.begin(); it != object.end(); ++it)
        counts.insert(it.key(), json::toTruncated(it.value(), "a shared-media count"));
    co_return counts;
}

QCoro::Task<QList<ChatMessage>> ApiClient::sharedMessages(qint64 chatId, QString kind, std::optional<qint64> beforeSeq,
                                                          qint64 limit, std::optional<qint64> afterSeq)
{
    // The kinds are plain words that form-encoding leaves as they are; anything else stays a value.
    QString path = chatPath(chatId) + QStringLiteral("/shared?kind=") + url::formValue(kind)
        + QStringLiteral("&limit=") + QString::number(limit) + QStringLiteral("&low=1");
    // The fixed parameters are already in the path, so each optional one can begin with "&"
    // whichever of the two is present. With beforeSeq 200 and a limit of 30 the path ends in
    // "&limit=30&low=1&before_seq=200".
    if (beforeSeq)
        path += QStringLiteral("&before_seq=") + QString::number(*beforeSeq);
    if (afterSeq)
        path += QStringLiteral("&after_seq=") + QString::number(*afterSeq);
    co_return messagesFrom(co_await _request(kGet, path));
}

} // namespace quillmar
