#pragma once
// One entry of a group's or channel's activity log: who did what to whom, and when.

#include "models/PublicUser.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

class ChatActivity {
public:
    QString action; // a fixed name the activity log turns into words
    QDateTime at;   // local time
    std::optional<PublicUser> actor;
    std::optional<PublicUser> target;
    QString detail;   // a free text of the service
    QJsonObject data; // further values of the entry

    // Throws json::TypeError on a missing or non-integer "id" (which is not kept), a missing
    // "action" or "at", an "at" that is not an ISO 8601 time, an "actor" or "target" that is
    // not a user object, and a "detail" that is not text. A "data" that is not an object reads
    // as an empty object.
    static ChatActivity fromJson(const QJsonObject &json);

    bool operator==(const ChatActivity &) const = default;
};

} // namespace quillmar
