#pragma once
// A poll as a message's extra data carries it.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

class PollOptionData {
public:
    QString text;
    qint64 voters = 0;

    bool operator==(const PollOptionData &) const = default;
};

class PollData {
public:
    QString question;
    QList<PollOptionData> options; // the answers in order
    qint64 totalVoters = 0;
    bool anonymous = true;
    bool multiple = false;
    bool quiz = false;
    bool closed = false;
    std::optional<qint64> correctOption; // index of a quiz's correct answer, when revealed
    QString explanation;

    // Throws json::TypeError on a missing "id" (not kept) or "options", a non-object option, an
    // option without "text", and any key of the wrong type.
    static PollData fromJson(const QJsonObject &json);

    bool operator==(const PollData &) const = default;
};

} // namespace quillmar
