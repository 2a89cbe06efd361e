// The account's contact list, friend invites, and importing a chat exported from another
// messenger.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/Json.h"

namespace quillmar {

namespace {


// The contact is named by the user's id, so saveContact() and removeContact() address the same
// entry: user 42 gives "/v1/contacts/42".
QString contactPath(qint64 userId)
{
    return QStringLiteral("/v1/contacts/") + QString::number(userId);
}

// One address serves both steps of an import: canImportInto() reads it with GET and
// importMessages() posts the messages to it.
QString importPath(qint64 chatId)
{
    return QStringLiteral("/v1/chats/%1/import").arg(chatId);
}

// Shared by contacts() and syncContactsWithMatches(), whose answers both hold the list under
// "contacts". The order of the service's list is kept.
QList<SyncedContact> readContacts(const QJsonObject &answer)
{
    const QJsonValue list = json::get(answer, "contacts");
    QList<SyncedContact> contacts;
    for (const QJsonValue &entry : json::asArray(list, "\"contacts\""))
        contacts.append(SyncedContact::fromJson(json::asObject(entry, "a contact")));
    return contacts;
}

} // namespace

QCoro::Task<QList<SyncedContact>> ApiClient::contacts()
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/contacts"));
    co_return readContacts(json::asObject(answer));
}

// The body always says "full": true, even for an empty array, so callers pass the entire address
// book and not just what changed.
QCoro::Task<ContactsSync> ApiClient::syncContactsWithMatches(QJsonArray entries)
{
    const QJsonObject body{{QStringLiteral("contacts"), entries}, {QStringLiteral("full"), true}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/contacts/sync"), options);
    const QJsonObject object = json::asObject(answer);
    ContactsSync sync;
    sync.contacts = readContacts(object);
    // "matched" is optional. value() yields an undefined value for an absent key, and then, as for
    // null, sync.matched keeps its default; an empty array does assign an empty set.
    const QJsonValue matched = object.value(QLatin1String("matched"));
    if (matched.isArray()) {
        // The set drops order and repeats, and entries that are not strings are skipped without an
        // error: ["+100", 5, "+100"] leaves one phone.
        QSet<QString> phones;
        for (const QJsonValue &phone : matched.toArray()) {
            if (phone.isString())
                phones.insert(phone.toString());
        }
        sync.matched = phones;
    }
    co_return sync;
}

QCoro::Task<SyncedContact> ApiClient::saveContact(qint64 userId, std::optional<QString> name, bool sharePhone)
{
    QJsonObject body;
    // No name leaves the key out, while an empty name is sent as "name": "". The phone choice
    // below has no such third state and is sent each time.
    if (name)
        body.insert(QStringLiteral("name"), *name);
    body.insert(QStringLiteral("share_phone"), sharePhone);
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(QStringLiteral("PUT"), contactPath(userId), options);
    co_return SyncedContact::fromJson(json::asObject(answer));
}

// The id in the path is all that separates this from removeAllContacts(), which sends the same
// method to the bare list.
QCoro::Task<> ApiClient::removeContact(qint64 userId)
{
    co_await _request(kDelete, contactPath(userId));
}

QCoro::Task<> ApiClient::removeAllContacts()
{
    co_await _request(kDelete, QStringLiteral("/v1/contacts"));
}

QCoro::Task<FriendInvites> ApiClient::friendInvites()
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/friends/invites"));
    co_return FriendInvites::fromJson(json::asObject(answer));
}

QCoro::Task<> ApiClient::markInvited(QString phone)
{
    const RequestOptions options = RequestOptions().withBody(QJsonObject{{QStringLiteral("phone"), phone}});
    co_await _request(kPost, QStringLiteral("/v1/friends/invited"), options);
}

// An answer whose "inviter" is absent, null or not an object gives nullopt, not an error.
QCoro::Task<std::optional<PublicUser>> ApiClient::cameFromFriend(QString inviteCode)
{
    const QJsonObject body{{QStringLiteral("code"), inviteCode}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/friends/came-from"), options);
    const QJsonValue inviter = json::asObject(answer).value(QLatin1String("inviter"));
    if (!inviter.isObject())
        co_return std::nullopt;
    co_return PublicUser::fromJson(inviter.toObject());
}

QCoro::Task<ImportCheck> ApiClient::canImportInto(qint64 chatId)
{
    const QJsonValue answer = co_await _request(kGet, importPath(chatId));
    const QJsonObject object = json::asObject(answer);
    ImportCheck check;
    // Comparing with a JSON true keeps the check strict: a missing key, null, 1 or the string
    // "true" all count as no.
    check.ok = object.value(QLatin1String("ok")) == QJsonValue(true);
    check.reason = json::stringOr(object, "reason");
    co_return check;
}

// The whole array goes out in one request under a fixed source name. The result is the service's
// own "added" count, which need not equal messages.size().
QCoro::Task<qint64> ApiClient::importMessages(qint64 chatId, QJsonArray messages)
{
    const QJsonObject body{{QStringLiteral("source"), QStringLiteral("whatsapp")},
                            {QStringLiteral("messages"), messages}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, importPath(chatId), options);
    co_return json::truncatedOr(json::asObject(answer), "added", 0);
}

} // namespace quillmar
