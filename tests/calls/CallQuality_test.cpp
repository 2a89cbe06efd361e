// The quality watcher: the statistics note, the line's judging and the video cap, the repairs of
// stalled video, and the one report of each call against the fake service.
#include "CallFixture.h"

#include "calls/CallLineWatch.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The controller as the watcher sees it, with what the watcher did to it.
class ScriptedCall : public CallWatch {
public:
    // Returned by reference, because the watcher keeps its streaks, limits and previous totals
    // here between runs.
    CallLine &line() override { return m_line; }
    bool video() const override { return isVideo; }
    bool active() const override { return isActive; }
    bool cameraOff() const override { return camOff; }
    bool peerCameraOn() const override { return peerCam; }
    bool weakConnection() const override { return weak; }
    // Counts the calls and not the changes, so setting the same value twice raises it by two.
    void setWeakConnection(bool value) override
    {
        weak = value;
        ++notified;
    }
    void note(const QString &ev, QJsonObject fields) override
    {
        // The name is stored under "ev", the same key that the controller's own notes use, and
        // would replace a field of that name.
        fields.insert("ev", ev);
        notes << fields;
    }
    void sendNotes() override { ++sent; }
    void showRemoteAgain() override { ++viewRepairs; }
    void askPeerForVideo() override { ++peerAsks; }
    // Finishes at once and records only the reason. No camera is involved, so a test sees the
    // decision of the watcher alone.
    QCoro::Task<> restartCamera(QString why) override
    {
        restarts << why;
        co_return;
    }

    bool isVideo = true;
    bool isActive = true;
    bool camOff = false;
    bool peerCam = true;
    bool weak = false;
    int notified = 0;
    int sent = 0;
    int viewRepairs = 0;
    int peerAsks = 0;
    QStringList restarts;
    QList<QJsonObject> notes;

    QList<QJsonObject> named(const QString &name) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &n : notes) {
            if (n.value("ev") == name)
                found << n;
        }
        return found;
    }

private:
    CallLine m_line;
};

// QJsonObject keeps its keys sorted, so equal objects give equal text whatever order they were
// written in, and a failed comparison prints both in full.
std::string text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

StatsReport report(const QString &id, const QString &type, QJsonObject values)
{
    return StatsReport{id, type, std::move(values)};
}

// One interval of audio as the stack reports it cumulatively.
QList<StatsReport> audio(double lost, double received, std::optional<double> rtt = std::nullopt)
{
    // The counts are totals since the start of the call, so a test adds up its intervals before it
    // passes them in. Without rtt the second report is missing altogether, which is not the same
    // as a round trip of zero.
    QList<StatsReport> reports{report("in-a", "inbound-rtp", {{"kind", "audio"}, {"packetsLost", lost}, {"packetsReceived", received}})};
    if (rtt)
        reports << report("rin", "remote-inbound-rtp", {{"kind", "audio"}, {"roundTripTime", *rtt}});
    return reports;
}

} // namespace

