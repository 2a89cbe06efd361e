#pragma once
// One contact of the account, tied to a user of the service. Also an entry of the contacts
// service's own file, so its JSON form is complete.

#include "models/PublicUser.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillmar {

struct SyncedContact {
    PublicUser user;
    QString name;                // as the service holds it
    std::optional<QString> phone; // the number it was matched by
    QString nickname;            // the name the user set in the app
    QString bookName;            // the name in the device's address book
    bool inBook = true;
    bool added = false;          // kept as the service sends it
    bool sharePhone = false;     // the user shares their own number with this person

    // The nickname, else the address-book name, else none.
    std::optional<QString> givenName() const;

    // Throws json::TypeError without a "user" object or on a key of the wrong type.
    static SyncedContact fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const SyncedContact &) const = default;
};

} // namespace quillmar
