/*
 * Turns a poll's JSON into a value in one pass; a failed check throws, so no partly filled poll
 * reaches the caller.
 */
#include "models/PollData.h"

#include "util/Json.h"

#include <QJsonArray>

namespace quillmar {

PollData PollData::fromJson(const QJsonObject &json)
{
    json::requireInt(json, "id");
    // arrayOr would read an absent list as empty, so presence is tested first.
    if (!json::has(json, "options"))
        throw json::TypeError("\"options\" is not present (a list is required)");
    PollData poll;
    poll.question = json::stringOr(json, "question");
    for (const QJsonValue &entry : json::arrayOr(json, "options")) {
        const QJsonObject option = json::asObject(entry, "a poll option");
        poll.options.append({.text = json::requireString(option, "text"), .voters = json::intOr(option, "voters", 0)});
    }
    poll.totalVoters = json::intOr(json, "total_voters", 0);
    poll.anonymous = json::boolOr(json, "anonymous", true);
    poll.multiple = json::boolOr(json, "multiple", false);
    poll.quiz = json::boolOr(json, "quiz", false);
    poll.closed = json::boolOr(json, "closed", false);
    // Stays unset when absent, because 0 would name the first option.
    poll.correctOption = json::optInt(json, "correct_option");
    poll.explanation = json::stringOr(json, "explanation");
    return poll;
}

} // namespace quillmar
