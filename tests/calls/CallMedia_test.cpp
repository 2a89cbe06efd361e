// The local media of a call over the fake peer connection and media source: toggles, the
// camera restart (and one that outlives its call), and the stepwise release with its watch.
#include "CallFixture.h"

#include "platform/GstMediaSource.h"

#include <QElapsedTimer>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Its make() hides the one of the fixture, so tests here get the longer clocks set below unless
// they name the base class.
class CallMedia : public CallFixture {
public:
    // The 20 s clocks keep an unanswered call from ending during a test's waits. The watch after a
    // release ticks every 10 s by default, so it stays quiet unless a test passes a shorter tick.
    CallService &make(std::chrono::milliseconds watchTick = 10s)
    {
        CallTimings t = shortClocks();
        t.noAnswer = 20s;
        t.giveUp = 20s;
        t.releaseWatchTick = watchTick;
        return CallFixture::make(t);
    }

    // Call 9 to Bob as a video call, answered and connected.
    FakePeerConnection &activeVideo()
    {
        // The same steps as active9(), but with video asked for, so the peer connection gets a
        // camera track as well.
        calls->placeCall(bob(), true);
        EXPECT_TRUE(waitUntil([&] { return peers->last() != nullptr; }));
        FakePeerConnection &pc = *peers->last();
        pollState = "active";
        EXPECT_TRUE(waitUntil([&] { return sentKinds().contains("offer"); }));
        pollSignal("answer", QJsonObject{{"type", "answer"}, {"sdp", "v=0 answer"}}, 1);
        EXPECT_TRUE(waitUntil([&] { return pc.log.contains("remote answer"); }));
        Q_EMIT pc.connectionState(PeerState::Connected);
        return pc;
    }

    // Returns the shared tracks themselves, so that tests can compare them by identity and still
    // look at one after it was replaced.
    QList<std::shared_ptr<LocalTrack>> videoTracks(FakePeerConnection &pc) const
    {
        QList<std::shared_ptr<LocalTrack>> found;
        for (const auto &track : pc.tracks) {
            if (track->kind == "video")
                found << track;
        }
        return found;
    }

    // Unwraps the data of each sent "media" signal and keeps the order of sending.
    QList<QJsonObject> mediaSignals() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &signal : sentSignals()) {
            if (signal.value("kind") == "media")
                found << signal.value("data").toObject();
        }
        return found;
    }

    // Plays the other side reporting that its own camera is on but that it gets no picture.
    // Callers pass rising numbers from 2, since the answer already used 1.
    void askForVideoHelp(qint64 n) { liveSignal("media", QJsonObject{{"camera_off", false}, {"front", true}, {"video_help", true}}, n); }
};

} // namespace

TEST_F(CallMedia, TogglesSwitchTheTracksAndTellTheOtherSideOnlyOfTheCamera)
{
    // A voice call: no video track, no preview, and switching cameras does nothing.
    {
        // The block ends the voice call before the second make() replaces its controller, so its
        // references cannot be used by mistake further down.
        CallService &calls = make();
        FakePeerConnection &pc = active9();
        EXPECT_EQ(videoTracks(pc).size(), 0);
        EXPECT_EQ(pc.localRenderer, nullptr);
        // The remote renderer is attached in a voice call too, while the local one stays unset
        // because there is no picture to preview.
        EXPECT_EQ(pc.remoteRenderer, &calls.remoteRenderer());
        run(calls.switchCamera());
        EXPECT_TRUE(calls.frontCamera());
        run(calls.hangUp());
    }
    // The request log belongs to the fixture and outlives a controller. Without this, the offer of
    // the voice call would satisfy the wait for an offer in activeVideo().
    service.clearRequests();
    CallService &calls = make();
    FakePeerConnection &pc = activeVideo();
    EXPECT_EQ(pc.localRenderer, &calls.localRenderer());
    EXPECT_TRUE(calls.localRenderer().mirrored());
    EXPECT_EQ(media->requests.value(0).video, true);

    calls.toggleMute();
    // Muting disables the track in place and does not remove it, so the connection keeps the same
    // tracks.
    EXPECT_FALSE(pc.tracks.value(0)->enabled);
    settle(100ms);
    EXPECT_TRUE(mediaSignals().isEmpty()); // muting is not told

    calls.toggleCamera();
    EXPECT_FALSE(videoTracks(pc).value(0)->enabled);
    calls.toggleCamera();
    EXPECT_TRUE(videoTracks(pc).value(0)->enabled);
    // Both signals are awaited before either is read. Their order matters, since the last one
    // leaves the other side believing the camera is on.
    ASSERT_TRUE(waitUntil([&] { return mediaSignals().size() == 2; }));
    EXPECT_EQ(mediaSignals()[0].value("camera_off"), QJsonValue(true));
    EXPECT_EQ(mediaSignals()[1].value("camera_off"), QJsonValue(false));
}

