// The demo service's lives, run in the test's own process: its live channel has a running live
// on the room server it hosts on loopback, whose one participant sends a test picture and a tone;
// starting a live in a group the user runs puts it in the same room; ending it stops it.
#include "api/ApiClient.h"
#include "models/LiveInfo.h"
#include "platform/FrameSink.h"
#include "platform/GstPeerConnection.h"
#include "platform/WireLiveRoom.h"

#include "demo/DemoSignIn.h"
#include "DemoService.h"
#include "support/RunTask.h"

#include <QPointer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;
using test::waitUntil;

namespace {

GstPeerOptions loopback()
{
    GstPeerOptions options;
    options.localAddresses = {QStringLiteral("127.0.0.1")};
    options.silent = true;
    return options;
}

// The peer connections a room makes, the last one kept for its frame counts.
struct KeptPeers : PeerConnectionFactory {
    std::unique_ptr<PeerConnection> create(const QJsonObject &configuration) override
    {
        auto made = std::make_unique<GstPeerConnection>(configuration, loopback());
        (*last) = made.get();
        return made;
    }
    std::shared_ptr<QPointer<GstPeerConnection>> last = std::make_shared<QPointer<GstPeerConnection>>();
};

} // namespace

TEST(DemoLive, TheLiveChannelsRoomSendsAPictureAndATone)
{
    const QByteArray seed = R"({
        "me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 160, "name": "Transit Desk"}],
        "pools": {"p": ["hello"]},
        "chats": [{"id": 32, "type": "channel", "title": "City Transit News", "live": true, "members": [160],
                   "count": 3, "pools": ["p"]},
                  {"id": 5, "type": "group", "title": "Crew", "role": "owner", "members": [160], "count": 3,
                   "pools": ["p"]}]})";
    demo::Options options;
    options.approveAfter = 0ms;
    options.livePeers = [] { return std::make_unique<GstPeerConnectionFactory>(loopback()); };
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
    const DesktopLogin login = test::signInByQr();
    ASSERT_TRUE(login.token);
    ApiClient api(true, nullptr, test::tokenOf(*login.token));

    const LiveInfo info = run(api.liveState(32));
    ASSERT_TRUE(info.live);
    ASSERT_TRUE(info.url && info.token);
    EXPECT_EQ(QUrl(*info.url).host(), "127.0.0.1");
    EXPECT_FALSE(info.canSpeak) << "a subscriber of the channel watches and listens";

    auto peers = std::make_shared<std::shared_ptr<QPointer<GstPeerConnection>>>();
    LiveMedia media;
    media.peers = [peers] {
        auto kept = std::make_unique<KeptPeers>();
        *peers = kept->last;
        return kept;
    };
    media.source = [] { return std::make_unique<TestMediaSource>(); };
    WireLiveRoom room(WireLiveRoom::SocketMaker{}, 10s, std::move(media));
    run(room.connectTo(*info.url, *info.token));
    const auto desk = [&]() -> std::optional<LiveParticipant> {
        for (const LiveParticipant &p : room.remoteParticipants())
            if (p.name == "Transit Desk")
                return p;
        return std::nullopt;
    };
    ASSERT_TRUE(desk());
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<LiveParticipant> p = desk();
        return p && !p->videos.isEmpty() && p->videos.first().sink && p->videos.first().sink->pushed() > 0;
    }, 15s)) << "the test picture arrives";
    ASSERT_TRUE(*peers && **peers);
    ASSERT_TRUE(waitUntil([&] { return (**peers) && (**peers)->framesReceived("audio") > 0; }, 10s)) << "and the tone";
    ASSERT_TRUE(waitUntil([&] { return room.activeSpeakers().size() == 1; }, 5s)) << "Transit Desk speaks";
    run(room.disconnect());

    // Started in a group the user runs: the same room, the user its starter.
    const LiveInfo started = run(api.liveStart(5, "Stand-up", false));
    EXPECT_TRUE(started.live);
    EXPECT_EQ(started.url, info.url);
    EXPECT_EQ(started.startedBy, 1);
    EXPECT_TRUE(started.canSpeak && started.canEnd);
    run(api.liveEnd(5));
    EXPECT_FALSE(run(api.liveState(5)).live);
}
