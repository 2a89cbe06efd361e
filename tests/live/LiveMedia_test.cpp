// Media of a live over loopback: our room client's publisher and subscriber peer connections
// (webrtcbin over libnice, candidates on 127.0.0.1 only) against the fake room server's own
// ends. What the client publishes arrives at the server; the others' test pictures arrive as
// frames of their publication; the server keeps the protocol's order. (Our two ends agreeing
// says nothing of a real room server: none was tried.)

#include "platform/FrameSink.h"
#include "platform/GstPeerConnection.h"
#include "platform/WireLiveRoom.h"

#include "support/RunTask.h"
#include "support/room/FakeRoomServer.h"

#include "live_signal.pb.h"

#include <QHash>
#include <QSignalSpy>
#include <QWebSocket>

#include <algorithm>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

GstPeerOptions loopback()
{
    GstPeerOptions options;
    options.localAddresses = {QStringLiteral("127.0.0.1")};
    options.silent = true;
    return options;
}

// The server, with its ends and test pictures.
struct ServedRoom {
    GstPeerConnectionFactory peers{loopback()};
    TestMediaSource pictures;
    FakeRoomServer server;

    ServedRoom()
    {
        server.peers = &peers;
        server.pictures = &pictures;
    }
};

// A toy client on a socket of its own, sending requests by hand and keeping every response.
struct ToyClient : ServedRoom {
    QWebSocket toy;
    QList<quillmar::room::SignalResponse> heard;

    ToyClient()
    {
        QObject::connect(&toy, &QWebSocket::binaryMessageReceived, [this](const QByteArray &frame) {
            quillmar::room::SignalResponse response;
            if (response.ParseFromArray(frame.constData(), int(frame.size())))
                heard << response;
        });
    }
    void open() { toy.open(QUrl(server.url() + "rtc?access_token=t&protocol=9")); }
    bool has(quillmar::room::SignalResponse::MessageCase which) const
    {
        return std::any_of(heard.begin(), heard.end(), [&](const auto &r) { return r.message_case() == which; });
    }
    void send(const quillmar::room::SignalRequest &request)
    {
        std::string bytes;
        request.SerializeToString(&bytes);
        toy.sendBinaryMessage(QByteArray::fromStdString(bytes));
    }
};

// The server, and a client with media of its own.
struct MediaRoom : ServedRoom {
    std::unique_ptr<WireLiveRoom> room;

    MediaRoom()
    {
        LiveMedia media;
        media.peers = [] { return std::make_unique<GstPeerConnectionFactory>(loopback()); };
        media.source = [] { return std::make_unique<TestMediaSource>(); };
        room = std::make_unique<WireLiveRoom>(WireLiveRoom::SocketMaker{}, 10s, std::move(media));
    }

    int framesAtServer(const QString &kind) const
    {
        auto *receiver = qobject_cast<GstPeerConnection *>(server.receiver());
        return receiver ? receiver->framesReceived(kind) : 0;
    }
    // A remote participant's first video publication's pictures (null: none held).
    FrameSink *remoteSink(const QString &identity) const
    {
        for (const LiveParticipant &p : room->remoteParticipants())
            if (p.identity == identity && !p.videos.isEmpty())
                return p.videos.first().sink;
        return nullptr;
    }
    // Its frames so far (-1: none held).
    qint64 remoteFrames(const QString &identity) const
    {
        FrameSink *sink = remoteSink(identity);
        return sink ? sink->pushed() : -1;
    }
};

} // namespace

