// The call controller against the fake service over loopback, with the fake peer connection.
#include "CallFixture.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The tests drive a real call controller from three sides: its own calls such as placeCall and
// accept, events and signals from the fake service, and the state of the fake peer connection.
// They then read back the phase and texts, the actions the service was sent, and what the media
// source and the peer factory made or released. Scripted replies live in shared fixture state such
// as placed, fetched and pollState, so they are set before the step that reads them. Requests pile
// up in the service across make(), so a test that builds a second controller clears them before it
// counts actions.
class CallServiceTest : public CallFixture {};

} // namespace

TEST_F(CallServiceTest, PlacingEndsWithTheRightTextWhenTheServiceOrTheMediaSayNo)
{
    struct Case {
        const char *name;
        // Runs after make() and before placeCall, so it changes the fakes that this row's
        // controller uses.
        std::function<void(CallServiceTest &)> script;
        QString status;
        QString detail; // the line under it
        QStringList actions;
        int streams; // made by the media source
    };
    // Just the two media rows expect an action: there the service has already answered with a
    // ringing call, which must be told that it failed. In the other rows the call is refused or
    // already over, so there is nothing to end.
    const QList<Case> cases = {
        {"answered ended without a reason: the other side is busy",
         [](CallServiceTest &t) { t.placed = callJson(9, "ended"); }, "Bob is on another call", "", {}, 0},
        {"answered ended with a reason", [](CallServiceTest &t) { t.placed = callJson(9, "ended", {{"end_reason", "missed"}}); },
         "No answer", "", {}, 0},
        {"refused with a detail",
         [](CallServiceTest &t) { t.service.once("POST", "/v1/calls", FakeReply::error(403, "blocked", "You can't call Bob")); },
         "You can't call Bob", "", {}, 0},
        {"refused without a detail",
         [](CallServiceTest &t) { t.service.once("POST", "/v1/calls", FakeReply::error(403, "blocked")); },
         "Couldn't call (blocked)", "", {}, 0},
        {"the microphone is refused: the service is told the call failed",
         [](CallServiceTest &t) { t.media->failure = "NotAllowedError: Permission denied"; },
         "Allow the microphone to make calls", "", {"failed"}, 0},
        {"the media fail otherwise: the why under the text", [](CallServiceTest &t) { t.media->failure = "device busy"; },
         "Couldn't start the call", "Device busy", {"failed"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets are needed on each pass. Without them the last row would also count the
        // "failed" sent by the row before it, and an "ended" reply set by the first row would
        // carry over to the next ones.
        service.clearRequests();
        placed = callJson(9, "ringing");
        CallService &calls = make();
        c.script(*this);
        run(calls.placeCall(bob(), false));
        EXPECT_EQ(calls.phase(), CallPhase::ended);
        EXPECT_EQ(calls.status(), c.status);
        EXPECT_EQ(calls.detail(), c.detail);
        // Gives a late request time to arrive, so an empty list of actions really means that none
        // was sent.
        settle(50ms);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(media->made, c.streams);
        // The peer connection is made after the media are ready, so none of these failures leaves
        // one to close.
        EXPECT_EQ(peers->made.size(), 0);
    }
}

TEST_F(CallServiceTest, AFailureWithItsWhyStaysLongerOnTheEndDisplay)
{
    CallTimings t = shortClocks();
    t.endDisplay = 100ms;
    t.failureDisplay = 700ms;
    CallService &calls = make(t);
    media->failure = "the media element opusenc is missing";
    run(calls.placeCall(bob(), false));
    // The controller shows the media source's own words with the first letter made a capital.
    EXPECT_EQ(calls.detail(), "The media element opusenc is missing");
    // 400 ms lies between the two displays, 100 ms and 700 ms, so a call still in its ended phase
    // can be explained by the longer one alone.
    settle(400ms);
    EXPECT_EQ(calls.phase(), CallPhase::ended) << "still there to be read";
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }, 2s));
    // Going idle clears the detail as well, so the old reason does not stand under the next call.
    EXPECT_EQ(calls.detail(), "");
}

