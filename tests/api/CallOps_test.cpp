// Call and live operations against the fake service, and the call records.
#include "OperationTable.h"

#include "util/Json.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

class CallOps : public OperationTable {};

QJsonObject callJson(qint64 id, const QString &state)
{
    return {{"id", id}, {"caller_id", 1}, {"callee_id", 2}, {"state", state}};
}

const QJsonObject kStart{{"call", callJson(9, "ringing")},
                         {"ice_servers", QJsonArray{QJsonObject{{"urls", "stun:stun.example.org"}}}}};

} // namespace

TEST_F(CallOps, EveryOperationSendsWhatTheServiceExpects)
{
    runTable({
        {"placeCall",
         [](ApiClient &api) -> QCoro::Task<> {
             const CallStart start = co_await api.placeCall(2, true);
             EXPECT_EQ(start.call.id, 9);
             EXPECT_EQ(start.iceServers.value(0).value("urls"), QJsonValue("stun:stun.example.org"));
         },
         "POST", "/v1/calls", QJsonObject{{"user_id", 2}, {"video", true}}, answer(kStart)},
        {"getCall",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_EQ((co_await api.getCall(9)).call.state, QStringLiteral("ringing")); },
         "GET", "/v1/calls/9", std::nullopt, answer(kStart)},
        {"callAction",
         [](ApiClient &api) -> QCoro::Task<> {
             EXPECT_EQ((co_await api.callAction(9, "accept")).state, QStringLiteral("active"));
         },
         "POST", "/v1/calls/9/accept", std::nullopt, answer(callJson(9, "active"))},
        {"callSignal",
         [](ApiClient &api) -> QCoro::Task<> {
             const QJsonObject offer{{"sdp", "v=0"}};
             co_await api.callSignal(9, "offer", offer);
         },
         "POST", "/v1/calls/9/signal", QJsonObject{{"kind", "offer"}, {"data", QJsonObject{{"sdp", "v=0"}}}},
         noContent()},
        {"callSignals before any numbered signal",
         [](ApiClient &api) -> QCoro::Task<> {
             const QJsonObject relayed = co_await api.callSignals(9, 0);
             EXPECT_EQ(relayed.value("rung"), QJsonValue(true));
         },
         "GET", "/v1/calls/9/signals?after=0", std::nullopt,
         answer(QJsonObject{{"state", "ringing"}, {"rung", true}, {"signals", QJsonArray{}}})},
        {"callReport sends the report unchanged",
         [](ApiClient &api) -> QCoro::Task<> {
             const QJsonObject report{{"connected", true}, {"restarts", 0}, {"outcome", "ended"}};
             co_await api.callReport(9, report);
         },
         "POST", "/v1/calls/9/report", QJsonObject{{"connected", true}, {"restarts", 0}, {"outcome", "ended"}},
         noContent()},
        {"callHistory without a limit",
         [](ApiClient &api) -> QCoro::Task<> {
             const QList<CallInfo> calls = co_await api.callHistory();
             EXPECT_EQ(calls.size(), 2);
             EXPECT_EQ(calls.value(1).id, 4);
         },
         "GET", "/v1/calls", std::nullopt, answer(QJsonArray{callJson(5, "ended"), callJson(4, "missed")})},
        {"callHistory with a limit",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.callHistory(3); },
         "GET", "/v1/calls?limit=3", std::nullopt, answer(QJsonArray{})},
        {"liveStart",
         [](ApiClient &api) -> QCoro::Task<> {
             const LiveInfo live = co_await api.liveStart(-1001, "Weekly", false);
             EXPECT_TRUE(live.joinable());
             EXPECT_EQ(live.startedBy, 7);
         },
         "POST", "/v1/chats/-1001/live", QJsonObject{{"title", "Weekly"}, {"video", false}},
         answer(QJsonObject{{"live", true}, {"url", "wss://rtc"}, {"token", "k"}, {"started_by", 7}})},
        {"liveState live but without a key is not joinable",
         [](ApiClient &api) -> QCoro::Task<> { EXPECT_FALSE((co_await api.liveState(-1001)).joinable()); },
         "GET", "/v1/chats/-1001/live", std::nullopt, answer(QJsonObject{{"live", true}, {"url", "wss://rtc"}})},
        {"liveEnd",
         [](ApiClient &api) -> QCoro::Task<> { co_await api.liveEnd(-1001); },
         "DELETE", "/v1/chats/-1001/live", std::nullopt, noContent()},
    });
}

