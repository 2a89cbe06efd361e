/*
 * Fills a channel preview from JSON, where only the id and title are required, and words the
 * channel's size for display.
 */
#include "models/ChannelPreview.h"

#include "util/Json.h"

namespace quillmar {

ChannelPreview ChannelPreview::fromJson(const QJsonObject &json)
{
    ChannelPreview channel;
    channel.id = json::requireInt(json, "id");
    channel.title = json::requireString(json, "title");
    channel.description = json::stringOr(json, "description");
    channel.photoUrl = json::optString(json, "photo_url");
    channel.username = json::optString(json, "username");
    channel.memberCount = json::intOr(json, "member_count", 0);
    channel.isMember = json::boolOr(json, "is_member", false);
    channel.lastSeq = json::intOr(json, "last_seq", 0);
    channel.countHidden = json::boolOr(json, "count_hidden", false);
    channel.verified = json::boolOr(json, "verified", false);
    return channel;
}

// The hidden flag is tested first, so a count the service sent anyway is not shown. Only exactly 1
// takes the singular: 0 reads "0 subscribers".
QString ChannelPreview::sizeLine() const
{
    if (countHidden)
        return QStringLiteral("New channel");
    if (memberCount == 1)
        return QStringLiteral("1 subscriber");
    return QString::number(memberCount) + QStringLiteral(" subscribers");
}

} // namespace quillmar
