#include "models/WebAppLaunch.h"

#include "util/Json.h"

namespace quillmar {

WebAppLaunch WebAppLaunch::fromJson(const QJsonObject &json)
{
    WebAppLaunch launch;
    launch.botName = json::stringOr(json, "bot_name");
    launch.initData = json::requireString(json, "init_data");
    launch.url = json::requireString(json, "url");
    return launch;
}

} // namespace quillmar
