// Two call controllers with real peer connections (webrtcbin over libnice) call each other over
// loopback through the scripted call relay: no STUN, no TURN, candidates on 127.0.0.1 only.
#include "api/ApiClient.h"
#include "calls/CallLineWatch.h"
#include "calls/CallService.h"
#include "platform/GstMediaSource.h"
#include "platform/GstPeerConnection.h"
#include "state/ChatStore.h"

#include "support/CallRelay.h"
#include "support/FakeMediaCache.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QDir>
#include <QJsonDocument>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Real peer connections, kept where the test can count their frames and drop their packets.
class KeptPeers : public PeerConnectionFactory {
public:
    std::unique_ptr<PeerConnection> create(const QJsonObject &configuration) override
    {
        GstPeerOptions options;
        options.localAddresses = {QStringLiteral("127.0.0.1")};
        options.silent = true;
        options.offerVideoCodec = offerCodec;
        auto made = std::make_unique<GstPeerConnection>(configuration, options);
        last = made.get();
        return made;
    }
    QPointer<GstPeerConnection> last;
    QString offerCodec = QStringLiteral("VP8");
};

struct Side {
    std::unique_ptr<ApiClient> api;
    FakeMediaCache media;
    std::unique_ptr<ChatStore> store;
    std::unique_ptr<CallService> calls;
    KeptPeers *peers = nullptr;
    QList<QJsonObject> notes;
    QObject owner;

    int frames(const QString &kind) const { return peers->last ? peers->last->framesReceived(kind) : 0; }
    QJsonObject lastNote(const QString &name) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
            if (it->value("ev") == name)
                return *it;
        }
        return {};
    }
    int notesNamed(const QString &name) const
    {
        return int(std::count_if(notes.begin(), notes.end(), [&](const QJsonObject &n) { return n.value("ev") == name; }));
    }
};

int countEntries(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// Open files of this process but its TCP connections (the HTTP clients keep a pool of those, as
// many as the load asked for); UDP sockets, pipes and event files all count.
int countFiles()
{
    QSet<QString> tcp;
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines.mid(1)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 9)
                tcp.insert(QString::fromLatin1(fields[9]));
        }
    }
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        const QString name = target.isEmpty() ? QFileInfo(fds.filePath(fd)).symLinkTarget() : target;
        if (name.contains(QLatin1String("socket:[")) &&
            tcp.contains(name.section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0)))
            continue;
        ++count;
    }
    return count;
}