TEST(LiveMedia, WhatTheClientPublishesArrivesAndTheOthersPicturesBecomeFrames)
{
    MediaRoom m;
    m.server.people = {{.sid = "PA_a", .identity = "ann", .name = "Ann", .video = true}};
    run(m.room->connectTo(m.server.url(), "room-token-1"));

    // Ann's test picture is offered on the subscriber connection and answered there.
    ASSERT_TRUE(waitUntil([&] { return m.remoteFrames("ann") > 0; }, 15s)) << m.server.faults.join("; ").toStdString();

    // The own microphone and camera: announced, published, then offered; their media arrive.
    run(m.room->setMicrophone(true), 15s);
    run(m.room->setCamera(true), 15s);
    EXPECT_TRUE(m.room->microphoneOn());
    EXPECT_TRUE(m.room->cameraOn());
    // Each announced under the id its offer's msid gives it (the server checks every offer).
    ASSERT_EQ(m.server.announced.size(), 2);
    EXPECT_NE(m.server.announced[0], m.server.announced[1]);
    for (const QString &cid : m.server.announced)
        EXPECT_TRUE(m.server.offers.last().contains(" " + cid + "\r\n")) << cid.toStdString() << " is the offer's msid";
    ASSERT_TRUE(m.room->localParticipant());
    ASSERT_EQ(m.room->localParticipant()->videos.size(), 1);
    EXPECT_EQ(m.room->localParticipant()->videos.first().trackId, "TR_me_" + m.server.announced[1]);
    EXPECT_TRUE(m.room->localParticipant()->videos.first().sink);
    ASSERT_TRUE(waitUntil([&] { return m.framesAtServer("video") > 0 && m.framesAtServer("audio") > 0; }, 15s));
    EXPECT_TRUE(m.server.faults.isEmpty()) << m.server.faults.join("; ").toStdString();
    const qsizetype addAt = m.server.received.indexOf("add_track");
    const qsizetype offerAt = m.server.received.indexOf("offer");
    EXPECT_TRUE(addAt >= 0 && offerAt > addAt) << "each track is announced before it is offered";
    EXPECT_TRUE(m.server.received.contains("answer")) << "the server's offer is answered";
    ASSERT_EQ(m.server.offers.size(), 2) << "one offer for each track published";
    EXPECT_TRUE(m.server.offers.last().contains("m=audio") && m.server.offers.last().contains("m=video"));

    // Off: the track stays published and is muted at the server; no local tile.
    run(m.room->setCamera(false));
    EXPECT_FALSE(m.room->cameraOn());
    EXPECT_TRUE(m.room->localParticipant()->videos.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return m.server.received.contains("mute"); }, 2s));

    // A muted publication holds no pictures.
    QSignalSpy unsubscribed(m.room.get(), &LiveRoom::trackUnsubscribed);
    m.server.muteTrack("TR_PA_a", true);
    ASSERT_TRUE(waitUntil([&] { return m.remoteFrames("ann") == -1; }, 2s));
    EXPECT_EQ(unsubscribed.size(), 1);

    // Leaving: nothing stays published at the server.
    run(m.room->disconnect());
    ASSERT_TRUE(waitUntil([&] { return !m.server.receiver() && !m.server.sender(); }, 5s));
    EXPECT_FALSE(m.room->microphoneOn() || m.room->cameraOn());
}

// A computer with two (test) cameras: the flip moves to the other one.
class TwoCameras : public MediaSource {
public:
    struct Stream : LocalStream {
        int *switches;
        explicit Stream(int *counter) : switches(counter) {}
        QCoro::Task<bool> switchCamera() override
        {
            ++*switches;
            co_return true;
        }
    };
    QCoro::Task<std::shared_ptr<LocalStream>> getUserMedia(MediaRequest request) override
    {
        auto made = std::make_shared<Stream>(&switches);
        made->tracks = (co_await TestMediaSource().getUserMedia(request))->tracks;
        co_return made;
    }
    int switches = 0;
};

TEST(LiveMedia, TheFlipMovesToTheOtherCameraAndThePictureGoesOn)
{
    MediaRoom m;
    auto cameras = std::make_shared<TwoCameras>();
    LiveMedia media;
    media.peers = [] { return std::make_unique<GstPeerConnectionFactory>(loopback()); };
    media.source = [cameras] {
        struct Shared : MediaSource {
            std::shared_ptr<TwoCameras> inner;
            QCoro::Task<std::shared_ptr<LocalStream>> getUserMedia(MediaRequest request) override
            {
                co_return co_await inner->getUserMedia(request);
            }
        };
        auto made = std::make_unique<Shared>();
        made->inner = cameras;
        return made;
    };
    m.room = std::make_unique<WireLiveRoom>(WireLiveRoom::SocketMaker{}, 10s, std::move(media));
    // Without a camera on there is nothing to flip.
    run(m.room->connectTo(m.server.url(), "room-token-1"));
    EXPECT_THROW(run(m.room->switchCamera(false)), LiveRoomError);
    run(m.room->setCamera(true), 15s);
    EXPECT_TRUE(m.room->localParticipant()->videos.first().mirrored) << "the front camera's own picture is mirrored";
    run(m.room->switchCamera(false));
    EXPECT_EQ(cameras->switches, 1);
    EXPECT_FALSE(m.room->localParticipant()->videos.first().mirrored);
    const int before = m.framesAtServer("video");
    ASSERT_TRUE(waitUntil([&] { return m.framesAtServer("video") > before + 5; }, 10s)) << "the other camera's picture arrives";
}

