#pragma once
// The answer of an address-book sync: the new contact list and, when the service tells, which of
// the sent phone numbers belong to its users.

#include "models/SyncedContact.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quillmar {

struct ContactsSync {
    QList<SyncedContact> contacts;
    std::optional<QSet<QString>> matched; // none: the contacts service works the matches out itself

    bool operator==(const ContactsSync &) const = default;
};

} // namespace quillmar
