#include "models/Member.h"

#include "util/Json.h"

namespace quillmar {

Member Member::fromJson(const QJsonObject &json)
{
    Member member;
    member.user = PublicUser::fromJson(json::requireObject(json, "user"));
    member.role = json::requireString(json, "role");
    member.rights = json::optStringList(json, "rights").value_or(QList<QString>());
    member.title = json::optString(json, "title");
    member.promotedBy = json::optInt(json, "promoted_by");
    return member;
}

} // namespace quillmar