class RealCall : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8()); }

    void TearDown() override
    {
        for (Side *side : {&ann, &bob}) {
            side->calls.reset();
            side->store.reset();
        }
    }

    void make(Side &side, const QString &token, qint64 userId, CallTimings timings)
    {
        side.api = std::make_unique<ApiClient>(false, nullptr, [token](bool) -> QCoro::Task<std::optional<QString>> {
            co_return token;
        });
        side.store = std::make_unique<ChatStore>(*side.api, side.media);
        CallParts parts;
        auto peers = std::make_unique<KeptPeers>();
        side.peers = peers.get();
        parts.peers = std::move(peers);
        parts.timings = timings;
        if (quality)
            parts.quality = quality(side);
        side.calls = std::make_unique<CallService>(*side.api, *side.store, std::move(parts));
        QObject::connect(side.calls.get(), &CallService::noted, [&side](const QJsonObject &note) { side.notes << note; });
        side.calls->start(userId, &side.owner);
    }

    // The statistics watcher of each side (none: the controller's inert default).
    std::function<std::unique_ptr<CallQuality>(Side &)> quality;

    void makeBoth(std::chrono::milliseconds giveUp = 15s, std::chrono::milliseconds statsEvery = 8s)
    {
        CallTimings t;
        t.statsFirst = std::min<std::chrono::milliseconds>(2s, statsEvery);
        t.statsEvery = statsEvery;
        t.poll = 100ms;
        t.pollSlowTicks = 3;
        t.dropDelay = 500ms;
        t.stillDown = 1s;
        t.restartSpacing = 1s;
        t.giveUp = giveUp;
        t.endDisplay = 300ms;
        make(ann, "tok-ann", 1, t);
        make(bob, "tok-bob", 2, t);
    }

    // Ann calls Bob; Bob answers by the call's id; both reach active.
    qint64 callBob(bool video)
    {
        PublicUser user;
        user.id = 2;
        user.name = "Bob";
        run(ann.calls->placeCall(user, video));
        const qint64 id = relay.lastCallId();
        EXPECT_EQ(ann.calls->phase(), CallPhase::outgoing);
        run(bob.calls->accept(id));
        EXPECT_TRUE(waitUntil([&] {
            return ann.calls->phase() == CallPhase::active && bob.calls->phase() == CallPhase::active;
        }, 15s)) << "ann " << callPhaseName(ann.calls->phase()).toStdString() << ", bob "
                 << callPhaseName(bob.calls->phase()).toStdString();
        return id;
    }

    // Both sides' frames of `kind` grow within the limit.
    // A real call's first video frames can take many seconds on a machine running the whole suite.
    bool framesFlow(const QString &kind, std::chrono::milliseconds limit = 5s)
    {
        const int annBefore = ann.frames(kind);
        const int bobBefore = bob.frames(kind);
        return waitUntil([&] { return ann.frames(kind) > annBefore + 5 && bob.frames(kind) > bobBefore + 5; }, limit);
    }

    bool bothOver(std::chrono::milliseconds limit = 10s)
    {
        return waitUntil([&] {
            return ann.calls->phase() == CallPhase::ended || ann.calls->phase() == CallPhase::idle;
        }, limit) && waitUntil([&] {
            return bob.calls->phase() == CallPhase::ended || bob.calls->phase() == CallPhase::idle;
        }, limit);
    }

    FakeService service;
    CallRelay relay{service, {{"tok-ann", 1, "Ann"}, {"tok-bob", 2, "Bob"}}};
    Side ann;
    Side bob;
};

} // namespace

TEST_F(RealCall, AVideoCallCarriesSoundAndPictureBothWaysAndSurvivesARestart)
{
    makeBoth();
    const qint64 id = callBob(true);
    EXPECT_TRUE(framesFlow("audio"));
    EXPECT_TRUE(framesFlow("video"));
    EXPECT_TRUE(ann.calls->peerCameraOn());
    EXPECT_EQ(relay.call(id)->actions.first(), "2 accept");
    EXPECT_EQ(relay.call(id)->actions.count("1 ping") + relay.call(id)->actions.count("2 ping"), 0); // every 15 s

    // Bob asks for a restart; Ann restarts ICE with a new offer and the media keep coming.
    relay.inject(id, 1, "media", QJsonObject{{"camera_off", false}, {"front", true}, {"restart_please", true}});
    ASSERT_TRUE(waitUntil([&] { return ann.notesNamed("ice_restart") == 1; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return bob.notesNamed("signal") >= 2; }, 5s)); // the first offer and the restart's
    waitUntil([] { return false; }, 500ms);
    EXPECT_TRUE(framesFlow("audio"));
    EXPECT_TRUE(framesFlow("video"));
    EXPECT_EQ(ann.calls->phase(), CallPhase::active);
    EXPECT_EQ(bob.calls->phase(), CallPhase::active);
    EXPECT_EQ(ann.notesNamed("ice_restart_error") + ann.notesNamed("signal_error") + bob.notesNamed("signal_error"), 0);

    // Hanging up ends both.
    run(ann.calls->hangUp());
    EXPECT_TRUE(bothOver());
    EXPECT_TRUE(bob.calls->status().startsWith("Call ended · 0:0")) << bob.calls->status().toStdString();
    EXPECT_EQ(relay.call(id)->state, "ended");
    // The closing note names what of the configuration webrtcbin has no place for.
    EXPECT_EQ(ann.lastNote("end").value("unmapped").toArray(),
              (QJsonArray{"continualGatheringPolicy", "iceCandidatePoolSize"}));
}

namespace {

// A watcher that trusts webrtcbin's frame counts, which it does not give.
class TrustingWatch : public CallQuality {
public:
    QCoro::Task<> noteStats(PeerConnection &pc, CallWatch &call) override
    {
        QList<StatsReport> reports = co_await pc.statistics();
        for (StatsReport &report : reports) {
            report.values.remove("framesDecoded");
            report.values.remove("framesEncoded");
        }
        const QJsonObject stats = CallLineWatch::statsNote(reports, call.video(), call.cameraOff(), call.peerCameraOn());
        call.note("stats", stats);
        co_await CallLineWatch::watchVideo(stats, call);
    }
};

} // namespace

