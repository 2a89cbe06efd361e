#pragma once
// The answer of muting or unmuting several chats at once: which chats the service changed, and
// until when they are muted.

#include "util/Time.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace quillmar {

class MutedChats {
public:
    QList<qint64> chatIds;                // the chats the service changed
    std::optional<Timestamp> mutedUntil;  // local time; none for no end (or when unmuted)

    // "chat_ids": absent or null gives none, otherwise a list of integers (TypeError if not).
    // "muted_until": a text is read as an ISO 8601 time (FormatError if it does not parse); any
    // other value gives no end.
    static MutedChats fromJson(const QJsonObject &json);

    bool operator==(const MutedChats &) const = default;
};

} // namespace quillmar