TEST_F(CallMedia, ACameraRestartReplacesTheVideoTrackTwiceAtMost)
{
    CallService &calls = make();
    FakePeerConnection &pc = activeVideo();
    // Holding the first track keeps it alive after its replacement, so its stopped flag can still
    // be read.
    const std::shared_ptr<LocalTrack> first = videoTracks(pc).value(0);
    ASSERT_TRUE(first);

    askForVideoHelp(2);
    // Both are awaited, because the count alone does not show that the new track has reached the
    // peer connection.
    ASSERT_TRUE(waitUntil([&] { return calls.cameraRestarts() == 1 && pc.log.contains("replace video"); }));
    settle(50ms);
    // One video track is sent, the new one; the old one is stopped; the request was video only.
    ASSERT_EQ(videoTracks(pc).size(), 1);
    EXPECT_NE(videoTracks(pc)[0], first);
    EXPECT_TRUE(first->stopped);
    EXPECT_FALSE(videoTracks(pc)[0]->stopped);
    // The microphone is not asked for again, so the sound is not touched by a camera restart.
    EXPECT_EQ(media->requests.last().audio, false);
    EXPECT_EQ(media->requests.last().video, true);
    // The note carries the number of the restart and its reason, here that the other side asked.
    EXPECT_EQ(notesNamed("video_fix").value(0).value("n"), QJsonValue(1));
    EXPECT_EQ(notesNamed("video_fix").value(0).value("why"), QJsonValue("peer_asked"));

    askForVideoHelp(3);
    ASSERT_TRUE(waitUntil([&] { return calls.cameraRestarts() == 2; }));
    settle(50ms);
    askForVideoHelp(4); // a third: ignored
    settle(150ms);
    EXPECT_EQ(calls.cameraRestarts(), 2);
    EXPECT_EQ(pc.log.count("replace video"), 2);
    // One acquisition for the call and one for each of the two restarts; the third request did not
    // even open the camera.
    EXPECT_EQ(media->made, 3);
}

TEST_F(CallMedia, ARestartWithTheCameraOffIsIgnored)
{
    CallService &calls = make();
    FakePeerConnection &pc = activeVideo();
    // With the camera switched off by the user a missing picture is expected, so the request must
    // not turn it on again.
    calls.toggleCamera();
    askForVideoHelp(2);
    settle(150ms);
    EXPECT_EQ(calls.cameraRestarts(), 0);
    EXPECT_FALSE(pc.log.contains("replace video"));
    // Only the acquisition that started the call was made.
    EXPECT_EQ(media->made, 1);
}

TEST_F(CallMedia, ARestartThatOutlivesItsCallLetsItsCameraGoAndLeavesTheNextCallAlone)
{
    CallService &calls = make();
    FakePeerConnection &old = activeVideo();
    // Set once the call has its own camera, so that only the restart's acquisition is held back.
    media->hold = true;
    askForVideoHelp(2);
    // Shows that the restart is already inside its acquisition. Hanging up earlier could end the
    // call before the restart began, and the test would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return media->waiting; }));
    run(calls.hangUp());
    // The ended call is displayed for 300 ms before the phase returns to idle, and only then is
    // the next call placed.
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }, 2s));

    // The next call starts while the old restart still waits for its camera.
    media->hold = false;
    // The old offer, answer and state are removed, otherwise the new call could take the answer of
    // the old one and leave the outgoing phase.
    service.clearRequests();
    polled = QJsonArray();
    pollState = "ringing";
    calls.placeCall(bob(), true);
    ASSERT_TRUE(waitUntil([&] { return peers->made.size() == 2 && peers->last() != &old; }));
    FakePeerConnection &next = *peers->last();
    // A copy of the shared pointers, so the later comparison finds a swapped track even if the
    // number of tracks stays the same.
    const QList<std::shared_ptr<LocalTrack>> sent = next.tracks;
    // Counted after the old call's own tracks were stopped, so the one added below can only be the
    // late camera.
    const int stoppedBefore = media->stoppedTracks;

    media->letGo();
    settle(150ms);
    EXPECT_EQ(media->stoppedTracks, stoppedBefore + 1); // the late camera, let go at once
    EXPECT_FALSE(next.log.contains("replace video"));
    EXPECT_EQ(next.tracks, sent);
    for (const auto &track : sent)
        EXPECT_FALSE(track->stopped);
    // The count belongs to the call: the restart begun in the old one does not use up any of the
    // new call's two.
    EXPECT_EQ(calls.cameraRestarts(), 0);
    EXPECT_EQ(calls.phase(), CallPhase::outgoing);
}

