#include "models/FriendInvites.h"

#include "util/Json.h"

namespace quillmar {

FriendInvites FriendInvites::fromJson(const QJsonObject &json)
{
    FriendInvites invites;
    invites.code = json::stringOr(json, "code");
    invites.joined = json::truncatedOr(json, "joined", 0);
    invites.level = json::truncatedOr(json, "level", 0);
    // A null "next_at" is absent like a missing one: the top level has no next star.
    if (json::has(json, "next_at") && !json.value(QLatin1String("next_at")).isNull())
        invites.nextAt = json::truncatedOr(json, "next_at", 0);
    invites.nextStarName = json::optString(json, "next_name");
    for (const QJsonValue &person : json::arrayOr(json, "people"))
        invites.people.append(PublicUser::fromJson(json::asObject(person, "a joined friend")));
    return invites;
}

} // namespace quillmar
