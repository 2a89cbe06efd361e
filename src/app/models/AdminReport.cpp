/*
 * Turns one report object from the service into an AdminReport, key by key in a fixed order. The
 * helpers for required keys throw at the first key that fails, so a caller gets a complete report
 * or an exception. The two nested users go through optUser, which leaves the parsing to
 * PublicUser::fromJson.
 */
#include "models/AdminReport.h"

#include "util/IsoTime.h"
#include "util/Json.h"

namespace quillmar {

namespace {

// An absent user stays none, but one that is there must parse: an exception from
// PublicUser::fromJson is not caught here.
std::optional<PublicUser> optUser(const QJsonObject &json, const char *key)
{
    if (auto object = json::optObject(json, key))
        return PublicUser::fromJson(*object);
    return std::nullopt;
}

} // namespace

AdminReport AdminReport::fromJson(const QJsonObject &json)
{
    AdminReport report;
    report.id = json::requireInt(json, "id");
    report.targetType = json::requireString(json, "target_type");
    report.targetUserId = json::optInt(json, "target_user_id");
    report.targetChatId = json::optInt(json, "target_chat_id");
    json::optInt(json, "target_seq"); // type-checked only
    report.reason = json::requireString(json, "reason");
    report.comment = json::stringOr(json, "comment");
    // Without evidence this is an empty object, so readers need no test for none.
    report.evidence = json::optObject(json, "evidence").value_or(QJsonObject());
    report.status = json::requireString(json, "status");
    report.action = json::optString(json, "action");
    report.note = json::optString(json, "note");
    report.reporter = optUser(json, "reporter");
    report.targetUser = optUser(json, "target_user");
    report.targetUserBanned = json::boolOr(json, "target_user_banned", false);
    report.targetChatTitle = json::optString(json, "target_chat_title");
    report.targetChatSuspended = json::boolOr(json, "target_chat_suspended", false);
    report.reportsOnTarget = json::intOr(json, "reports_on_target", 1);
    report.createdAt = isotime::require(json, "created_at");
    return report;
}

} // namespace quillmar