TEST_F(CallServiceTest, AnsweringWithoutAMicrophoneOrCameraGoesOnAsAVoiceCallThatSaysSo)
{
    CallService &calls = make();
    // A device that is absent differs from media->failure: the call goes on without it instead of
    // ending.
    media->absent = {"audio", "video"};
    fetched = callJson(9, "ringing", {{"video", true}, {"peer", QJsonObject{{"id", 1}, {"name", "Ann"}}}});
    run(calls.accept(9, true));
    EXPECT_EQ(calls.phase(), CallPhase::connecting);
    EXPECT_EQ(calls.status(), "Connecting…");
    EXPECT_EQ(calls.detail(), "No microphone or camera found");
    // Both the fetched call and accept() asked for video; the missing camera turns it into a voice
    // call.
    EXPECT_FALSE(calls.video());
    EXPECT_TRUE(calls.microphoneMissing());
    EXPECT_EQ(actions(), QStringList{"accept"});
    ASSERT_NE(peers->last(), nullptr);
    ASSERT_EQ(peers->last()->tracks.size(), 1);
    // A silent track takes the microphone's place, so the connection still has one track to
    // negotiate. No track is added for the camera.
    EXPECT_EQ(peers->last()->tracks[0]->source, "silence");
    // One note for each missing device, here the microphone and the camera.
    EXPECT_EQ(notesNamed("device_missing").size(), 2);

    // The offer arrives and is answered as usual; connected, the call runs without the line
    // going away (the microphone is still missing).
    liveSignal("offer", QJsonObject{{"type", "offer"}, {"sdp", "v=0 offer"}}, 1);
    // The accepting side waits for the other side's offer and replies with an answer; it is the
    // placing side that sends the offer.
    ASSERT_TRUE(waitUntil([&] { return sentKinds().contains("answer"); }));
    Q_EMIT peers->last()->connectionState(PeerState::Connected);
    EXPECT_EQ(calls.phase(), CallPhase::active);
    EXPECT_EQ(calls.detail(), "No microphone or camera found");
}

TEST_F(CallServiceTest, PlacingWhileInACallOnlySaysSo)
{
    CallService &calls = make();
    placed9();
    // This second attempt asks for video while the running call is voice, so video() still being
    // false below shows that the running call was left untouched.
    run(calls.placeCall(bob(), true));
    EXPECT_EQ(record.toasts, QStringList{"You're already in a call"});
    EXPECT_EQ(service.requestsTo("/v1/calls").size(), 1);
    EXPECT_EQ(calls.phase(), CallPhase::outgoing);
    EXPECT_FALSE(calls.video());
}

TEST_F(CallServiceTest, AcceptingACallThatIsOverSaysThisCallHasEnded)
{
    // Found over before answering: a message, back to idle, and the id is closed.
    {
        CallService &calls = make();
        fetched = callJson(9, "ended");
        // accept() fetches the call before it opens the media, which is why a call found over
        // costs a toast and no stream.
        run(calls.accept(9));
        EXPECT_EQ(record.toasts, QStringList{"This call has ended"});
        EXPECT_EQ(calls.phase(), CallPhase::idle);
        EXPECT_EQ(media->made, 0);
        // The id counts as closed once the call was found over, so declining it sends nothing.
        run(calls.decline(9));
        EXPECT_EQ(actions(), QStringList{});
    }
    // Refused "call_over" when answering: the end text, and what was made is released.
    {
        service.clearRequests();
        CallService &calls = make();
        // The code "call_over" selects a fixed text and the reply's "Gone" is not shown. With
        // another code, as in the next block, the reply's detail is the status.
        service.once("POST", "/v1/calls/9/accept", FakeReply::error(409, "call_over", "Gone"));
        accepted9();
        EXPECT_EQ(calls.phase(), CallPhase::ended);
        EXPECT_EQ(calls.status(), "This call has ended");
        // By the time the service refuses, the stream and the peer connection exist, so both have
        // to be given back.
        EXPECT_EQ(media->releasedStreams, 1);
        EXPECT_EQ(peers->closed(), 1);
        EXPECT_EQ(notesNamed("accept_error").value(0).value("err"), QJsonValue("call_over"));
    }
    // Refused otherwise: the detail.
    {
        CallService &calls = make();
        service.once("POST", "/v1/calls/9/accept", FakeReply::error(403, "forbidden", "Not yours"));
        accepted9();
        EXPECT_EQ(calls.status(), "Not yours");
    }
}

