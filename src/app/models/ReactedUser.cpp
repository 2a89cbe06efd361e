/*
 * Pairs an emoji with the user read from a nested object; if either fails, the exception leaves no
 * result.
 */
#include "models/ReactedUser.h"

#include "util/Json.h"

namespace quillmar {

ReactedUser ReactedUser::fromJson(const QJsonObject &json)
{
    ReactedUser reacted;
    reacted.emoji = json::requireString(json, "emoji");
    reacted.user = PublicUser::fromJson(json::requireObject(json, "user"));
    return reacted;
}

} // namespace quillmar
