/*
 * Converts a chat between JSON and the Chat object, and answers what the signed-in user may do in
 * it and how it is shown. fromJson does the parsing; fromServiceJson first passes the last message
 * through ChatMessage::withoutLocalState. The permission methods build on can(), which decides by
 * role and then by the admin's list of rights. Name, avatar and tick depend on the kind of chat,
 * and the notes flag is tested before the kind where it matters.
 */
#include "models/Chat.h"

#include "util/Json.h"
#include "util/SharedWords.h"

#include <QJsonArray>

#include <tuple>

namespace quillmar {

namespace {

// Whether the list equals the default reaction list, entry by entry.
bool sameList(const QStringList &list)
{
    const QStringList &defaults = Chat::defaultReactions();
    if (list.size() != defaults.size())
        return false;
    // Order counts: the same reactions in another order make a different list. The size test above
    // keeps the index inside both lists.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] != defaults[i])
            return false;
    }
    return true;
}

// None becomes an empty list, so a caller that must tell the two apart has to test before calling.
QStringList toStringList(std::optional<QList<QString>> list)
{
    return list ? QStringList(std::move(*list)) : QStringList();
}

} // namespace

// ---- Peer ----------------------------------------------------------------------------------

Peer Peer::fromJson(const QJsonObject &json)
{
    Peer peer;
    peer.readPublicFields(json);
    peer.inviteLevel = 0; // not taken over for a chat's peer
    peer.online = json::boolOr(json, "online", false);
    peer.lastSeenAt = json::optTime(json, "last_seen_at");
    peer.presenceHidden = json::boolOr(json, "presence_hidden", false);
    return peer;
}

// inviteLevel is not written, in line with fromJson, which resets it to 0.
QJsonObject Peer::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), json::orNull(username)},
        {QStringLiteral("name"), name},
        {QStringLiteral("bio"), bio},
        {QStringLiteral("photo_url"), json::orNull(photoUrl)},
        {QStringLiteral("is_verified"), isVerified},
        {QStringLiteral("is_bot"), isBot},
        {QStringLiteral("online"), online},
        {QStringLiteral("last_seen_at"), json::orNull(lastSeenAt)},
        {QStringLiteral("presence_hidden"), presenceHidden},
    };
}

// ---- Chat ----------------------------------------------------------------------------------

const QStringList &Chat::defaultReactions()
{
    // Built once, on first use, and handed out by reference. Texts are compared unit by unit, so
    // the heart must keep its trailing U+FE0F: a list that sends it without that unit differs from
    // the default.
    static const QStringList reactions{
        QStringLiteral("\u2764\uFE0F"), QStringLiteral("\U0001F525"), QStringLiteral("\U0001F4AF"),
        QStringLiteral("\U0001F37E"),   QStringLiteral("\U0001F48B"), QStringLiteral("\U0001F44D"),
        QStringLiteral("\U0001F62D"),   QStringLiteral("\U0001F621"), QStringLiteral("\U0001F4A9"),
    };
    return reactions;
}

// can() falls back to this list for an admin whose myRights is none.
const QStringList &Chat::defaultAdminRights()
{
    static const QStringList rights{
        QStringLiteral("info"), QStringLiteral("delete"), QStringLiteral("remove"), QStringLiteral("invite"),
        QStringLiteral("pin"),  QStringLiteral("post"),   QStringLiteral("edit"),   QStringLiteral("live"),
    };
    return rights;
}