TEST_F(CallMedia, TheReleaseIsWrittenStepByStepAndItsWatchEndsByANewCallOrClearsTheTrail)
{
    // Twelve ticks of 20 ms take about a quarter of a second, well inside the 3 s wait.
    CallService &calls = make(20ms);
    activeVideo();
    // Drops the steps written while the call was set up, so the trail starts with the release.
    record.trail.clear();
    run(calls.hangUp());
    // The trail is cleared when the watch has run to its end, so this also marks the point where
    // the list is complete. The fake keeps the steps after counting the clear, which is why they
    // can be read below.
    ASSERT_TRUE(waitUntil([&] { return record.trailClears == 1; }, 3s));
    QStringList release;
    for (const QString &step : record.trail) {
        if (step.startsWith("release: ") || step.startsWith("after +"))
            release << step;
    }
    // The order is the point of the test: the renderers are detached before the connection closes,
    // the tracks stop after that, and the stream and the connection are disposed of last. A crash
    // or a hang can then be placed by the last step written.
    QStringList expected{"release: renderers",       "release: pc.close",      "release: track.stop audio",
                         "release: track.stop video", "release: stream.dispose", "release: pc.dispose",
                         "release: done"};
    // The labels count ticks as seconds, so they read +1s to +12s although a tick here lasts 20
    // ms.
    for (int s = 1; s <= 12; ++s)
        expected << QStringLiteral("after +%1s").arg(s);
    EXPECT_EQ(release, expected);
    EXPECT_EQ(media->stoppedTracks, 2);

}

TEST_F(CallMedia, ANewCallCutsTheWatchAfterAReleaseShort)
{
    // With 100 ms ticks and a 300 ms end display, about three ticks pass before the next call can
    // start.
    CallService &calls = make(100ms);
    active9();
    run(calls.hangUp());
    record.trail.clear();
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }, 2s)); // the end display: 300 ms
    calls.placeCall(bob(), false);
    // Long enough for all twelve ticks (1200 ms), so a watch that was not cut short would write
    // more than five and clear the trail.
    settle(1500ms);
    // At least one tick shows that the watch had begun; the upper bound of five leaves slack for
    // slow timers.
    EXPECT_GE(record.trail.filter("after +").size(), 1);
    EXPECT_LE(record.trail.filter("after +").size(), 5);
    // A watch that is cut short leaves the trail in place.
    EXPECT_EQ(record.trailClears, 0);
}

namespace {

// Devices whose presence and answers a test scripts.
class ScriptedDevices : public CaptureDevices {
public:
    // An absent device is an empty list here, while a device that is listed but cannot be used
    // gets its reason from check(). The id "cam" is the name that heldCameras() later shows.
    QList<CaptureDevice> list(const QString &kind) override
    {
        if (kind == "audio")
            return microphones ? QList<CaptureDevice>{{"mic", kind, "audiotestsrc is-live=true"}} : QList<CaptureDevice>{};
        return cameras ? QList<CaptureDevice>{{"cam", kind, "videotestsrc is-live=true"}} : QList<CaptureDevice>{};
    }
    std::optional<MediaDeviceError::Why> check(const CaptureDevice &device) override
    {
        return device.kind == "audio" ? microphone : camera;
    }
    bool microphones = true;
    bool cameras = true;
    // An empty value means that the device opens without trouble.
    std::optional<MediaDeviceError::Why> microphone;
    std::optional<MediaDeviceError::Why> camera;
};

} // namespace

