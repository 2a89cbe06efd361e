// The demo service's calls, run in the test's own process with a short pause, driven by the real
// call controller (with the fake peer connection: the demo has no media peer). A call to the
// friend rings there and is declined; a call to anyone else rings until it is hung up; each call
// leaves its entry in the private chat. The friend's own call waits for the sign-in to be done.
#include "api/ApiClient.h"
#include "calls/CallService.h"
#include "state/ChatStore.h"

#include "DemoService.h"
#include "DemoSignIn.h"
#include "support/FakeCalls.h"
#include "support/FakeMediaCache.h"
#include "support/RunTask.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;
using test::waitUntil;

namespace {

// The last message of a chat when it is a call's entry: "reason sender", else what it is.
QString lastCallEntry(ApiClient &api, qint64 chatId)
{
    const QList<ChatMessage> page = run(api.getMessages(chatId, 1));
    if (page.isEmpty())
        return QStringLiteral("(none)");
    const ChatMessage &last = page.last();
    if (last.kind != QLatin1String("service") || last.service().value("action") != QLatin1String("call"))
        return QStringLiteral("(not a call: ") + last.kind + QLatin1Char(')');
    return last.service().value("reason").toString() + QLatin1Char(' ') + QString::number(last.senderId);
}

} // namespace

TEST(DemoCalls, TheFriendsPhoneRingsAndTheyDeclineAnyoneElseRingsUntilHungUp)
{
    const QByteArray seed = R"({
        "me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 101, "name": "Tamsin"}, {"id": 102, "name": "Kai"}],
        "pools": {"p": ["hello"]},
        "chats": [{"id": 2, "type": "private", "peer": 101, "count": 3, "pools": ["p"]},
                  {"id": 3, "type": "private", "peer": 102, "count": 3, "pools": ["p"]}],
        "friend": {"chat": 2, "answers": ["hi"]}})";
    demo::Options options;
    options.approveAfter = 0ms;
    options.friendDeclinesAfter = 700ms;
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());

    const DesktopLogin login = test::signInByQr();
    ASSERT_TRUE(login.token);
    const QString token = *login.token;
    ApiClient api(true, nullptr, test::tokenOf(token));
    test::FakeMediaCache media;
    ChatStore store(api, media);
    test::CallRecord record;
    test::FakePeerFactory *peers = nullptr;
    test::FakeMediaSource *source = nullptr;
    CallTimings timings;
    timings.poll = 100ms;
    timings.endDisplay = 200ms;
    CallService calls(api, store, test::fakeCallParts(record, peers, source, timings));
    QObject owner;
    calls.start(1, &owner);

    PublicUser tamsin;
    tamsin.id = 101;
    tamsin.name = "Tamsin";
    run(calls.placeCall(tamsin, true));
    EXPECT_EQ(calls.phase(), CallPhase::outgoing);
    EXPECT_EQ(calls.peer()->name, "Tamsin");
    ASSERT_TRUE(waitUntil([&] { return calls.status() == "Ringing…"; }, 2s));
    EXPECT_EQ(record.ring, QStringList{"ringback"});
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::ended; }, 3s));
    EXPECT_EQ(calls.status(), "Call declined");
    EXPECT_EQ(record.ring, (QStringList{"ringback", "stop"}));
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }, 2s));

    PublicUser kai;
    kai.id = 102;
    run(calls.placeCall(kai, false));
    waitUntil([] { return false; }, 1s);
    EXPECT_EQ(calls.phase(), CallPhase::outgoing);
    EXPECT_EQ(calls.status(), "Calling…");
    run(calls.hangUp());
    const QList<CallInfo> history = run(api.callHistory(3));
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].state, "ended");
    EXPECT_EQ(history[0].endReason, "ended");
    EXPECT_EQ(history[1].endReason, "declined");
    EXPECT_TRUE(history[1].video);
    EXPECT_EQ(history[1].peer->name, "Tamsin");

    // Each call stays in its chat, placed by the user.
    EXPECT_EQ(lastCallEntry(api, 2), "declined 1");
    EXPECT_EQ(lastCallEntry(api, 3), "missed 1");
    // One that cannot start is kept as failed.
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }, 2s));
    source->failure = "the media element opusenc is missing";
    run(calls.placeCall(kai, false));
    EXPECT_EQ(calls.status(), "Couldn't start the call");
    ASSERT_TRUE(waitUntil([&] { return lastCallEntry(api, 3) == "failed 1"; }, 2s));
}