Chat Chat::fromJson(const QJsonObject &json)
{
    Chat chat;
    chat.id = json::requireInt(json, "id");
    chat.type = sharedWord(json::requireString(json, "type"));
    chat.title = json::stringOr(json, "title");
    if (auto peer = json::optObject(json, "peer"))
        chat.peer = Peer::fromJson(*peer);
    chat.lastSeq = json::intOr(json, "last_seq", 0);
    chat.firstSeq = json::truncatedOr(json, "first_seq", 1);
    // Held through a shared pointer, so copies of a Chat share one message instead of copying it.
    if (auto last = json::optObject(json, "last_message"))
        chat.lastMessage = std::make_shared<ChatMessage>(ChatMessage::fromJson(*last));
    chat.unreadCount = json::intOr(json, "unread_count", 0);
    chat.myLastReadSeq = json::intOr(json, "my_last_read_seq", 0);
    chat.peerLastReadSeq = json::intOr(json, "peer_last_read_seq", 0);
    chat.peerLastDeliveredSeq = json::intOr(json, "peer_last_delivered_seq", 0);
    chat.description = json::stringOr(json, "description");
    chat.photoUrl = json::optString(json, "photo_url");
    chat.memberCount = json::intOr(json, "member_count", 2);
    chat.countHidden = json::boolOr(json, "count_hidden", false);
    chat.verified = json::boolOr(json, "verified", false);
    // The member's initial value serves as the default, so that default is set in one place.
    chat.myRole = sharedWord(json::stringOr(json, "my_role", chat.myRole));
    // Stays none without the key. can() treats that differently from an empty list: none gives an
    // admin the default rights, an empty list gives no rights at all.
    if (auto rights = json::optStringList(json, "my_rights"))
        chat.myRights = QStringList(std::move(*rights));
    chat.live = json::boolOr(json, "live", false);
    chat.onlyAdminsSend = json::boolOr(json, "only_admins_send", false);
    for (const QJsonValue &entry : json::arrayOr(json, "member_denied"))
        chat.memberDenied.append(json::textForm(entry));

    // The list form wins when it is there, even if empty. Otherwise the single "pinned_seq" is
    // wrapped in a list, so 7 becomes [7] and both forms share the loop below.
    QJsonArray pinnedList;
    if (json::has(json, "pinned_seqs"))
        pinnedList = json::arrayOr(json, "pinned_seqs");
    else if (json::has(json, "pinned_seq"))
        pinnedList = QJsonArray{json.value(QLatin1String("pinned_seq"))};
    for (const QJsonValue &entry : pinnedList) {
        // An entry that is no integer is skipped and does not fail the whole chat.
        if (json::isInteger(entry))
            chat.pinnedSeqs.append(entry.toInteger());
    }

    chat.restricted = json::boolOr(json, "restricted", false);
    chat.membersCanAdd = json::boolOr(json, "members_can_add", true);
    chat.inviteToken = json::optString(json, "invite_token");
    chat.inviteLink = json::optString(json, "invite_link");
    chat.pendingRequests = json::intOr(json, "pending_requests", 0);
    chat.mutedUntil = json::optTime(json, "muted_until");
    chat.starred = json::boolOr(json, "starred", false);
    // Must follow the line that reads "starred", which stands in for a missing "pinned". With
    // starred true and no "pinned" the chat is pinned; with "pinned" false it is not, starred or
    // not.
    chat.pinned = json::optBool(json, "pinned").value_or(chat.starred);
    chat.archived = json::boolOr(json, "archived", false);
    chat.markedUnread = json::boolOr(json, "marked_unread", false);
    chat.clearedSeq = json::truncatedOr(json, "cleared_seq", 0);
    chat.username = json::optString(json, "username");
    chat.signMessages = json::boolOr(json, "sign_messages", false);
    chat.addRoom = json::truncatedOr(json, "add_room", 0);
    // Without the key the member keeps its initial value; a list that is sent replaces it, even an
    // empty one.
    if (auto reactions = json::optStringList(json, "reactions")) {
        chat.reactions = toStringList(std::move(reactions));
        // Qt lists share their data until one of them is changed, so this assignment lets the
        // parsed copy go and chats with the default reactions hold the same data.
        if (chat.reactions == defaultReactions())
            chat.reactions = defaultReactions(); // the one shared list
    }
    chat.iBlocked = json::boolOr(json, "i_blocked", false);
    chat.notes = json::boolOr(json, "notes", false);
    // toJson does not write this key, so these ids are lost when a chat is written and read back.
    chat.skippedUserIds = json::optIntList(json, "skipped_user_ids").value_or(QList<qint64>());
    return chat;
}

// Takes the object by value, so the caller's own stays as it was. A missing or null "last_message"
// is no object, and the JSON then comes back unchanged.
QJsonObject Chat::withoutLocalState(QJsonObject json)
{
    const QJsonValue last = json.value(QLatin1String("last_message"));
    if (last.isObject())
        json.insert(QStringLiteral("last_message"), ChatMessage::withoutLocalState(last.toObject()));
    return json;
}

// The entry point for the service's answers. Plain fromJson does not clean the last message, so it
// suits JSON whose local state should be kept.
Chat Chat::fromServiceJson(const QJsonObject &json)
{
    return fromJson(withoutLocalState(json));
}