// Every camera in the room is a publication with pictures of its own; a muted one holds none, and
// a camera that comes later is offered on the same subscriber connection.
TEST(LiveMedia, EachCameraInTheRoomHasPicturesOfItsOwn)
{
    MediaRoom m;
    m.server.people = {{.sid = "PA_a", .identity = "ann", .name = "Ann", .video = true},
                       {.sid = "PA_b", .identity = "bo", .name = "Bo", .video = true},
                       {.sid = "PA_c", .identity = "cy", .name = "Cy", .video = true},
                       {.sid = "PA_d", .identity = "di", .name = "Di", .video = true, .videoMuted = true}};
    run(m.room->connectTo(m.server.url(), "room-token-1"));
    const QStringList cameras{"ann", "bo", "cy"};
    const auto allShow = [&](const QStringList &who) {
        return std::all_of(who.begin(), who.end(), [&](const QString &identity) { return m.remoteFrames(identity) > 0; });
    };
    ASSERT_TRUE(waitUntil([&] { return allShow(cameras); }, 20s)) << m.server.faults.join("; ").toStdString();
    EXPECT_NE(m.remoteSink("ann"), m.remoteSink("bo"));
    EXPECT_NE(m.remoteSink("bo"), m.remoteSink("cy"));
    EXPECT_NE(m.remoteSink("ann"), m.remoteSink("cy"));
    EXPECT_EQ(m.remoteFrames("di"), -1) << "a muted camera holds no pictures";

    // Each keeps its own pictures coming.
    QHash<QString, qint64> before;
    for (const QString &identity : cameras)
        before.insert(identity, m.remoteFrames(identity));
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(cameras.begin(), cameras.end(), [&](const QString &i) { return m.remoteFrames(i) > before.value(i) + 3; });
    }, 10s));

    // Someone who comes later joins the same connection; the others go on.
    PeerConnection *subscriber = m.server.sender();
    m.server.addPerson({.sid = "PA_e", .identity = "eve", .name = "Eve", .video = true});
    ASSERT_TRUE(waitUntil([&] { return m.remoteFrames("eve") > 0; }, 20s)) << m.server.faults.join("; ").toStdString();
    EXPECT_EQ(m.server.sender(), subscriber) << "offered again on the connection there was";
    const qint64 annBefore = m.remoteFrames("ann");
    ASSERT_TRUE(waitUntil([&] { return m.remoteFrames("ann") > annBefore + 3; }, 10s));

    // Muting one stops only its pictures; unmuting brings them back into the same sink.
    FrameSink *bo = m.remoteSink("bo");
    m.server.muteTrack("TR_PA_b", true);
    ASSERT_TRUE(waitUntil([&] { return m.remoteFrames("bo") == -1; }, 2s));
    EXPECT_GT(m.remoteFrames("cy"), 0);
    m.server.muteTrack("TR_PA_b", false);
    ASSERT_TRUE(waitUntil([&] { return m.remoteSink("bo") == bo; }, 2s));
    const qint64 boBefore = bo->pushed();
    ASSERT_TRUE(waitUntil([&] { return bo->pushed() > boBefore + 3; }, 10s));
    EXPECT_TRUE(m.server.faults.isEmpty()) << m.server.faults.join("; ").toStdString();
}

TEST(LiveMedia, SomeoneWhoTurnsUpLaterIsOfferedAndShows)
{
    MediaRoom m;
    run(m.room->connectTo(m.server.url(), "room-token-1"));
    waitUntil([] { return false; }, 200ms);
    EXPECT_FALSE(m.server.sender()) << "nobody's camera to offer yet";
    m.server.addPerson({.sid = "PA_b", .identity = "bo", .name = "Bo", .video = true});
    ASSERT_TRUE(waitUntil([&] { return m.remoteFrames("bo") > 0; }, 15s)) << m.server.faults.join("; ").toStdString();
}

TEST(LiveMedia, DisposingDuringAPublishLeavesNothingPublished)
{
    MediaRoom m;
    run(m.room->connectTo(m.server.url(), "room-token-1"));
    bool failed = false;
    auto publishing = [&]() -> QCoro::Task<> {
        try {
            co_await m.room->setCamera(true);
        } catch (const LiveRoomError &) {
            failed = true;
        }
    };
    QCoro::Task<> task = publishing();
    ASSERT_TRUE(waitUntil([&] { return m.server.received.contains("add_track"); }, 5s));
    m.room->dispose();
    run(std::move(task), 5s);
    EXPECT_TRUE(failed);
    ASSERT_TRUE(waitUntil([&] { return m.server.openSockets() == 0; }, 5s));
    EXPECT_FALSE(m.server.receiver());
    EXPECT_EQ(m.framesAtServer("video"), 0);
}