TEST_F(CallOps, CallRecordReading)
{
    QJsonObject full = callJson(9, "ended");
    full.insert("video", true);
    full.insert("end_reason", "hangup");
    full.insert("created_at", "2026-01-01T10:00:00Z");
    full.insert("answered_at", "2026-01-01T10:00:05Z");
    full.insert("duration", 65);
    full.insert("peer", QJsonObject{{"id", 2}, {"name", "Bo"}});
    full.insert("outgoing", true);
    const CallInfo call = CallInfo::fromJson(full);
    EXPECT_TRUE(call.video);
    EXPECT_EQ(call.endReason, QStringLiteral("hangup"));
    EXPECT_EQ(call.createdAt, QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC).toLocalTime());
    EXPECT_EQ(call.duration, 65);
    EXPECT_EQ(call.peer->name, QStringLiteral("Bo"));
    EXPECT_TRUE(call.outgoing);

    const CallInfo bare = CallInfo::fromJson(callJson(9, "ringing"));
    EXPECT_FALSE(bare.video || bare.outgoing || bare.endReason || bare.createdAt || bare.peer);
    EXPECT_EQ(bare.duration, 0);
    // A creation time that does not parse is dropped, not fatal.
    QJsonObject oddTime = callJson(9, "ringing");
    oddTime.insert("created_at", "soon");
    EXPECT_FALSE(CallInfo::fromJson(oddTime).createdAt);

    EXPECT_TRUE(CallStart::fromJson(QJsonObject{{"call", callJson(9, "ringing")}}).iceServers.isEmpty());

    QJsonObject noCaller = callJson(9, "ringing");
    noCaller.remove("caller_id");
    QJsonObject textCallee = callJson(9, "ringing");
    textCallee.insert("callee_id", "2");
    QJsonObject noState = callJson(9, "ringing");
    noState.remove("state");
    for (const QJsonObject &broken : {noCaller, textCallee, noState})
        EXPECT_THROW(CallInfo::fromJson(broken), json::TypeError) << text(QJsonValue(broken));
    EXPECT_THROW(CallStart::fromJson(QJsonObject{}), json::TypeError);
    EXPECT_THROW(CallStart::fromJson(QJsonObject{{"call", callJson(9, "ringing")}, {"ice_servers", QJsonArray{"stun:x"}}}),
                 json::TypeError);
}

TEST_F(CallOps, LiveRecordDefaults)
{
    const LiveInfo empty = LiveInfo::fromJson({});
    EXPECT_EQ(empty, LiveInfo{});
    EXPECT_FALSE(empty.live || empty.canSpeak || empty.canEnd || empty.joinable());
    EXPECT_TRUE(empty.video);
    EXPECT_TRUE(empty.title.isEmpty());
    EXPECT_FALSE(empty.startedBy || empty.url || empty.token);
    EXPECT_THROW(LiveInfo::fromJson(QJsonObject{{"started_by", "7"}}), json::TypeError);
}

TEST_F(CallOps, RefusalReachesTheCallerAsApiException)
{
    service.on("GET", "/v1/chats/5/live", FakeReply::error(409, "live_not_set_up"));
    const ApiException error = refusal(api.liveState(5));
    EXPECT_EQ(error.status, 409);
    EXPECT_EQ(error.code, QStringLiteral("live_not_set_up"));
}
