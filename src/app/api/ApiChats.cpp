// Whole chats: reading them, the user's flags, muting, clearing and deleting, blocking people,
// private chats, joining and leaving, creating and editing groups and channels, folders, the
// chats the user left or cannot open, activity and statistics, finding people and public
// channels by name, invite links seen from outside, and suggested channels.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"

#include "util/Json.h"
#include "util/UrlParts.h"

namespace quillmar {

namespace {


// Base path of one chat, used bare for reading, changing and deleting it, and with a suffix for
// actions such as "/mute".
QString chatPath(qint64 chatId)
{
    return QStringLiteral("/v1/chats/") + QString::number(chatId);
}

// One path for both directions: POST blocks the person and DELETE lifts the block.
QString blockPath(qint64 userId)
{
    return QStringLiteral("/v1/users/%1/block").arg(userId);
}

// The code is free text from the caller, so it is escaped as a single segment; a slash inside it
// must not open a further path level.
QString invitePath(const QString &code)
{
    return QStringLiteral("/v1/invites/") + url::segment(code);
}

Chat chatFrom(const QJsonValue &answer)
{
    return Chat::fromServiceJson(json::asObject(answer));
}

// Keeps the service's order. The text "a chat" given to asObject names the entry being read.
QList<Chat> chatsFrom(const QJsonValue &answer)
{
    QList<Chat> chats;
    for (const QJsonValue &entry : json::asArray(answer))
        chats.append(Chat::fromServiceJson(json::asObject(entry, "a chat")));
    return chats;
}

// Tells "not given" from "given but empty". An absent value leaves its key out of the body, while
// false or an empty string is present and is sent: starred set to false gives {"starred":false}.
template<typename T>
void insertIfGiven(QJsonObject &body, const QString &key, const std::optional<T> &value)
{
    if (value)
        body.insert(key, *value);
}

// Overload for string lists, which go through json::toArray. Where both fit equally well, C++
// prefers this plain function to the template. An empty list is still a given value and is sent as
// [].
void insertIfGiven(QJsonObject &body, const QString &key, const std::optional<QStringList> &value)
{
    if (value)
        body.insert(key, json::toArray(*value));
}

} // namespace

QCoro::Task<Chat> ApiClient::getChat(qint64 chatId)
{
    co_return chatFrom(co_await _request(kGet, chatPath(chatId)));
}

// Uses _requestBody instead of _request to get the raw bytes, which _request would decode into one
// document. Tokens, the retry and service errors work the same either way.
QCoro::Task<QList<Chat>> ApiClient::listChats()
{
    // Read chat by chat: a list of thousands never becomes one document beside its records.
    // A list that is cut off or malformed anywhere gives no chats at all.
    const QByteArray body = co_await _requestBody(kGet, QStringLiteral("/v1/chats"));
    QList<Chat> chats;
    const bool whole = json::forEachInArray(
        body, [&chats](const QJsonValue &entry) { chats.append(Chat::fromServiceJson(json::asObject(entry, "a chat"))); });
    // The callback has appended chats as they were read, so the list may be partly filled here.
    // Throwing drops that part, and a caller cannot take it for the full list.
    if (!whole)
        throw json::TypeError("the chat list is not a whole JSON list");
    co_return chats;
}

// Only the flags the caller set are in the body: pinning alone sends {"pinned":true}. The chat
// returned is the service's state after the change.
QCoro::Task<Chat> ApiClient::setChatFlags(qint64 chatId, ChatFlags flags)
{
    QJsonObject body;
    insertIfGiven(body, QStringLiteral("starred"), flags.starred);
    insertIfGiven(body, QStringLiteral("archived"), flags.archived);
    insertIfGiven(body, QStringLiteral("pinned"), flags.pinned);
    insertIfGiven(body, QStringLiteral("marked_unread"), flags.markedUnread);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return chatFrom(co_await _request(kPut, chatPath(chatId) + QStringLiteral("/flags"), options));
}

// for_hours goes out whenever it is given, whatever muted says; no check here ties the two
// together.
QCoro::Task<Chat> ApiClient::mute(qint64 chatId, bool muted, std::optional<qint64> forHours)
{
    QJsonObject body{{QStringLiteral("muted"), muted}};
    insertIfGiven(body, QStringLiteral("for_hours"), forHours);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return chatFrom(co_await _request(kPost, chatPath(chatId) + QStringLiteral("/mute"), options));
}

// One request for the whole list: the ids travel in the body, not in the path as in mute.
QCoro::Task<MutedChats> ApiClient::muteMany(QList<qint64> chatIds, bool muted, std::optional<qint64> forHours)
{
    QJsonObject body{{QStringLiteral("chat_ids"), json::toArray(chatIds)}, {QStringLiteral("muted"), muted}};
    insertIfGiven(body, QStringLiteral("for_hours"), forHours);
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/chats/mute"), options);
    co_return MutedChats::fromJson(json::asObject(answer));
}

// The choice travels in the query and the POST has no body; without forget the parameter is
// absent, not false.
QCoro::Task<> ApiClient::clearChat(qint64 chatId, bool forget)
{
    QString path = chatPath(chatId) + QStringLiteral("/clear");
    if (forget)
        path += QStringLiteral("?forget=true");
    co_await _request(kPost, path);
}

// The password and the code are independent proofs: either, both or neither may be given, and each
// is sent only when present.
QCoro::Task<> ApiClient::deleteChat(qint64 chatId, std::optional<QString> code, std::optional<QString> password)
{
    // Always a JSON object, the empty one when no proof is given.
    QJsonObject body;
    insertIfGiven(body, QStringLiteral("password"), password);
    insertIfGiven(body, QStringLiteral("code"), code);
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kDelete, chatPath(chatId), options);
}

