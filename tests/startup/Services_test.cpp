// The service tree: its entries in the order of publication, the ready ones from start-up and
// the others made on first use from the entries before them.
#include "startup/Services.h"

#include "api/ApiClient.h"
#include "calls/CallService.h"
#include "state/LiveLocation.h"
#include "state/ChatStore.h"

#include "support/TestServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

TEST(Services, ArePublishedInTheirOrderAndMadeFromTheEntriesBefore)
{
    EXPECT_EQ(Services::publicationOrder,
              (QStringList{"ApiClient", "PushService", "MediaCache", "VoicePlayer", "Accounts", "ThemeController",
                           "SessionController", "ChatStore", "ContactsService", "AppUpdates", "CallService",
                           "LiveLocation"}));

    QTemporaryDir folder;
    test::TestTree tree(folder.path());
    Services &services = *tree.services;
    EXPECT_EQ(services.built(), (QStringList{"ApiClient", "PushService", "MediaCache", "Accounts", "ThemeController"}));

    // The call service looks the chat store up in the tree, which makes it first.
    CallService &calls = services.calls();
    EXPECT_EQ(services.built().mid(5), (QStringList{"ChatStore", "CallService"}));
    EXPECT_EQ(&calls.store(), &services.store());
    EXPECT_EQ(&services.live().store(), &services.store());
    EXPECT_EQ(&services.calls(), &calls); // never replaced

    services.voice();
    services.session();
    services.contacts();
    services.updates();
    const QStringList built = services.built();
    EXPECT_EQ(QSet<QString>(built.begin(), built.end()),
              QSet<QString>(Services::publicationOrder.begin(), Services::publicationOrder.end()));
    EXPECT_EQ(built.size(), Services::publicationOrder.size());
}

TEST(Services, NeedTheirReadyEntries)
{
    EXPECT_THROW(Services(Services::Parts{}), std::logic_error);
}
