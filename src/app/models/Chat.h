#pragma once
// A chat as the client knows it: a private chat with one other user (its Peer), a group or a
// channel. The service sends it in the answers of the chat operations; the local database
// keeps each chat as the text of the same JSON form.
//
// The chat store owns the signed-in user's chats and shares them with the screens as immutable
// snapshots (ChatPtr): a change makes a new record and replaces the old one, whose object never
// changes under its holder.

#include "models/ChatMessage.h"
#include "models/PublicUser.h"
#include "util/Time.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmar {

// The other user of a private chat, with presence. Its inviteLevel is always 0.
class Peer final : public PublicUser {
public:
    bool online = false;
    std::optional<Timestamp> lastSeenAt;
    bool presenceHidden = false; // the header then says "last seen recently"

    static Peer fromJson(const QJsonObject &json);
    QJsonObject toJson() const override;

    bool operator==(const Peer &) const = default;
};

class Chat {
public:
    // The reactions a chat allows unless it sets its own, and the rights of an admin whose
    // rights the service does not list.
    static const QStringList &defaultReactions();
    static const QStringList &defaultAdminRights();

    bool preview = false; // memory only: built locally to preview a channel not joined
    qint64 id = 0;
    QString type; // "private", "group" or "channel"
    QString title;
    std::optional<Peer> peer;
    qint64 lastSeq = 0;
    qint64 firstSeq = 1; // the first seq the signed-in user may see
    MessagePtr lastMessage; // the same record as the store's loaded copy when the chat is loaded
    qint64 unreadCount = 0;
    qint64 myLastReadSeq = 0;
    qint64 peerLastReadSeq = 0;
    qint64 peerLastDeliveredSeq = 0;
    QString description;
    std::optional<QString> photoUrl; // absolute, or a path under the API base
    qint64 memberCount = 2;
    bool countHidden = false;
    bool verified = false;
    QString myRole = QStringLiteral("member"); // "owner", "admin" or "member"
    std::optional<QStringList> myRights;       // none: the default admin rights
    bool live = false;
    bool onlyAdminsSend = false;
    QStringList memberDenied; // "media", "links", "stickers", "polls"
    QList<qint64> pinnedSeqs;
    bool restricted = false; // the signed-in user may not write in this group
    bool membersCanAdd = true;
    std::optional<QString> inviteToken;
    std::optional<QString> inviteLink;
    qint64 pendingRequests = 0;
    std::optional<Timestamp> mutedUntil;
    bool starred = false;
    bool pinned = false;
    bool archived = false;
    bool markedUnread = false;
    qint64 clearedSeq = 0;
    std::optional<QString> username;
    bool signMessages = false;
    qint64 addRoom = 0; // how many more people may still be added by hand
    QStringList reactions = defaultReactions();
    bool iBlocked = false;
    bool notes = false; // the signed-in user's own notes chat
    QList<qint64> skippedUserIds; // answer of adding members: who was not added

    // Faithful to the JSON form, the last message's "local" and "status" included (the chats
    // table keeps a pending last message). Throws json::TypeError on a missing or mistyped key
    // and json::FormatError on a time that does not parse.
    static Chat fromJson(const QJsonObject &json);
    // The chat as the service sent it: its last message is read without local state.
    static QJsonObject withoutLocalState(QJsonObject json);
    static Chat fromServiceJson(const QJsonObject &json);
    QJsonObject toJson() const;

    QString displayName() const;
    Timestamp sortTime() const; // the last message's creation, else the epoch
    bool isGroup() const { return type == QLatin1String("group"); }
    bool isChannel() const { return type == QLatin1String("channel"); }
    bool isMulti() const { return isGroup() || isChannel(); }
    bool isBotChat() const;
    // What an avatar without a photo shows for the chat's kind: the Material icon's name
    // ("bookmark" for the notes chat, "campaign" for a channel, "group" for a group) and the
    // tint (ARGB) of channels, groups and bot chats. None for other chats.
    std::optional<QString> avatarIcon() const;
    std::optional<quint32> kindColor() const;
    bool isOwner() const { return myRole == QLatin1String("owner"); }
    bool isAdmin() const { return isOwner() || myRole == QLatin1String("admin"); }
    bool can(const QString &right) const;
    bool canSend() const;
    // Whether the signed-in user may send "media", "links", "stickers" or "polls".
    bool maySend(const QString &permission) const;
    bool canPin() const;
    bool canAddMembers() const;
    qint64 addByHand() const;
    std::optional<QString> avatarUrl() const;
    // Whether notifications are muted now, or at `now`. Compares instants only: no time zone is
    // looked at, so counting thousands of chats stays cheap.
    bool muted() const;
    bool muted(const Timestamp &now) const;
    bool ticked() const;
    QString sizeLine() const;
    bool ownReactions() const;

    // Field by field, the last message compared by value.
    bool operator==(const Chat &other) const;
};

using ChatPtr = std::shared_ptr<const Chat>;

} // namespace quillmar

// A shared pointer is two plain pointers that never point at themselves: lists of them may move
// by memmove (the ordered chat list inserts and removes in the middle of 10,000 entries).
Q_DECLARE_TYPEINFO(quillmar::ChatPtr, Q_RELOCATABLE_TYPE);
