/*
 * Carries requests to the service and turns the outcome into decoded JSON or an ApiException. The
 * typed calls go through _request, which decodes the bytes _requestBody brings back. _requestBody
 * adds the token and client headers, sends, and on a failure may repeat once with a fresh token,
 * emit a signal, and then throw. Tokens come from the source given to the constructor, which
 * tokensOf can build from an Auth.
 */
#include "api/ApiClient.h"

#include "api/ClientInfo.h"
#include "api/HttpExchange.h"
#include "config/AppConfig.h"
#include "platform/Auth.h"
#include "util/Json.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace quillmar {

// Static, so replacing it changes the wait for every client in the process.
std::function<std::chrono::seconds(int)> ApiClient::retryWait = &ApiClient::defaultRetryWait;

// Without a manager the client makes and owns one; a manager passed in stays the caller's and must
// outlive the client. m_http reads m_ownedHttp, so the class must declare m_ownedHttp first.
ApiClient::ApiClient(bool quiet, QNetworkAccessManager *http, TokenSource tokenSource)
    : m_quiet(quiet),
      m_ownedHttp(http ? nullptr : std::make_unique<QNetworkAccessManager>()),
      m_http(http ? http : m_ownedHttp.get()),
      m_tokenSource(std::move(tokenSource))
{
}

// Defined here because destroying the owned manager needs its complete type.
ApiClient::~ApiClient() = default;

// Doubles from one second: attempts 1, 2 and 5 wait 1, 2 and 16 seconds. Attempt 64 would need
// 2^63, which does not fit in qint64, so it gets the maximum; numbers outside 1 to 64 give zero.
std::chrono::seconds ApiClient::defaultRetryWait(int attempt)
{
    if (attempt > 64 || attempt < 1)
        return std::chrono::seconds(0);
    if (attempt == 64)
        return std::chrono::seconds::max();
    return std::chrono::seconds(qint64(1) << (attempt - 1));
}

namespace {

// Empty when there is no source, no Auth or no current user. The shared pointer keeps the user
// alive while the token is awaited.
QCoro::Task<std::optional<QString>> tokenOfUser(ApiClient::AuthSource auth, bool refresh)
{
    Auth *source = auth ? auth() : nullptr;
    std::shared_ptr<AuthUser> user = source ? source->currentUser() : nullptr;
    if (!user)
        co_return std::nullopt;
    co_return co_await user->getIdToken(refresh);
}

} // namespace

ApiClient::TokenSource ApiClient::tokensOf(AuthSource auth)
{
    // Not a coroutine itself: each call hands its own copy of `auth` to the token's coroutine.
    return [auth = std::move(auth)](bool refresh) { return tokenOfUser(auth, refresh); };
}

// Turns a missing token into the same exception type as a service refusal, before anything is
// sent.
QCoro::Task<QString> ApiClient::idToken(bool refresh)
{
    std::optional<QString> token = co_await m_tokenSource(refresh);
    if (!token)
        throw ApiException(401, QStringLiteral("not_signed_in"));
    co_return *token;
}

// An empty body and one that is not JSON both become null, so callers cannot tell them apart.
QJsonValue ApiClient::_decode(const QByteArray &body)
{
    if (body.isEmpty())
        return QJsonValue::Null;
    return json::parse(body).value_or(QJsonValue(QJsonValue::Null));
}

// Status 0 stands for a network failure. Without an "error" string the code is made from the
// status, as in "http_503".
ApiException ApiClient::_apiError(int status, const QJsonValue &body)
{
    if (status == 0)
        return ApiException::network();
    const QJsonObject obj = body.isObject() ? body.toObject() : QJsonObject();
    auto code = json::optString(obj, "error");
    return ApiException(status, code ? *code : QStringLiteral("http_%1").arg(status), json::optString(obj, "detail"));
}

QCoro::Task<QJsonValue> ApiClient::_request(QString method, QString path, RequestOptions options)
{
    co_return _decode(co_await _requestBody(std::move(method), std::move(path), std::move(options)));
}

