/*
 * Reads a vote's answer but leaves the nested poll as raw JSON, so its fields are not checked
 * here.
 */
#include "models/PollVote.h"

#include "util/Json.h"

namespace quillmar {

PollVote PollVote::fromJson(const QJsonObject &json)
{
    PollVote vote;
    vote.poll = json::requireObject(json, "poll");
    vote.myVotes = json::optIntList(json, "my_votes").value_or(QList<qint64>());
    vote.quizAnswer = json::optObject(json, "quiz_answer");
    return vote;
}

} // namespace quillmar
