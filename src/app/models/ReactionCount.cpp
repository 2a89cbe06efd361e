/*
 * Converts emoji counts between JSON and values; the list forms go through the single ones and
 * keep the order.
 */
#include "models/ReactionCount.h"

#include "util/Json.h"

#include <QJsonArray>

namespace quillmar {

ReactionCount ReactionCount::fromJson(const QJsonObject &json)
{
    return {.emoji = json::requireString(json, "emoji"), .count = json::intOr(json, "count", 0)};
}

QList<ReactionCount> ReactionCount::list(const QJsonValue &value)
{
    // An absent key reads as undefined in Qt, so absence and null are handled before asArray,
    // which throws on anything that is not a list.
    if (value.isNull() || value.isUndefined())
        return {};
    QList<ReactionCount> reactions;
    for (const QJsonValue &entry : json::asArray(value, "reactions"))
        reactions.append(fromJson(json::asObject(entry, "a reaction")));
    return reactions;
}

QJsonObject ReactionCount::toJson() const
{
    return {{QStringLiteral("emoji"), emoji}, {QStringLiteral("count"), count}};
}

QJsonArray ReactionCount::toJson(const QList<ReactionCount> &reactions)
{
    QJsonArray list;
    for (const ReactionCount &reaction : reactions)
        list.append(reaction.toJson());
    return list;
}

} // namespace quillmar
