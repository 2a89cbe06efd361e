// Our room client against our fake room server over loopback: the token only where the address
// rule lets it go (no socket otherwise), the join and who is in the room, later arrivals, leavers
// and mutes, who speaks, pings at the join's interval, the room's end, a malformed frame noted and
// dropped, and a join called off while it waits. (No real room server was tried: this shows that
// our two ends agree.)

#include "platform/WireLiveRoom.h"

#include "support/RunTask.h"
#include "support/room/FakeRoomServer.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// A room whose sockets are counted.
struct CountedRoom {
    int sockets = 0;
    std::unique_ptr<WireLiveRoom> room = std::make_unique<WireLiveRoom>([this] {
        ++sockets;
        return new QWebSocket();
    }, 3s);
};

QStringList identities(const QList<LiveParticipant> &people)
{
    QStringList list;
    for (const LiveParticipant &p : people)
        list << p.identity + "/" + p.name;
    return list;
}

} // namespace

TEST(WireLiveRoom, ThePlainAddressOfAnotherHostGetsNoSocket)
{
    for (const char *url : {"ws://rooms.example.com/", "http://192.168.1.20:7880", "ftp://rooms.example.com"}) {
        CountedRoom counted;
        EXPECT_THROW(run(counted.room->connectTo(url, "room-token-1")), LiveRoomError) << url;
        EXPECT_EQ(counted.sockets, 0) << url << ": the token went nowhere";
    }
}

TEST(WireLiveRoom, JoinsAndFollowsTheRoom)
{
    FakeRoomServer server;
    server.people = {{.sid = "PA_a", .identity = "ann", .name = "Ann", .video = true},
                     {.sid = "PA_b", .identity = "bo", .name = "", .video = true, .videoMuted = true}};
    server.pingInterval = 1;
    CountedRoom counted;
    WireLiveRoom &room = *counted.room;
    run(room.connectTo(server.url(), "room-token-1"));
    EXPECT_EQ(counted.sockets, 1);
    ASSERT_EQ(server.joins.size(), 1);
    const QUrlQuery query(server.joins.first());
    EXPECT_EQ(server.joins.first().path(), "/rtc");
    EXPECT_EQ(query.queryItemValue("access_token"), "room-token-1");
    EXPECT_EQ(query.queryItemValue("protocol"), "9");
    ASSERT_TRUE(room.localParticipant());
    EXPECT_EQ(room.localParticipant()->identity, "me");
    EXPECT_EQ(identities(room.remoteParticipants()), (QStringList{"ann/Ann", "bo/"}));
    const QList<LiveParticipant> people = room.remoteParticipants();
    ASSERT_EQ(people[0].videos.size(), 1);
    EXPECT_FALSE(people[0].videos[0].muted);
    EXPECT_TRUE(people[1].videos[0].muted);
    EXPECT_EQ(people[0].videos[0].sink, nullptr) << "no pictures are held without media";

    QSignalSpy changes(&room, &LiveRoom::changed);
    // A later arrival, who speaks (loudest first), a mute, a leaver.
    server.addPerson({.sid = "PA_c", .identity = "cy", .name = "Cy"});
    ASSERT_TRUE(waitUntil([&] { return room.remoteParticipants().size() == 3; }, 2s));
    server.setSpeakers({"PA_c", "PA_me", "PA_a"});
    ASSERT_TRUE(waitUntil([&] { return !room.activeSpeakers().isEmpty(); }, 2s));
    EXPECT_EQ(room.activeSpeakers(), (QStringList{"cy", "me", "ann"}));
    server.setSpeakers({"PA_a"});
    ASSERT_TRUE(waitUntil([&] { return room.activeSpeakers() == QStringList{"ann"}; }, 2s));
    server.muteTrack("TR_PA_a", true);
    ASSERT_TRUE(waitUntil([&] { return room.remoteParticipants().first().videos.first().muted; }, 2s));
    server.removePerson("PA_a");
    ASSERT_TRUE(waitUntil([&] { return identities(room.remoteParticipants()) == QStringList{"bo/", "cy/Cy"}; }, 2s));
    EXPECT_TRUE(room.activeSpeakers().isEmpty()) << "a leaver speaks no more";
    EXPECT_GE(changes.size(), 5);

    // A malformed frame is dropped and the room goes on.
    server.sendMalformed();
    server.addPerson({.sid = "PA_d", .identity = "dee", .name = "Dee"});
    ASSERT_TRUE(waitUntil([&] { return room.remoteParticipants().size() == 3; }, 2s));

    // Pings at the join's interval (1 s here).
    ASSERT_TRUE(waitUntil([&] { return server.received.contains("ping"); }, 2500ms));

    // Without media on this machine nothing can be switched on: that is said, not pretended.
    EXPECT_THROW(run(room.setMicrophone(true)), LiveRoomError);
    EXPECT_THROW(run(room.setCamera(true)), LiveRoomError);
    EXPECT_FALSE(room.microphoneOn() || room.cameraOn());

    // The room ends: the client hears it once.
    QSignalSpy ended(&room, &LiveRoom::disconnected);
    server.endRoom();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }, 2s));
    EXPECT_FALSE(room.localParticipant());
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(ended.size(), 1);
}

