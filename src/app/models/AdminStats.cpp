/*
 * Copies each key of the answer into the map, so new counts need no change here.
 */
#include "models/AdminStats.h"

#include "util/Json.h"

namespace quillmar {

AdminStats AdminStats::fromJson(const QJsonObject &json)
{
    AdminStats stats;
    for (auto it = json.begin(); it != json.end(); ++it)
        stats.counts.insert(it.key(), json::toInteger(it.value(), "a count"));
    return stats;
}

} // namespace quillmar