TEST(CallLineWatch, TheNoteReadsTheReportsByTheirNamesAndLeavesOutWhatIsMissing)
{
    // The failed pair comes first and is nominated, but the transport report names "pair", so the
    // local side must read relay/udp from l1 and not host/tcp from l2. The outbound audio report
    // names its kind as "mediaType", and the codec is reached only through codecId.
    const QList<StatsReport> reports = {
        report("pair-old", "candidate-pair", {{"state", "failed"}, {"nominated", true}, {"localCandidateId", "l2"}, {"remoteCandidateId", "r1"}}),
        report("pair", "candidate-pair", {{"localCandidateId", "l1"}, {"remoteCandidateId", "r1"}}),
        report("t", "transport", {{"selectedCandidatePairId", "pair"}}),
        report("l1", "local-candidate", {{"candidateType", "relay"}, {"protocol", "udp"}}),
        report("l2", "local-candidate", {{"candidateType", "host"}, {"protocol", "tcp"}}),
        report("r1", "remote-candidate", {{"candidateType", "srflx"}, {"protocol", "udp"}}),
        report("rin", "remote-inbound-rtp", {{"kind", "audio"}, {"roundTripTime", 0.25}}),
        report("in-a", "inbound-rtp", {{"kind", "audio"}, {"packetsLost", 3}, {"packetsReceived", 400}, {"jitter", 0.01}}),
        report("out-a", "outbound-rtp", {{"mediaType", "audio"}, {"packetsSent", 410}}),
        report("in-v", "inbound-rtp", {{"kind", "video"}, {"packetsReceived", 900}, {"framesDecoded", 120}, {"frameWidth", 640},
                                       {"frameHeight", 480}, {"codecId", "c1"}}),
        report("c1", "codec", {{"mimeType", "video/VP8"}}),
        report("out-v", "outbound-rtp", {{"kind", "video"}, {"packetsSent", 800}, {"framesEncoded", 118}}),
        report("src-v", "media-source", {{"kind", "video"}, {"width", 320}, {"height", 240}, {"framesPerSecond", 15}}),
    };
    // The flags say, in order, that this is a video call, that the own camera is not off and that
    // the other side's camera is on; the last two come back as cam_off and peer_cam.
    const QJsonObject made = CallLineWatch::statsNote(reports, true, false, true);
    // The chosen pair has no round trip of its own, so the 0.25 comes from the audio report of the
    // other side.
    const QJsonObject expected{{"local", "relay/udp"}, {"remote", "srflx/udp"}, {"rtt", 0.25}, {"a_lost", 3},
                               {"a_recv", 400}, {"a_jitter", 0.01}, {"a_sent", 410}, {"v_recv", 900},
                               {"v_decoded", 120}, {"v_size", "640x480"}, {"v_codec_in", "video/VP8"},
                               {"v_sent", 800}, {"v_encoded", 118}, {"cam", "320x240@15"},
                               {"cam_off", false}, {"peer_cam", true}};
    EXPECT_EQ(text(made), text(expected));

    // A pair that says it succeeded gives its own round trip, before the RTCP reports' one; voice
    // calls leave the camera keys out.
    const QJsonObject pair = CallLineWatch::statsNote(
        {report("p", "candidate-pair", {{"state", "succeeded"}, {"selected", true}, {"currentRoundTripTime", 0.04},
                                        {"localCandidateId", "l"}, {"remoteCandidateId", "r"}}),
         report("l", "local-candidate", {{"candidateType", "host"}, {"protocol", "udp"}}),
         report("r", "remote-candidate", {{"candidateType", "host"}, {"protocol", "udp"}}),
         report("rin", "remote-inbound-rtp", {{"roundTripTime", 0.3}})},
        false, false, false);
    // There is no transport report here, so the pair has to be found without one. The 0.3 of the
    // other report must not replace the pair's 0.04.
    EXPECT_EQ(text(pair), text({{"local", "host/udp"}, {"remote", "host/udp"}, {"rtt", 0.04}}));
}

