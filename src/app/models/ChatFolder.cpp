/*
 * Converts chat folders between objects and JSON, with toJson writing the keys that fromJson
 * reads. listFromJson unpacks an answer and runs its entries through fromJson.
 */
#include "models/ChatFolder.h"

#include "util/Json.h"

#include <QJsonArray>

namespace quillmar {

ChatFolder ChatFolder::fromJson(const QJsonObject &json)
{
    ChatFolder folder;
    folder.id = json::requireInt(json, "id");
    folder.name = json::stringOr(json, "name");
    const QJsonArray ids = json::arrayOr(json, "chat_ids");
    folder.chatIds.reserve(ids.size());
    // The order and any repeated ids are kept as they come.
    for (const QJsonValue &id : ids)
        folder.chatIds.append(json::toInteger(id, "an entry of \"chat_ids\""));
    return folder;
}

QList<ChatFolder> ChatFolder::listFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return {};
    const QJsonArray entries = json::arrayOr(value.toObject(), "folders");
    QList<ChatFolder> folders;
    folders.reserve(entries.size());
    // One bad entry throws out of the loop, so the caller gets the whole list or none of it, not a
    // shortened one.
    for (const QJsonValue &entry : entries)
        folders.append(fromJson(json::asObject(entry, "an entry of \"folders\"")));
    return folders;
}

QJsonObject ChatFolder::toJson() const
{
    QJsonArray ids;
    for (qint64 chatId : chatIds)
        ids.append(chatId);
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("chat_ids"), ids},
    };
}

} // namespace quillmar
