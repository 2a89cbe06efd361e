#pragma once
// The device's address book with its permission. One reader serves the process; start-up keeps the
// Linux one, which has no address book to read and reports the permission as refused; tests
// install a fake holding a phone book.

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillmar {

struct AddressBookPhone {
    QString number;                    // as the user entered it
    std::optional<QString> normalized; // the reader's own form of it, when it offers one
};

struct AddressBookContact {
    std::optional<QString> displayName;
    QList<AddressBookPhone> phones;
};

enum class AddressBookPermission { granted, limited, denied, restricted };

class AddressBook {
public:
    virtual ~AddressBook() = default;
    virtual QCoro::Task<AddressBookPermission> permission() = 0;
    // Asks the user where the platform can; answers the state afterwards.
    virtual QCoro::Task<AddressBookPermission> requestPermission() = 0;
    // Every contact with its name and numbers, in the book's order. Throws when it cannot read.
    virtual QCoro::Task<QList<AddressBookContact>> readAll() = 0;
    // Opens the app's page of the system settings, where the user can change the permission.
    virtual void openSettings() = 0;
};

// The reader in use: the Linux one unless another was installed.
AddressBook &addressBook();
// Installs `reader`; null puts the Linux one back.
void useAddressBook(std::shared_ptr<AddressBook> reader);

} // namespace quillmar
