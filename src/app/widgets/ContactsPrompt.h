#pragma once
// The one way address-book sync gets switched on: the explanation, the address-book permission
// when it is missing, then sync switched on and its first sync waited for. The steps that touch
// the address book come in as hooks, so the prompt asks the contacts service without knowing how
// it reads the book; on the desktop the permission counts as refused.

#include "ui/Button.h"

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace quillmar {

class ContactsService;

struct ContactsAccess {
    std::function<QCoro::Task<bool>()> hasPermission;
    std::function<QCoro::Task<bool>()> requestPermission;
    std::function<void()> openSettings; // the app's page of the system settings
    std::function<QCoro::Task<>()> enable; // switches sync on and runs the first sync

    // The desktop's: no address book, so no permission, and nothing to switch on.
    static ContactsAccess desktop();
    // The contacts service's over the platform's address book; the desktop's on the desktop.
    static ContactsAccess of(ContactsService &contacts);
};

// True when sync was switched on (and its first sync has finished), false otherwise.
QCoro::Task<bool> askToSyncContacts(QWidget *context, ContactsAccess access);

// "Find my contacts" (object name "find-my-contacts"): a press asks as above from `page`.
ui::Button *findMyContactsButton(QWidget *page, ContactsService &contacts, ui::Button::Kind kind);

} // namespace quillmar
