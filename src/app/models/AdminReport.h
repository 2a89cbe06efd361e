#pragma once
// One abuse report as the staff console lists it.

#include "models/PublicUser.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct AdminReport {
    qint64 id = 0;
    QString targetType; // "message", "chat" or "user"
    std::optional<qint64> targetUserId;
    std::optional<qint64> targetChatId;
    QString reason;     // "spam", "abuse", "violence", "child_safety", "illegal", "fake", "other"
    QString comment;    // the reporter's own words
    QJsonObject evidence; // the reported message as the service kept it
    QString status;     // "open" or "resolved"
    std::optional<QString> action; // taken when resolved
    std::optional<QString> note;   // the staff member's note
    std::optional<PublicUser> reporter;
    std::optional<PublicUser> targetUser;
    bool targetUserBanned = false;
    std::optional<QString> targetChatTitle;
    bool targetChatSuspended = false;
    qint64 reportsOnTarget = 1;
    QDateTime createdAt; // local time

    // Throws json::TypeError without "id", "target_type", "reason", "status" or a valid
    // "created_at", and on a key of the wrong type ("target_seq" included, though not kept).
    static AdminReport fromJson(const QJsonObject &json);

    bool operator==(const AdminReport &) const = default;
};

} // namespace quillmar
