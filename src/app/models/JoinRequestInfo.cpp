#include "models/JoinRequestInfo.h"

#include "util/Json.h"

namespace quillmar {

JoinRequestInfo JoinRequestInfo::fromJson(const QJsonObject &json)
{
    JoinRequestInfo request;
    request.user = PublicUser::fromJson(json::requireObject(json, "user"));
    request.requestedAt = json::requireTime(json, "requested_at");
    request.inviteName = json::stringOr(json, "invite_name");
    json::optInt(json, "invite_id"); // checked, not kept
    return request;
}

} // namespace quillmar
