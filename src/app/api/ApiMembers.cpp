// Who is in a group or channel: members and their roles, adding, removing and banning, the
// chat's invite links, and the requests to join that links with an admin's approval produce.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/Json.h"

namespace quillmar {

namespace {


// The rest is appended as it stands, so it must bring its own leading slash: chat 5 and "/bans"
// give "/v1/chats/5/bans".
QString chatPath(qint64 chatId, const QString &rest)
{
    return QStringLiteral("/v1/chats/") + QString::number(chatId) + rest;
}

// A member is named by chat and user together: chat 5 and user 7 give "/v1/chats/5/members/7".
// setRole() adds "/role" to this.
QString memberPath(qint64 chatId, qint64 userId)
{
    return chatPath(chatId, QStringLiteral("/members/") + QString::number(userId));
}

QString linkPath(qint64 chatId, qint64 linkId)
{
    return chatPath(chatId, QStringLiteral("/invites/") + QString::number(linkId));
}

// Works for record types with a static fromJson() that takes an object, and for answers that are a
// bare array. The text in "what" is passed along to name an entry that is not an object.
template<typename Record>
QList<Record> listFrom(const QJsonValue &answer, const char *what)
{
    QList<Record> records;
    for (const QJsonValue &entry : json::asArray(answer))
        records.append(Record::fromJson(json::asObject(entry, what)));
    return records;
}

// The body of creating and editing a link: every key always sent, absent values as null. A link
// that needs approval is sent without a usage limit, whatever the caller passed.
QJsonObject inviteLinkBody(const std::optional<Timestamp> &expiresAt, const QString &name, bool needsApproval,
                           const std::optional<qint64> &usageLimit)
{
    // With needsApproval true and a limit of 10, "usage_limit" is sent as null. As every key is
    // present, an edit overwrites all four settings, not just the one that changed.
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("expires_at"), json::orNull(expiresAt)},
        {QStringLiteral("usage_limit"), needsApproval ? QJsonValue(QJsonValue::Null) : json::orNull(usageLimit)},
        {QStringLiteral("needs_approval"), needsApproval},
    };
}

} // namespace

QCoro::Task<QList<Member>> ApiClient::members(qint64 chatId)
{
    co_return listFrom<Member>(co_await _request(kGet, chatPath(chatId, QStringLiteral("/members"))), "a member");
}

// Answers with the chat and not with the new members; a caller that shows the list has to ask
// members() for it.
QCoro::Task<Chat> ApiClient::addMembers(qint64 chatId, QList<qint64> userIds)
{
    const QJsonObject body{{QStringLiteral("user_ids"), json::toArray(userIds)}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, chatPath(chatId, QStringLiteral("/members")), options);
    co_return Chat::fromServiceJson(json::asObject(answer));
}

// Without a ban the query is left out altogether; "ban=false" is never sent. Banned people are
// read with removedPeople() and let back in with letBackIn().
QCoro::Task<> ApiClient::removeMember(qint64 chatId, qint64 userId, bool ban)
{
    QString path = memberPath(chatId, userId);
    if (ban)
        path += QStringLiteral("?ban=true");
    co_await _request(kDelete, path);
}

// Details that are not set are left out of the body, which is not the same as setting them empty:
// an empty list of rights is still sent under "rights", and an empty title under "title".
QCoro::Task<> ApiClient::setRole(qint64 chatId, qint64 userId, QString role, RoleDetails details)
{
    QJsonObject body{{QStringLiteral("role"), role}};
    if (details.rights)
        body.insert(QStringLiteral("rights"), json::toArray(*details.rights));
    if (details.title)
        body.insert(QStringLiteral("title"), *details.title);
    if (details.password)
        body.insert(QStringLiteral("password"), *details.password);
    if (details.code)
        body.insert(QStringLiteral("code"), *details.code);
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPut, memberPath(chatId, userId) + QStringLiteral("/role"), options);
}

// Deletes the entry under "/bans", not the one under "/members", so it lifts the ban and does not
// itself add the person to the chat.
QCoro::Task<> ApiClient::letBackIn(qint64 chatId, qint64 userId)
{
    co_await _request(kDelete, chatPath(chatId, QStringLiteral("/bans/") + QString::number(userId)));
}

