#pragma once
// The service's answer to a vote in a poll: the poll's new state, the user's own choice, and for
// a quiz the service's verdict.

#include <QJsonObject>
#include <QList>

#include <optional>

namespace quillmar {

struct PollVote {
    QJsonObject poll;                     // the poll object as a message's extra data holds it
    QList<qint64> myVotes;                // the chosen option indexes; empty when none
    std::optional<QJsonObject> quizAnswer; // "correct_option" and "explanation" of a quiz

    // Throws json::TypeError on a missing "poll" and on any key of the wrong type.
    static PollVote fromJson(const QJsonObject &json);

    bool operator==(const PollVote &) const = default;
};

} // namespace quillmar
