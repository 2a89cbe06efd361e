#pragma once
// Something the user opened from a search: a person or a chat. The chat store keeps the most
// recent ones (the recent searches) in memory and in the local database in this JSON form.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

class Chat;
struct ChannelPreview;

struct FoundEntry {
    QString kind; // "user" or "chat"
    qint64 id = 0; // the user's or the chat's id
    QString title;
    std::optional<QString> username;
    std::optional<QString> photoUrl;
    bool isBot = false;
    QString chatType; // "channel", a group type, or empty for people
    qint64 memberCount = 0;
    bool verified = false;
    std::optional<PublicUser> user;

    // Throws json::TypeError without "kind" or "id", or on a key of the wrong type; a "user"
    // that is not an object is ignored.
    static FoundEntry fromJson(const QJsonObject &json);
    // Absent texts are written as null; "user" only when there is one.
    QJsonObject toJson() const;

    // kind + ":" + id, e.g. "chat:42": entries with the same key are the same result.
    QString key() const;

    static FoundEntry ofUser(const PublicUser &user);
    // A private chat becomes the entry of its peer, so a person opened from the chat list and
    // from the people results is one entry; the own notes chat, groups and channels stay chats.
    static FoundEntry ofChat(const Chat &chat);
    static FoundEntry ofChannel(const ChannelPreview &channel);

    bool operator==(const FoundEntry &) const = default;
};

} // namespace quillmar