TEST(WireLiveRoom, LeavingSaysSoAndIsNoEndOfTheRoom)
{
    FakeRoomServer server;
    CountedRoom counted;
    run(counted.room->connectTo(server.url(), "room-token-1"));
    QSignalSpy ended(counted.room.get(), &LiveRoom::disconnected);
    run(counted.room->disconnect());
    ASSERT_TRUE(waitUntil([&] { return server.openSockets() == 0; }, 2s));
    EXPECT_TRUE(server.received.contains("leave"));
    waitUntil([] { return false; }, 100ms);
    EXPECT_EQ(ended.size(), 0) << "the user's own leaving is no end of the live";
}

TEST(WireLiveRoom, ADisconnectDuringASlowJoinCallsItOffAndLeavesNothingOpen)
{
    FakeRoomServer server;
    server.joinDelay = 2s;
    for (const bool dispose : {false, true}) {
        SCOPED_TRACE(dispose ? "dispose" : "disconnect");
        CountedRoom counted;
        bool failed = false;
        bool done = false;
        auto joining = [&]() -> QCoro::Task<> {
            try {
                co_await counted.room->connectTo(server.url(), "room-token-1");
            } catch (const LiveRoomError &) {
                failed = true;
            }
            done = true;
        };
        QCoro::Task<> task = joining();
        ASSERT_TRUE(waitUntil([&] { return server.openSockets() == 1; }, 2s));
        if (dispose)
            counted.room->dispose();
        else
            run(counted.room->disconnect());
        ASSERT_TRUE(waitUntil([&] { return done; }, 1s)) << "called off at once, not after the join's answer";
        EXPECT_TRUE(failed);
        EXPECT_FALSE(counted.room->localParticipant());
        ASSERT_TRUE(waitUntil([&] { return server.openSockets() == 0; }, 2s));
        run(std::move(task));
    }
}

TEST(WireLiveRoom, NoAnswerToTheJoinFailsIt)
{
    FakeRoomServer server;
    server.joinDelay = 10s;
    WireLiveRoom room({}, 300ms);
    EXPECT_THROW(run(room.connectTo(server.url(), "room-token-1")), LiveRoomError);
    ASSERT_TRUE(waitUntil([&] { return server.openSockets() == 0; }, 2s));
}

TEST(WireLiveRoom, ARoomThatAnswersNoPingIsLost)
{
    FakeRoomServer server;
    server.pingInterval = 1;
    server.pingTimeout = 2;
    CountedRoom counted;
    run(counted.room->connectTo(server.url(), "room-token-1"));
    QSignalSpy ended(counted.room.get(), &LiveRoom::disconnected);
    waitUntil([] { return false; }, 3500ms);
    EXPECT_EQ(ended.size(), 0) << "answered pings keep the room";
    server.answerPings = false;
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }, 5s)) << "a room that hangs is taken as lost";
    EXPECT_FALSE(counted.room->localParticipant());
}
