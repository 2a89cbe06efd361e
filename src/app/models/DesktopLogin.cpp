#include "models/DesktopLogin.h"

#include "util/Json.h"

namespace quillmar {

DesktopLogin DesktopLogin::fromJson(const QJsonObject &json)
{
    DesktopLogin login;
    login.state = json::stringOr(json, "state", QStringLiteral("expired"));
    login.token = json::optString(json, "token");
    return login;
}

} // namespace quillmar
