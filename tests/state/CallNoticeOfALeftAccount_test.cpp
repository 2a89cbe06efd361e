// A call that rings for an account the app is leaving: the "call_incoming" frame heard by the
// account's store, followed at once by a switch to another account, reaches no call controller,
// so no call notice shows on the desktop's notification server.

#include "state/ChatStoreFixture.h"

#include "calls/CallService.h"
#include "desktop/DesktopNotices.h"
#include "platform/Notifications.h"

#include "support/FakeNotificationServer.h"
#include "support/PrivateBus.h"

#include <QTemporaryDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Plays one ringing frame twice against a fake notification server on a private bus: first with
// the account staying, then with a switch to account 43 right behind the frame. The first pass
// must end with exactly one notice, which shows that the setup can produce one and gives the zero
// of the second pass its meaning. Each pass builds its own server, store and call service and
// drops them with the service first, since it was built on the store.
class CallNoticeOfALeftAccount : public ChatStoreTest {
protected:
    void TearDown() override
    {
        // The service was built with a reference to the store and with the notices, so it goes
        // before both. This also cleans up after a failed ASSERT, which leaves the test before its
        // own resets run.
        calls.reset();
        DesktopNotices::reset();
        server.reset();
        ChatStoreTest::TearDown();
    }

    PrivateBus bus;
    QTemporaryDir folder;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<CallService> calls;
};

TEST_F(CallNoticeOfALeftAccount, ShowsNoCallNotice)
{
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    const QJsonObject ringing{{"id", 5}, {"caller_id", 1}, {"callee_id", 42}, {"state", "ringing"}};
    service.on("GET", "/v1/calls/5", FakeReply::json(QJsonObject{{"call", ringing}, {"ice_servers", QJsonArray{}}}));
    service.on("POST", "/v1/calls/5/ringing", FakeReply::json(QJsonObject{}));
    service.on("POST", "/v1/debug/log", FakeReply::json(QJsonObject{}));
    usedUsers.append(43);
    for (const bool switches : {false, true}) {
        SCOPED_TRACE(switches ? "switched at once" : "the account stays");
        server = std::make_unique<FakeNotificationServer>(bus.address(), QStringList{"actions", "body"});
        ASSERT_TRUE(server->ok());
        ASSERT_TRUE(setUpNotices(bus.address(), folder.path()));

        const QJsonArray chats{chatJson(1, "private", 0, std::nullopt, 1)};
        seed(42, chats);
        serviceChats = chats;
        ChatStore &s = makeStore();
        startOnline(42);
        CallParts parts;
        parts.notices = DesktopNotices::callNotices();
        calls = std::make_unique<CallService>(api, s, std::move(parts));
        calls->start(42, &owner);

        // Nothing waits between this frame and the switch to 43 below, so the switch follows
        // before the test gives the frame any time to be handled.
        ChatStoreTestAccess::queueEvent(
            s, QJsonObject{{"type", "call_incoming"}, {"call", ringing}, {"caller", QJsonObject{{"id", 1}, {"name", "Ann"}}}});
        if (switches)
            ChatStoreTestAccess::settleNow(s, 43);
        if (!switches) {
            ASSERT_TRUE(waitUntil([&] { return server->received().size() == 1; }, 3s));
        }
        // A missing notice gives no sign to wait for. Both passes therefore allow 400 ms, in which
        // a late notice, or a second one when the account stays, would still be counted.
        settle(400ms);
        EXPECT_EQ(server->received().size(), switches ? 0 : 1);
        calls.reset();
        store.reset();
        server.reset();
    }
}

} // namespace
