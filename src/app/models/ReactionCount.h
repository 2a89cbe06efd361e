#pragma once
// How many people reacted to a message with one emoji.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace quillmar {

class ReactionCount {
public:
    QString emoji;
    qint64 count = 0;

    // Absent or null gives no reactions; otherwise a list of objects with text "emoji" and an
    // optional integer "count", in the list's order. Anything else throws json::TypeError.
    static QList<ReactionCount> list(const QJsonValue &value);
    static ReactionCount fromJson(const QJsonObject &json);
    QJsonObject toJson() const; // {"emoji", "count"}
    static QJsonArray toJson(const QList<ReactionCount> &reactions);

    bool operator==(const ReactionCount &) const = default;
};

} // namespace quillmar