TEST_F(CallServiceTest, DeclineActsOnlyOnARingingCallOrAnotherId)
{
    CallService &calls = make();
    event({{"type", "call_incoming"}, {"call", callJson(9, "ringing")}, {"caller", QJsonObject{{"id", 1}, {"name", "Ann"}}}});
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
    EXPECT_EQ(calls.status(), "Incoming voice call");
    EXPECT_EQ(calls.peer()->name, "Ann");

    // Another id: the service is told, the ringing call stays.
    service.on("POST", "/v1/calls/12/decline", [](const FakeRequest &) { return FakeReply::json(callJson(12, "ended")); });
    // The request goes to call 12 by its id, and the phase belongs to call 9, so it does not move.
    run(calls.decline(12));
    EXPECT_EQ(service.requestsTo("/v1/calls/12/decline").size(), 1);
    EXPECT_EQ(calls.phase(), CallPhase::incoming);

    // The ringing call: straight to idle, no end display.
    run(calls.decline(9));
    EXPECT_EQ(calls.phase(), CallPhase::idle);
    // "ringing" was reported when the call came in. The decline for call 12 is not in the list,
    // which holds the actions of call 9.
    EXPECT_EQ(actions(), (QStringList{"ringing", "decline"}));
    // Closed now: a second decline sends nothing.
    run(calls.decline(9));
    EXPECT_EQ(actions(), (QStringList{"ringing", "decline"}));
}

TEST_F(CallServiceTest, HangingUpWhileRingingHereSendsHangupAndShowsCallEnded)
{
    CallService &calls = make();
    event({{"type", "call_incoming"}, {"call", callJson(9, "ringing")}});
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
    // From the same incoming phase decline() goes straight to idle, while hangUp() sends another
    // action and passes through the end display.
    run(calls.hangUp());
    EXPECT_EQ(calls.phase(), CallPhase::ended);
    EXPECT_EQ(calls.status(), "Call ended");
    EXPECT_EQ(actions(), (QStringList{"ringing", "hangup"}));
}

TEST_F(CallServiceTest, NoAnswerHangsUpAndAnAnswerThatNeverConnectsGivesUp)
{
    {
        CallService &calls = make();
        placed9();
        // Nobody answers and the test does nothing more, so it is the controller's own no-answer
        // clock that ends the call.
        ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::ended; }, 2s));
        EXPECT_EQ(calls.status(), "Call ended");
        settle(50ms);
        EXPECT_EQ(actions(), QStringList{"hangup"});
    }
    {
        service.clearRequests();
        CallService &calls = make();
        pollState = "ringing";
        // The call is placed while the poll still says "ringing". The switch to "active"
        // afterwards is then what moves it from outgoing to connecting, with no event sent.
        placed9();
        pollState = "active";
        ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::connecting; }));
        // The fake peer connection is not told to report Connected, so the give-up clock runs out.
        // The service hears "failed" here, not the "hangup" of an unanswered call.
        ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::ended; }, 2s));
        EXPECT_EQ(calls.status(), "Couldn't connect the call");
        settle(50ms);
        EXPECT_EQ(actions(), QStringList{"failed"});
        EXPECT_EQ(peers->closed(), 1);
        EXPECT_EQ(notesNamed("gave_up").value(0).value("connected_before"), QJsonValue(false));
        ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/calls/9/report").isEmpty(); }, 2s));
        EXPECT_EQ(service.requestsTo("/v1/calls/9/report").value(0).json().toObject().value("outcome"),
                  QJsonValue("failed"));
    }
}

