// Bots: a bot's profile, inline queries and sending their results, callback buttons, answering a
// bot's request to choose a chat, launching a mini app, and the bots the signed-in user owns.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/Json.h"
#include "util/UrlParts.h"

namespace quillmar {

namespace {


// Base path for updateBot, deleteBot and resetBotToken; the last adds "/token" to it.
QString botPath(qint64 botId)
{
    return QStringLiteral("/v1/bots/") + QString::number(botId);
}

// Shared by inlineSend and chooseForBot, whose answers are both the sent message itself.
ChatMessage readMessage(const QJsonValue &answer)
{
    return ChatMessage::fromServiceJson(json::asObject(answer));
}

} // namespace

// Addresses the bot as a user, so bot 7 is read from /v1/users/7/bot and not from botPath.
QCoro::Task<BotInfo> ApiClient::botInfo(qint64 botId)
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/users/%1/bot").arg(botId));
    co_return BotInfo::fromJson(json::asObject(answer));
}

// The strings are taken by value because a coroutine keeps its parameters in its own frame; a
// reference could dangle once the call suspends.
QCoro::Task<InlineQueryAnswer> ApiClient::inlineQuery(QString botUsername, QString query, qint64 chatId)
{
    // The name is a path segment and the query a form value, so each goes through its own escaping
    // helper. The chat id is a plain number and needs none.
    const QString path = QStringLiteral("/v1/inline/") + url::segment(botUsername) + QStringLiteral("?q=")
        + url::formValue(query) + QStringLiteral("&chat_id=") + QString::number(chatId);
    const QJsonValue answer = co_await _request(kGet, path);
    co_return InlineQueryAnswer::fromJson(json::asObject(answer));
}

QCoro::Task<ChatMessage> ApiClient::inlineSend(qint64 chatId, QString queryId, QString resultId, QString clientMsgId,
                                               std::optional<qint64> replyToSeq)
{
    QJsonObject body{{QStringLiteral("query_id"), queryId},
                     {QStringLiteral("result_id"), resultId},
                     {QStringLiteral("client_msg_id"), clientMsgId}};
    // Without a reply the key is left out of the body; it is not sent as null.
    if (replyToSeq)
        body.insert(QStringLiteral("reply_to_seq"), *replyToSeq);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return readMessage(co_await _request(kPost, QStringLiteral("/v1/chats/%1/inline").arg(chatId), options));
}

// The press is answered with an id, which is all the caller gets back.
QCoro::Task<QString> ApiClient::pressButton(qint64 chatId, qint64 seq, QString data)
{
    const QJsonObject body{{QStringLiteral("data"), data}};
    const RequestOptions options = RequestOptions().withBody(body);
    // Each arg call fills the lowest marker left: chat 7 and seq 42 give
    // /v1/chats/7/messages/42/callback.
    const QString path = QStringLiteral("/v1/chats/%1/messages/%2/callback").arg(chatId).arg(seq);
    const QJsonValue answer = co_await _request(kPost, path, options);
    co_return json::requireString(json::asObject(answer), "id");
}

// Goes to the chat's ordinary messages path; the two choose keys in the body tie the message to
// the bot's request and name the chat picked.
QCoro::Task<ChatMessage> ApiClient::chooseForBot(qint64 chatId, QString clientMsgId, qint64 chooseRequestId,
                                                 qint64 chosenChatId)
{
    const QJsonObject body{{QStringLiteral("client_msg_id"), clientMsgId},
                           {QStringLiteral("choose_request_id"), chooseRequestId},
                           {QStringLiteral("choose_id"), chosenChatId}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return readMessage(co_await _request(kPost, QStringLiteral("/v1/chats/%1/messages").arg(chatId), options));
}

QCoro::Task<WebAppLaunch> ApiClient::launchWebApp(qint64 botId, QString url, std::optional<qint64> chatId,
                                                  std::optional<qint64> seq)
{
    QJsonObject body{{QStringLiteral("bot_id"), botId}, {QStringLiteral("url"), url}};
    // chat_id and seq are added independently of each other, so a seq given without a chat is sent
    // as it is.
    if (chatId)
        body.insert(QStringLiteral("chat_id"), *chatId);
    if (seq)
        body.insert(QStringLiteral("seq"), *seq);
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/webapps/launch"), options);
    co_return WebAppLaunch::fromJson(json::asObject(answer));
}

// The bots keep the order in which the service lists them.
QCoro::Task<QList<BotAccount>> ApiClient::myBots()
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/bots"));
    QList<BotAccount> bots;
    for (const QJsonValue &entry : json::asArray(answer))
        bots.append(BotAccount::fromJson(json::asObject(entry, "a bot")));
    co_return bots;
}

// The body is exactly what the changes turn themselves into; the result is read from the service's
// answer, not put together from those changes.
QCoro::Task<BotAccount> ApiClient::updateBot(qint64 botId, BotChanges changes)
{
    const RequestOptions options = RequestOptions().withBody(changes.toJson());
    const QJsonValue answer = co_await _request(QStringLiteral("PATCH"), botPath(botId), options);
    co_return BotAccount::fromJson(json::asObject(answer));
}

// The answer is dropped, so finishing without an exception is the only sign of success.
QCoro::Task<> ApiClient::deleteBot(qint64 botId)
{
    co_await _request(QStringLiteral("DELETE"), botPath(botId));
}

// The answer is read as the whole bot account, not as a bare token.
QCoro::Task<BotAccount> ApiClient::resetBotToken(qint64 botId)
{
    const QJsonValue answer = co_await _request(kPost, botPath(botId) + QStringLiteral("/token"));
    co_return BotAccount::fromJson(json::asObject(answer));
}

} // namespace quillmar
