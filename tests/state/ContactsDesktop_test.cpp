// On the desktop the address book is never asked: the permission counts as refused, so a start
// with sync on never syncs.
#include "state/ContactsService.h"

#include "api/ApiClient.h"

#include "support/FakeAddressBook.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

TEST(ContactsDesktop, ThePermissionIsRefusedWithoutAskingAndNothingSyncs)
{
    QTemporaryDir folder;
    // The previous folder is kept and put back at the end, as the environment is shared by the
    // whole process.
    const QByteArray home = qgetenv("QUILLMAR_HOME");
    qputenv("QUILLMAR_HOME", folder.path().toUtf8());
    test::FakeService service;
    // Set before the client is created, so its requests go to the fake service.
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    service.on("GET", "/v1/contacts", test::FakeReply::json(QJsonObject{{"contacts", QJsonArray{}}}));
    test::AddressBookScope book;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("tok"); }};
    ContactsService contacts(api);
    // Sync is on and has never run, so a sync would be due. Only the refused permission can hold
    // it back.
    QFile file(ContactsService::fileOf(4));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"enabled":true,"last_sync":null})");
    file.close();

    QObject root;
    test::run(contacts.bind(4, &root));
    EXPECT_FALSE(test::run(contacts.hasPermission()));
    EXPECT_FALSE(test::run(contacts.requestPermission()));
    test::run(contacts.refreshIfOlder());
    // At least one request must arrive, so the missing sync below is not explained by a service
    // that never talks to the network.
    ASSERT_TRUE(service.waitForRequests(1));
    // The condition is never true, so this simply runs the event loop for 100 ms.
    test::waitUntil([] { return false; }, 100ms);
    // The three counters are added up; a sum of zero means none of them moved.
    EXPECT_EQ(book.fake->permissionChecks + book.fake->requests + book.fake->reads, 0);
    EXPECT_TRUE(service.requestsTo("/v1/contacts/sync").isEmpty());
    contacts.stop(&root);
    qputenv("QUILLMAR_HOME", home);
}
