#include "models/InvitePreview.h"

#include "util/Json.h"

#include <utility>

namespace quillmar {

InvitePreview::InvitePreview(qint64 chatId, QString title, QString description, std::optional<QString> photoUrl,
                             bool alreadyMember, QString type, bool needsApproval, bool requested, bool verified)
    : chatId(chatId)
    , title(std::move(title))
    , description(std::move(description))
    , photoUrl(std::move(photoUrl))
    , alreadyMember(alreadyMember)
    , type(std::move(type))
    , needsApproval(needsApproval)
    , requested(requested)
    , verified(verified)
{
}

InvitePreview InvitePreview::fromJson(const QJsonObject &json)
{
    const qint64 chatId = json::requireInt(json, "chat_id");
    QString title = json::requireString(json, "title");
    const std::optional<bool> alreadyMember = json::optBool(json, "already_member");
    if (!alreadyMember)
        throw json::TypeError("\"already_member\" is not present (a bool is required)");
    json::requireInt(json, "member_count"); // checked, not kept
    return InvitePreview(chatId, std::move(title), json::stringOr(json, "description"), json::optString(json, "photo_url"),
                         *alreadyMember, json::stringOr(json, "type", QStringLiteral("group")),
                         json::boolOr(json, "needs_approval", false), json::boolOr(json, "requested", false),
                         json::boolOr(json, "verified", false));
}

} // namespace quillmar
