#pragma once
// Adding a person to the user's contacts, or editing the name given them, in a sheet; and turning
// the sharing of the user's own number with them on or off. Both go through the contacts service
// (which saves with the service and keeps its lists) and tell how it went in the notice host.

#include "models/PublicUser.h"
#include "models/SyncedContact.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace quillmar {

class ContactsService;

// The sheet with the name (the given one, else the person's own) and "Save". Answers whether the
// contact changed (saved with the service). `user` and `existing` are the caller's, alive while it
// waits.
QCoro::Task<bool> showContactSheet(QWidget *context, ContactsService &contacts, const PublicUser &user,
                               const std::optional<SyncedContact> &existing);
// "Shared your number with " + first name, "Stopped sharing your number with " + first name, or
// "Couldn't change it. Try again.".
QCoro::Task<> setNumberShared(QWidget *context, ContactsService &contacts, const PublicUser &user, bool on);

// Asks "Delete contact?" and, when confirmed, removes the person from the contacts; says how it
// went ("Contact deleted", or why it couldn't be). Answers whether it was removed.
QCoro::Task<bool> removeContact(QWidget *context, ContactsService &contacts, const PublicUser &user);

// The first word of a person's name.
QString firstNameOf(const QString &name);

} // namespace quillmar
