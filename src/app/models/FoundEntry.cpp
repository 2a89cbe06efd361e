#include "models/FoundEntry.h"

#include "models/ChannelPreview.h"
#include "models/Chat.h"
#include "util/Json.h"

namespace quillmar {

namespace {

const QString kUserKind = QStringLiteral("user");
const QString kChatKind = QStringLiteral("chat");

} // namespace

FoundEntry FoundEntry::fromJson(const QJsonObject &json)
{
    FoundEntry entry;
    entry.kind = json::requireString(json, "kind");
    entry.id = json::requireInt(json, "id");
    entry.title = json::stringOr(json, "title");
    entry.username = json::optString(json, "username");
    entry.photoUrl = json::optString(json, "photo_url");
    entry.isBot = json::boolOr(json, "is_bot", false);
    entry.chatType = json::stringOr(json, "chat_type");
    entry.memberCount = json::intOr(json, "member_count", 0);
    entry.verified = json::boolOr(json, "verified", false);
    const QJsonValue user = json::get(json, "user");
    if (user.isObject())
        entry.user = PublicUser::fromJson(user.toObject());
    return entry;
}

QJsonObject FoundEntry::toJson() const
{
    QJsonObject json{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("username"), json::orNull(username)},
        {QStringLiteral("photo_url"), json::orNull(photoUrl)},
        {QStringLiteral("is_bot"), isBot},
        {QStringLiteral("chat_type"), chatType},
        {QStringLiteral("member_count"), memberCount},
        {QStringLiteral("verified"), verified},
    };
    if (user)
        json.insert(QStringLiteral("user"), user->toJson());
    return json;
}

QString FoundEntry::key() const
{
    return kind + QLatin1Char(':') + QString::number(id);
}

FoundEntry FoundEntry::ofUser(const PublicUser &user)
{
    FoundEntry entry;
    entry.kind = kUserKind;
    entry.id = user.id;
    entry.title = user.displayName();
    entry.username = user.username;
    entry.photoUrl = user.photoUrl;
    entry.isBot = user.isBot;
    entry.verified = user.isVerified;
    entry.user = PublicUser(user); // a Peer keeps only what every user has
    return entry;
}

FoundEntry FoundEntry::ofChat(const Chat &chat)
{
    if (chat.type == QLatin1String("private") && chat.peer && !chat.notes)
        return ofUser(*chat.peer);
    FoundEntry entry;
    entry.kind = kChatKind;
    entry.id = chat.id;
    entry.title = chat.displayName();
    entry.username = chat.username;
    entry.photoUrl = chat.avatarUrl();
    entry.chatType = chat.type;
    entry.memberCount = chat.memberCount;
    entry.verified = chat.verified;
    return entry;
}

FoundEntry FoundEntry::ofChannel(const ChannelPreview &channel)
{
    FoundEntry entry;
    entry.kind = kChatKind;
    entry.id = channel.id;
    entry.title = channel.title;
    entry.username = channel.username;
    entry.photoUrl = channel.photoUrl;
    entry.chatType = QStringLiteral("channel");
    entry.memberCount = channel.memberCount;
    entry.verified = channel.verified;
    return entry;
}

} // namespace quillmar
