#pragma once
// An address book holding a phone book the test fills, with a permission the test sets; it counts
// what it was asked. Installed for the life of AddressBookScope.

#include "platform/AddressBook.h"

#include <memory>
#include <stdexcept>

namespace quillmar::test {

class FakeAddressBook : public AddressBook {
public:
    QCoro::Task<AddressBookPermission> permission() override
    {
        ++permissionChecks;
        co_return state;
    }
    QCoro::Task<AddressBookPermission> requestPermission() override
    {
        ++requests;
        co_return state;
    }
    QCoro::Task<QList<AddressBookContact>> readAll() override
    {
        ++reads;
        if (fails)
            throw std::runtime_error("the address book could not be read");
        QList<AddressBookContact> copy = book; // a copy: the task would move a member away
        co_return copy;
    }
    void openSettings() override {}

    // A contact with numbers as entered.
    void add(std::optional<QString> name, QStringList numbers)
    {
        AddressBookContact contact;
        contact.displayName = std::move(name);
        for (const QString &number : numbers)
            contact.phones.append(AddressBookPhone{number, std::nullopt});
        book.append(contact);
    }

    AddressBookPermission state = AddressBookPermission::granted;
    QList<AddressBookContact> book;
    bool fails = false;
    int permissionChecks = 0;
    int requests = 0;
    int reads = 0;
};

struct AddressBookScope {
    AddressBookScope() : fake(std::make_shared<FakeAddressBook>()) { useAddressBook(fake); }
    ~AddressBookScope() { useAddressBook(nullptr); }
    std::shared_ptr<FakeAddressBook> fake;
};

} // namespace quillmar::test
