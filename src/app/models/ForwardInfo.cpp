#include "models/ForwardInfo.h"

#include "util/Json.h"

namespace quillmar {

ForwardInfo ForwardInfo::fromJson(const QJsonObject &json)
{
    ForwardInfo forward;
    forward.chatId = json::optInt(json, "chat_id");
    forward.seq = json::optInt(json, "seq");
    forward.senderId = json::optInt(json, "sender_id");
    forward.name = json::stringOr(json, "name");
    return forward;
}

QJsonObject ForwardInfo::toJson() const
{
    return {
        {QStringLiteral("chat_id"), json::orNull(chatId)},
        {QStringLiteral("seq"), json::orNull(seq)},
        {QStringLiteral("sender_id"), json::orNull(senderId)},
        {QStringLiteral("name"), name},
    };
}

std::optional<ImportedNote> ImportedNote::from(const QJsonValue &extra)
{
    if (!extra.isObject())
        return std::nullopt;
    const QJsonValue noteValue = extra.toObject().value(QLatin1String("imported"));
    if (!noteValue.isObject())
        return std::nullopt;
    const QJsonObject note = noteValue.toObject();
    ImportedNote imported;
    imported.name = json::stringOr(note, "name");
    imported.at = json::lenientTime(note.value(QLatin1String("at")));
    json::optString(note, "app"); // checked for its type only; "side" is not read
    return imported;
}

} // namespace quillmar
