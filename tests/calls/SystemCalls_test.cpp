// The system call UI bridge: how calls are named to the system screen and read back, the call
// push's road and the background decline, over a recording system UI and the fake service.
#include "calls/SystemCalls.h"

#include "api/ClientInfo.h"

#include "support/FakeAuth.h"
#include "support/FakeCalls.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

TEST(SystemCallIds, AreWrittenWholeAndReadBackWithOrWithoutTheirExtraData)
{
    const struct {
        qint64 id;
        const char *uuid;
    } ids[] = {
        {255, "00000000-0000-4000-8000-0000000000ff"},
        {7, "00000000-0000-4000-8000-000000000007"},
        {(qint64(1) << 48) + 1, "00000000-0000-4000-8000-1000000000001"}, // 13 digits, not cut
    };
    for (const auto &c : ids) {
        EXPECT_EQ(callUuid(c.id), QString(c.uuid)) << c.id;
        SystemCallParams params = systemCallParams(c.id, "Ann", std::nullopt, false);
        EXPECT_EQ(params.id, QString(c.uuid));
        EXPECT_EQ(callIdOf(params), c.id) << "with its extra data";
        params.extra.clear();
        EXPECT_EQ(callIdOf(params), c.id) << "as the system hands it back without extra data";
    }

    // The extra data's call id wins over the system call id, as a number or as text.
    SystemCallParams other = systemCallParams(255, "Ann", std::nullopt, false);
    other.extra.insert("call_id", 42);
    EXPECT_EQ(callIdOf(other), 42);
    other.extra.insert("call_id", "42");
    EXPECT_EQ(callIdOf(other), 42);
    // An unreadable extra id falls back to the system call id; neither readable: none.
    other.extra.insert("call_id", "x");
    EXPECT_EQ(callIdOf(other), 255);
    other.id = "not-a-call-id";
    EXPECT_EQ(callIdOf(other), std::nullopt);
}

TEST(SystemCallParams, DescribeTheCallAsTheSystemScreenShowsIt)
{
    const SystemCallParams video = systemCallParams(9, "Ann", 5, true);
    EXPECT_EQ(video.handle, "Video call");
    EXPECT_EQ(video.type, 1);
    EXPECT_EQ(video.appName, "Quillmar");
    EXPECT_EQ(video.durationMs, 45000);
    EXPECT_FALSE(video.accepted);
    EXPECT_EQ(video.ongoingSubtitle, "Ongoing call · tap to return");
    EXPECT_EQ(video.extra, (QVariantMap{{"call_id", 9}, {"video", true}, {"peer_id", 5}}));
    const SystemCallParams voice = systemCallParams(9, "Ann", std::nullopt, false);
    EXPECT_EQ(voice.handle, "Voice call");
    EXPECT_EQ(voice.type, 0);
    EXPECT_FALSE(voice.extra.contains("peer_id")) << "no peer, no key";
}

TEST(DesktopCallKit, IsInertAndNeverFails)
{
    CallKit kit;
    int heard = 0;
    kit.listen([&](const CallKitEvent &) { ++heard; });
    kit.startCall(1, "Ann", 2, true);
    kit.showIncoming(1, "Ann", 2, true);
    kit.hideIncoming(1);
    kit.setCallConnected(1);
    EXPECT_NO_THROW(run(kit.endCall(1)));
    EXPECT_TRUE(run(kit.activeCalls()).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 0);
}

class CallPushes : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        auth.signInAs(std::nullopt);
        road.kit = &kit;
        road.authOf = [this](const QString &slot) -> Auth & {
            askedSlots << slot;
            return auth;
        };
    }

    void push(QVariantMap data) { ASSERT_NO_THROW(run(handleCallPush(std::move(data), road))); }

    FakeService service;
    FakeAuth auth;
    RecordingKit kit;
    CallBackground road;
    QStringList askedSlots;
};

