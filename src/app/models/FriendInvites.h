#pragma once
// The user's friend-invite progress.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillmar {

struct FriendInvites {
    QString code;        // the user's invite code, put into invite messages
    qint64 joined = 0;   // invited friends who joined
    qint64 level = 0;    // star level reached; 0 = none
    std::optional<qint64> nextAt;         // joined friends that give the next star; none at the top
    std::optional<QString> nextStarName;
    QList<PublicUser> people;             // the friends who joined, in the order sent

    // Numbers take any JSON number, a fraction truncated. Throws json::TypeError on a key of the
    // wrong type or an entry of "people" that is not a user object.
    static FriendInvites fromJson(const QJsonObject &json);

    bool operator==(const FriendInvites &) const = default;
};

} // namespace quillmar