TEST_F(CallServiceTest, EndTexts)
{
    // One fixed time is used for both ends of each duration, so the texts are exact however slowly
    // the test runs.
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<PublicUser> none;
    struct Case {
        QString reason;
        bool isCaller;
        std::optional<PublicUser> peer;
        std::optional<QDateTime> connectedAt;
        QString text;
    };
    // The reason and the side choose the text: "missed" is "No answer" for the caller and "Missed
    // call" for the one called. A duration follows "Call ended" when the call had connected, but
    // not the failed text. 187 s is 3 × 60 + 7, so 3:07. Minutes do not roll over into hours: 3671
    // s is 61 × 60 + 11, so 61:11.
    const QList<Case> cases = {
        {"busy", true, bob(), std::nullopt, "Bob is on another call"},
        {"busy", true, none, std::nullopt, "They is on another call"},
        {"declined", true, bob(), std::nullopt, "Call declined"},
        {"declined", false, bob(), std::nullopt, "Call ended"},
        {"missed", true, bob(), std::nullopt, "No answer"},
        {"missed", false, bob(), std::nullopt, "Missed call"},
        {"failed", true, bob(), now.addSecs(-5), "Couldn't connect the call"},
        {"ended", true, bob(), std::nullopt, "Call ended"},
        {"ended", false, bob(), now.addSecs(-187), "Call ended · 3:07"},
        {"ended", false, bob(), now.addSecs(-9), "Call ended · 0:09"},
        {"answered_elsewhere", false, bob(), now.addSecs(-3671), "Call ended · 61:11"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CallService::endText(c.reason, c.isCaller, c.peer, c.connectedAt, now), c.text) << c.text.toStdString();
}

TEST_F(CallServiceTest, TheEndDisplayGoesIdleAndAnAcceptDuringItStartsTheNewCall)
{
    CallService &calls = make();
    active9();
    run(calls.hangUp());
    EXPECT_EQ(calls.phase(), CallPhase::ended);
    // The last digit is left open because the seconds depend on how fast the test runs; 0:00 to
    // 0:09 all match.
    EXPECT_TRUE(calls.status().startsWith("Call ended · 0:0"));
    settle(150ms);
    EXPECT_EQ(calls.phase(), CallPhase::ended);
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }, 1s));
    EXPECT_EQ(calls.status(), "");

    // Ended again, then a new call is answered during the end display.
    pollState = "ringing";
    // The poll's answers are shared by both calls. An "active" state or an old signal left from
    // the first would take the second out of ringing.
    polled = QJsonArray();
    placed9();
    event({{"type", "call_ended"}, {"call", callJson(9, "ended", {{"end_reason", "declined"}})}});
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::ended; }));
    EXPECT_EQ(calls.status(), "Call declined");
    // The same controller has run two calls, and each one's connection was closed.
    EXPECT_EQ(peers->closed(), 2);
    service.on("GET", "/v1/calls/10", [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"call", callJson(10, "ringing", {{"video", true}})}});
    });
    service.on("POST", "/v1/calls/10/accept", [](const FakeRequest &) { return FakeReply::json(callJson(10, "active")); });
    run(calls.accept(10));
    EXPECT_EQ(calls.phase(), CallPhase::connecting);
    EXPECT_EQ(calls.call()->id, 10);
    EXPECT_TRUE(calls.video());
    // The end display's clock was still running when call 10 was accepted. If the accept did not
    // cancel it, or it did not check which call it was for, it would turn the new call idle here.
    settle(400ms); // past the first end display's time
    EXPECT_EQ(calls.phase(), CallPhase::connecting);
}