TEST_F(RealCall, AHealthyVideoCallIsNeverRepairedAndItsEncoderTakesTheCap)
{
    // Ann watches with webrtcbin's counts alone, Bob with the watcher's own.
    quality = [this](Side &side) -> std::unique_ptr<CallQuality> {
        if (&side == &ann)
            return std::make_unique<TrustingWatch>();
        return std::make_unique<CallLineWatch>();
    };
    makeBoth(15s, 300ms);
    callBob(true);
    ASSERT_TRUE(framesFlow("video", 20s));
    GstPeerConnection *pc = bob.peers->last;
    ASSERT_TRUE(pc);
    // Capped at the connection; a lower cap reaches the encoder and reads back.
    EXPECT_EQ(pc->videoBitrate(), 900000);
    const QList<RtpSenderInfo> senders = pc->senders();
    const auto video = std::find_if(senders.begin(), senders.end(), [](const RtpSenderInfo &s) { return s.trackKind == "video"; });
    ASSERT_NE(video, senders.end());
    EXPECT_EQ(video->encodings.value(0).maxBitrate, 900000);
    pc->setEncodings(int(video - senders.begin()), {RtpEncoding{200000}});
    EXPECT_EQ(pc->videoBitrate(), 200000);
    EXPECT_EQ(pc->senders().value(int(video - senders.begin())).encodings.value(0).maxBitrate, 200000);

    ASSERT_TRUE(waitUntil([&] { return bob.notesNamed("stats") >= 10; }, 15s));
    EXPECT_EQ(bob.notesNamed("video_fix"), 0) << QJsonDocument(bob.lastNote("video_fix")).toJson().toStdString();
    EXPECT_EQ(bob.calls->cameraRestarts(), 0);
    const QJsonObject stats = bob.lastNote("stats");
    EXPECT_GT(stats.value("v_decoded").toInt(), 0) << QJsonDocument(stats).toJson().toStdString();
    EXPECT_GT(stats.value("v_encoded").toInt(), 0);
    EXPECT_TRUE(stats.value("local").toString().startsWith("host/")) << QJsonDocument(stats).toJson().toStdString();
    EXPECT_GT(stats.value("a_recv").toInt(), 0);
    EXPECT_GT(stats.value("v_recv").toInt(), 0);
    EXPECT_EQ(stats.value("v_codec_out"), "video/VP8");
    EXPECT_TRUE(stats.value("rtt").isDouble());
    // The trusting watcher repairs a healthy call over counts that are not there.
    EXPECT_GT(ann.notesNamed("video_fix"), 0);
    run(ann.calls->hangUp());
    EXPECT_TRUE(bothOver());
}

TEST_F(RealCall, AnOfferWithoutVp8IsAnsweredInH264)
{
    makeBoth();
    ann.peers->offerCodec = "H264";
    const qint64 id = callBob(true);
    EXPECT_TRUE(framesFlow("video", 20s)) << ann.frames("video") << " " << bob.frames("video");
    EXPECT_TRUE(framesFlow("audio"));
    QString answer;
    for (const auto &signal : relay.call(id)->signals_) {
        if (signal.kind == "answer")
            answer = signal.data.value("sdp").toString();
    }
    EXPECT_TRUE(answer.contains("H264/90000")) << answer.toStdString();
    EXPECT_FALSE(answer.contains("VP8/90000"));
}

TEST_F(RealCall, CandidatesWithoutTheirLineIndexFindTheirLineByMid)
{
    makeBoth();
    relay.stripLineIndex = true;
    callBob(false);
    EXPECT_TRUE(framesFlow("audio"));
    EXPECT_EQ(ann.notesNamed("signal_error") + bob.notesNamed("signal_error"), 0);
}

