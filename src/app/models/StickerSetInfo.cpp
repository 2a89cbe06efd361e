/*
 * Reads a pack with its stickers in order; one sticker that fails to read fails the whole pack.
 */
#include "models/StickerSetInfo.h"

#include "util/Json.h"

namespace quillmar {

StickerSetInfo StickerSetInfo::fromJson(const QJsonObject &json)
{
    StickerSetInfo set;
    set.id = json::requireInt(json, "id");
    json::requireString(json, "name");
    set.title = json::requireString(json, "title");
    set.builtin = json::boolOr(json, "builtin", false);
    set.mine = json::boolOr(json, "mine", false);
    // Defaults to true, unlike the flags above, so a pack sent without this key counts as
    // installed.
    set.installed = json::boolOr(json, "installed", true);
    if (!json::has(json, "stickers"))
        throw json::TypeError("\"stickers\" is not present (a list is required)");
    for (const QJsonValue &sticker : json::asArray(json::get(json, "stickers"), "\"stickers\""))
        set.stickers.append(StickerInfo::fromJson(json::asObject(sticker, "a sticker")));
    return set;
}

} // namespace quillmar
