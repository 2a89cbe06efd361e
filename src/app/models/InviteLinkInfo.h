#pragma once
// One invite link of a group or channel, as its admins manage it.

#include "models/PublicUser.h"
#include "util/Time.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

class InviteLinkInfo {
public:
    qint64 id = 0;
    QString link;    // the full link to share
    QString name;    // the admin's label for the link
    bool primary = false; // the chat's main link
    std::optional<Timestamp> expiresAt; // local time
    std::optional<qint64> usageLimit;   // how many people may join with it
    qint64 usageCount = 0;              // how many joined with it
    bool needsApproval = false;
    qint64 pendingRequests = 0;
    // "active", "revoked", "expired" (its time ran out) or "full" (its usage limit is reached).
    QString status = QStringLiteral("active");
    Timestamp createdAt; // local time
    std::optional<PublicUser> creator;

    // Throws json::TypeError on a missing or non-integer "id", a missing "link" or "created_at",
    // a missing or non-text "code" (checked, not kept), and on any key of the wrong type;
    // json::FormatError on a time that is not ISO 8601.
    static InviteLinkInfo fromJson(const QJsonObject &json);

    // The link without a leading "http://" or "https://" (lower-case schemes only).
    QString shortLink() const;
    bool active() const { return status == QLatin1String("active"); }
    bool revoked() const { return status == QLatin1String("revoked"); }

    bool operator==(const InviteLinkInfo &) const = default;
};

} // namespace quillmar
