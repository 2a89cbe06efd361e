// Push registration on the desktop: present, and inert.
#include "state/PushService.h"

#include "api/ApiClient.h"

#include "support/FakePushPlatform.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;

TEST(DesktopPush, RegisteringAndUnregisteringTouchNeitherThePlatformNorTheService)
{
    // The fake service's address goes into the environment before the client is built, so a
    // request sent by mistake would show up in service.requests() and fail the checks below.
    test::FakeService service;
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QString("tok"); });
    test::FakePushPlatform platform;
    // The platform has a token and a launch chat to offer, so the empty results mean the service
    // ignored them: openChat() stays nullopt although the launch data names chat 42.
    platform.token = "push-token";
    platform.launch = PushData{{"chat_id", "42"}};
    PushService push(api, &platform);

    test::run(push.init());
    test::run(push.registerPush());
    test::run(push.unregister());
    EXPECT_TRUE(platform.calls.isEmpty()) << platform.calls.join(", ").toStdString();
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(push.wanted());
    EXPECT_EQ(push.openChat(), std::nullopt);

    // Without a bridge these do nothing and never fail.
    PushService bare(api);
    bare.clearChat(7);
    bare.clearAll();
    test::run(bare.registerPush());
    EXPECT_TRUE(service.requests().isEmpty());
}
