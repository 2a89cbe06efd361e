#include "models/CustomEmojiInfo.h"

namespace quillmar {

std::optional<CustomEmojiInfo> CustomEmojiInfo::fromJson(const QJsonObject &json)
{
    const QJsonValue id = json.value(QLatin1String("id"));
    const QJsonValue url = json.value(QLatin1String("url"));
    if (!id.isString() || !url.isString())
        return std::nullopt;
    CustomEmojiInfo info;
    info.id = id.toString();
    info.url = url.toString();
    info.format = json.value(QLatin1String("format")) == QLatin1String("tgs") ? QStringLiteral("tgs")
                                                                               : QStringLiteral("webp");
    info.emoji = json.value(QLatin1String("emoji")).toString();
    return info;
}

} // namespace quillmar