// A toy client that breaks the protocol's order: the server answers none of it.
TEST(LiveMedia, TheServerKeepsTheProtocolsOrder)
{
    ToyClient c;
    c.open();
    ASSERT_TRUE(waitUntil([&] { return c.toy.state() == QAbstractSocket::ConnectedState; }, 5s));

    // A track offered before it was announced gets no answer and no receiving end.
    auto publisher = c.peers.create({});
    auto stream = run(c.pictures.getUserMedia(MediaRequest{.audio = false, .video = true}));
    publisher->addTrack(stream->tracks.first());
    const SessionDescription offer = run(publisher->createOffer(false));
    quillmar::room::SignalRequest early;
    early.mutable_offer()->set_type("offer");
    early.mutable_offer()->set_sdp(offer.sdp.toStdString());
    c.send(early);
    ASSERT_TRUE(waitUntil([&] { return !c.server.faults.isEmpty(); }, 5s));
    EXPECT_EQ(c.server.faults.first(), "an offer before its track was announced");
    EXPECT_FALSE(c.server.receiver());
    EXPECT_FALSE(c.has(quillmar::room::SignalResponse::kAnswer));

    // Announced, but under another id than the offer's msid: no answer either.
    quillmar::room::SignalRequest add;
    add.mutable_add_track()->set_cid("camera-1");
    add.mutable_add_track()->set_type(quillmar::room::VIDEO);
    c.send(add);
    c.send(early);
    ASSERT_TRUE(waitUntil([&] { return c.server.faults.size() == 2; }, 5s));
    EXPECT_EQ(c.server.faults.last(), "a track offered under an id that was not announced");
    EXPECT_FALSE(c.server.receiver());
    EXPECT_FALSE(c.has(quillmar::room::SignalResponse::kAnswer));

    // An answer where no offer was made is refused too.
    quillmar::room::SignalRequest stray;
    stray.mutable_answer()->set_type("answer");
    stray.mutable_answer()->set_sdp(offer.sdp.toStdString());
    c.send(stray);
    ASSERT_TRUE(waitUntil([&] { return c.server.faults.size() == 3; }, 5s));
    EXPECT_EQ(c.server.faults.last(), "an answer without an offer");
    publisher->close();
}

// A toy client that answers the server's offer with its publisher connection's description.
TEST(LiveMedia, TheServersOfferAnsweredOnThePublisherConnectionGetsNoMedia)
{
    ToyClient c;
    c.server.people = {{.sid = "PA_a", .identity = "ann", .name = "Ann", .video = true}};
    c.open();
    ASSERT_TRUE(waitUntil([&] { return c.has(quillmar::room::SignalResponse::kOffer); }, 10s));

    // Published in order: announced, then offered; the server answers.
    auto publisher = c.peers.create({});
    auto stream = run(c.pictures.getUserMedia(MediaRequest{.audio = false, .video = true}));
    publisher->addTrack(stream->tracks.first());
    quillmar::room::SignalRequest add;
    add.mutable_add_track()->set_cid(publisher->offeredTrackId(*stream->tracks.first()).toStdString());
    add.mutable_add_track()->set_type(quillmar::room::VIDEO);
    c.send(add);
    const SessionDescription offer = run(publisher->createOffer(false));
    run(publisher->setLocalDescription(offer));
    quillmar::room::SignalRequest offered;
    offered.mutable_offer()->set_type("offer");
    offered.mutable_offer()->set_sdp(offer.sdp.toStdString());
    c.send(offered);
    ASSERT_TRUE(waitUntil([&] { return c.has(quillmar::room::SignalResponse::kAnswer); }, 10s));
    EXPECT_TRUE(c.server.faults.isEmpty()) << c.server.faults.join("; ").toStdString();

    // The server's offer "answered" with the publisher connection's own description.
    quillmar::room::SignalRequest wrong;
    wrong.mutable_answer()->set_type("answer");
    wrong.mutable_answer()->set_sdp(offer.sdp.toStdString());
    c.send(wrong);
    ASSERT_TRUE(waitUntil([&] { return !c.server.faults.isEmpty(); }, 5s));
    EXPECT_EQ(c.server.faults.first(), "the subscriber's offer answered on the publisher connection");
    EXPECT_EQ(c.server.faults.size(), 1) << "not taken as the subscriber's answer";
    publisher->close();
}
