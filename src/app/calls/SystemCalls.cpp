#include "calls/SystemCalls.h"

#include "api/ApiClient.h"
#include "platform/PhoneAuth.h"
#include "util/TimeLimit.h"

namespace quillmar {

namespace {

const QString kUuidPrefix = QStringLiteral("00000000-0000-4000-8000-");
const QString kUnknownCaller = QStringLiteral("Quillmar call");

std::optional<qint64> decimal(const QVariant &value)
{
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

QString callUuid(qint64 callId)
{
    // Written as unsigned so any id reads back whole; never cut to 12 digits.
    return kUuidPrefix + QStringLiteral("%1").arg(quint64(callId), 12, 16, QLatin1Char('0'));
}

SystemCallParams systemCallParams(qint64 callId, const QString &callerName, std::optional<qint64> peerId, bool video)
{
    SystemCallParams params;
    params.id = callUuid(callId);
    params.nameCaller = callerName;
    params.appName = QStringLiteral("Quillmar");
    params.handle = video ? QStringLiteral("Video call") : QStringLiteral("Voice call");
    params.type = video ? 1 : 0;
    params.ongoingSubtitle = QStringLiteral("Ongoing call · tap to return");
    params.hangUpLabel = QStringLiteral("Hang up");
    params.extra.insert(QStringLiteral("call_id"), callId);
    params.extra.insert(QStringLiteral("video"), video);
    if (peerId)
        params.extra.insert(QStringLiteral("peer_id"), *peerId);
    SystemCallParams::AndroidLook &look = params.android;
    look.ringtone = QStringLiteral("system_ringtone_default");
    look.background = QColor(0x0E, 0x4F, 0x7A);
    look.action = QColor(0x4C, 0xAF, 0x50);
    look.text = QColor(0xFF, 0xFF, 0xFF);
    look.incomingChannel = QStringLiteral("Incoming calls");
    look.missedChannel = QStringLiteral("Missed calls");
    look.acceptHint = QStringLiteral("Tap or swipe up");
    look.declineLabel = QStringLiteral("Decline");
    return params;
}

std::optional<qint64> callIdOf(const SystemCallParams &params)
{
    if (params.extra.contains(QStringLiteral("call_id")))
        if (const std::optional<qint64> id = decimal(params.extra.value(QStringLiteral("call_id"))))
            return id;
    const QString last = params.id.section(QLatin1Char('-'), -1);
    bool ok = false;
    const quint64 id = last.toULongLong(&ok, 16);
    return ok && !last.isEmpty() ? std::optional<qint64>(qint64(id)) : std::nullopt;
}

CallBackground phoneCallBackground(CallKit &kit)
{
    CallBackground road;
    road.kit = &kit;
    road.authOf = [](const QString &slot) -> Auth & { return PhoneAuth::forSlot(slot); };
    return road;
}

std::shared_ptr<ApiClient> backgroundApiClient(const Accounts::AuthOf &authOf)
{
    // The phone's provider starts itself on first use; there is nothing to set up before asking.
    Auth *auth = &Accounts::activeAuthInBackground(authOf);
    if (!auth->currentUser())
        return nullptr;
    // The token is asked of the user at each request, as the main client does.
    return std::make_shared<ApiClient>(true, nullptr, ApiClient::tokensOf([auth] { return auth; }));
}

namespace {

// Keeps the client alive for as long as the request runs, also after a time limit gave up on it.
QCoro::Task<> callActionHeld(std::shared_ptr<ApiClient> api, qint64 callId, QString action)
{
    co_await api->callAction(callId, std::move(action));
}

QCoro::Task<> reportRinging(qint64 callId, CallBackground road)
{
    try {
        std::shared_ptr<ApiClient> api = backgroundApiClient(road.authOf);
        if (!api)
            co_return;
        co_await withTimeLimit(callActionHeld(api, callId, QStringLiteral("ringing")), road.ringingLimit);
    } catch (...) {
        // It rings already; a report that failed or ran out of time changes nothing.
    }
}

} // namespace

QCoro::Task<> handleCallPush(QVariantMap data, CallBackground road)
{
    const std::optional<qint64> callId = decimal(data.value(QStringLiteral("call_id")));
    if (!callId || !road.kit)
        co_return;
    const QString type = data.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("call")) {
        const QVariant name = data.value(QStringLiteral("caller_name"));
        const QString caller = name.typeId() == QMetaType::QString && !name.toString().isEmpty() ? name.toString()
                                                                                                 : kUnknownCaller;
        const bool video = data.value(QStringLiteral("video")).typeId() == QMetaType::QString
                           && data.value(QStringLiteral("video")).toString() == QLatin1String("1");
        const std::optional<qint64> peer = decimal(data.value(QStringLiteral("caller_id")));
        // The system screen first: a slow or failing report must never keep the phone from ringing.
        road.kit->showIncoming(*callId, caller, peer.value_or(0), video);
        co_await reportRinging(*callId, road);
    } else if (type == QLatin1String("call_ended") || type == QLatin1String("call_answered")) {
        co_await road.kit->endCall(*callId);
    }
}

QCoro::Task<> systemCallBackgroundHandler(SystemCallEvent event, CallBackground road)
{
    if (event.kind != CallKitEvent::Kind::declined)
        co_return;
    const std::optional<qint64> callId = callIdOf(event.params);
    if (!callId)
        co_return;
    try {
        std::shared_ptr<ApiClient> api = backgroundApiClient(road.authOf);
        if (!api)
            co_return;
        co_await callActionHeld(api, *callId, QStringLiteral("decline"));
    } catch (...) {
        // Nothing is retried: the caller's side ends the call by itself.
    }
}

} // namespace quillmar
