#pragma once
// One person who reacted to a message, with the emoji they chose.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QString>

namespace quillmar {

struct ReactedUser {
    QString emoji;
    PublicUser user;

    // Throws json::TypeError on a missing or mistyped "emoji" or "user".
    static ReactedUser fromJson(const QJsonObject &json);

    bool operator==(const ReactedUser &) const = default;
};

} // namespace quillmar
