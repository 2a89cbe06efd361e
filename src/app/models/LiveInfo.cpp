#include "models/LiveInfo.h"

#include "util/Json.h"

namespace quillmar {

LiveInfo LiveInfo::fromJson(const QJsonObject &json)
{
    LiveInfo info;
    info.live = json::boolOr(json, "live", false);
    info.title = json::stringOr(json, "title");
    info.video = json::boolOr(json, "video", true);
    info.startedBy = json::optInt(json, "started_by");
    info.url = json::optString(json, "url");
    info.token = json::optString(json, "token");
    info.canSpeak = json::boolOr(json, "can_speak", false);
    info.canEnd = json::boolOr(json, "can_end", false);
    return info;
}

} // namespace quillmar
