/*
 * Reads the two kinds of search answer, handing each entry to the reader of its own model. An
 * entry that fails to read throws and discards the whole answer instead of being skipped.
 */
#include "models/QuillmarFound.h"

#include "util/Json.h"

namespace quillmar {

QuillmarFound QuillmarFound::fromJson(const QJsonObject &json)
{
    QuillmarFound found;
    for (const QJsonValue &entry : json::arrayOr(json, "users"))
        found.users.append(PublicUser::fromJson(json::asObject(entry, "a found user")));
    for (const QJsonValue &entry : json::arrayOr(json, "channels"))
        found.channels.append(ChannelPreview::fromJson(json::asObject(entry, "a found channel")));
    found.moreUsers = json::boolOr(json, "more_users", false);
    found.moreChannels = json::boolOr(json, "more_channels", false);
    // The entries are not matched against the two lists here, so code using them must handle one
    // that names nothing listed.
    found.top = json::optStringList(json, "top").value_or(QList<QString>());
    return found;
}

SearchHitInfo SearchHitInfo::fromJson(const QJsonObject &json)
{
    SearchHitInfo hit;
    hit.chatId = json::requireInt(json, "chat_id");
    hit.chatTitle = json::stringOr(json, "chat_title");
    json::optString(json, "chat_type");
    hit.message = ChatMessage::fromServiceJson(json::requireObject(json, "message"));
    return hit;
}

} // namespace quillmar