TEST_F(CallServiceTest, StopIsHonouredOnlyForItsOwnerAndHangsUpARunningCall)
{
    CallService &calls = make();
    placed9();
    QObject stranger;
    // stop() compares the object it is given with the one that started the controller, so a call
    // from another object changes nothing.
    calls.stop(&stranger);
    EXPECT_EQ(calls.userId(), std::optional<qint64>(1));
    EXPECT_EQ(calls.phase(), CallPhase::outgoing);

    calls.stop(&owner);
    EXPECT_EQ(calls.userId(), std::nullopt);
    EXPECT_EQ(calls.phase(), CallPhase::ended);
    EXPECT_EQ(peers->closed(), 1);
    // stop() returns before the hangup reaches the service, so the request has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return actions().contains("hangup"); }));
    // Events no longer reach a stopped controller.
    event({{"type", "call_incoming"}, {"call", callJson(9, "ringing")}});
    settle(100ms);
    // The end display may or may not have run out by now, so the check just rules out a ringing
    // call instead of naming a phase.
    EXPECT_NE(calls.phase(), CallPhase::incoming);
}

TEST_F(CallServiceTest, ACallReplacedWhileItsStepsWaitLeavesNothingBehind)
{
    // Hung up while placeCall waits for the media: the stream is released, no peer is made.
    {
        CallService &calls = make();
        media->hold = true;
        // Started without run(), which would wait for a step that cannot finish while the media
        // are held.
        calls.placeCall(bob(), false);
        ASSERT_TRUE(waitUntil([&] { return media->waiting; }));
        run(calls.hangUp());
        media->letGo();
        settle(100ms);
        // The held request still delivers its stream after the hangup, so the late step has to
        // release it: one made, one released.
        EXPECT_EQ(media->made, 1);
        EXPECT_EQ(media->releasedStreams, 1);
        EXPECT_EQ(peers->made.size(), 0);
        EXPECT_EQ(calls.status(), "Call ended");
        EXPECT_EQ(actions(), QStringList{"hangup"});
    }
    // Ended by the other side while accept waits for the media: nothing made stays, no "accept".
    {
        service.clearRequests();
        // A new controller comes with new fakes: the counts below are 1 again although the block
        // above also made a stream.
        CallService &calls = make();
        media->hold = true;
        calls.accept(9);
        ASSERT_TRUE(waitUntil([&] { return media->waiting; }));
        event({{"type", "call_ended"}, {"call", callJson(9, "ended")}});
        ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::ended; }));
        // A new call starts ringing meanwhile; the late step must leave it alone.
        service.on("GET", "/v1/calls/11", [](const FakeRequest &) {
            return FakeReply::json(QJsonObject{{"call", callJson(11, "ringing")}});
        });
        // Gives the end display time to run out, so that call 11 reaches an idle controller.
        settle(350ms);
        event({{"type", "call_incoming"}, {"call", callJson(11, "ringing")}});
        ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
        // The step that now resumes belongs to call 9 while call 11 is the current one. It has to
        // notice this, release its stream, and neither make a peer connection nor send "accept".
        media->letGo();
        settle(100ms);
        EXPECT_EQ(media->made, 1);
        EXPECT_EQ(media->releasedStreams, 1);
        EXPECT_EQ(peers->made.size(), 0);
        EXPECT_EQ(calls.phase(), CallPhase::incoming);
        EXPECT_EQ(calls.call()->id, 11);
        EXPECT_FALSE(actions().contains("accept"));
    }
}

