// The roads a call comes in by and the events that change it from outside, against the fake
// service: realtime events passed on by the store, and the history looked at when the app comes
// to the front.
#include "CallFixture.h"

#include <QJsonArray>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Feeds the call service from its two sources, realtime events and the history it reads on
// cameToFront(), and checks the phase, the ringing reports sent and what `record` gathered of
// rings, notices and screen openings. Fetches of call 21 do not get an answer at once: they wait
// in `held` until letFetchesGo(), which lets a test have several under way together. A test that
// depends on a fetch must wait for it to show up in `held` first, since letFetchesGo() answers
// only those that have arrived.
class IncomingCalls : public CallFixture {
public:
    void SetUp() override
    {
        CallFixture::SetUp();
        // Call 21's fetch is held until a test lets it go; the history lists what `history` holds.
        service.on("GET", "/v1/calls", [this](const FakeRequest &) { return FakeReply::json(history); });
        service.on("POST", "/v1/calls/21/ringing", [](const FakeRequest &) { return FakeReply::json(callJson(21, "ringing")); });
        // This handler is given the answer as a callback, so it can keep it and reply later, which
        // the handlers above cannot. Other requests that end up here get a 404.
        service.otherwise([this](const FakeRequest &request, FakeService::Answer answer) {
            if (request.method == "GET" && request.route() == "/v1/calls/21") {
                held.push_back(std::move(answer));
                return;
            }
            answer(FakeReply::error(404, "not_found"));
        });
    }

    void letFetchesGo()
    {
        // The fetched record says video, while the event from incoming(21) does not. The status
        // "Incoming video call" therefore shows that the details came from the fetch.
        for (auto &answer : held)
            answer(FakeReply::json(QJsonObject{{"call", callJson(21, "ringing", {{"video", true}})}, {"ice_servers", QJsonArray{}}}));
        // Each callback is used once; a later call must not answer it again.
        held.clear();
    }

    // The caller stands beside the call object, not inside it.
    static QJsonObject incoming(qint64 id, QJsonObject caller = {{"id", 1}, {"name", "Ann"}})
    {
        return {{"type", "call_incoming"}, {"call", callJson(id, "ringing")}, {"caller", caller}};
    }

    int ringingSent(qint64 id) const { return int(service.requestsTo(QStringLiteral("/v1/calls/%1/ringing").arg(id)).size()); }

    QJsonArray history;
    std::vector<FakeService::Answer> held;
};

} // namespace

