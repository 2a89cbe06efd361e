#pragma once
// One user found by the staff search.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct AdminUser {
    PublicUser user;
    std::optional<QString> email;
    bool banned = false;
    bool deleted = false;
    qint64 reportsAgainst = 0;

    // Throws json::TypeError without "user", "banned", "deleted" or a valid "created_at", with a
    // "last_seen_at" that does not parse, and on a key of the wrong type.
    static AdminUser fromJson(const QJsonObject &json);

    bool operator==(const AdminUser &) const = default;
};

} // namespace quillmar
