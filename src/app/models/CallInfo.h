#pragma once
// One-to-one calls as the service describes them: a call, and the answer of placing or fetching
// one (the call with the ICE servers to use).

#include "models/PublicUser.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

struct CallInfo {
    qint64 id = 0;
    bool video = false;
    QString state;
    std::optional<QString> endReason;
    std::optional<QDateTime> createdAt; // local time; absent when the service's text does not parse
    qint64 duration = 0;                // seconds
    std::optional<PublicUser> peer;     // the other party
    bool outgoing = false;

    // Throws json::TypeError without an integer "id", "caller_id" or "callee_id", without a text
    // "state", or on a key of the wrong type.
    static CallInfo fromJson(const QJsonObject &json);

    bool operator==(const CallInfo &) const = default;
};

struct CallStart {
    CallInfo call;
    QList<QJsonObject> iceServers; // handed to the peer connection unchanged

    // Throws json::TypeError without a "call" object, or when an ICE server entry is no object.
    static CallStart fromJson(const QJsonObject &json);

    bool operator==(const CallStart &) const = default;
};

} // namespace quillmar
