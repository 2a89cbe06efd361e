/*
 * Stands up one call controller for a test and lets the test play the other side of the call.
 * SetUp registers the service's answers, whose handlers read placed, fetched, pollState, rung and
 * polled at request time, so a test changes the service by assigning those fields. A test calls
 * make() first and then a helper such as placed9(), accepted9() or active9() to bring call 9 to a
 * known point. Signals reach the controller either as live events through the store or through the
 * poll route. What the controller did is read back from the service's request log and from the
 * notes gathered in make().
 */
#pragma once
// A call controller against the fake service over loopback, with the fake peer connection and
// media source and short clocks. The service side of call 9 is scripted here: its record, the
// actions and signals it received, and the signals it hands to the catch-up poll.

#include "api/ApiClient.h"
#include "calls/CallService.h"
#include "state/ChatStore.h"

#include "support/FakeCalls.h"
#include "support/FakeMediaCache.h"
#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace quillmar::test {

using namespace std::chrono_literals;

// The extra keys go in last and replace a base key of the same name, so {"state", "active"} in
// extra wins over the state argument.
inline QJsonObject callJson(qint64 id, const QString &state, QJsonObject extra = {})
{
    QJsonObject call{{"id", id}, {"caller_id", 1}, {"callee_id", 2}, {"state", state}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        call.insert(it.key(), it.value());
    return call;
}

inline PublicUser bob()
{
    PublicUser user;
    user.id = 2;
    user.name = QStringLiteral("Bob");
    return user;
}

// The ping and statistics clocks are far longer than the others, so neither disturbs a test that
// does not shorten it. The poll interval is a tenth of noAnswer, which leaves room for several
// polls before that clock runs out.
inline CallTimings shortClocks()
{
    CallTimings t;
    t.noAnswer = 400ms;
    t.giveUp = 600ms;
    t.endDisplay = 300ms;
    t.failureDisplay = 300ms;
    t.poll = 40ms;
    t.ping = 10s;
    t.dropDelay = 100ms;
    t.stillDown = 150ms;
    t.restartSpacing = 300ms;
    t.statsEvery = 10s;
    t.statsFirst = 10s;
    return t;
}

class CallFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        // Set before the client is built, so that the loopback address is there whenever the
        // client reads the variable.
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        api = std::make_unique<ApiClient>(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("tok");
        });
        store = std::make_unique<ChatStore>(*api, mediaCache);
        service.on("POST", "/v1/calls", [this](const FakeRequest &) {
            return FakeReply::json(QJsonObject{{"call", placed}, {"ice_servers", QJsonArray{}}});
        });
        service.on("GET", "/v1/calls/9", [this](const FakeRequest &) {
            return FakeReply::json(QJsonObject{{"call", fetched}, {"ice_servers", QJsonArray{}}});
        });
        // These actions get the same "active" record back, even a hangup, so a test judges them by
        // actions() and not by the answer.
        for (const char *action : {"ringing", "accept", "decline", "hangup", "failed", "ping"}) {
            service.on("POST", QStringLiteral("/v1/calls/9/") + action,
                       [](const FakeRequest &) { return FakeReply::json(callJson(9, "active")); });
        }
        service.on("POST", "/v1/calls/9/signal", [](const FakeRequest &) { return FakeReply::json(QJsonObject{}); });
        service.on("POST", "/v1/calls/9/report", [](const FakeRequest &) { return FakeReply::json(QJsonObject{}); });
        service.on("POST", "/v1/debug/log", [](const FakeRequest &) { return FakeReply::json(QJsonObject{}); });
        service.on("GET", "/v1/calls/9/signals", [this](const FakeRequest &request) {
            // A signal with a number goes out only when it is above "after": with after=1 and
            // signals 1 and 2 queued, only 2 is returned. A signal without a number goes out on
            // each poll. A missing "after" reads as 0.
            const qint64 after = QUrlQuery(QUrl(request.path).query()).queryItemValue("after").toLongLong();
            QJsonArray newer;
            for (const QJsonValue &signal : polled) {
                if (!signal.toObject().contains("n") || signal.toObject().value("n").toInteger() > after)
                    newer.append(signal);
            }
            QJsonObject answer{{"state", pollState}, {"signals", newer}};
            // The key is left out, not sent as false, while rung is not set.
            if (rung)
                answer.insert("rung", true);
            return FakeReply::json(answer);
        });
    }

    void TearDown() override
    {
        // The controller goes before the store it was built on. Resetting it here also ends it
        // while notes and owner still exist; they are declared after it, so plain member
        // destruction would take them first.
        calls.reset();
        store.reset();
    }

    CallService &make(CallTimings timings = shortClocks())
    {
        // peers and media are null until this call fills them, so helpers that use them need
        // make() first. A second make() replaces the controller, and references to the earlier one
        // must not be used any more.
        calls = std::make_unique<CallService>(*api, *store, fakeCallParts(record, peers, media, timings));
        // Connected before start(), so that notes written while starting are caught too. The list
        // is not emptied by make(): a test that makes several controllers clears it itself.
        QObject::connect(calls.get(), &CallService::noted, [this](const QJsonObject &note) { notes.append(note); });
        // The 1 is the caller_id of callJson(), and bob() carries its callee_id.
        calls->start(1, &owner);
        return *calls;
    }

    // Every action the service got for call 9, in order ("accept", "hangup", ...).
    QStringList actions() const
    {
        // Signals and reports are filtered out because they have readers of their own.
        // "/v1/calls/9/accept" becomes "accept".
        QStringList done;
        for (const FakeRequest &request : service.requests()) {
            const QString route = request.route();
            if (request.method == "POST" && route.startsWith("/v1/calls/9/") && !route.endsWith("/signal") &&
                !route.endsWith("/report"))
                done << route.mid(QStringLiteral("/v1/calls/9/").size());
        }
        return done;
    }

    // The signals the client sent, as "kind" or "kind key=value" for the keys asked for.
    QList<QJsonObject> sentSignals() const
    {
        QList<QJsonObject> sent;
        for (const FakeRequest &request : service.requestsTo("/v1/calls/9/signal"))
            sent << request.json().toObject();
        return sent;
    }
    QStringList sentKinds() const
    {
        QStringList kinds;
        for (const QJsonObject &signal : sentSignals())
            kinds << signal.value("kind").toString();
        return kinds;
    }

    QStringList noteNames() const
    {
        QStringList names;
        for (const QJsonObject &note : notes)
            names << note.value("ev").toString();
        return names;
    }
    QList<QJsonObject> notesNamed(const QString &name) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &note : notes) {
            if (note.value("ev") == name)
                found << note;
        }
        return found;
    }

    // The condition never holds, so the whole span passes. Tests use this to give something
    // unwanted the time to happen before checking that it did not.
    static void settle(std::chrono::milliseconds span = 150ms)
    {
        waitUntil([] { return false; }, span);
    }

    void event(const QJsonObject &event) { Q_EMIT store->callEvent(event); }
    // Goes straight through the store's signal without touching the service. Without n the key is
    // absent, and another callId makes a signal for a call other than 9.
    void liveSignal(const QString &kind, const QJsonValue &data, std::optional<qint64> n, qint64 callId = 9)
    {
        QJsonObject e{{"type", "call_signal"}, {"call_id", callId}, {"kind", kind}, {"data", data}};
        if (n)
            e.insert("n", *n);
        event(e);
    }
    // The queued signal stays in polled after it was handed out; only its number and the poll's
    // "after" keep it from being returned again.
    void pollSignal(const QString &kind, const QJsonValue &data, std::optional<qint64> n)
    {
        QJsonObject s{{"kind", kind}, {"data", data}};
        if (n)
            s.insert("n", *n);
        polled.append(s);
    }

    // Places call 9 to Bob and waits until it rings out with its peer connection made.
    FakePeerConnection &placed9()
    {
        // The task is not awaited: the wait below ends as soon as a peer connection exists, which
        // may be before the placing has finished.
        calls->placeCall(bob(), false);
        EXPECT_TRUE(waitUntil([&] { return peers->last() != nullptr; }));
        return *peers->last();
    }
    // Accepts call 9 (ringing at the service) and waits for the "accept" action.
    FakePeerConnection &accepted9()
    {
        // Set before accepting, because this is the record the service returns when call 9 is
        // fetched.
        fetched = callJson(9, "ringing", {{"peer", QJsonObject{{"id", 1}, {"name", "Ann"}}}});
        run(calls->accept(9));
        EXPECT_NE(peers->last(), nullptr);
        return *peers->last();
    }
    // The caller's call 9 answered and connected.
    FakePeerConnection &active9()
    {
        FakePeerConnection &pc = placed9();
        // The state changes first and the answer is queued only once the offer was sent, as a real
        // callee could answer no earlier. The answer takes number 1, so later signals in a test
        // count from 2.
        pollState = "active";
        EXPECT_TRUE(waitUntil([&] { return sentKinds().contains("offer"); }));
        pollSignal("answer", QJsonObject{{"type", "answer"}, {"sdp", "v=0 answer"}}, 1);
        EXPECT_TRUE(waitUntil([&] { return pc.log.contains("remote answer"); }));
        // The fake connection has no network below it, so the test itself reports that it
        // connected.
        Q_EMIT pc.connectionState(PeerState::Connected);
        EXPECT_EQ(calls->phase(), CallPhase::active);
        return pc;
    }

    // The declaration order matters: the store is built on api and mediaCache, so both come before
    // it and are destroyed after it.
    FakeService service;
    std::unique_ptr<ApiClient> api;
    FakeMediaCache mediaCache;
    std::unique_ptr<ChatStore> store;
    CallRecord record;
    FakePeerFactory *peers = nullptr;
    FakeMediaSource *media = nullptr;
    std::unique_ptr<CallService> calls;
    QObject owner;
    QList<QJsonObject> notes;

    // The service's side.
    QJsonObject placed = callJson(9, "ringing");
    // placed answers the POST that starts a call and fetched answers the GET for call 9; changing
    // one leaves the other as it was.
    QJsonObject fetched = callJson(9, "ringing");
    QString pollState = "ringing";
    bool rung = false;
    QJsonArray polled;
};

} // namespace quillmar::test
