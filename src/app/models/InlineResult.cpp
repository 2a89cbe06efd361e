#include "models/InlineResult.h"

#include "util/Json.h"

namespace quillmar {

InlineResult InlineResult::fromJson(const QJsonObject &json)
{
    InlineResult result;
    result.id = json::textForm(json::get(json, "id"));
    result.type = json::stringOr(json, "type", result.type);
    result.title = json::stringOr(json, "title");
    result.description = json::stringOr(json, "description");
    result.thumbUrl = json::stringOr(json, "thumb_url");
    return result;
}

InlineQueryAnswer InlineQueryAnswer::fromJson(const QJsonObject &json)
{
    InlineQueryAnswer answer;
    answer.queryId = json::stringOr(json, "query_id");
    answer.placeholder = json::stringOr(json, "placeholder");
    for (const QJsonValue &entry : json::arrayOr(json, "results"))
        answer.results.append(InlineResult::fromJson(json::asObject(entry, "an inline result")));
    return answer;
}

} // namespace quillmar