TEST(DemoCalls, TheSeededHistoryHasEachKindAndTheFriendRingsAfterSignIn)
{
    const QByteArray seed = R"({
        "me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 101, "name": "Tamsin"}, {"id": 102, "name": "Kai"}],
        "pools": {"p": ["hello"]},
        "chats": [{"id": 2, "type": "private", "peer": 101, "count": 3, "pools": ["p"]}],
        "friend": {"chat": 2, "answers": ["hi"]},
        "calls": [{"peer": 102, "outgoing": false, "end_reason": "busy", "minutes_ago": 300},
                  {"peer": null, "outgoing": false, "end_reason": "ended", "duration": 42, "minutes_ago": 200},
                  {"peer": 101, "outgoing": true, "video": true, "end_reason": "ended", "duration": 187, "minutes_ago": 5}]})";
    demo::Options options;
    options.approveAfter = 0ms;
    options.ringAfter = 200ms;
    options.friendHangsUpAfter = 600ms;
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    const DesktopLogin login = test::signInByQr();
    ASSERT_TRUE(login.token);
    const QString token = *login.token;
    ApiClient api(true, nullptr, test::tokenOf(token));
    run(api.startSession());

    // The history, newest first, as the seed tells it.
    const QList<CallInfo> history = run(api.callHistory());
    ASSERT_EQ(history.size(), 3);
    EXPECT_TRUE(history[0].outgoing);
    EXPECT_TRUE(history[0].video);
    EXPECT_EQ(history[0].duration, 187);
    EXPECT_EQ(history[0].peer->name, "Tamsin");
    EXPECT_FALSE(history[1].peer.has_value()); // a deleted account
    EXPECT_EQ(history[2].endReason, "busy");
    EXPECT_FALSE(history[2].outgoing);
    ASSERT_TRUE(history[2].createdAt);
    // Five hours before the service started (which may be a while ago on a busy machine).
    EXPECT_NEAR(history[2].createdAt->secsTo(QDateTime::currentDateTime()), 300 * 60, 60);

    // The friend calls after the sign-in; answered, the call ends from their side.
    test::FakeMediaCache media;
    ChatStore store(api, media);
    test::CallRecord record;
    test::FakePeerFactory *peers = nullptr;
    test::FakeMediaSource *source = nullptr;
    CallTimings timings;
    timings.poll = 100ms;
    timings.endDisplay = 200ms;
    CallService calls(api, store, test::fakeCallParts(record, peers, source, timings));
    QObject owner;
    calls.start(1, &owner);
    // Found ringing in the history when the app comes to the front.
    ASSERT_TRUE(waitUntil([&] { return run(api.callHistory(1)).value(0).state == "ringing"; }, 3s));
    calls.cameToFront();
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }, 3s));
    EXPECT_EQ(calls.peer()->name, "Tamsin");
    run(calls.accept(calls.call()->id, true));
    EXPECT_EQ(calls.phase(), CallPhase::connecting);
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::ended; }, 3s));
    const QList<CallInfo> after = run(api.callHistory(1));
    EXPECT_EQ(after[0].endReason, "ended");
    EXPECT_FALSE(after[0].outgoing);
    EXPECT_EQ(lastCallEntry(api, 2), "completed 101");
}

TEST(DemoCalls, TheFriendsCallCountsFromTheEndOfTheSignInNotFromTheLogin)
{
    const QByteArray seed = R"({
        "me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 101, "name": "Tamsin"}],
        "pools": {"p": ["hello"]},
        "chats": [{"id": 2, "type": "private", "peer": 101, "count": 3, "pools": ["p"]}],
        "friend": {"chat": 2, "answers": ["hi"]}})";
    demo::Options options;
    options.approveAfter = 0ms;
    options.ringAfter = 300ms;
    options.stage = demo::StartStage::loginPassword;
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    const DesktopLogin login = test::signInByQr();
    ASSERT_TRUE(login.token);
    ApiClient api(true, nullptr, test::tokenOf(*login.token));
    const auto ringing = [&] {
        const QList<CallInfo> latest = run(api.callHistory(1));
        return !latest.isEmpty() && latest[0].state == "ringing";
    };

    // The password is still asked for: nobody calls, however long it takes.
    waitUntil([] { return false; }, 900ms);
    EXPECT_FALSE(ringing());

    run(api.unlockLoginPassword("demo"));
    QElapsedTimer since;
    since.start();
    run(api.startSession());
    ASSERT_TRUE(waitUntil(ringing, 3s));
    EXPECT_GE(since.elapsed(), 250);
    // One call per sign-in, however often the session is asked for.
    run(api.startSession());
    waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(run(api.callHistory(5)).size(), 1);
}
