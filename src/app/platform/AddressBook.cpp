#include "platform/AddressBook.h"

#include <stdexcept>

namespace quillmar {

namespace {

// Linux desktops keep no address book the client may read: the permission is refused and
// reading fails.
class LinuxAddressBook final : public AddressBook {
public:
    QCoro::Task<AddressBookPermission> permission() override { co_return AddressBookPermission::denied; }
    QCoro::Task<AddressBookPermission> requestPermission() override { co_return AddressBookPermission::denied; }
    QCoro::Task<QList<AddressBookContact>> readAll() override
    {
        throw std::runtime_error("no address book on this platform");
        co_return {};
    }
    void openSettings() override {}
};

std::shared_ptr<AddressBook> &installed()
{
    static std::shared_ptr<AddressBook> reader = std::make_shared<LinuxAddressBook>();
    return reader;
}

} // namespace

AddressBook &addressBook()
{
    return *installed();
}

void useAddressBook(std::shared_ptr<AddressBook> reader)
{
    installed() = reader ? std::move(reader) : std::make_shared<LinuxAddressBook>();
}

} // namespace quillmar
