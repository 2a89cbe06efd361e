#include "models/UnavailableChat.h"

#include "util/Json.h"

namespace quillmar {

UnavailableChat UnavailableChat::fromJson(const QJsonObject &json)
{
    UnavailableChat chat;
    chat.id = json::requireInt(json, "id");
    chat.type = json::stringOr(json, "type", chat.type);
    chat.title = json::stringOr(json, "title");
    chat.photoUrl = json::optString(json, "photo_url");
    chat.kind = json::stringOr(json, "kind", chat.kind);
    chat.text = json::stringOr(json, "text", chat.text);
    return chat;
}

} // namespace quillmar
