// Push registration on phone builds, over a fake messaging platform and the fake service.
#include "state/PushService.h"

#include "api/ApiClient.h"

#include "support/FakePushPlatform.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;

namespace {

// The push service borrows both the client and the platform, so it is declared last and destroyed
// first. Keep that order when adding members.
class PhonePush : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Members are constructed before SetUp runs, so the fake service already has its address
        // here. Nothing may be sent before this line.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        platform.token = "push-token";
    }

    test::FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("tok"); }};
    test::FakePushPlatform platform;
    PushService push{api, &platform};
};

} // namespace

TEST_F(PhonePush, AFailedRegistrationIsRetriedUntilUnregistered)
{
    // The one-time reply is used up by the first registration. The second gets the standing empty
    // object, which counts as success.
    service.once("POST", "/v1/devices", FakeReply::error(503, "down"));
    service.on("POST", "/v1/devices", FakeReply::json(QJsonObject{}));
    test::run(push.registerPush());
    ASSERT_EQ(service.requestsTo("/v1/devices").size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/devices").first().json(),
              QJsonValue(QJsonObject{{"token", "push-token"}, {"platform", "android"}}));
    // The delay is read rather than waited out; the test makes the second attempt itself.
    EXPECT_EQ(push.pendingRetry(), 30s);

    test::run(push.registerPush()); // what the retry timer runs
    EXPECT_EQ(service.requestsTo("/v1/devices").size(), 2);
    EXPECT_EQ(push.pendingRetry(), std::nullopt);

    // A token the platform renews is registered too, while wanted.
    Q_EMIT platform.tokenRefreshed("renewed");
    // The signal starts the registration without waiting for it. Three counts everything so far:
    // the refused attempt, the repeat and the renewed token.
    ASSERT_TRUE(service.waitForRequests(3));
    EXPECT_EQ(service.requestsTo("/v1/devices").last().json().toObject().value("token"), QJsonValue("renewed"));

    // Registration fails again so that unregister() starts with a retry pending, which it must
    // drop. The token it removes is "again", the latest one, although the service refused it.
    service.on("POST", "/v1/devices", FakeReply::error(503, "down"));
    Q_EMIT platform.tokenRefreshed("again");
    ASSERT_TRUE(test::waitUntil([&] { return push.pendingRetry().has_value(); }));
    service.on("POST", "/v1/devices/remove", FakeReply::json(QJsonObject{}));
    test::run(push.unregister());
    EXPECT_EQ(push.pendingRetry(), std::nullopt);
    ASSERT_EQ(service.requestsTo("/v1/devices/remove").size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/devices/remove").first().json(), QJsonValue(QJsonObject{{"token", "again"}}));
    EXPECT_EQ(platform.calls.mid(platform.calls.size() - 2), (QStringList{"deleteToken", "cancelAll"}));

    // After unregistering, renewed tokens are not sent.
    const qsizetype before = service.requests().size();
    Q_EMIT platform.tokenRefreshed("late");
    // The condition is never true, so this waits the full 100 ms and gives a stray request time to
    // arrive before the count is compared.
    test::waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(service.requests().size(), before);
}

TEST_F(PhonePush, NoTokenSendsNothingAndATokenFailureRetries)
{
    // Having no token is not a failure: nothing is sent and no retry is planned. An error while
    // fetching the token does plan one, after 30 seconds.
    platform.token.reset();
    test::run(push.registerPush());
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_EQ(push.pendingRetry(), std::nullopt);

    platform.tokenFails = true;
    test::run(push.registerPush());
    EXPECT_EQ(push.pendingRetry(), 30s);
}

TEST_F(PhonePush, UnregisteringLocallyOnlyLeavesTheServiceAlone)
{
    service.on("POST", "/v1/devices", FakeReply::json(QJsonObject{}));
    test::run(push.registerPush());
    // Forgets the registration just made, so the emptiness check below covers unregister(false)
    // alone.
    service.clearRequests();
    test::run(push.unregister(false));
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_EQ(platform.calls.mid(platform.calls.size() - 2), (QStringList{"deleteToken", "cancelAll"}));
}

TEST_F(PhonePush, ATappedNotificationNamesTheChatToOpen)
{
    // The launch data is set before init(), which picks it up and turns the text "42" into the
    // number 42.
    platform.launch = PushData{{"chat_id", "42"}, {"type", "message"}};
    test::run(push.init());
    EXPECT_EQ(push.openChat(), 42);

    // "4x" is not a number and the second notification has no chat at all. Both must leave the
    // earlier 42 in place.
    Q_EMIT platform.notificationOpened(PushData{{"chat_id", "4x"}});
    Q_EMIT platform.notificationOpened(PushData{{"type", "message"}});
    EXPECT_EQ(push.openChat(), 42);
    Q_EMIT platform.notificationOpened(PushData{{"chat_id", "7"}});
    EXPECT_EQ(push.openChat(), 7);

    push.clearChat(7);
    EXPECT_EQ(platform.calls.last(), "cancelChat 7");
}