TEST_F(RealCall, ADroppedPathShowsReconnectingRestartsAndRecovers)
{
    makeBoth();
    callBob(false);
    ASSERT_TRUE(framesFlow("audio"));
    bob.peers->last->setDropIncoming(true);
    ASSERT_TRUE(waitUntil([&] { return bob.calls->status() == "Reconnecting…"; }, 5s));
    EXPECT_EQ(bob.calls->phase(), CallPhase::active);
    EXPECT_EQ(ann.calls->status(), "");
    ASSERT_TRUE(waitUntil([&] { return bob.notesNamed("ice_restart") >= 1 && ann.notesNamed("ice_restart") >= 1; }, 5s));
    waitUntil([] { return false; }, 1s); // five seconds of drop in all
    bob.peers->last->setDropIncoming(false);
    EXPECT_TRUE(waitUntil([&] { return bob.calls->status().isEmpty(); }, 5s));
    EXPECT_TRUE(framesFlow("audio"));
    EXPECT_EQ(bob.calls->phase(), CallPhase::active);
}

TEST_F(RealCall, ADropPastTheGiveUpEndsTheCallOnBothSides)
{
    // The give-up also bounds the setup, so it stays long enough for a busy machine to connect.
    makeBoth(5s);
    const qint64 id = callBob(false);
    ASSERT_TRUE(framesFlow("audio"));
    bob.peers->last->setDropIncoming(true);
    ASSERT_TRUE(waitUntil([&] { return bob.calls->phase() == CallPhase::ended; }, 20s));
    EXPECT_EQ(bob.calls->status(), "Connection lost");
    EXPECT_TRUE(bothOver());
    EXPECT_TRUE(relay.call(id)->actions.contains("2 hangup"));
}

