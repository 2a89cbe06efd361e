/*
 * Reads one sticker, insisting on its id and url and giving defaults for the rest.
 */
#include "models/StickerInfo.h"

#include "util/Json.h"

namespace quillmar {

StickerInfo StickerInfo::fromJson(const QJsonObject &json)
{
    StickerInfo sticker;
    sticker.id = json::requireInt(json, "id");
    sticker.setId = json::intOr(json, "set_id", 0);
    sticker.emoji = json::stringOr(json, "emoji");
    sticker.url = json::requireString(json, "url");
    // An absent format is unequal to "tgs", so it counts as a still picture.
    sticker.lottie = json::optString(json, "format") == QLatin1String("tgs");
    json::optString(json, "set_name"); // checked for its type only
    return sticker;
}

} // namespace quillmar