QCoro::Task<QByteArray> ApiClient::_requestBody(QString method, QString path, RequestOptions options)
{
    // The path is appended as it is, so callers must have escaped its parts already.
    QNetworkRequest request(QUrl(apiBase() + path));
    if (options.signedIn) {
        const QString token = co_await idToken(options.refreshToken);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    for (const auto &[name, value] : ClientInfo::headers())
        request.setRawHeader(name, value.toUtf8());
    QByteArray payload;
    if (options.body) {
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
        payload = json::serialize(*options.body);
    }

    const HttpResponse response = co_await exchange(*m_http, method.toLatin1(), request, payload,
                                                    options.timeout.value_or(kDefaultTimeout));
    // Any status below 400 counts as an answer and its body is returned undecoded.
    if (response.status < 400)
        co_return response.body;
    const QJsonValue value = _decode(response.body);

    const QJsonObject obj = value.isObject() ? value.toObject() : QJsonObject();
    const auto serviceCode = json::optString(obj, "error");
    const QString code = serviceCode ? *serviceCode : QStringLiteral("http_%1").arg(response.status);
    const auto detail = json::optString(obj, "detail");

    // The refreshToken test ends the recursion: a repeat that already used a fresh token falls
    // through to the throw.
    if (options.signedIn && !options.refreshToken
        && (code == QLatin1String("invalid_token") || code == QLatin1String("email_not_verified"))) {
        // One silent retry with a freshly issued token; whatever happens then is final.
        RequestOptions repeat;
        repeat.body = options.body;
        co_return co_await _requestBody(std::move(method), std::move(path), repeat.withFreshToken());
    }
    // A quiet client emits neither signal but still throws. The path is intact here, since it is
    // moved from only in the branch that returns.
    if (code == QLatin1String("session_ended") && !m_quiet)
        Q_EMIT sessionEnded();
    // For the session call itself only the exception reports this, so startSession's caller must
    // handle it.
    if (code == QLatin1String("password_needed") && path != QLatin1String("/v1/auth/session") && !m_quiet)
        Q_EMIT passwordNeeded();
    throw ApiException(response.status, code, detail);
}

// The user is nested under "user" here, while getMe reads it from the top level.
QCoro::Task<Me> ApiClient::startSession()
{
    const QJsonValue answer = co_await _request(QStringLiteral("POST"), QStringLiteral("/v1/auth/session"));
    co_return Me::fromJson(json::requireObject(json::asObject(answer), "user"));
}

QCoro::Task<Me> ApiClient::getMe()
{
    const QJsonValue answer = co_await _request(QStringLiteral("GET"), QStringLiteral("/v1/me"));
    co_return Me::fromJson(json::asObject(answer));
}

// Sent signed out, so it works before there is a user or a token.
QCoro::Task<AuthOptions> ApiClient::authOptions()
{
    const QJsonValue answer = co_await _request(QStringLiteral("GET"), QStringLiteral("/v1/auth/options"),
                                                RequestOptions().signedOut());
    const QJsonObject obj = json::asObject(answer);
    // Read for their types only: a malformed answer fails the call.
    json::optBool(obj, "email");
    json::optBool(obj, "google");
    json::optString(obj, "default_region");
    co_return AuthOptions{.phone = json::boolOr(obj, "phone", false)};
}

QCoro::Task<> ApiClient::sendDebugLog(QList<QJsonObject> events)
{
    QJsonArray list;
    // Each event is a copy, so adding "v" leaves the caller's list alone; an event that already
    // has "v" keeps it.
    for (QJsonObject event : events) {
        if (!event.contains(QLatin1String("v")))
            event.insert(QStringLiteral("v"), ClientInfo::appVersion());
        list.append(event);
    }
    QJsonObject body;
    body.insert(QStringLiteral("events"), list);
    co_await _request(QStringLiteral("POST"), QStringLiteral("/v1/debug/log"), RequestOptions().withBody(body));
}

} // namespace quillmar