TEST_F(RealCall, TwentyCallsInARowLeaveNoPipelineThreadOrFileBehind)
{
    makeBoth();
    const auto oneCall = [&] {
        callBob(false);
        run(bob.calls->hangUp());
        ASSERT_TRUE(waitUntil([&] {
            return ann.calls->phase() == CallPhase::idle && bob.calls->phase() == CallPhase::idle;
        }, 10s));
    };
    oneCall();
    waitUntil([] { return false; }, 300ms);
    const int threads = countEntries("/proc/self/task");
    const int files = countFiles();
    for (int i = 1; i < 20; ++i) {
        SCOPED_TRACE(i);
        oneCall();
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(waitUntil([] { return GstPeerConnection::livePipelines() == 0; }, 2s));
    EXPECT_TRUE(waitUntil([&] { return countEntries("/proc/self/task") <= threads; }, 5s))
        << countEntries("/proc/self/task") << " threads, " << threads << " after the first call";
    EXPECT_TRUE(waitUntil([&] { return countFiles() <= files; }, 5s))
        << countFiles() << " files, " << files << " after the first call";
}

namespace {

// Capture devices made of test sources: one microphone and two cameras per side (each side its
// own, as a camera is held by one track at a time in the process).
class TestDevices : public CaptureDevices {
public:
    explicit TestDevices(QString side) : m_side(std::move(side)) {}
    QList<CaptureDevice> list(const QString &kind) override
    {
        if (kind == "audio")
            return {{m_side + "-mic", kind, "audiotestsrc is-live=true volume=0.05"}};
        return {{m_side + "-cam0", kind, "videotestsrc is-live=true pattern=ball"},
                {m_side + "-cam1", kind, "videotestsrc is-live=true pattern=snow"}};
    }

private:
    QString m_side;
};

class DeviceCall : public RealCall {
protected:
    void makeWithDevices()
    {
        CallTimings t;
        t.poll = 100ms;
        t.pollSlowTicks = 3;
        t.endDisplay = 300ms;
        for (auto [side, token, id] : {std::tuple{&ann, "tok-ann", 1}, std::tuple{&bob, "tok-bob", 2}}) {
            side->api = std::make_unique<ApiClient>(false, nullptr, [token = QString(token)](bool) -> QCoro::Task<std::optional<QString>> {
                co_return token;
            });
            side->store = std::make_unique<ChatStore>(*side->api, side->media);
            CallParts parts;
            auto peers = std::make_unique<KeptPeers>();
            side->peers = peers.get();
            parts.peers = std::move(peers);
            parts.media = std::make_unique<GstMediaSource>(std::make_shared<TestDevices>(id == 1 ? "ann" : "bob"), 300ms);
            parts.timings = t;
            side->calls = std::make_unique<CallService>(*side->api, *side->store, std::move(parts));
            Side *kept = side;
            QObject::connect(side->calls.get(), &CallService::noted, [kept](const QJsonObject &note) { kept->notes << note; });
            side->calls->start(id, &side->owner);
        }
        // The service's live events, handed to each side's store in arrival order.
        relay.pushEvent = [this](qint64 to, const QJsonObject &event) {
            Side *side = to == 1 ? &ann : &bob;
            QTimer::singleShot(0, side->store.get(), [side, event] { Q_EMIT side->store->callEvent(event); });
        };
    }

    int signalsVia(const Side &side, const QString &via) const
    {
        return int(std::count_if(side.notes.begin(), side.notes.end(), [&](const QJsonObject &n) {
            return n.value("ev") == "signal" && n.value("via") == via;
        }));
    }
};

} // namespace

TEST_F(DeviceCall, CapturedMediaReachBothRenderersAndACameraRestartKeepsThePictureComing)
{
    makeWithDevices();
    PublicUser user;
    user.id = 2;
    user.name = "Bob";
    run(ann.calls->placeCall(user, true));
    const qint64 id = relay.lastCallId();
    // The live event rings Bob; he answers from there.
    ASSERT_TRUE(waitUntil([&] { return bob.calls->phase() == CallPhase::incoming; }));
    run(bob.calls->accept(id, true));
    ASSERT_TRUE(waitUntil([&] { return ann.calls->phase() == CallPhase::active && bob.calls->phase() == CallPhase::active; }, 15s));
    ASSERT_TRUE(framesFlow("video", 20s));
    // Frames reach the renderers: each side's preview and the other side's picture.
    for (Side *side : {&ann, &bob}) {
        EXPECT_TRUE(waitUntil([&] { return side->calls->remoteRenderer().pushed() > 5 && side->calls->localRenderer().pushed() > 5; }));
        EXPECT_FALSE(side->calls->remoteRenderer().frame().isNull());
        EXPECT_EQ(side->calls->localRenderer().frame().size(), QSize(640, 480));
    }
    // Signals came by both roads; each was applied once.
    EXPECT_GT(signalsVia(bob, "live"), 0);
    EXPECT_EQ(ann.notesNamed("signal_error") + bob.notesNamed("signal_error"), 0);
    EXPECT_EQ(ann.notesNamed("answered_elsewhere"), 0);

    // Camera off on Ann's side: Bob sees it off, then on again.
    ann.calls->toggleCamera();
    ASSERT_TRUE(waitUntil([&] { return !bob.calls->peerCameraOn(); }));
    ann.calls->toggleCamera();
    ASSERT_TRUE(waitUntil([&] { return bob.calls->peerCameraOn(); }));

    // Bob asks Ann for help with her video: her camera restarts, the old camera is let go.
    relay.inject(id, 1, "media", QJsonObject{{"camera_off", false}, {"front", true}, {"video_help", true}});
    ASSERT_TRUE(waitUntil([&] { return ann.calls->cameraRestarts() == 1; }));
    waitUntil([] { return false; }, 800ms); // past the camera's wait: the same camera is not waited for
    EXPECT_EQ(ann.notesNamed("video_fix_error"), 0);
    EXPECT_TRUE(GstMediaSource::heldCameras().contains("ann-cam0"));
    EXPECT_EQ(GstMediaSource::heldCameras().count(), 2); // one camera each
    EXPECT_TRUE(framesFlow("video", 20s));

    // A switch takes the other camera and tells Bob.
    run(ann.calls->switchCamera());
    EXPECT_FALSE(ann.calls->frontCamera());
    EXPECT_TRUE(GstMediaSource::heldCameras().contains("ann-cam1"));
    EXPECT_FALSE(GstMediaSource::heldCameras().contains("ann-cam0"));
    ASSERT_TRUE(waitUntil([&] { return !bob.calls->peerFrontCamera(); }));
    EXPECT_TRUE(framesFlow("video", 20s));

    run(ann.calls->hangUp());
    EXPECT_TRUE(bothOver());
    EXPECT_TRUE(GstMediaSource::heldCameras().isEmpty());
}
