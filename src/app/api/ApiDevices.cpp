// Desktop sign-in by QR code or by a code posted into the account's chat, its approval on the
// phone, the account's signed-in devices, push registration, version and home information, and
// an account's unread total.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/UrlParts.h"
#include "util/Json.h"

namespace quillmar {

// Starts at the class's constant and is read by each desktopQrWait() call, so a new value applies
// to the next wait and not to one already under way.
std::chrono::milliseconds ApiClient::desktopQrWaitLimit = ApiClient::kDesktopQrWaitLimit;

namespace {

// The service tells desktop builds apart by this value.
const QString kDesktopPlatform = QStringLiteral("Windows");

// Only a positive build is added: 120 turns "/v1/app/version" into "/v1/app/version?build=120",
// while 0 or a negative number leaves the path as it was. The path must not have a query yet,
// since the question mark is added here.
QString withBuild(QString path, qint64 build)
{
    if (build > 0)
        path += QStringLiteral("?build=") + QString::number(build);
    return path;
}

} // namespace

// The first step on the desktop, which has no account yet; hence signedOut(), here and in
// desktopQrWait(). The phone's half, desktopQrInfo() and approveDesktopQr(), goes without that
// mark because it acts for the signed-in account.
QCoro::Task<DesktopQr> ApiClient::desktopQrStart(QString deviceName)
{
    const QJsonObject body{{QStringLiteral("device"), deviceName}, {QStringLiteral("platform"), kDesktopPlatform}};
    const RequestOptions options = RequestOptions().withBody(body).signedOut();
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/desktop/qr"), options);
    co_return DesktopQr::fromJson(json::asObject(answer));
}

// This request has its own time limit in place of the usual one, as the answer may have to wait
// for a person to approve on the phone. The secret travels in the body, not in the path.
QCoro::Task<DesktopLogin> ApiClient::desktopQrWait(QString secret)
{
    const QJsonObject body{{QStringLiteral("secret"), secret}};
    const RequestOptions options = RequestOptions().withBody(body).signedOut().withTimeout(desktopQrWaitLimit);
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/desktop/qr/wait"), options);
    co_return DesktopLogin::fromJson(json::asObject(answer));
}

// Lets the phone show who is asking before approveDesktopQr() is called with the same token. The
// token becomes one piece of the path, so it goes through url::segment() in both.
QCoro::Task<DesktopAsking> ApiClient::desktopQrInfo(QString qrToken)
{
    const QString path = QStringLiteral("/v1/desktop/qr/") + url::segment(qrToken);
    const QJsonValue answer = co_await _request(kGet, path);
    co_return DesktopAsking::fromJson(json::asObject(answer));
}

QCoro::Task<> ApiClient::approveDesktopQr(QString qrToken)
{
    const QString path = QStringLiteral("/v1/desktop/qr/") + url::segment(qrToken) + QStringLiteral("/approve");
    co_await _request(kPost, path);
}

// The "phone" key carries an e-mail address as well. The returned request id must be kept by the
// caller, because desktopCodeSignIn() needs it together with the code.
QCoro::Task<QString> ApiClient::desktopCodeSend(QString phoneOrEmail, QString deviceName)
{
    const QJsonObject body{{QStringLiteral("phone"), phoneOrEmail},
                            {QStringLiteral("device"), deviceName},
                            {QStringLiteral("platform"), kDesktopPlatform}};
    const RequestOptions options = RequestOptions().withBody(body).signedOut();
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/desktop/code"), options);
    co_return json::requireString(json::asObject(answer), "request_id");
}

QCoro::Task<DesktopLogin> ApiClient::desktopCodeSignIn(QString requestId, QString code)
{
    const QJsonObject body{{QStringLiteral("request_id"), requestId}, {QStringLiteral("code"), code}};
    const RequestOptions options = RequestOptions().withBody(body).signedOut();
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/desktop/code/sign_in"), options);
    // A sign-in by code that answers without a state went through; the answer's own state wins.
    QJsonObject login{{QStringLiteral("state"), QStringLiteral("done")}};
    // The default has to be in place before this copy, since insert() replaces an existing key. An
    // answer without "state" is read as "done"; one with any "state", even null, keeps its own.
    const QJsonObject object = json::asObject(answer);
    for (auto it = object.begin(); it != object.end(); ++it)
        login.insert(it.key(), it.value());
    co_return DesktopLogin::fromJson(login);
}

QCoro::Task<> ApiClient::desktopLogOut()
{
    co_await _request(kPost, QStringLiteral("/v1/desktop/log_out"));
}

// Here the answer itself is the array, not an object with the list under a key.
QCoro::Task<QList<DeviceSession>> ApiClient::sessions()
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/me/sessions"));
    QList<DeviceSession> list;
    for (const QJsonValue &entry : json::asArray(answer))
        list.append(DeviceSession::fromJson(json::asObject(entry, "a session")));
    co_return list;
}

// Ends one session by its id; the same path without an id is what endOtherSessions() sends.
QCoro::Task<> ApiClient::endSession(QString sessionId)
{
    co_await _request(kDelete, QStringLiteral("/v1/me/sessions/") + url::segment(sessionId));
}

// The number returned is the service's "ended" count, read as a required field, so there is no
// default for an answer without it.
QCoro::Task<qint64> ApiClient::endOtherSessions()
{
    const QJsonValue answer = co_await _request(kDelete, QStringLiteral("/v1/me/sessions"));
    co_return json::requireInt(json::asObject(answer), "ended");
}

// The platform is fixed, so this registers push tokens of the phone app only. removeDevice() needs
// just the token to name the same registration.
QCoro::Task<> ApiClient::registerDevice(QString pushToken)
{
    const QJsonObject body{{QStringLiteral("token"), pushToken},
                            {QStringLiteral("platform"), QStringLiteral("android")}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, QStringLiteral("/v1/devices"), options);
}

QCoro::Task<> ApiClient::removeDevice(QString pushToken)
{
    const QJsonObject body{{QStringLiteral("token"), pushToken}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, QStringLiteral("/v1/devices/remove"), options);
}

// The object is handed on unread, as in desktopVersionInfo() and appHome(), so checking its fields
// is up to the caller.
QCoro::Task<QJsonObject> ApiClient::appVersionInfo(qint64 build)
{
    co_return json::asObject(co_await _request(kGet, withBuild(QStringLiteral("/v1/app/version"), build)));
}

QCoro::Task<QJsonObject> ApiClient::desktopVersionInfo(qint64 build)
{
    co_return json::asObject(co_await _request(kGet, withBuild(QStringLiteral("/v1/desktop/version"), build)));
}

QCoro::Task<QJsonObject> ApiClient::appHome()
{
    co_return json::asObject(co_await _request(kGet, QStringLiteral("/v1/app/home")));
}

// 0 is the fallback for "messages", so a result of 0 is not proof that the service sent a count.
QCoro::Task<qint64> ApiClient::unreadTotal()
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/me/unread"));
    co_return json::truncatedOr(json::asObject(answer), "messages", 0);
}

} // namespace quillmar
