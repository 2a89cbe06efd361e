#include "models/InviteLinkInfo.h"

#include "util/Json.h"

namespace quillmar {

InviteLinkInfo InviteLinkInfo::fromJson(const QJsonObject &json)
{
    InviteLinkInfo invite;
    invite.id = json::requireInt(json, "id");
    invite.link = json::requireString(json, "link");
    json::requireString(json, "code"); // checked, not kept
    invite.name = json::stringOr(json, "name");
    invite.primary = json::boolOr(json, "primary", false);
    invite.expiresAt = json::optTime(json, "expires_at");
    invite.usageLimit = json::optInt(json, "usage_limit");
    invite.usageCount = json::intOr(json, "usage_count", 0);
    invite.needsApproval = json::boolOr(json, "needs_approval", false);
    invite.pendingRequests = json::intOr(json, "pending_requests", 0);
    invite.status = json::stringOr(json, "status", invite.status);
    invite.createdAt = json::requireTime(json, "created_at");
    if (auto creator = json::optObject(json, "creator"))
        invite.creator = PublicUser::fromJson(*creator);
    return invite;
}

QString InviteLinkInfo::shortLink() const
{
    for (QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (link.startsWith(scheme)) // case-sensitive: "HTTPS://" stays as it is
            return link.mid(scheme.size());
    }
    return link;
}

} // namespace quillmar
