/*
 * Reads an owned bot from the service's JSON and builds the body that changes one. BotChanges
 * keeps each value as an optional: a setter copies the whole object, sets one value in the copy
 * and returns it, so calls chain and the object they start from stays as it was. toJson then
 * writes the values that were set.
 */
#include "models/BotAccount.h"

#include "util/Json.h"

#include <QJsonArray>

namespace quillmar {

BotAccount BotAccount::fromJson(const QJsonObject &json)
{
    BotAccount bot;
    bot.user = PublicUser::fromJson(json::requireObject(json, "user"));
    for (const QJsonValue &entry : json::arrayOr(json, "commands"))
        bot.commands.append(BotCommandInfo::fromJson(json::asObject(entry, "a command")));
    bot.groupPrivacy = json::boolOr(json, "group_privacy", true);
    bot.webhookUrl = json::optString(json, "webhook_url");
    bot.token = json::optString(json, "token");
    return bot;
}

// The receiver is const, so a caller that drops the result loses the change.
BotChanges BotChanges::withName(QString value) const
{
    BotChanges next = *this;
    next.name = std::move(value);
    return next;
}

BotChanges BotChanges::withAbout(QString value) const
{
    BotChanges next = *this;
    next.about = std::move(value);
    return next;
}

BotChanges BotChanges::withCommands(QList<BotCommandInfo> value) const
{
    BotChanges next = *this;
    next.commands = std::move(value);
    return next;
}

BotChanges BotChanges::withGroupPrivacy(bool value) const
{
    BotChanges next = *this;
    next.groupPrivacy = value;
    return next;
}

BotChanges BotChanges::withPhotoMediaId(QString value) const
{
    BotChanges next = *this;
    next.photoMediaId = std::move(value);
    return next;
}

// Unset and empty differ: withCommands({}) sends "commands" as an empty array, while a BotChanges
// without that call leaves the key out.
QJsonObject BotChanges::toJson() const
{
    QJsonObject body;
    if (name)
        body.insert(QStringLiteral("name"), *name);
    if (about)
        body.insert(QStringLiteral("about"), *about);
    if (commands) {
        QJsonArray list;
        for (const BotCommandInfo &command : *commands)
            list.append(command.toJson());
        body.insert(QStringLiteral("commands"), list);
    }
    if (groupPrivacy)
        body.insert(QStringLiteral("group_privacy"), *groupPrivacy);
    if (photoMediaId)
        body.insert(QStringLiteral("photo_media_id"), *photoMediaId);
    return body;
}

} // namespace quillmar
