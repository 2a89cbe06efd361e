// Signalling over the fake peer connection: the catch-up poll and live signals merged by `n`,
// applied one after another; drops, ICE restarts and their limits; the set-up time.
#include "CallFixture.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class CallSignalling : public CallFixture {};

const QJsonObject kOffer{{"type", "offer"}, {"sdp", "v=0 their offer"}};

// Only the text differs between candidates, so the text alone identifies one in the peer's log.
QJsonObject candidate(const QString &text)
{
    return {{"candidate", text}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}};
}

} // namespace

TEST_F(CallSignalling, ACandidateBeforeTheOfferIsHeldThenAddedOnceAndTheAnswerIsSent)
{
    CallService &calls = make();
    FakePeerConnection &pc = accepted9();
    EXPECT_EQ(pc.configuration.value("bundlePolicy"), QJsonValue("max-bundle"));
    EXPECT_EQ(pc.log, QStringList{"track audio"});

    // A poll asked for everything after 0; while its answer (the offer and the candidate) is on
    // its way, the candidate arrives live.
    const QString host = "candidate:1 1 udp 1 127.0.0.1 5000 typ host";
    // Polls already made are counted first, so that the wait below ends on a new poll, the one
    // that takes the slow reply.
    const qsizetype polls = service.requestsTo("/v1/calls/9/signals").size();
    FakeReply slow = FakeReply::json(QJsonObject{
        {"state", "ringing"},
        {"signals", QJsonArray{QJsonObject{{"kind", "offer"}, {"data", kOffer}, {"n", 1}},
                               QJsonObject{{"kind", "ice"}, {"data", candidate(host)}, {"n", 2}}}}});
    // The delay keeps signals 1 and 2 under way long enough for the live copy of signal 2 to
    // overtake them.
    slow.headDelay = 300ms;
    service.once("GET", "/v1/calls/9/signals", slow);
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("/v1/calls/9/signals").size() > polls; }));
    liveSignal("ice", candidate(host), 2);
    settle(60ms);
    // The 60 ms pause ends well within the 300 ms delay, so the offer is still unknown here and
    // the candidate must not have reached the peer connection.
    EXPECT_FALSE(pc.log.join("|").contains("ice "));
    ASSERT_TRUE(waitUntil([&] { return sentKinds().contains("answer"); }));
    settle(100ms);
    // The candidate came twice, live and in the poll, both times as number 2, yet it appears once.
    // It also stands after the remote offer, since a peer connection takes candidates only once it
    // has a remote description.
    EXPECT_EQ(pc.log, (QStringList{"track audio", "remote offer", "ice candidate:1 1 udp 1 127.0.0.1 5000 typ host",
                                   "answer", "local answer"}));
    EXPECT_EQ(sentSignals().value(0).value("data").toObject().value("sdp"), QJsonValue("v=0 answer"));
    EXPECT_EQ(calls.phase(), CallPhase::connecting);
    // Polls ask for what came after the highest number seen.
    EXPECT_TRUE(service.requests().last().path.endsWith("after=2"));
}

TEST_F(CallSignalling, NumberedSignalsApplyOnceUnnumberedOnesAlwaysAndOtherCallsNever)
{
    make();
    FakePeerConnection &pc = accepted9();
    liveSignal("offer", kOffer, 1);
    ASSERT_TRUE(waitUntil([&] { return sentKinds().contains("answer"); }));
    liveSignal("ice", candidate("a"), 4);
    liveSignal("ice", candidate("a"), 4);
    liveSignal("ice", candidate("b"), std::nullopt);
    liveSignal("ice", candidate("b"), std::nullopt);
    // Number 5 is new, so only the call id 10 can be the reason for dropping this one.
    liveSignal("ice", candidate("c"), 5, 10); // another call
    settle(100ms);
    // Number 4 came twice and gives one "ice a"; the two without a number give "ice b" each. The
    // jump from 1 to 4 holds nothing back.
    EXPECT_EQ(pc.log.filter("ice "), (QStringList{"ice a", "ice b", "ice b"}));
}

