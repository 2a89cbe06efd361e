#include "models/LoginPasswordState.h"

#include "util/IsoTime.h"
#include "util/Json.h"

namespace quillmar {

LoginPasswordState LoginPasswordState::fromJson(const QJsonObject &json)
{
    LoginPasswordState state;
    state.enabled = json::boolOr(json, "enabled", false);
    state.hint = json::stringOr(json, "hint");
    state.locked = json::boolOr(json, "locked", false);
    state.resetAt = isotime::optional(json, "reset_at");
    state.ownerReadyAt = isotime::optional(json, "owner_ready_at");
    state.emailCodes = json::boolOr(json, "email_codes", false);
    state.recoveryEmail = json::optString(json, "recovery_email");
    return state;
}

} // namespace quillmar