TEST_F(CallServiceTest, TheDesktopRingFollowsThePhaseAndTheStatus)
{
    CallService &calls = make();
    placed9();
    settle(100ms);
    EXPECT_EQ(record.ring, QStringList{}); // "Calling…" is silent
    event({{"type", "call_ringing"}, {"call", callJson(9, "ringing")}});
    // The phase stays outgoing and just the status changes, so the ring has to follow the status
    // as well as the phase.
    ASSERT_TRUE(waitUntil([&] { return calls.status() == "Ringing…"; }));
    EXPECT_EQ(record.ring, QStringList{"ringback"});
    event({{"type", "call_accepted"}, {"call", callJson(9, "active")}});
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::connecting; }));
    EXPECT_EQ(record.ring, (QStringList{"ringback", "stop"}));
    run(calls.hangUp());
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }, 1s));
    // The ringback had already stopped when the call was accepted, so hanging up adds no second
    // "stop".
    EXPECT_EQ(record.ring, (QStringList{"ringback", "stop"}));

    // Incoming: the ring and one notice; the end stops the ring and closes the notice.
    service.on("GET", "/v1/calls/10", [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"call", callJson(10, "ringing", {{"video", true}})}});
    });
    service.on("POST", "/v1/calls/10/ringing", [](const FakeRequest &) { return FakeReply::json(callJson(10, "ringing")); });
    const QJsonObject incoming{{"type", "call_incoming"}, {"call", callJson(10, "ringing")}, {"caller", QJsonObject{{"id", 1}, {"name", "Ann"}}}};
    event(incoming);
    // The same event twice must still give one ring and one notice.
    event(incoming);
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
    settle(100ms);
    // The record is kept for the whole test, so each list repeats the sounds of the first call.
    EXPECT_EQ(record.ring, (QStringList{"ringback", "stop", "ring"}));
    // The name comes from the event's caller; "video" matches the fetched call, where the flag is
    // set.
    EXPECT_EQ(record.notices, QStringList{"incoming 10 Ann video"});
    event({{"type", "call_ended"}, {"call", callJson(10, "ended", {{"end_reason", "missed"}})}});
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::ended; }));
    EXPECT_EQ(calls.status(), "Missed call");
    EXPECT_EQ(record.ring, (QStringList{"ringback", "stop", "ring", "stop"}));
    EXPECT_EQ(record.notices, (QStringList{"incoming 10 Ann video", "over 10"}));
}

TEST_F(CallServiceTest, NoSdpOrIceServerCredentialReachesTheNotes)
{
    // The credential doubles as a marker. It is planted here and again in the broken offer below,
    // so one search finds a leak from either place.
    const QJsonObject turn{{"urls", "turn:relay.example.org:3478"}, {"username", "u:1"}, {"credential", "s3cret"}};
    placed = callJson(9, "ringing");
    service.on("POST", "/v1/calls", [&](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"call", placed}, {"ice_servers", QJsonArray{turn}}});
    });
    CallService &calls = make();
    FakePeerConnection &pc = active9();
    // Shows that the credential did reach the peer connection; otherwise its absence from the
    // notes would prove nothing.
    EXPECT_EQ(pc.configuration.value("iceServers").toArray().first().toObject(), turn);
    // This text is not valid SDP, so an error message that quoted it would carry the marker into
    // the notes.
    liveSignal("offer", QJsonObject{{"type", "offer"}, {"sdp", "not sdp s3cret"}}, 5);
    run(calls.hangUp());
    settle(100ms);
    // Gathers both the notes themselves and the bodies posted to the debug log, so a leak on
    // either path is found.
    QByteArray everything;
    for (const QJsonObject &note : notes)
        everything += QJsonDocument(note).toJson();
    for (const FakeRequest &request : service.requestsTo("/v1/debug/log"))
        everything += request.body;
    // An empty buffer would pass the two checks below without testing anything.
    EXPECT_FALSE(everything.isEmpty());
    EXPECT_FALSE(everything.contains("s3cret"));
    // SDP text starts with "v=0", so finding it would mean that a session description was written
    // out.
    EXPECT_FALSE(everything.contains("v=0"));
}
