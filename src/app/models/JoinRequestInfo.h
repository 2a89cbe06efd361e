#pragma once
// A pending request to join a group or channel, made with an invite link that needs an admin's
// approval.

#include "models/PublicUser.h"
#include "util/Time.h"

#include <QJsonObject>
#include <QString>

namespace quillmar {

class JoinRequestInfo {
public:
    PublicUser user;
    Timestamp requestedAt; // local time
    QString inviteName;    // the name of the invite link used

    // Throws json::TypeError without a "user" object or a "requested_at" text, on an
    // "invite_id" that is neither an integer nor null (it is not kept), and on any key of the
    // wrong type; json::FormatError when "requested_at" is not an ISO 8601 time.
    static JoinRequestInfo fromJson(const QJsonObject &json);

    bool operator==(const JoinRequestInfo &) const = default;
};

} // namespace quillmar
