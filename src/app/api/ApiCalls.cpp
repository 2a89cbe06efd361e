// One-to-one calls (placing, state actions, signalling, reports, history) and chats' lives.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/UrlParts.h"
#include "util/Json.h"

namespace quillmar {

namespace {


// Base path of a single call; callAction, callSignal, callSignals and callReport append their own
// last part.
QString callPath(qint64 callId)
{
    return QStringLiteral("/v1/calls/") + QString::number(callId);
}

// One path serves all three live calls; the method tells them apart: POST starts, GET reads and
// DELETE ends.
QString livePath(qint64 chatId)
{
    return QStringLiteral("/v1/chats/%1/live").arg(chatId);
}

} // namespace

// Gives the same CallStart that getCall reads later for an existing call.
QCoro::Task<CallStart> ApiClient::placeCall(qint64 userId, bool video)
{
    const QJsonObject body{{QStringLiteral("user_id"), userId}, {QStringLiteral("video"), video}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/calls"), options);
    co_return CallStart::fromJson(json::asObject(answer));
}

QCoro::Task<CallStart> ApiClient::getCall(qint64 callId)
{
    const QJsonValue answer = co_await _request(kGet, callPath(callId));
    co_return CallStart::fromJson(json::asObject(answer));
}

// The action becomes the last path segment, escaped, and the POST has no body. What comes back is
// a CallInfo, not the CallStart of placeCall.
QCoro::Task<CallInfo> ApiClient::callAction(qint64 callId, QString action)
{
    const QJsonValue answer = co_await _request(kPost, callPath(callId) + QLatin1Char('/') + url::segment(action));
    co_return CallInfo::fromJson(json::asObject(answer));
}

// The payload is nested under "data", so its keys cannot clash with "kind".
QCoro::Task<> ApiClient::callSignal(qint64 callId, QString kind, QJsonObject data)
{
    const QJsonObject body{{QStringLiteral("kind"), kind}, {QStringLiteral("data"), data}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, callPath(callId) + QStringLiteral("/signal"), options);
}

// The answer is passed on as raw JSON; the caller picks it apart.
QCoro::Task<QJsonObject> ApiClient::callSignals(qint64 callId, qint64 after)
{
    const QString path = callPath(callId) + QStringLiteral("/signals?after=") + QString::number(after);
    co_return json::asObject(co_await _request(kGet, path));
}

// Unlike callSignal, the report is the body itself, with no wrapping key.
QCoro::Task<> ApiClient::callReport(qint64 callId, QJsonObject report)
{
    const RequestOptions options = RequestOptions().withBody(report);
    co_await _request(kPost, callPath(callId) + QStringLiteral("/report"), options);
}

QCoro::Task<QList<CallInfo>> ApiClient::callHistory(std::optional<qint64> limit)
{
    QString path = QStringLiteral("/v1/calls");
    // Without a limit no query is sent and the service decides how many calls to list; a limit of
    // 20 gives /v1/calls?limit=20.
    if (limit)
        path += QStringLiteral("?limit=") + QString::number(*limit);
    const QJsonValue answer = co_await _request(kGet, path);
    QList<CallInfo> calls;
    for (const QJsonValue &entry : json::asArray(answer))
        calls.append(CallInfo::fromJson(json::asObject(entry, "a call")));
    co_return calls;
}

// Both keys are always sent, so an empty title goes out as an empty string.
QCoro::Task<LiveInfo> ApiClient::liveStart(qint64 chatId, QString title, bool video)
{
    const QJsonObject body{{QStringLiteral("title"), title}, {QStringLiteral("video"), video}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, livePath(chatId), options);
    co_return LiveInfo::fromJson(json::asObject(answer));
}

QCoro::Task<LiveInfo> ApiClient::liveState(qint64 chatId)
{
    const QJsonValue answer = co_await _request(kGet, livePath(chatId));
    co_return LiveInfo::fromJson(json::asObject(answer));
}

// The answer is dropped; a refusal reaches the caller as an ApiException.
QCoro::Task<> ApiClient::liveEnd(qint64 chatId)
{
    co_await _request(QStringLiteral("DELETE"), livePath(chatId));
}

} // namespace quillmar