TEST(CallLineWatch, TheLineIsJudgedOverIntervalsAndTheCapFollows)
{
    struct Interval {
        double lost, received; // added in this interval
        std::optional<double> rtt = std::nullopt;
    };
    // bad loses 10 of 100 packets, a tenth. slow loses nothing but has a long round trip, and few
    // brings only 40 packets, too few to judge the line by.
    const Interval bad{10, 90}, good{0, 100}, slow{0, 100, 0.9}, few{0, 40};
    struct Case {
        const char *name;
        QList<Interval> intervals;
        bool weak;
        QList<qint64> caps; // written to the video sender, in order
    };
    // Two bad intervals in a row lower the cap by one step and the count starts again, so four
    // give two steps. 200000 is the lowest cap, so six bad intervals write nothing more. Going up
    // takes three good intervals, and the same lift clears the weak sign.
    const QList<Case> cases = {
        {"one bad interval", {bad}, false, {}},
        {"two bad intervals", {bad, bad}, true, {450000}},
        {"two more", {bad, bad, bad, bad}, true, {450000, 200000}},
        {"a further pair stays", {bad, bad, bad, bad, bad, bad}, true, {450000, 200000}},
        {"three good lift one step", {bad, bad, good, good, good}, false, {450000, 900000}},
        {"two good do not", {bad, bad, good, good}, true, {450000}},
        {"an interval of 40 packets changes no streak", {bad, few, bad}, true, {450000}},
        {"a round trip of 0.9 s is bad without loss", {slow, slow}, true, {450000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCall call;
        FakePeerConnection pc(std::make_shared<FakePeerCounts>(), {});
        // The cap belongs to the sender of the video, so the connection gets a video track.
        pc.addTrack(std::make_shared<LocalTrack>(LocalTrack{"video", "v0"}));
        double lost = 0, received = 0;
        for (const Interval &interval : c.intervals) {
            // Two bad intervals are passed as 10 of 100 and then 20 of 200 lost. The watcher has
            // to take the difference from the previous run to get each interval.
            lost += interval.lost;
            received += interval.received;
            pc.stats = audio(lost, received, interval.rtt);
            // A new watcher for each run shows that it holds no state: streaks, cap level and
            // totals have to come from call.line().
            run(CallLineWatch().noteStats(pc, call));
        }
        EXPECT_EQ(call.weak, c.weak);
        EXPECT_EQ(pc.videoCaps, c.caps);
        // A cap is noted only when it is written, so unchanged intervals add no note.
        EXPECT_EQ(call.named("video_cap").size(), c.caps.size());
        EXPECT_EQ(call.sent, c.intervals.size()); // the notes go out after every run
    }

    // The cap's note names the cap and the interval's loss; a voice call caps nothing.
    ScriptedCall call;
    FakePeerConnection pc(std::make_shared<FakePeerCounts>(), {});
    pc.addTrack(std::make_shared<LocalTrack>(LocalTrack{"video", "v0"}));
    // The totals grow from 10 and 90 to 30 and 170, so the second interval lost 20 of 100 packets.
    for (const auto &[lost, received] : {std::pair{10.0, 90.0}, std::pair{30.0, 170.0}}) {
        pc.stats = audio(lost, received);
        run(CallLineWatch().noteStats(pc, call));
    }
    ASSERT_EQ(call.named("video_cap").size(), 1);
    EXPECT_EQ(call.named("video_cap").first().value("bps").toInteger(), 450000);
    // In percent and for the last interval only, unlike the total below.
    EXPECT_EQ(call.named("video_cap").first().value("loss").toInt(), 20);
    EXPECT_EQ(call.line().lossPermille, 150); // 30 of 200 in all
    // The level is set by hand to one that differs from the cap written last, so an unchanged list
    // shows that the voice call was the reason for writing nothing.
    call.isVideo = false;
    call.line().capLevel = 2;
    CallLineWatch().capVideo(pc, call);
    EXPECT_EQ(pc.videoCaps, (QList<qint64>{450000}));
}

TEST(CallLineWatch, StalledVideoIsRepairedFromTheCountedFrames)
{
    // A missing value leaves its key out of the report, so the cases can tell an absent count from
    // a zero.
    const auto video = [](std::optional<int> received, std::optional<int> decoded, std::optional<int> encoded) {
        QJsonObject in{{"kind", "video"}}, out{{"kind", "video"}};
        if (received)
            in.insert("packetsReceived", *received);
        if (decoded)
            in.insert("framesDecoded", *decoded);
        if (encoded)
            out.insert("framesEncoded", *encoded);
        return QList<StatsReport>{report("in", "inbound-rtp", in), report("out", "outbound-rtp", out)};
    };
    struct Case {
        const char *name;
        QList<StatsReport> stats;
        // A repair needs two runs in a row, so eight runs would allow four; a result of two shows
        // the limit and not a lack of chances.
        int runs;
        std::function<void(ScriptedCall &)> setup;
        int viewRepairs, peerAsks, cameraRestarts;
    };
    // The totals stay the same from run to run, yet the healthy call gets no repair, so a count of
    // zero is what matters and not a lack of growth. Packets without decoded frames point to the
    // own view, no packets at all to the other side, and no encoded frames to the own camera.
    const QList<Case> cases = {
        {"a healthy call", video(500, 120, 118), 6, {}, 0, 0, 0},
        {"arrives but is not drawn: one repair after two runs", video(500, 0, 118), 2, {}, 1, 0, 0},
        {"one run is not enough", video(500, 0, 118), 1, {}, 0, 0, 0},
        {"at most two view repairs", video(500, 0, 118), 8, {}, 2, 0, 0},
        {"nothing arrives: the other side is asked, twice at most", video(0, 0, 118), 8, {}, 0, 2, 0},
        {"the peer's camera is off: nothing is missing", video(0, 0, 118), 4, [](ScriptedCall &c) { c.peerCam = false; }, 0, 0, 0},
        {"the own camera encodes nothing: restarted", video(500, 120, 0), 2, {}, 0, 0, 1},
        {"a missing count is nothing encoded", video(500, 120, std::nullopt), 2, {}, 0, 0, 1},
        {"own camera off", video(500, 120, 0), 4, [](ScriptedCall &c) { c.camOff = true; }, 0, 0, 0},
        {"not while connecting", video(0, 0, 0), 4, [](ScriptedCall &c) { c.isActive = false; }, 0, 0, 0},
        {"not in voice calls", video(0, 0, 0), 4, [](ScriptedCall &c) { c.isVideo = false; }, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCall call;
        if (c.setup)
            c.setup(call);
        FakePeerConnection pc(std::make_shared<FakePeerCounts>(), {});
        pc.stats = c.stats;
        // The streak builds up in call.line(), since each run has a new watcher.
        for (int i = 0; i < c.runs; ++i)
            run(CallLineWatch().noteStats(pc, call));
        EXPECT_EQ(call.viewRepairs, c.viewRepairs);
        EXPECT_EQ(call.peerAsks, c.peerAsks);
        EXPECT_EQ(call.restarts.size(), c.cameraRestarts);
        // The watcher notes the repair of the view and the request to the other side itself. The
        // camera restart is missing from the sum because its note is left to restartCamera(),
        // which only records the reason here.
        EXPECT_EQ(call.named("video_fix").size(), c.viewRepairs + c.peerAsks);
    }

    // A failed reading is noted, and the notes still go out.
    ScriptedCall call;
    FakePeerConnection pc(std::make_shared<FakePeerCounts>(), {});
    // Makes the reading fail. The run must still return normally, or the error would end the test
    // here.
    pc.statsFailure = "the statistics were interrupted";
    run(CallLineWatch().noteStats(pc, call));
    ASSERT_EQ(call.named("stats_error").size(), 1);
    EXPECT_EQ(call.named("stats_error").first().value("err"), "the statistics were interrupted");
    EXPECT_EQ(call.sent, 1);
}

namespace {

class CallQualityTest : public CallFixture {
public:
    CallService &makeWatched(CallTimings timings = shortClocks())
    {
        // The fake parts come with a quality part of their own, so it is replaced before the
        // controller takes them; changing parts afterwards would have no effect.
        CallParts parts = fakeCallParts(record, peers, media, timings);
        parts.quality = std::make_unique<CallLineWatch>();
        calls = std::make_unique<CallService>(*api, *store, std::move(parts));
        QObject::connect(calls.get(), &CallService::noted, [this](const QJsonObject &note) { notes.append(note); });
        calls->start(1, &owner);
        return *calls;
    }

    // The bodies of the reports in order of arrival, so that a test can also check that there was
    // just one.
    QList<QJsonObject> reports() const
    {
        QList<QJsonObject> sent;
        for (const FakeRequest &request : service.requestsTo("/v1/calls/9/report"))
            sent << request.json().toObject();
        return sent;
    }
};

} // namespace

TEST_F(CallQualityTest, AConnectedVideoCallCapsItsVideoAndShowsAWeakLine)
{
    CallTimings t = shortClocks();
    // The first reading comes soon after the connection and the next ones at the pace at which the
    // feed below adds packets.
    t.statsFirst = 30ms;
    t.statsEvery = 60ms;
    CallService &calls = makeWatched(t);
    calls.placeCall(bob(), true);
    ASSERT_TRUE(waitUntil([&] { return peers->last() != nullptr; }));
    FakePeerConnection &pc = *peers->last();
    pollState = "active";
    ASSERT_TRUE(waitUntil([&] { return sentKinds().contains("offer"); }));
    pollSignal("answer", QJsonObject{{"type", "answer"}, {"sdp", "v=0 answer"}}, 1);
    ASSERT_TRUE(waitUntil([&] { return pc.log.contains("remote answer"); }));
    // Every interval loses a fifth of its packets.
    double lost = 0, received = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        // Each tick adds 20 lost and 80 received packets. The feed and the watcher need not tick
        // together: an interval that covers two ticks still shows a loss of 20 in 100.
        lost += 20;
        received += 80;
        pc.stats = audio(lost, received);
        // Encoded frames are reported as well, so that the own camera does not look stalled and
        // get restarted.
        pc.stats << report("out", "outbound-rtp", {{"kind", "video"}, {"framesEncoded", int(received)}});
    });
    feed.start(60);
    Q_EMIT pc.connectionState(PeerState::Connected);
    // Checked right after the signal with no wait between, so the cap is written by the connection
    // itself and not by a statistics run.
    EXPECT_EQ(pc.videoCaps.value(0), 900000); // capped at the connection
    // Takes two bad intervals of about 60 ms each; the 3 s only leave slack.
    EXPECT_TRUE(waitUntil([&] { return calls.weakConnection(); }, 3s));
    EXPECT_TRUE(pc.videoCaps.contains(450000));
    EXPECT_FALSE(notesNamed("stats").isEmpty());
    // The notes reach the debug log as the runs go.
    EXPECT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/debug/log").isEmpty(); }));
    // Stopped before the hang-up, so the timer does not write into the connection while the call
    // is released.
    feed.stop();
    run(calls.hangUp());
    // Read without a further wait, so the report has to be sent by the time hangUp() has finished.
    const QList<QJsonObject> sent = reports();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("outcome"), "ended");
    // The loss over the whole call: each tick adds 20 lost of 100, which makes 200 per thousand
    // however many ticks there were.
    EXPECT_EQ(sent.first().value("loss_permille").toInt(), 200);
}

