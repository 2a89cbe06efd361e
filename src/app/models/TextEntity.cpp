#include "models/TextEntity.h"

#include "util/Json.h"
#include "util/SafeId.h"

#include <QJsonArray>

namespace quillmar {

QList<TextEntity> TextEntity::listFrom(const QJsonValue &value)
{
    QList<TextEntity> entities;
    if (!value.isArray())
        return entities;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject json = entry.toObject();
        const QJsonValue type = json.value(QLatin1String("type"));
        const QJsonValue offset = json.value(QLatin1String("offset"));
        const QJsonValue length = json.value(QLatin1String("length"));
        if (!type.isString() || !json::isInteger(offset) || !json::isInteger(length))
            continue;
        TextEntity entity{.type = type.toString(), .offset = offset.toInteger(), .length = length.toInteger()};
        if (const QJsonValue url = json.value(QLatin1String("url")); url.isString())
            entity.url = url.toString();
        if (const QJsonValue emojiId = json::get(json, "custom_emoji_id"); !emojiId.isUndefined())
            entity.customEmojiId = json::textForm(emojiId);
        entities.append(entity);
    }
    return entities;
}

QJsonObject TextEntity::toJson() const
{
    QJsonObject json{
        {QStringLiteral("type"), type},
        {QStringLiteral("offset"), offset},
        {QStringLiteral("length"), length},
    };
    if (url)
        json.insert(QStringLiteral("url"), *url);
    if (customEmojiId)
        json.insert(QStringLiteral("custom_emoji_id"), *customEmojiId);
    return json;
}

bool TextEntity::hasUsableCustomEmojiId() const
{
    return customEmojiId && isSafeId(*customEmojiId);
}

} // namespace quillmar
