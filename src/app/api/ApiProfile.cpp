// Looking users up, the signed-in user's own profile and username, privacy and notification
// settings, the calls exceptions, blocked people, the account deletion link, and an owner's
// return into a group or channel they left.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/Json.h"
#include "util/UrlParts.h"

#include <QStringList>

namespace quillmar {

namespace {

// Turns account operations into HTTP calls through _request and builds each result from the JSON
// answer. The operations are coroutines that take their arguments by value: the copies live in the
// coroutine frame and stay valid while a request is suspended, which a reference to a caller's
// temporary would not. No state is kept here between calls and no exception is caught, so a
// failure thrown by the request or the parsing reaches whoever awaits the task. Calls that change
// the profile, username or settings return what the service answered, not the values that were
// sent.
const QString kCallExceptionsPath = QStringLiteral("/v1/me/privacy/calls/exceptions");
const QString kSettingsPath = QStringLiteral("/v1/me/settings");

QList<PublicUser> readUsers(const QJsonValue &answer)
{
    QList<PublicUser> users;
    for (const QJsonValue &entry : json::asArray(answer))
        users.append(PublicUser::fromJson(json::asObject(entry, "a user")));
    return users;
}

CallPrivacyExceptions exceptions(const QJsonValue &answer)
{
    return CallPrivacyExceptions::fromJson(json::asObject(answer));
}

} // namespace

QCoro::Task<Profile> ApiClient::profile(qint64 userId)
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/users/") + QString::number(userId));
    co_return Profile::fromJson(json::asObject(answer));
}

QCoro::Task<Profile> ApiClient::userByPhone(QString phone)
{
    // A phone number often starts with a plus, and a bare plus in a form-encoded query is read as
    // a space, so the number has to be encoded first.
    const QString path = QStringLiteral("/v1/users/by-phone?phone=") + url::formValue(phone);
    const QJsonValue answer = co_await _request(kGet, path);
    co_return Profile::fromJson(json::asObject(answer));
}

QCoro::Task<QList<PublicUser>> ApiClient::usersByIds(QList<qint64> ids)
{
    // With no ids there is nothing to ask for, so the task finishes with an empty list and no
    // request is made.
    if (ids.isEmpty())
        co_return QList<PublicUser>();
    QStringList decimal;
    decimal.reserve(ids.size());
    for (qint64 id : ids)
        decimal.append(QString::number(id));
    // Order and duplicates are kept: the ids 3, 8 and 3 give "/v1/users?ids=3,8,3". Decimal
    // numbers need no encoding, so the commas can only be separators.
    const QString path = QStringLiteral("/v1/users?ids=") + decimal.join(QLatin1Char(','));
    const QJsonValue answer = co_await _request(kGet, path);
    co_return readUsers(answer);
}

QCoro::Task<Me> ApiClient::updateProfile(ProfileChanges changes)
{
    const RequestOptions options = RequestOptions().withBody(changes.toJson());
    const QJsonValue answer = co_await _request(kPatch, QStringLiteral("/v1/me"), options);
    co_return Me::fromJson(json::asObject(answer));
}

QCoro::Task<Me> ApiClient::setUsername(QString username)
{
    const QJsonObject body{{QStringLiteral("username"), username}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPut, QStringLiteral("/v1/me/username"), options);
    co_return Me::fromJson(json::asObject(answer));
}

QCoro::Task<UsernameCheck> ApiClient::checkUsername(QString username)
{
    // The name becomes part of the path here, not a query value, hence segment and not formValue.
    const QString path = QStringLiteral("/v1/usernames/") + url::segment(username);
    const QJsonValue answer = co_await _request(kGet, path);
    co_return UsernameCheck::fromJson(json::asObject(answer));
}

QCoro::Task<UserSettings> ApiClient::settings()
{
    const QJsonValue answer = co_await _request(kGet, kSettingsPath);
    co_return UserSettings::fromJson(json::asObject(answer));
}

QCoro::Task<UserSettings> ApiClient::updateSettings(QJsonObject changes)
{
    // The object goes out as the caller built it, with no check of its keys, so only the settings
    // meant to change belong in it.
    const RequestOptions options = RequestOptions().withBody(changes);
    const QJsonValue answer = co_await _request(kPatch, kSettingsPath, options);
    co_return UserSettings::fromJson(json::asObject(answer));
}

QCoro::Task<CallPrivacyExceptions> ApiClient::privacyExceptions()
{
    co_return exceptions(co_await _request(kGet, kCallExceptionsPath));
}

QCoro::Task<CallPrivacyExceptions> ApiClient::setPrivacyExceptions(QList<qint64> allow, QList<qint64> deny)
{
    // Both lists are put in the body on every call, even when one is empty, so a caller changing
    // one list has to supply the other too.
    const QJsonObject body{{QStringLiteral("allow"), json::toArray(allow)},
                           {QStringLiteral("deny"), json::toArray(deny)}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return exceptions(co_await _request(kPut, kCallExceptionsPath, options));
}

QCoro::Task<QList<PublicUser>> ApiClient::blockedUsers()
{
    co_return readUsers(co_await _request(kGet, QStringLiteral("/v1/me/blocked")));
}

QCoro::Task<QString> ApiClient::deletionLink()
{
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/me/deletion-link"));
    co_return json::requireString(json::asObject(answer), "url");
}

QCoro::Task<Chat> ApiClient::comeBack(qint64 chatId)
{
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/chats/%1/return").arg(chatId));
    co_return Chat::fromServiceJson(json::asObject(answer));
}

} // namespace quillmar