TEST_F(CallQualityTest, EachCallSendsOneReportAndOnlyWhenItSays)
{
    struct Case {
        const char *name;
        std::function<void(CallQualityTest &, CallService &)> script;
        std::optional<QJsonObject> report; // none: no report
    };
    // The times in the names are scaled down: the 400 ms set below stand for ten seconds. An
    // unconnected call that ends before that sends no report, while one that lasts longer and then
    // fails does.
    const QList<Case> cases = {
        {"hung up 5 s after the answer without connecting",
         [](CallQualityTest &t, CallService &calls) {
             t.accepted9();
             settle(100ms); // of the 400 ms that stand for ten seconds here
             run(calls.hangUp());
         },
         std::nullopt},
        {"failed after 30 s",
         [](CallQualityTest &t, CallService &) {
             // Connected is never signalled, so the controller gives up after 600 ms. That is past
             // the 400 ms limit, so a report is due.
             t.accepted9();
             ASSERT_TRUE(waitUntil([&] { return t.calls->phase() == CallPhase::ended; }, 3s));
         },
         QJsonObject{{"connected", false}, {"path", "unknown"}, {"relay_ok", false}, {"restarts", 0}, {"outcome", "failed"}}},
        {"a normal end",
         [](CallQualityTest &t, CallService &calls) {
             FakePeerConnection &pc = t.active9();
             // Set before the event loop runs again after the connection, so the first reading at
             // 30 ms already sees these reports. The pair of host and srflx has no relay in it and
             // gives the path "direct", and 0.0424 s becomes 42 ms.
             pc.stats = {report("t", "transport", {{"selectedCandidatePairId", "p"}}),
                         report("p", "candidate-pair", {{"localCandidateId", "l"}, {"remoteCandidateId", "r"}}),
                         report("l", "local-candidate", {{"candidateType", "host"}, {"protocol", "udp"}}),
                         report("r", "remote-candidate", {{"candidateType", "srflx"}, {"protocol", "udp"}}),
                         report("rin", "remote-inbound-rtp", {{"roundTripTime", 0.0424}})};
             // 5 lost of 1000 packets in all gives 5 per thousand.
             pc.stats << audio(5, 995);
             // The report takes its round trip and loss from a reading, so the call must not be
             // hung up before the first one. The next would come only after 10 s.
             ASSERT_TRUE(waitUntil([&] { return !t.notesNamed("stats").isEmpty(); }));
             run(calls.hangUp());
         },
         QJsonObject{{"connected", true}, {"path", "direct"}, {"relay_ok", false}, {"restarts", 0}, {"outcome", "ended"},
                     {"rtt_ms", 42}, {"loss_permille", 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Service and notes are shared by the cases. A report left over would break the count, and
        // an old "stats" note would end the wait in the last case too early.
        service.clearRequests();
        notes.clear();
        CallTimings t = shortClocks();
        t.statsFirst = 30ms;
        // Lies between the 100 ms wait of the first case and the 600 ms after which the second
        // gives up, so the two fall on different sides of it.
        t.reportUnconnectedAfter = 400ms;
        CallService &calls = makeWatched(t);
        c.script(*this, calls);
        // Gives a late or second report the time to arrive, so the checks for none and for exactly
        // one mean something.
        settle(100ms);
        const QList<QJsonObject> sent = reports();
        if (!c.report) {
            EXPECT_TRUE(sent.isEmpty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1);
        QJsonObject got = sent.first();
        // The setup time differs from run to run, so only its type is checked before it is taken
        // out. In an unconnected report it stays in and would fail the comparison, which shows
        // that such a report must not have it.
        if (got.value("connected").toBool()) {
            EXPECT_TRUE(got.value("setup_ms").isDouble());
            got.remove("setup_ms");
        }
        EXPECT_EQ(text(got), text(*c.report));
    }
}