// Writes the same set of keys for every chat, with null for an absent peer, message or list of
// rights. The null in "my_rights" keeps none apart from an empty list, a difference can() relies
// on. Pins go out as "pinned_seqs", the key fromJson prefers. preview and skippedUserIds are not
// written although operator== compares them, so a chat read back can differ from the one written.
QJsonObject Chat::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type},
        {QStringLiteral("title"), title},
        {QStringLiteral("peer"), peer ? QJsonValue(peer->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("last_seq"), lastSeq},
        {QStringLiteral("first_seq"), firstSeq},
        {QStringLiteral("last_message"), lastMessage ? QJsonValue(lastMessage->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("unread_count"), unreadCount},
        {QStringLiteral("my_last_read_seq"), myLastReadSeq},
        {QStringLiteral("peer_last_read_seq"), peerLastReadSeq},
        {QStringLiteral("peer_last_delivered_seq"), peerLastDeliveredSeq},
        {QStringLiteral("description"), description},
        {QStringLiteral("photo_url"), json::orNull(photoUrl)},
        {QStringLiteral("member_count"), memberCount},
        {QStringLiteral("count_hidden"), countHidden},
        {QStringLiteral("verified"), verified},
        {QStringLiteral("my_role"), myRole},
        {QStringLiteral("my_rights"), myRights ? QJsonValue(json::toArray(*myRights)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("live"), live},
        {QStringLiteral("only_admins_send"), onlyAdminsSend},
        {QStringLiteral("member_denied"), json::toArray(memberDenied)},
        {QStringLiteral("pinned_seqs"), json::toArray(pinnedSeqs)},
        {QStringLiteral("restricted"), restricted},
        {QStringLiteral("members_can_add"), membersCanAdd},
        {QStringLiteral("invite_token"), json::orNull(inviteToken)},
        {QStringLiteral("invite_link"), json::orNull(inviteLink)},
        {QStringLiteral("pending_requests"), pendingRequests},
        {QStringLiteral("muted_until"), json::orNull(mutedUntil)},
        {QStringLiteral("username"), json::orNull(username)},
        {QStringLiteral("sign_messages"), signMessages},
        {QStringLiteral("add_room"), addRoom},
        {QStringLiteral("reactions"), json::toArray(reactions)},
        {QStringLiteral("i_blocked"), iBlocked},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("starred"), starred},
        {QStringLiteral("pinned"), pinned},
        {QStringLiteral("archived"), archived},
        {QStringLiteral("marked_unread"), markedUnread},
        {QStringLiteral("cleared_seq"), clearedSeq},
    };
}

// The notes flag wins over the peer, and the peer over the title. The title counts only without a
// peer, and an empty one reads "Chat".
QString Chat::displayName() const
{
    if (notes)
        return QStringLiteral("My Notes");
    if (peer)
        return peer->displayName();
    return title.isEmpty() ? QStringLiteral("Chat") : title;
}

// A chat without a last message gets a default-made Timestamp, so callers need no null test.
Timestamp Chat::sortTime() const
{
    return lastMessage ? lastMessage->createdAt : Timestamp();
}

// All three must hold: a chat of another type is no bot chat even if its peer is a bot, and a
// private chat without a peer answers false.
bool Chat::isBotChat() const
{
    return type == QLatin1String("private") && peer && peer->isBot;
}

// An owner may do everything, whatever myRights holds, and anyone who is neither owner nor admin
// nothing. An admin's own list replaces the defaults and does not add to them: with myRights
// ["pin"], can("pin") is true and can("post") false, while with none both are true.
bool Chat::can(const QString &right) const
{
    if (isOwner())
        return true;
    if (myRole != QLatin1String("admin"))
        return false;
    return myRights ? myRights->contains(right) : defaultAdminRights().contains(right);
}

bool Chat::canSend() const
{
    if (type == QLatin1String("private"))
        return true;
    // Must come before the plain group test below, or an unrestricted member could send where only
    // admins may. Here even an admin needs the "post" right, while in an open group any admin may
    // send, restricted or not.
    if (isChannel() || (isGroup() && onlyAdminsSend))
        return can(QStringLiteral("post"));
    if (isGroup())
        return isAdmin() || !restricted;
    return true;
}

// A deny list: a permission it does not name is allowed, and admins and chats other than groups
// skip it. canSend's conditions are not tested here, so a caller that needs both must ask both.
bool Chat::maySend(const QString &permission) const
{
    if (isGroup() && !isAdmin())
        return !memberDenied.contains(permission);
    return true;
}

// The right is asked for only where isMulti() holds; in other chats pinning is open to the user.
bool Chat::canPin() const
{
    return isMulti() ? can(QStringLiteral("pin")) : true;
}

