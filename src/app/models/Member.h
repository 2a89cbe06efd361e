#pragma once
// One member of a group or channel with the member's standing: role, admin rights and title.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmar {

class Member {
public:
    PublicUser user;
    QString role;       // "owner", "admin", "member", or "left" for a person no longer in the chat
    QStringList rights; // the admin rights held: "info", "delete", "remove", "invite", "pin",
                        // "post", "edit", "live", "admins"
    std::optional<QString> title;     // the admin's custom title
    std::optional<qint64> promotedBy; // user id of who made the member an admin

    // Throws json::TypeError without a "user" object or a "role" text, on a "rights" that is not
    // a list of texts, and on any key of the wrong type.
    static Member fromJson(const QJsonObject &json);

    bool isAdmin() const { return role == QLatin1String("owner") || role == QLatin1String("admin"); }

    bool operator==(const Member &) const = default;
};

} // namespace quillmar