TEST_F(IncomingCalls, EveryRoadRingsACallOnceAndLeavesOtherCallsAlone)
{
    // The script acts after make(); the other fields are what must hold once things have settled.
    // An empty `callId` means the service holds no call, and the two counts are the ringing
    // reports sent for calls 9 and 21.
    struct Case {
        const char *name;
        std::function<void(IncomingCalls &, CallService &)> script;
        CallPhase phase;
        std::optional<qint64> callId;
        int ringing9;
        int ringing21;
        QString status;
    };
    const QList<Case> cases = {
        {"two call_incoming for one call",
         [](IncomingCalls &t, CallService &) {
             t.event(incoming(9));
             t.event(incoming(9));
         },
         CallPhase::incoming, 9, 1, 0, "Incoming voice call"},
        {"an event and the front history for one call, the fetches held back",
         [](IncomingCalls &t, CallService &calls) {
             t.history = QJsonArray{callJson(21, "ringing", {{"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}})};
             t.event(incoming(21));
             calls.cameToFront();
             // Both roads have their fetch under way before either is answered, so neither can
             // find the call already ringing when it starts. Still only one ringing report may go
             // out.
             ASSERT_TRUE(waitUntil([&] { return t.held.size() == 2; }));
             t.letFetchesGo();
         },
         CallPhase::incoming, 21, 0, 1, "Incoming video call"},
        {"a call placed here comes back as call_incoming",
         [](IncomingCalls &t, CallService &) {
             t.placed9();
             t.event(incoming(9));
         },
         CallPhase::outgoing, 9, 0, 0, "Calling…"},
        {"a call comes in during another",
         [](IncomingCalls &t, CallService &) {
             t.active9();
             t.event(incoming(21));
             t.letFetchesGo();
         },
         CallPhase::active, 9, 0, 0, ""},
        {"an event without a call object",
         [](IncomingCalls &t, CallService &) {
             // First `call` is a number instead of an object, then it is absent. Both events must
             // be dropped without a ring.
             t.event({{"type", "call_incoming"}, {"call", 9}, {"caller", QJsonObject{{"id", 1}}}});
             t.event({{"type", "call_incoming"}, {"call_id", 9}});
         },
         CallPhase::idle, std::nullopt, 0, 0, ""},
        {"answered on another device while it rings here",
         [](IncomingCalls &t, CallService &calls) {
             t.event(incoming(9));
             // The call must be ringing before the next event, or the case would not test an
             // answer during the ring.
             ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
             t.event({{"type", "call_accepted"}, {"call", callJson(9, "active")}});
         },
         CallPhase::idle, std::nullopt, 1, 0, ""},
        {"ended by the caller while it rings",
         [](IncomingCalls &t, CallService &calls) {
             t.event(incoming(9));
             ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
             t.event({{"type", "call_ended"}, {"call", callJson(9, "ended", {{"end_reason", "missed"}})}});
         },
         CallPhase::ended, 9, 1, 0, "Missed call"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the requests, the history and the record are emptied;
        // otherwise the counts would include earlier cases.
        service.clearRequests();
        history = QJsonArray();
        record = CallRecord();
        CallTimings clocks = shortClocks();
        // Far longer than the settling time below, so a ringing call does not time out before it
        // is checked.
        clocks.noAnswer = 20s;
        clocks.endDisplay = 20s; // the end text stays to be read
        CallService &calls = make(clocks);
        c.script(*this, calls);
        // Also gives a wrong second ring or report the time to show up.
        settle(300ms);
        EXPECT_EQ(calls.phase(), c.phase);
        EXPECT_EQ(calls.call() ? std::optional<qint64>(calls.call()->id) : std::nullopt, c.callId);
        EXPECT_EQ(ringingSent(9), c.ringing9);
        EXPECT_EQ(ringingSent(21), c.ringing21);
        EXPECT_EQ(calls.status(), c.status);
    }
}

TEST_F(IncomingCalls, AnAnswerElsewhereEndsSilentlyAndTheAnswerHereStopsTheRingAndTheNotice)
{
    CallService &calls = make();
    event(incoming(9));
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
    EXPECT_EQ(calls.peer()->name, "Ann");
    EXPECT_EQ(record.ring, QStringList{"ring"});
    EXPECT_EQ(record.notices, QStringList{"incoming 9 Ann voice"});
    EXPECT_EQ(record.screenOpens, 1);

    event({{"type", "call_accepted"}, {"call", callJson(9, "active")}});
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::idle; }));
    // If no such note was made, value(0) is an empty object and its field is undefined, which does
    // not equal false, so the check fails as it should.
    EXPECT_EQ(notesNamed("answered_elsewhere").value(0).value("this_phone"), QJsonValue(false));
    EXPECT_EQ(record.ring, (QStringList{"ring", "stop"}));
    EXPECT_EQ(record.notices, (QStringList{"incoming 9 Ann voice", "over 9"}));
    // The id is handled: the same call does not ring again.
    event(incoming(9));
    settle(150ms);
    EXPECT_EQ(calls.phase(), CallPhase::idle);

    // A second call, answered here: the ring and the notice stop as it connects.
    service.on("GET", "/v1/calls/30", [](const FakeRequest &) {
        return FakeReply::json(QJsonObject{{"call", callJson(30, "ringing", {{"peer", QJsonObject{{"id", 1}, {"name", "Ann"}}}})}});
    });
    // Both the ringing report and the accept for call 30 need a reply; without these handlers they
    // would fall through to the 404.
    for (const char *action : {"ringing", "accept"})
        service.on("POST", QStringLiteral("/v1/calls/30/") + action, [](const FakeRequest &) { return FakeReply::json(callJson(30, "active")); });
    event(incoming(30));
    ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
    run(calls.accept(30));
    EXPECT_EQ(calls.phase(), CallPhase::connecting);
    // The record is not emptied between the two calls, so the lists hold both: the first pair
    // comes from call 9, the second from call 30, with one stop for each ring.
    EXPECT_EQ(record.ring, (QStringList{"ring", "stop", "ring", "stop"}));
    EXPECT_EQ(record.notices, (QStringList{"incoming 9 Ann voice", "over 9", "incoming 30 Ann voice", "over 30"}));
}

TEST_F(IncomingCalls, TheFrontTakesUpARingingHistoryRecordUnderAMinuteOld)
{
    // The limit is exclusive: at 59 s the call rings, at 60 s it does not.
    for (const auto &[age, rings] : {std::pair{59, true}, std::pair{60, false}}) {
        SCOPED_TRACE(age);
        service.clearRequests();
        record = CallRecord();
        // The time of call 21 keeps its milliseconds. Cut to whole seconds, a record aged 59 s
        // could look up to a second older and miss the limit.
        history = QJsonArray{
            callJson(22, "ringing", {{"outgoing", true}}), // own calls are never taken up
            callJson(21, "ringing", {{"created_at", QDateTime::currentDateTimeUtc().addSecs(-age).toString(Qt::ISODateWithMs)}}),
        };
        CallService &calls = make();
        calls.cameToFront();
        if (rings) {
            // Exactly one fetch, for call 21.
            ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
            letFetchesGo();
            ASSERT_TRUE(waitUntil([&] { return calls.phase() == CallPhase::incoming; }));
            EXPECT_EQ(notesNamed("ring_on_open").value(0).value("from"), QJsonValue("server"));
            EXPECT_EQ(record.screenOpens, 2); // by the ringing, then by the front
            EXPECT_TRUE(waitUntil([&] { return ringingSent(21) == 1; })); // sent without waiting
        } else {
            // Waiting for the history request first makes the quiet that follows mean something:
            // the service has asked and chosen not to fetch, rather than not yet started.
            ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/calls").isEmpty(); }));
            settle(150ms);
            EXPECT_TRUE(held.empty());
            EXPECT_EQ(calls.phase(), CallPhase::idle);
        }
        // requestsTo() finds the request by its path without the query, while `path` keeps the
        // query, so the limit can be checked here.
        EXPECT_EQ(service.requestsTo("/v1/calls").value(0).path, "/v1/calls?limit=3");
        EXPECT_EQ(ringingSent(21), rings ? 1 : 0);
    }
}