TEST_F(CallMedia, AMissingDeviceLetsTheCallGoOnAndOtherDeviceFailuresSayWhy)
{
    using Why = MediaDeviceError::Why;
    struct Case {
        const char *name;
        bool video;
        std::function<void(ScriptedDevices &)> script;
        CallPhase phase;
        QString status;
        QString detail;
        QStringList sent; // the tracks the peer connection got, by kind and source
    };
    // The cases fall into two groups. A missing microphone is replaced by silence, and a missing
    // or busy camera turns the call into a voice call, so these go on with a line that names the
    // device. A refused device or a busy microphone ends the call, because no useful sound or
    // permission is left to go on with.
    const QList<Case> cases = {
        {"no microphone: silence goes out", false, [](ScriptedDevices &d) { d.microphones = false; }, CallPhase::outgoing,
         "Calling…", "No microphone found", {"audio silence"}},
        {"a microphone the sound server does not open", false, [](ScriptedDevices &d) { d.microphone = Why::absent; },
         CallPhase::outgoing, "Calling…", "No microphone found", {"audio silence"}},
        {"no camera: a voice call", true, [](ScriptedDevices &d) { d.cameras = false; }, CallPhase::outgoing, "Calling…",
         "No camera found", {"audio device"}},
        {"the camera busy: a voice call", true, [](ScriptedDevices &d) { d.camera = Why::busy; }, CallPhase::outgoing,
         "Calling…", "The camera is in use by another app", {"audio device"}},
        {"neither", true, [](ScriptedDevices &d) { d.microphones = d.cameras = false; }, CallPhase::outgoing, "Calling…",
         "No microphone or camera found", {"audio silence"}},
        {"the microphone refused", false, [](ScriptedDevices &d) { d.microphone = Why::refused; }, CallPhase::ended,
         "Allow the microphone to make calls", "", {}},
        {"the microphone busy", false, [](ScriptedDevices &d) { d.microphone = Why::busy; }, CallPhase::ended,
         "Couldn't start the call", "The microphone is in use by another app", {}},
        {"the camera refused", true, [](ScriptedDevices &d) { d.camera = Why::refused; }, CallPhase::ended,
         "Allow the camera and microphone to make video calls", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The service is shared by the cases, so a "failed" from an earlier one would otherwise
        // count for this one.
        service.clearRequests();
        auto devices = std::make_shared<ScriptedDevices>();
        c.script(*devices);
        // Built by hand because the media source has to be swapped before the controller takes the
        // parts. The fake source is out of use from here on, so this test does not look at media.
        // The 200 ms is the bound on waiting for a held camera.
        CallParts parts = fakeCallParts(record, peers, media, shortClocks());
        parts.media = std::make_unique<GstMediaSource>(devices, 200ms);
        calls = std::make_unique<CallService>(*api, *store, std::move(parts));
        calls->start(1, &owner);
        run(calls->placeCall(bob(), c.video));
        EXPECT_EQ(calls->phase(), c.phase);
        EXPECT_EQ(calls->status(), c.status);
        EXPECT_EQ(calls->detail(), c.detail);
        if (c.phase == CallPhase::ended) {
            // Told as failed, so the chat keeps the call as one that failed.
            ASSERT_TRUE(waitUntil([&] { return actions().contains("failed"); }));
            EXPECT_FALSE(actions().contains("hangup"));
            // The devices are opened before the peer connection is made, so a failure there leaves
            // no connection behind.
            EXPECT_EQ(peers->made.size(), 0);
        } else {
            EXPECT_FALSE(calls->video()) << "without a camera the call goes on as voice";
            // The expected value is taken from the detail text: "No microphone or camera found"
            // counts as missing, "No camera found" does not.
            EXPECT_EQ(calls->microphoneMissing(), c.detail.contains("microphone"));
            ASSERT_NE(peers->last(), nullptr);
            QStringList sent;
            for (const auto &track : peers->last()->tracks)
                sent << track->kind + " " + track->source;
            EXPECT_EQ(sent, c.sent);
            // Time for a wrong "failed" or "hangup" to arrive. The ping clock of 10 s keeps the
            // list empty otherwise.
            settle(50ms);
            EXPECT_TRUE(actions().isEmpty()) << actions().join(", ").toStdString();
            run(calls->hangUp());
            EXPECT_EQ(calls->detail(), "") << "the end display has no device line";
        }
        // The list of held cameras is static and outlives each source, so a camera left in it
        // would make a later case wait and then find it busy.
        EXPECT_TRUE(GstMediaSource::heldCameras().isEmpty());
    }
}

TEST_F(CallMedia, ACameraStillHeldByAReleaseIsWaitedForWithinTheBound)
{
    auto devices = std::make_shared<ScriptedDevices>();
    // The bound of 400 ms lies well above the 150 ms after which the first stream is released
    // below.
    GstMediaSource source(devices, 400ms);
    MediaRequest video;
    video.video = true;
    std::shared_ptr<LocalStream> first = run(source.getUserMedia(video));
    ASSERT_EQ(GstMediaSource::heldCameras(), QStringList{"cam"});

    // Let go 150 ms later: the next acquisition gets the camera.
    QTimer::singleShot(150ms, [&] { first->release(); });
    // Begins while the first stream still holds the camera and completes once the timer releases
    // it, before the bound runs out.
    std::shared_ptr<LocalStream> second = run(source.getUserMedia(video));
    EXPECT_EQ(second->tracksOf("video").size(), 1);

    // Never let go: busy after the bound.
    QElapsedTimer waited;
    waited.start();
    try {
        // The second stream still holds the camera and nothing will release it, so this must
        // throw; the line after it is reached only if it does not.
        run(source.getUserMedia(video));
        ADD_FAILURE() << "the camera was handed out twice";
    } catch (const MediaDeviceError &error) {
        EXPECT_EQ(error.why(), MediaDeviceError::Why::busy);
    }
    // The error has to come after the full bound and not at once, or a camera that is just being
    // released would be reported as busy.
    EXPECT_GE(waited.elapsed(), 400);
    // Released by hand so that the static list is empty for the tests that follow.
    second->release();
    EXPECT_TRUE(GstMediaSource::heldCameras().isEmpty());
}