TEST_F(CallPushes, RingOnTheSystemScreenThenReportRinging)
{
    QStringList shownFirst;
    service.on("POST", "/v1/calls/7/ringing", [&](const FakeRequest &) {
        shownFirst << kit.log.join('|');
        return FakeReply::json(QJsonObject{{"id", 7}, {"state", "ringing"}});
    });
    const QString ringing7 = "show 00000000-0000-4000-8000-000000000007 ";
    const struct {
        const char *name;
        QVariantMap data;
        QString shown; // the system screen's entry; empty: nothing shown, nothing reported
    } cases[] = {
        {"a call id that is no number does nothing", {{"type", "call"}, {"call_id", "seven"}}, {}},
        {"a missing call id does nothing", {{"type", "call"}}, {}},
        {"7 as a number", {{"type", "call"}, {"call_id", 7}, {"caller_name", "Ann"}}, ringing7 + "Ann Voice call"},
        {"7 as text", {{"type", "call"}, {"call_id", "7"}, {"caller_name", "Ann"}}, ringing7 + "Ann Voice call"},
        {"an empty caller name", {{"type", "call"}, {"call_id", "7"}, {"caller_name", ""}},
         ringing7 + "Quillmar call Voice call"},
        {"video \"1\" is a video call", {{"type", "call"}, {"call_id", "7"}, {"video", "1"}},
         ringing7 + "Quillmar call Video call"},
        {"video \"true\" is a voice call", {{"type", "call"}, {"call_id", "7"}, {"video", "true"}},
         ringing7 + "Quillmar call Voice call"},
        {"another type does nothing", {{"type", "message"}, {"call_id", "7"}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kit.log.clear();
        shownFirst.clear();
        service.clearRequests();
        push(c.data);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(kit.log.isEmpty()) << kit.log.join('|').toStdString();
            EXPECT_TRUE(service.requests().isEmpty());
            continue;
        }
        EXPECT_EQ(kit.log, QStringList{c.shown});
        ASSERT_EQ(service.requests().size(), 1);
        EXPECT_EQ(service.requests().first().header("Authorization"), QByteArray("Bearer id-token-1"));
        EXPECT_EQ(shownFirst, QStringList{c.shown}) << "the screen shows before the report goes";
    }
    // The caller's id is handed on as the peer.
    kit.given.clear();
    push({{"type", "call"}, {"call_id", "7"}, {"caller_id", "12"}});
    ASSERT_EQ(kit.given.size(), 1);
    EXPECT_EQ(kit.given.first().extra.value("peer_id"), QVariant(qint64(12)));
    EXPECT_EQ(askedSlots.value(0), "[DEFAULT]") << "the active account of the accounts file, none: the default";
}

TEST_F(CallPushes, TheRingingReportsTroublesNeverReachTheRing)
{
    const QVariantMap call{{"type", "call"}, {"call_id", "7"}, {"caller_name", "Ann"}};
    // A report that fails.
    service.once("POST", "/v1/calls/7/ringing", FakeReply::error(500, "server_error"));
    push(call);
    EXPECT_EQ(kit.log.size(), 1);
    EXPECT_EQ(service.requests().size(), 1);

    // One that takes longer than its limit: given up on, well before the answer comes.
    road.ringingLimit = 200ms;
    FakeReply slow = FakeReply::json(QJsonObject{{"id", 7}});
    slow.headDelay = 1500ms;
    service.once("POST", "/v1/calls/7/ringing", slow);
    QElapsedTimer clock;
    clock.start();
    push(call);
    EXPECT_LT(clock.elapsed(), 1000) << "the answer would take 1.5 s";
    EXPECT_EQ(kit.log.size(), 2);
    // The request given up on still goes out; let it arrive before counting anew.
    ASSERT_TRUE(waitUntil([&] { return service.requests().size() == 2; }, 5s));

    // Nobody signed in: it rings, and nothing is asked of the service.
    run(auth.signOut());
    service.clearRequests();
    push(call);
    EXPECT_EQ(kit.log.size(), 3);
    EXPECT_TRUE(service.requests().isEmpty());

    // The request given up on holds its client until its late answer came; let it come, so no
    // client outlives the test.
    QTest::qWait(int(std::max<qint64>(0, 2500 - clock.elapsed())));
}

TEST_F(CallPushes, AnEndedOrAnsweredCallEndsItsSystemEntryWithoutARequest)
{
    for (const char *type : {"call_answered", "call_ended"}) {
        kit.log.clear();
        push({{"type", type}, {"call_id", 7}});
        EXPECT_EQ(kit.log, QStringList{"end 00000000-0000-4000-8000-000000000007"}) << type;
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CallPushes, ADeclineOnTheSystemScreenDeclinesAtTheService)
{
    service.on("POST", "/v1/calls/9/decline", FakeReply::json(QJsonObject{{"id", 9}, {"state", "declined"}}));
    auto handle = [&](std::optional<CallKitEvent::Kind> kind, SystemCallParams params) {
        SystemCallEvent event;
        event.kind = kind;
        event.params = std::move(params);
        ASSERT_NO_THROW(run(systemCallBackgroundHandler(std::move(event), road)));
    };
    SystemCallParams bare = systemCallParams(9, "Ann", std::nullopt, false);
    bare.extra.clear();
    handle(CallKitEvent::Kind::declined, bare);
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().path, "/v1/calls/9/decline");

    // Other kinds, entries without a call id and a signed-out account ask nothing.
    service.clearRequests();
    handle(CallKitEvent::Kind::accepted, bare);
    handle(std::nullopt, bare);
    SystemCallParams nameless;
    nameless.id = "garbled";
    handle(CallKitEvent::Kind::declined, nameless);
    run(auth.signOut());
    handle(CallKitEvent::Kind::declined, bare);
    EXPECT_TRUE(service.requests().isEmpty());

    // A refusal is swallowed.
    auth.signInAs(std::nullopt);
    service.on("POST", "/v1/calls/9/decline", FakeReply::error(500, "server_error"));
    handle(CallKitEvent::Kind::declined, bare);
    EXPECT_EQ(service.requests().size(), 1);
}

} // namespace