TEST_F(CallSignalling, AMalformedSignalFailsAloneAndTheNextIsApplied)
{
    struct Case {
        const char *name;
        QString kind;
        QJsonValue data;
    };
    // The rows fail at different depths: the shape of the data, the type of a field, and the
    // parsing of the SDP text.
    const QList<Case> cases = {
        {"data not an object", "offer", QJsonValue("v=0")},
        {"sdp not a text", "offer", QJsonObject{{"type", "offer"}, {"sdp", 5}}},
        {"an SDP that does not parse", "offer", QJsonObject{{"type", "offer"}, {"sdp", "garbage"}}},
        {"candidate not a text", "ice", QJsonObject{{"candidate", QJsonArray{}}}},
        {"media data not an object", "media", QJsonArray{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Notes and requests are emptied for each row, so that an error or answer from the row
        // before cannot satisfy the checks below.
        notes.clear();
        service.clearRequests();
        make();
        FakePeerConnection &pc = accepted9();
        liveSignal(c.kind, c.data, 1);
        liveSignal("offer", kOffer, 2);
        ASSERT_TRUE(waitUntil([&] { return sentKinds().contains("answer"); }));
        const QList<QJsonObject> errors = notesNamed("signal_error");
        // Exactly one error means that the bad signal was reported once and the good offer after
        // it raised none.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].value("kind"), QJsonValue(c.kind));
        EXPECT_TRUE(pc.log.contains("remote offer"));
    }
}

TEST_F(CallSignalling, TheCalleeAsksTheCallerToRestartAndTheCallerSpacesAndLimitsRestarts)
{
    // The callee never offers: its attempts are "media" signals with restart_please.
    {
        CallService &calls = make();
        FakePeerConnection &pc = accepted9();
        liveSignal("offer", kOffer, 1);
        ASSERT_TRUE(waitUntil([&] { return sentKinds().contains("answer"); }));
        Q_EMIT pc.connectionState(PeerState::Connected);
        Q_EMIT pc.connectionState(PeerState::Disconnected);
        EXPECT_EQ(calls.status(), "Reconnecting…");
        // A drop changes only the status text; the call stays active while it tries to reconnect.
        EXPECT_EQ(calls.phase(), CallPhase::active);
        ASSERT_TRUE(waitUntil([&] { return sentKinds().contains("media"); }, 1s));
        const QJsonObject ask = sentSignals().last().value("data").toObject();
        EXPECT_EQ(ask.value("restart_please"), QJsonValue(true));
        // The count of offers stays at zero: asking the other side is all the callee does.
        EXPECT_EQ(pc.offers, 0);
        EXPECT_EQ(notesNamed("ice_restart").value(0).value("by"), QJsonValue("asked"));
        EXPECT_EQ(notesNamed("ice_restart").value(0).value("why"), QJsonValue("dropped"));
        Q_EMIT pc.connectionState(PeerState::Connected);
        EXPECT_EQ(calls.status(), "");
    }
    // The caller: restart_please restarts unless the last restart was too recent; at most 8.
    {
        notes.clear();
        CallService &calls = make();
        FakePeerConnection &pc = active9();
        const QJsonObject please{{"camera_off", false}, {"front", true}, {"restart_please", true}};
        liveSignal("media", please, 10);
        ASSERT_TRUE(waitUntil([&] { return pc.log.contains("offer restart"); }));
        // It has a number of its own, so it is not dropped as a duplicate; only the spacing can
        // stop it.
        liveSignal("media", please, 11); // within the spacing
        settle(100ms);
        EXPECT_EQ(pc.log.count("offer restart"), 1);
        // Each round waits 320 ms to get past the spacing and uses a fresh number, as a repeated
        // one would be ignored. One restart is already done, so seven more are needed, and the
        // bound on n leaves eighteen tries for them.
        for (qint64 n = 12; n < 30 && notesNamed("ice_restart").size() < 8; ++n) {
            settle(320ms);
            liveSignal("media", please, n);
        }
        // Waiting out the spacing once more leaves the limit of eight as the only reason to refuse
        // signal 40.
        settle(320ms);
        liveSignal("media", please, 40);
        settle(100ms);
        EXPECT_EQ(pc.log.count("offer restart"), 8);
        EXPECT_EQ(notesNamed("ice_restart").last().value("n"), QJsonValue(8));
        // Running out of restarts does not by itself end the call.
        EXPECT_EQ(calls.phase(), CallPhase::active);
    }
}

TEST_F(CallSignalling, AFailureDuringAReconnectRestartsAtOnce)
{
    make();
    FakePeerConnection &pc = active9();
    Q_EMIT pc.connectionState(PeerState::Disconnected);
    // A plain disconnect does not restart at once, which is what sets it apart from the failure
    // that follows.
    EXPECT_EQ(pc.log.count("offer restart"), 0);
    Q_EMIT pc.connectionState(PeerState::Failed);
    // The tight 60 ms limit is the point of the test: a failure must not wait for the delay that a
    // disconnect gets.
    ASSERT_TRUE(waitUntil([&] { return pc.log.contains("offer restart"); }, 60ms));
    EXPECT_EQ(notesNamed("ice_restart").value(0).value("why"), QJsonValue("failed"));
    // Still down: attempts go on, spaced.
    ASSERT_TRUE(waitUntil([&] { return pc.log.count("offer restart") == 2; }, 1s));
    Q_EMIT pc.connectionState(PeerState::Connected);
    // The count is taken after the connection is back; half a second without another offer shows
    // that the attempts have stopped.
    const int restarts = int(pc.log.count("offer restart"));
    settle(500ms);
    EXPECT_EQ(pc.log.count("offer restart"), restarts);
}

TEST_F(CallSignalling, SetupTimeIsFromTheAnswerToTheFirstConnection)
{
    make();
    FakePeerConnection &pc = placed9();
    // The caller learns from the poll that the call was answered, and the set-up time runs from
    // there.
    pollState = "active";
    ASSERT_TRUE(waitUntil([&] { return sentKinds().contains("offer"); }));
    // This pause is the lower bound of the time measured: at least 250 ms must be reported.
    settle(250ms);
    Q_EMIT pc.connectionState(PeerState::Connected);
    const QJsonObject first = notesNamed("connected").value(0);
    EXPECT_GE(first.value("setup_ms").toInteger(), 250);
    EXPECT_LT(first.value("setup_ms").toInteger(), 1000);
    Q_EMIT pc.connectionState(PeerState::Disconnected);
    settle(50ms);
    Q_EMIT pc.connectionState(PeerState::Connected);
    // The second connection comes at least 50 ms later but reports the same figure, so the time is
    // kept from the first one and not measured again.
    EXPECT_EQ(notesNamed("connected").value(1).value("setup_ms"), first.value("setup_ms"));
}

TEST_F(CallSignalling, ADropPastTheGiveUpEndsAConnectedCallAsLost)
{
    CallService &calls = make();
    FakePeerConnection &pc = active9();
    Q_EMIT pc.connectionState(PeerState::Disconnected);
    // No further state is signalled after the drop, so the call has to end through its own time
    // limit.
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::ended; }, 2s));
    EXPECT_EQ(calls.status(), "Connection lost");
    settle(50ms);
    // The server hears of the loss twice: as a hangup action and as a report with the outcome
    // "lost". The pause before gives both requests time to go out.
    EXPECT_EQ(actions().last(), "hangup");
    EXPECT_EQ(service.requestsTo("/v1/calls/9/report").value(0).json().toObject().value("outcome"), QJsonValue("lost"));
}
