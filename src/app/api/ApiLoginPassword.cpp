// The login password: its state, turning it on, off and changing it, the lock of a new sign-in,
// recovery of a forgotten password, and the e-mailed owner code.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/Json.h"

namespace quillmar {

namespace {


// The two calls that have a code e-mailed, forgotLoginPasswordByEmail() and ownerCode(), answer
// with "sent_to" and not with a password state.
QString sentTo(const QJsonValue &answer)
{
    return json::requireString(json::asObject(answer), "sent_to");
}

// The other calls here answer with the full state after the change, so a caller can replace the
// one it holds without asking loginPasswordState() again.
LoginPasswordState readState(const QJsonValue &answer)
{
    return LoginPasswordState::fromJson(json::asObject(answer));
}

} // namespace

QCoro::Task<LoginPasswordState> ApiClient::loginPasswordState()
{
    co_return readState(co_await _request(QStringLiteral("GET"), QStringLiteral("/v1/auth/password")));
}

// Serves both for a first password and for a change. The hint is sent even when empty; "current"
// is sent only when given, so an absent one differs from an empty string.
QCoro::Task<LoginPasswordState> ApiClient::setLoginPassword(QString password, QString hint,
                                                            std::optional<QString> current)
{
    QJsonObject body{{QStringLiteral("password"), password}, {QStringLiteral("hint"), hint}};
    if (current)
        body.insert(QStringLiteral("current"), *current);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return readState(co_await _request(QStringLiteral("PUT"), QStringLiteral("/v1/auth/password"), options));
}

QCoro::Task<LoginPasswordState> ApiClient::unlockLoginPassword(QString password)
{
    const QJsonObject body{{QStringLiteral("password"), password}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return readState(co_await _request(kPost, QStringLiteral("/v1/auth/password/unlock"), options));
}

// The password goes under "current", as in setLoginPassword(), and not under "password" as in
// unlockLoginPassword().
QCoro::Task<LoginPasswordState> ApiClient::turnOffLoginPassword(QString currentPassword)
{
    const QJsonObject body{{QStringLiteral("current"), currentPassword}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return readState(co_await _request(kPost, QStringLiteral("/v1/auth/password/off"), options));
}

QCoro::Task<LoginPasswordState> ApiClient::forgotLoginPassword()
{
    co_return readState(co_await _request(kPost, QStringLiteral("/v1/auth/password/forgot")));
}

QCoro::Task<LoginPasswordState> ApiClient::keepLoginPassword()
{
    co_return readState(co_await _request(kPost, QStringLiteral("/v1/auth/password/keep")));
}

// The first of two steps: the result says where the code went, and forgotLoginPasswordConfirm()
// then takes the code the user typed. forgotLoginPassword() is the way without e-mail and answers
// with a state.
QCoro::Task<QString> ApiClient::forgotLoginPasswordByEmail()
{
    co_return sentTo(co_await _request(kPost, QStringLiteral("/v1/auth/password/forgot/email")));
}

QCoro::Task<LoginPasswordState> ApiClient::forgotLoginPasswordConfirm(QString code)
{
    const RequestOptions options = RequestOptions().withBody(QJsonObject{{QStringLiteral("code"), code}});
    co_return readState(co_await _request(kPost, QStringLiteral("/v1/auth/password/forgot/email/confirm"), options));
}

// Unlike setLoginPassword(), no current password is sent, so whether the reset is allowed rests on
// the recovery state the service holds. The same goes for resetLoginPasswordOff(), compared with
// turnOffLoginPassword().
QCoro::Task<LoginPasswordState> ApiClient::resetLoginPassword(QString password, QString hint)
{
    const QJsonObject body{{QStringLiteral("password"), password}, {QStringLiteral("hint"), hint}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return readState(co_await _request(kPost, QStringLiteral("/v1/auth/password/reset"), options));
}

QCoro::Task<LoginPasswordState> ApiClient::resetLoginPasswordOff()
{
    co_return readState(co_await _request(kPost, QStringLiteral("/v1/auth/password/reset/off")));
}

// Returns where the code was sent, not the code itself.
QCoro::Task<QString> ApiClient::ownerCode()
{
    co_return sentTo(co_await _request(kPost, QStringLiteral("/v1/auth/owner-code")));
}

} // namespace quillmar
