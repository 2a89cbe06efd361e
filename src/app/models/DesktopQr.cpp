#include "models/DesktopQr.h"

#include "util/Json.h"

namespace quillmar {

DesktopQr DesktopQr::fromJson(const QJsonObject &json)
{
    if (!json::has(json, "expires_in"))
        throw json::TypeError("\"expires_in\" is not present (a number is required)");
    return DesktopQr{
        .expiresIn = json::truncatedOr(json, "expires_in", 0),
        .qr = json::requireString(json, "qr"),
        .secret = json::requireString(json, "secret"),
    };
}

} // namespace quillmar
