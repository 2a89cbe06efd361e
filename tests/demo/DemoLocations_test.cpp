// The demo service's locations: a place and a live location are sent, the live one moves and
// stops, a stopped or foreign one refuses a move with an ending code, and a seeded chat holds a
// place and a running live location from the start.
#include "api/ApiClient.h"
#include "api/ApiException.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

namespace {

constexpr qint64 kFriendChat = 2;

// Gives back the service's error code, or an empty string when the call throws nothing, so a
// request that wrongly succeeds fails the comparison with the expected code. Only ApiException is
// caught; another exception passes through and fails the test itself.
QString codeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiException &error) {
        return error.code;
    }
    return QString();
}

TEST(DemoLocations, APlaceAndALiveLocationAreSentMovedAndStopped)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));

    // With both optional arguments left out the message is a plain place and has no liveUntil. The
    // second send below fills both in and gets a location that is live.
    const ChatMessage place = run(api.sendLocation(kFriendChat, "loc-1", 48.85, 2.35, std::nullopt, std::nullopt));
    ASSERT_TRUE(place.seq);
    ASSERT_TRUE(place.location());
    EXPECT_DOUBLE_EQ(place.location()->latitude, 48.85);
    EXPECT_FALSE(place.location()->liveUntil);
    EXPECT_EQ(codeOf([&] { run(api.moveLiveLocation(kFriendChat, *place.seq, 1, 2, 5, std::nullopt)); }), "not_live");

    const ChatMessage live = run(api.sendLocation(kFriendChat, "loc-2", 48.85, 2.35, 9.0, 900));
    ASSERT_TRUE(live.seq);
    ASSERT_TRUE(live.location() && live.location()->liveNow());
    const ChatMessage moved = run(api.moveLiveLocation(kFriendChat, *live.seq, 48.86, 2.36, 7, 90.0));
    EXPECT_DOUBLE_EQ(moved.location()->latitude, 48.86);
    EXPECT_TRUE(moved.location()->liveNow());
    const ChatMessage stopped = run(api.stopLiveLocation(kFriendChat, *live.seq));
    EXPECT_FALSE(stopped.location()->liveNow());
    // The same message that moved a moment ago now answers with live_ended. A plain place gives
    // not_live and an unknown seq message_not_found, so a caller can tell the three refusals
    // apart.
    EXPECT_EQ(codeOf([&] { run(api.moveLiveLocation(kFriendChat, *live.seq, 1, 2, 5, std::nullopt)); }), "live_ended");
    EXPECT_EQ(codeOf([&] { run(api.moveLiveLocation(kFriendChat, 99999, 1, 2, 5, std::nullopt)); }),
              "message_not_found");
}

TEST(DemoLocations, ASeededChatHoldsAPlaceAndARunningLiveLocation)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    run(api.startSession());
    int places = 0, running = 0;
    // At most five messages are asked for, so both seeded locations have to sit within that one
    // page.
    for (const ChatMessage &message : run(api.getMessages(18, 5))) {
        if (const auto location = message.location()) {
            // The conditional picks which counter to raise. A live location that has run out
            // counts as a place, so the check on running also fails if the seeded one has already
            // ended.
            ++(location->liveNow() ? running : places);
            EXPECT_NE(message.senderId, 0);
        }
    }
    EXPECT_GE(places, 1);
    EXPECT_GE(running, 1);
}

} // namespace