// membersCanAdd lets a group's members add others without the "invite" right. A channel ignores
// that flag, and a chat that is neither has no one to add.
bool Chat::canAddMembers() const
{
    if (isGroup())
        return can(QStringLiteral("invite")) || membersCanAdd;
    if (isChannel())
        return can(QStringLiteral("invite"));
    return false;
}

qint64 Chat::addByHand() const
{
    return isChannel() ? 100 : 50;
}

std::optional<QString> Chat::avatarUrl() const
{
    if (notes)
        return std::nullopt;
    // Such a chat shows its own photo or none, without looking at a peer. In the others the peer's
    // photo comes first, and the chat's own stands in when there is no peer or the peer has no
    // photo.
    if (isMulti())
        return photoUrl;
    if (peer && peer->photoUrl)
        return peer->photoUrl;
    return photoUrl;
}

bool Chat::muted() const
{
    if (!mutedUntil)
        return false;
    // The clock's milliseconds, as a Timestamp of now would hold them (no microseconds below).
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Compares milliseconds first and the microseconds below them only on a tie. With now at 5000
    // ms, a mute until 5000 ms and 400 µs still holds, while one until exactly 5000 ms is over.
    return mutedUntil->msecsSinceEpoch() > now || (mutedUntil->msecsSinceEpoch() == now && mutedUntil->microsBelowMs() > 0);
}

// Lets the caller supply the time, for example to judge many chats by one moment. The comparison
// is strict, so a mute is over at its very end.
bool Chat::muted(const Timestamp &now) const
{
    return mutedUntil && *mutedUntil > now;
}

// A private chat takes its tick from the peer and ignores its own verified flag; without a peer
// there is no tick. Other kinds use their own flag.
bool Chat::ticked() const
{
    if (type == QLatin1String("private"))
        return peer && peer->isVerified;
    return verified;
}

QString Chat::sizeLine() const
{
    if (countHidden)
        return QStringLiteral("New channel");
    if (isChannel())
        return memberCount == 1 ? QStringLiteral("1 subscriber") : QStringLiteral("%1 subscribers").arg(memberCount);
    return memberCount == 1 ? QStringLiteral("1 member") : QStringLiteral("%1 members").arg(memberCount);
}

// Judged by content, not by a stored flag: a chat whose list was set by hand to exactly the
// defaults has no reactions of its own.
bool Chat::ownReactions() const
{
    return !sameList(reactions);
}

bool Chat::operator==(const Chat &other) const
{
    auto fields = [](const Chat &c) {
        // std::tie makes a tuple of references, so nothing is copied. A member added to Chat must
        // be listed here too, or two chats that differ only in it compare as equal.
        return std::tie(c.preview, c.id, c.type, c.title, c.peer, c.lastSeq, c.firstSeq, c.unreadCount,
                        c.myLastReadSeq, c.peerLastReadSeq, c.peerLastDeliveredSeq, c.description, c.photoUrl,
                        c.memberCount, c.countHidden, c.verified, c.myRole, c.myRights, c.live, c.onlyAdminsSend,
                        c.memberDenied, c.pinnedSeqs, c.restricted, c.membersCanAdd, c.inviteToken, c.inviteLink,
                        c.pendingRequests, c.mutedUntil, c.starred, c.pinned, c.archived, c.markedUnread,
                        c.clearedSeq, c.username, c.signMessages, c.addRoom, c.reactions, c.iBlocked, c.notes,
                        c.skippedUserIds);
    };
    // Kept out of the tuple, which would compare the pointers alone. The same pointer, or null on
    // both sides, settles it at once; null on one side only means different; otherwise the
    // messages are compared, so two chats parsed separately from the same JSON can be equal.
    const bool sameLast = lastMessage == other.lastMessage
                          || (lastMessage && other.lastMessage && *lastMessage == *other.lastMessage);
    return sameLast && fields(*this) == fields(other);
}

// Tests the notes flag before the kind, so the notes chat has its own icon whatever its type. None
// means there is no icon to show.
std::optional<QString> Chat::avatarIcon() const
{
    if (notes)
        return QStringLiteral("bookmark");
    if (isChannel())
        return QStringLiteral("campaign");
    if (isGroup())
        return QStringLiteral("group");
    return std::nullopt;
}

// Unlike avatarIcon, this tests for a bot's chat and not for notes, so a bot's chat can have a
// colour without an icon.
std::optional<quint32> Chat::kindColor() const
{
    if (isChannel())
        return 0xFF1E9E86u;
    if (isGroup())
        return 0xFFE08A1Eu;
    if (isBotChat())
        return 0xFF7C5CE0u;
    return std::nullopt;
}

} // namespace quillmar