QCoro::Task<> ApiClient::block(qint64 userId)
{
    co_await _request(kPost, blockPath(userId));
}

QCoro::Task<> ApiClient::unblock(qint64 userId)
{
    co_await _request(kDelete, blockPath(userId));
}

// Takes the id of a person, not of a chat; the chat's own id is in the answer.
QCoro::Task<Chat> ApiClient::openPrivateChat(qint64 userId)
{
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return chatFrom(co_await _request(kPost, QStringLiteral("/v1/chats/private"), options));
}

// Gives back the chat as joined, while leaveGroup below returns nothing.
QCoro::Task<Chat> ApiClient::joinChannel(qint64 chatId)
{
    co_return chatFrom(co_await _request(kPost, chatPath(chatId) + QStringLiteral("/join")));
}

QCoro::Task<> ApiClient::leaveGroup(qint64 chatId)
{
    co_await _request(kPost, chatPath(chatId) + QStringLiteral("/leave"));
}

// The title, members and description are always sent, even when empty. Only the photo is left out
// when not given.
QCoro::Task<Chat> ApiClient::createGroup(QString title, QList<qint64> memberIds, QString description,
                                         std::optional<QString> photoMediaId)
{
    QJsonObject body{{QStringLiteral("title"), title},
                     {QStringLiteral("member_ids"), json::toArray(memberIds)},
                     {QStringLiteral("description"), description}};
    insertIfGiven(body, QStringLiteral("photo_media_id"), photoMediaId);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return chatFrom(co_await _request(kPost, QStringLiteral("/v1/chats/group"), options));
}

// As in createGroup the description is always sent; the username is optional, and without one its
// key does not appear in the body.
QCoro::Task<Chat> ApiClient::createChannel(QString title, QString description, std::optional<QString> photoMediaId,
                                           std::optional<QString> username)
{
    QJsonObject body{{QStringLiteral("title"), title}, {QStringLiteral("description"), description}};
    insertIfGiven(body, QStringLiteral("username"), username);
    insertIfGiven(body, QStringLiteral("photo_media_id"), photoMediaId);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return chatFrom(co_await _request(kPost, QStringLiteral("/v1/chats/channel"), options));
}

// Sends only the fields that are set, so an empty description replaces the old text while an
// absent one is not mentioned. With nothing set the request still goes out, with an empty object.
// A new field of GroupChanges needs its own line here or it is silently not sent.
QCoro::Task<Chat> ApiClient::updateGroup(qint64 chatId, GroupChanges changes)
{
    QJsonObject body;
    insertIfGiven(body, QStringLiteral("title"), changes.title);
    insertIfGiven(body, QStringLiteral("description"), changes.description);
    insertIfGiven(body, QStringLiteral("photo_media_id"), changes.photoMediaId);
    insertIfGiven(body, QStringLiteral("only_admins_send"), changes.onlyAdminsSend);
    insertIfGiven(body, QStringLiteral("members_can_add"), changes.membersCanAdd);
    insertIfGiven(body, QStringLiteral("member_denied"), changes.memberDenied);
    insertIfGiven(body, QStringLiteral("username"), changes.username);
    insertIfGiven(body, QStringLiteral("sign_messages"), changes.signMessages);
    insertIfGiven(body, QStringLiteral("reactions"), changes.reactions);
    insertIfGiven(body, QStringLiteral("reset_reactions"), changes.resetReactions);
    const RequestOptions options = RequestOptions().withBody(body);
    co_return chatFrom(co_await _request(kPatch, chatPath(chatId), options));
}