QCoro::Task<QList<PublicUser>> ApiClient::removedPeople(qint64 chatId)
{
    co_return listFrom<PublicUser>(co_await _request(kGet, chatPath(chatId, QStringLiteral("/bans"))), "a person");
}

// Without an invite id the query is left out and the request covers the chat as a whole; with id 9
// the path ends in "/join-requests?invite_id=9".
QCoro::Task<QList<JoinRequestInfo>> ApiClient::joinRequests(qint64 chatId, std::optional<qint64> inviteId)
{
    QString path = chatPath(chatId, QStringLiteral("/join-requests"));
    if (inviteId)
        path += QStringLiteral("?invite_id=") + QString::number(*inviteId);
    co_return listFrom<JoinRequestInfo>(co_await _request(kGet, path), "a join request");
}

// The decision is in the path and the choice of people in the body. A caller with nobody selected
// must not pass nullopt for the user ids, as that decides for everyone waiting.
QCoro::Task<> ApiClient::decideJoinRequests(qint64 chatId, bool approve, std::optional<qint64> inviteId,
                                            std::optional<QList<qint64>> userIds)
{
    // Null user ids decide every pending request; a null invite id, those of every link.
    const QJsonObject body{{QStringLiteral("user_ids"), json::orNull(userIds)},
                           {QStringLiteral("invite_id"), json::orNull(inviteId)}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QString decision = approve ? QStringLiteral("approve") : QStringLiteral("dismiss");
    co_await _request(kPost, chatPath(chatId, QStringLiteral("/join-requests/") + decision), options);
}

QCoro::Task<QList<InviteLinkInfo>> ApiClient::inviteLinks(qint64 chatId)
{
    co_return listFrom<InviteLinkInfo>(co_await _request(kGet, chatPath(chatId, QStringLiteral("/invites"))),
                                       "an invite link");
}

QCoro::Task<InviteLinkInfo> ApiClient::createInviteLink(qint64 chatId, std::optional<Timestamp> expiresAt, QString name,
                                                        bool needsApproval, std::optional<qint64> usageLimit)
{
    const RequestOptions options = RequestOptions().withBody(inviteLinkBody(expiresAt, name, needsApproval, usageLimit));
    const QJsonValue answer = co_await _request(kPost, chatPath(chatId, QStringLiteral("/invites")), options);
    co_return InviteLinkInfo::fromJson(json::asObject(answer));
}

// The caller passes the link's complete settings, including those that stay the same: leaving
// expiresAt empty here sends null and does not mean "keep the old date".
QCoro::Task<InviteLinkInfo> ApiClient::editInviteLink(qint64 chatId, qint64 linkId, std::optional<Timestamp> expiresAt,
                                                      QString name, bool needsApproval, std::optional<qint64> usageLimit)
{
    const RequestOptions options = RequestOptions().withBody(inviteLinkBody(expiresAt, name, needsApproval, usageLimit));
    const QJsonValue answer = co_await _request(kPatch, linkPath(chatId, linkId), options);
    co_return InviteLinkInfo::fromJson(json::asObject(answer));
}

// Answers with the link as it now is, so a list on screen can be updated in place;
// deleteInviteLink() returns nothing.
QCoro::Task<InviteLinkInfo> ApiClient::revokeInviteLink(qint64 chatId, qint64 linkId)
{
    const QJsonValue answer = co_await _request(kPost, linkPath(chatId, linkId) + QStringLiteral("/revoke"));
    co_return InviteLinkInfo::fromJson(json::asObject(answer));
}

QCoro::Task<> ApiClient::deleteInviteLink(qint64 chatId, qint64 linkId)
{
    co_await _request(kDelete, linkPath(chatId, linkId));
}

// No link id is sent, as the request goes to the chat's whole "/invites" list. Adding one would
// make it the request of deleteInviteLink().
QCoro::Task<> ApiClient::deleteRevokedLinks(qint64 chatId)
{
    co_await _request(kDelete, chatPath(chatId, QStringLiteral("/invites")));
}

// Gives the same Member records as members(), narrowed to one link by the path.
QCoro::Task<QList<Member>> ApiClient::joinedWithLink(qint64 chatId, qint64 linkId)
{
    co_return listFrom<Member>(co_await _request(kGet, linkPath(chatId, linkId) + QStringLiteral("/members")), "a member");
}

} // namespace quillmar
