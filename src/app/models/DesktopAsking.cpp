#include "models/DesktopAsking.h"

#include "util/Json.h"

namespace quillmar {

DesktopAsking DesktopAsking::fromJson(const QJsonObject &json)
{
    DesktopAsking asking;
    asking.device = json::stringOr(json, "device", QStringLiteral("A computer"));
    asking.platform = json::stringOr(json, "platform");
    asking.ip = json::stringOr(json, "ip");
    asking.country = json::optString(json, "country");
    return asking;
}

} // namespace quillmar
