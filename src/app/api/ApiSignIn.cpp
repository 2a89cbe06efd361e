// Phone sign-in, adding a phone number, and the account's e-mail address.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "api/ClientInfo.h"
#include "util/Json.h"

namespace quillmar {

namespace {


// The first two keys of every phone code request; the rest depends on the caller.
QJsonObject phoneBody(const QString &phone, const QString &channel)
{
    QJsonObject body{{QStringLiteral("phone"), phone}, {QStringLiteral("region"), QString()}};
    // The channel key is present only when the caller chose one.
    if (!channel.isEmpty())
        body.insert(QStringLiteral("channel"), channel);
    return body;
}

// Shared by both phone confirmations, signing in and adding a number, so the two send the same
// keys. The request id tells the service which started request the code belongs to.
QJsonObject verifyBody(const QString &requestId, const QString &code)
{
    return {{QStringLiteral("request_id"), requestId}, {QStringLiteral("code"), code}};
}

// Both e-mail calls that send out a code answer with a "sent_to" text, which is read here as a
// required string.
QString sentTo(const QJsonValue &answer)
{
    return json::requireString(json::asObject(answer), "sent_to");
}

} // namespace

// First step of the phone sign-in; phoneVerify completes it with a request id and the code. The
// body grows from phoneBody by keys that are added only when they have something to say.
QCoro::Task<CodeSent> ApiClient::phoneStart(QString phone, QString channel, bool inApp)
{
    QJsonObject body = phoneBody(phone, channel);
    // Sent only as true; when inApp is false the key is missing.
    if (inApp)
        body.insert(QStringLiteral("in_app"), true);
    if (!ClientInfo::deviceKey().isEmpty())
        body.insert(QStringLiteral("device_key"), ClientInfo::deviceKey());
    if (!ClientInfo::deviceName().isEmpty())
        body.insert(QStringLiteral("device"), ClientInfo::deviceName());
    // Marked signedOut, as is phoneVerify, because these two calls come before there is a session.
    // The calls that add a number to an account leave the mark off.
    const RequestOptions options = RequestOptions().withBody(body).signedOut();
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/auth/phone/start"), options);
    co_return CodeSent::fromJson(json::asObject(answer));
}

QCoro::Task<PhoneLogin> ApiClient::phoneVerify(QString requestId, QString code)
{
    const RequestOptions options = RequestOptions().withBody(verifyBody(requestId, code)).signedOut();
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/auth/phone/verify"), options);
    co_return PhoneLogin::fromJson(json::asObject(answer));
}

// Same phone body as the sign-in, but without the in-app and device keys, since the account is
// already signed in.
QCoro::Task<CodeSent> ApiClient::addPhoneStart(QString phone, QString channel)
{
    const RequestOptions options = RequestOptions().withBody(phoneBody(phone, channel));
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/me/phone/start"), options);
    co_return CodeSent::fromJson(json::asObject(answer));
}

// Yields the updated Me, where phoneVerify yields a PhoneLogin, because adding a number starts no
// new session.
QCoro::Task<Me> ApiClient::addPhoneVerify(QString requestId, QString code)
{
    const RequestOptions options = RequestOptions().withBody(verifyBody(requestId, code));
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/me/phone/verify"), options);
    co_return Me::fromJson(json::asObject(answer));
}

QCoro::Task<QString> ApiClient::emailCode()
{
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/auth/email/code"));
    co_return sentTo(answer);
}

// The answer is dropped and the task carries no value, so finishing without an exception is the
// only sign of success.
QCoro::Task<> ApiClient::emailVerify(QString code)
{
    const RequestOptions options = RequestOptions().withBody(QJsonObject{{QStringLiteral("code"), code}});
    co_await _request(kPost, QStringLiteral("/v1/auth/email/verify"), options);
}

// First half of setting a new address; emailNewVerify is the second. The result is the "sent_to"
// text from the service, which need not equal the address passed in.
QCoro::Task<QString> ApiClient::emailNewStart(QString email)
{
    const RequestOptions options = RequestOptions().withBody(QJsonObject{{QStringLiteral("email"), email}});
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/auth/email/new/start"), options);
    co_return sentTo(answer);
}

QCoro::Task<Me> ApiClient::emailNewVerify(QString code)
{
    // Only the code travels, with neither the address nor a request id, so emailNewStart has to
    // come before this call.
    const RequestOptions options = RequestOptions().withBody(QJsonObject{{QStringLiteral("code"), code}});
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/auth/email/new/verify"), options);
    co_return Me::fromJson(json::asObject(answer));
}

QCoro::Task<Me> ApiClient::emailFromGoogle(QString googleIdToken)
{
    const QJsonObject body{{QStringLiteral("id_token"), googleIdToken}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/auth/email/google"), options);
    co_return Me::fromJson(json::asObject(answer));
}

QCoro::Task<Me> ApiClient::removeEmail()
{
    // The answer to the DELETE is used: it must hold an object from which the account is rebuilt.
    const QJsonValue answer = co_await _request(QStringLiteral("DELETE"), QStringLiteral("/v1/auth/email"));
    co_return Me::fromJson(json::asObject(answer));
}

} // namespace quillmar