QCoro::Task<QList<ChatFolder>> ApiClient::folders()
{
    co_return ChatFolder::listFromJson(co_await _request(kGet, QStringLiteral("/v1/me/folders")));
}

// Sends the complete list in one PUT, in the order given, so a caller changing one folder must
// pass the others too. The list returned is the one the service answers with; use it instead of
// the one passed in.
QCoro::Task<QList<ChatFolder>> ApiClient::setFolders(QList<ChatFolder> list)
{
    QJsonArray entries;
    for (const ChatFolder &folder : list)
        entries.append(folder.toJson());
    const QJsonObject body{{QStringLiteral("folders"), entries}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return ChatFolder::listFromJson(co_await _request(kPut, QStringLiteral("/v1/me/folders"), options));
}

// These are read as full Chat records, while unavailableChats below has a smaller type of its own.
QCoro::Task<QList<Chat>> ApiClient::awayChats()
{
    co_return chatsFrom(co_await _request(kGet, QStringLiteral("/v1/chats/away")));
}

QCoro::Task<QList<UnavailableChat>> ApiClient::unavailableChats()
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/chats/unavailable"));
    QList<UnavailableChat> chats;
    for (const QJsonValue &entry : json::asArray(answer))
        chats.append(UnavailableChat::fromJson(json::asObject(entry, "an unavailable chat")));
    co_return chats;
}

// Entries stay in the order the service sends them; no sorting happens here.
QCoro::Task<QList<ChatActivity>> ApiClient::chatActivity(qint64 chatId)
{
    const QJsonValue answer = co_await _request(kGet, chatPath(chatId) + QStringLiteral("/activity"));
    QList<ChatActivity> entries;
    for (const QJsonValue &entry : json::asArray(answer))
        entries.append(ChatActivity::fromJson(json::asObject(entry, "an activity entry")));
    co_return entries;
}

// The span is fixed at 30 days in the path. The statistics are handed on as raw JSON, so whoever
// shows them must cope with absent keys.
QCoro::Task<QJsonObject> ApiClient::chatInsights(qint64 chatId)
{
    co_return json::asObject(co_await _request(kGet, chatPath(chatId) + QStringLiteral("/insights?days=30")));
}

// The name is escaped as one path segment but otherwise sent as typed; nothing is trimmed or
// lowercased here.
QCoro::Task<PublicUser> ApiClient::findByUsername(QString username)
{
    const QString path = QStringLiteral("/v1/users/by-username/") + url::segment(username);
    co_return PublicUser::fromJson(json::asObject(co_await _request(kGet, path)));
}

QCoro::Task<ChannelPreview> ApiClient::channel(QString reference)
{
    const QString path = QStringLiteral("/v1/channels/") + url::segment(reference);
    co_return ChannelPreview::fromJson(json::asObject(co_await _request(kGet, path)));
}

// Only reads the link; useInvite is the call that acts on it. With fromInstall the path ends in
// "?from=install", otherwise there is no query.
QCoro::Task<InvitePreview> ApiClient::invitePreview(QString code, bool fromInstall)
{
    QString path = invitePath(code);
    if (fromInstall)
        path += QStringLiteral("?from=install");
    co_return InvitePreview::fromJson(json::asObject(co_await _request(kGet, path)));
}

// A chat in the result means the user is in; an empty result is a normal outcome, not a failure.
// Failures arrive as exceptions, so callers have three cases to handle.
QCoro::Task<std::optional<Chat>> ApiClient::useInvite(QString code)
{
    const QJsonValue answer = co_await _request(kPost, invitePath(code) + QStringLiteral("/use"));
    // Without a chat the link needs approval: the service filed a join request instead.
    if (auto chat = json::optObject(json::asObject(answer), "chat"))
        co_return Chat::fromServiceJson(*chat);
    co_return std::nullopt;
}

// Lists the same ChannelPreview that channel gives for a single one; the path differs only by the
// missing reference.
QCoro::Task<QList<ChannelPreview>> ApiClient::suggestedChannels()
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/channels"));
    QList<ChannelPreview> channels;
    for (const QJsonValue &entry : json::asArray(answer))
        channels.append(ChannelPreview::fromJson(json::asObject(entry, "a channel")));
    co_return channels;
}

} // namespace quillmar
