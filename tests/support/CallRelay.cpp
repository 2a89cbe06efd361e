/*
 * Plays the call server in memory: it answers HTTP routes on a FakeService and keeps every call's
 * state and signals in m_calls. Placing a call stores it, registers the routes for its id and
 * tells the callee through pushEvent. From then on the two parties' requests change that shared
 * entry, and each relevant change is pushed to the other side. Signals are also kept in a numbered
 * list, so a client can poll for them when pushEvent is unset. Records are built per viewer, so
 * both sides see the same call from their own end.
 */
#include "support/CallRelay.h"

#include <QUrlQuery>

namespace quillmar::test {

namespace {

FakeReply unauthorised()
{
    return FakeReply::error(401, QStringLiteral("unauthorised"));
}

} // namespace

// The handlers registered here and in serveCall() capture this, so the relay must stay alive and
// in place for as long as the service can still call them.
CallRelay::CallRelay(FakeService &service, QList<Account> accounts) : m_service(service), m_accounts(std::move(accounts))
{
    m_service.on("POST", "/v1/calls", [this](const FakeRequest &request) {
        const Account *account = accountOf(request);
        if (!account)
            return unauthorised();
        const QJsonObject body = request.json().toObject();
        Call call;
        call.id = m_nextId++;
        call.caller = account->id;
        call.callee = body.value("user_id").toInteger();
        call.video = body.value("video").toBool();
        m_calls.insert(call.id, call);
        // The call is stored and its routes exist before the push goes out, so a callee that
        // reacts to call_incoming at once finds them ready.
        serveCall(call.id);
        if (pushEvent) {
            QJsonObject caller{{"id", account->id}, {"name", account->name}};
            pushEvent(call.callee, QJsonObject{{"type", "call_incoming"}, {"call", recordFor(call, call.callee)}, {"caller", caller}});
        }
        return FakeReply::json(QJsonObject{{"call", recordFor(call, account->id)}, {"ice_servers", QJsonArray{}}});
    });
    for (const char *route : {"/v1/debug/log"})
        m_service.on("POST", route, [](const FakeRequest &) { return FakeReply::json(QJsonObject{}); });
}

// Returns null for an unknown id. The pointer leads into m_calls, so look the call up again after
// placing another rather than keeping it.
const CallRelay::Call *CallRelay::call(qint64 id) const
{
    auto found = m_calls.constFind(id);
    return found == m_calls.constEnd() ? nullptr : &*found;
}

const CallRelay::Account *CallRelay::accountOf(const FakeRequest &request) const
{
    // A missing header becomes an empty array, which can't match because the compared text starts
    // with "Bearer ". The match is exact, including case and spacing.
    const QByteArray header = request.header("Authorization").value_or(QByteArray());
    for (const Account &account : m_accounts) {
        if (header == "Bearer " + account.token.toUtf8())
            return &account;
    }
    return nullptr;
}

// Describes the call as one party sees it. For a call from 1 to 2, viewer 2 gets peer 1 and
// outgoing false, while viewer 1 gets peer 2 and outgoing true.
QJsonObject CallRelay::recordFor(const Call &call, qint64 viewer) const
{
    const qint64 other = viewer == call.caller ? call.callee : call.caller;
    // The fallback name stays when the other id isn't among the accounts, so a call to an unlisted
    // user 7 shows "User 7".
    QJsonObject peer{{"id", other}, {"name", QStringLiteral("User %1").arg(other)}};
    for (const Account &account : m_accounts) {
        if (account.id == other)
            peer.insert("name", account.name);
    }
    QJsonObject record{{"id", call.id},          {"caller_id", call.caller}, {"callee_id", call.callee},
                       {"state", call.state},    {"video", call.video},      {"peer", peer},
                       {"outgoing", viewer == call.caller}};
    // The key is left out until the call has ended, so its presence alone tells a client that a
    // reason exists.
    if (!call.endReason.isEmpty())
        record.insert("end_reason", call.endReason);
    return record;
}

// Sends a signal as if the other party had posted it, but skips the candidate filter and index
// stripping of the signal route, so data arrives unchanged. callId must belong to a placed call,
// since operator[] creates an entry for an unknown key.
void CallRelay::inject(qint64 callId, qint64 to, const QString &kind, const QJsonObject &data)
{
    relay(m_calls[callId], to, kind, data);
}

void CallRelay::relay(Call &call, qint64 to, const QString &kind, const QJsonObject &data)
{
    // Numbers start at 1 and run through the whole call, not per receiver. If signals go to the
    // callee, the caller and the callee again, the callee sees 1 and 3, so a gap doesn't mean a
    // loss. The signal is stored before the push, so a poll set off by the push already finds it.
    const qint64 n = qint64(call.signals_.size()) + 1;
    call.signals_.append({n, to, kind, data});
    if (pushEvent)
        pushEvent(to, QJsonObject{{"type", "call_signal"}, {"call_id", call.id}, {"kind", kind}, {"data", data}, {"n", n}});
}

void CallRelay::serveCall(qint64 id)
{
    const QString base = QStringLiteral("/v1/calls/%1").arg(id);
    // Gives null both for an unknown token and for an account that isn't in this call, so either
    // gets the same 401. The handlers keep the id and look the call up on each request, because
    // later calls are added to the same container.
    const auto party = [this, id](const FakeRequest &request) -> const Account * {
        const Account *account = accountOf(request);
        const Call &call = m_calls[id];
        if (!account || (account->id != call.caller && account->id != call.callee))
            return nullptr;
        return account;
    };
    m_service.on("GET", base, [this, id, party](const FakeRequest &request) {
        const Account *account = party(request);
        if (!account)
            return unauthorised();
        return FakeReply::json(QJsonObject{{"call", recordFor(m_calls[id], account->id)}, {"ice_servers", QJsonArray{}}});
    });
    for (const QString action : {"ringing", "accept", "decline", "hangup", "failed", "ping"}) {
        m_service.on("POST", base + QLatin1Char('/') + action, [this, id, party, action](const FakeRequest &request) {
            const Account *account = party(request);
            if (!account)
                return unauthorised();
            Call &call = m_calls[id];
            // Noted before the state is checked, so a refused accept shows up too, as "2 accept"
            // for account 2.
            call.actions << QStringLiteral("%1 %2").arg(account->id).arg(action);
            // Taken before the state changes. It lets the code below tell the request that ends
            // the call from a repeat, so the first end reason stays and call_ended is pushed once.
            const bool over = call.state == QLatin1String("ended");
            // Only the first accept on a live call succeeds; a second one, or one after the end,
            // gets 409 and pushes nothing.
            if (action == QLatin1String("accept")) {
                if (over || call.state == QLatin1String("active"))
                    return FakeReply::error(409, QStringLiteral("call_over"));
                call.state = QStringLiteral("active");
            } else if (action == QLatin1String("ringing")) {
                call.rung = true;
            } else if (action != QLatin1String("ping") && !over) {
                // Reached by decline, hangup and failed. Hangup has no reason of its own and is
                // recorded as "ended"; ping changes nothing but the action list.
                call.state = QStringLiteral("ended");
                call.endReason = action == QLatin1String("decline") ? QStringLiteral("declined")
                                 : action == QLatin1String("failed") ? QStringLiteral("failed")
                                                                     : QStringLiteral("ended");
            }
            if (pushEvent) {
                const qint64 other = account->id == call.caller ? call.callee : call.caller;
                if (action == QLatin1String("accept"))
                    pushEvent(other, QJsonObject{{"type", "call_accepted"}, {"call", recordFor(call, other)}});
                else if (call.state == QLatin1String("ended") && !over)
                    pushEvent(other, QJsonObject{{"type", "call_ended"}, {"call", recordFor(call, other)}});
            }
            return FakeReply::json(recordFor(call, account->id));
        });
    }
    m_service.on("POST", base + "/signal", [this, id, party](const FakeRequest &request) {
        const Account *account = party(request);
        if (!account)
            return unauthorised();
        Call &call = m_calls[id];
        const QJsonObject body = request.json().toObject();
        const QString kind = body.value("kind").toString();
        QJsonObject data = body.value("data").toObject();
        if (kind == QLatin1String("ice") && stripLineIndex)
            data.remove("sdpMLineIndex");
        // Only candidates with the loopback address as a field of its own get through; the spaces
        // around it rule out longer matches. Others, including an empty candidate, are counted and
        // dropped, and the sender gets the same reply as for a relayed one.
        if (kind == QLatin1String("ice") && !data.value("candidate").toString().contains(QLatin1String(" 127.0.0.1 "))) {
            ++call.droppedCandidates;
            return FakeReply::json(QJsonObject{});
        }
        const qint64 to = account->id == call.caller ? call.callee : call.caller;
        relay(call, to, kind, data);
        return FakeReply::json(QJsonObject{});
    });
    m_service.on("GET", base + "/signals", [this, id, party](const FakeRequest &request) {
        const Account *account = party(request);
        if (!account)
            return unauthorised();
        // A missing "after" parses as 0, and since numbers start at 1 that returns everything
        // addressed to the caller of this route. Polling removes nothing, so repeating the same
        // value gives the same signals again.
        const qint64 after = QUrlQuery(QUrl(request.path).query()).queryItemValue("after").toLongLong();
        const Call &call = m_calls[id];
        QJsonArray relayed;
        for (const Call::Signal &signal : call.signals_) {
            if (signal.to == account->id && signal.n > after)
                relayed.append(QJsonObject{{"kind", signal.kind}, {"data", signal.data}, {"n", signal.n}});
        }
        // State, rung and the end reason travel with every poll, so a client learns of an accept
        // or an end here even without pushes.
        QJsonObject answer{{"state", call.state}, {"rung", call.rung}, {"signals", relayed}};
        if (!call.endReason.isEmpty())
            answer.insert("end_reason", call.endReason);
        return FakeReply::json(answer);
    });
    m_service.on("POST", base + "/report", [](const FakeRequest &) { return FakeReply::json(QJsonObject{}); });
}

} // namespace quillmar::test
