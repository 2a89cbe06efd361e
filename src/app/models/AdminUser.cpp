/*
 * Builds an AdminUser from one search result; the first required key that fails ends the parse
 * with an exception.
 */
#include "models/AdminUser.h"

#include "util/IsoTime.h"
#include "util/Json.h"

namespace quillmar {

namespace {

// Turns optBool's none into an exception, so a missing flag can't read as false and show a banned
// user as one who is not.
bool requireBool(const QJsonObject &json, const char *key)
{
    if (auto value = json::optBool(json, key))
        return *value;
    throw json::TypeError(
        QStringLiteral("\"%1\" is not present (a bool is required)").arg(QLatin1String(key)).toStdString());
}

} // namespace

AdminUser AdminUser::fromJson(const QJsonObject &json)
{
    AdminUser found;
    found.user = PublicUser::fromJson(json::requireObject(json, "user"));
    found.email = json::optString(json, "email");
    found.banned = requireBool(json, "banned");
    found.deleted = requireBool(json, "deleted");
    // Both times must be valid, though the console shows neither.
    isotime::require(json, "created_at");
    isotime::optional(json, "last_seen_at");
    found.reportsAgainst = json::intOr(json, "reports_against", 0);
    return found;
}

} // namespace quillmar
