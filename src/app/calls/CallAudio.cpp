// The audio-output half of the call service: the call's routes, the choice of one, device
// changes, a headset that was just connected, and the wanted route applied again when the system
// moved the sound elsewhere. The phone's audio bridge ("quillmar/audio") moves the sound; the
// desktop has none (every request fails at once), so its routes stay empty and a choice changes
// only what the views show.
#include "calls/CallService.h"

#include "calls/CallDetached.h"
#include "platform/HostChannel.h"

#include <QJsonArray>

namespace quillmar {

namespace {

const QString kAudioChannel = QStringLiteral("quillmar/audio");

// "bluetooth:42" gives "bluetooth"; a key without a colon is returned whole.
QString kindOfKey(const QString &key)
{
    return key.section(QLatin1Char(':'), 0, 0);
}

} // namespace

QCoro::Task<QVariant> CallService::_audioCall(QString method, QVariantMap arguments)
{
    co_return co_await HostChannel::invoke(kAudioChannel, std::move(method), std::move(arguments));
}

void CallService::toggleSpeaker()
{
    // m_speakerOn changes inside selectRoute() before the bridge answers, so a second tap flips
    // back without waiting for the first.
    calls::detach(selectRoute(m_speakerOn ? QStringLiteral("earpiece") : QStringLiteral("speaker"), true));
}

// Takes the choice over at once for the views, then asks the bridge to move the sound and notes
// its answer. A refusal is not undone here; _refreshRoutes() compares the wanted with the active
// route. The key may be missing from m_routes, in which case its prefix gives the kind.
QCoro::Task<> CallService::selectRoute(QString key, bool byPerson)
{
    std::optional<AudioRoute> route;
    for (const AudioRoute &candidate : std::as_const(m_routes)) {
        if (candidate.key() == key) {
            route = candidate;
            break;
        }
    }
    const QString kind = route ? route->kind : kindOfKey(key);
    m_wantedRouteKey = key;
    m_lastSelection.emplace();
    m_lastSelection->start();
    // Only a person's choice earns new attempts. The automatic repeat in _refreshRoutes() passes
    // false, otherwise its limit of 3 would never be reached.
    if (byPerson)
        m_reapplies = 0;
    m_routeKey = key;
    m_speakerOn = kind == QLatin1String("speaker");
    notify();

    // The service may be destroyed while the bridge works, so members are touched again only after
    // self has been checked.
    QPointer<CallService> self(this);
    QVariantMap arguments{{QStringLiteral("kind"), kind}};
    if (route && route->hasId())
        arguments.insert(QStringLiteral("id"), route->id.toVariant());
    QJsonValue ok;
    QJsonValue via = QJsonValue(QJsonValue::Undefined);
    try {
        const QVariant answer = co_await _audioCall(QStringLiteral("select"), arguments);
        // The bridge answers with a map holding "ok" and perhaps "via", or with a bare value that
        // is itself the outcome. On an exception the error text takes that place.
        if (answer.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = answer.toMap();
            ok = QJsonValue::fromVariant(map.value(QStringLiteral("ok")));
            if (map.contains(QStringLiteral("via")))
                via = QJsonValue::fromVariant(map.value(QStringLiteral("via")));
        } else {
            ok = QJsonValue::fromVariant(answer);
        }
    } catch (const std::exception &error) {
        ok = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    QJsonObject pick{{QStringLiteral("to"), kind}, {QStringLiteral("ok"), ok}, {QStringLiteral("by_person"), byPerson}};
    if (route)
        pick.insert(QStringLiteral("name"), route->name);
    if (!via.isUndefined())
        pick.insert(QStringLiteral("via"), via);
    _note(QStringLiteral("audio_pick"), pick);
    if (m_phase != CallPhase::idle && m_phase != CallPhase::ended)
        m_refreshTimer.start(m_parts.timings.routeCheck);
}

void CallService::_audioChanged()
{
    // A new change restarts the timer, so a burst of them ends in one timeout after the last.
    m_audioChangeTimer.start(m_parts.timings.audioSettle);
}

void CallService::_onBridge(const QString &method, const QVariant &value)
{
    if (method == QLatin1String("changed"))
        _audioChanged();
    else if (method == QLatin1String("routeOutcome"))
        _note(QStringLiteral("audio_result"), {{QStringLiteral("r"), value.toString()}});
}

// Rebuilds the route lists, finds out where the sound is and brings that in line with the wanted
// route. The order is: devices, active route, note, new headset, repeat of the wanted route,
// views. Only with `moved` set can a newly connected headset take over.
QCoro::Task<> CallService::_refreshRoutes(bool moved)
{
    if (m_phase == CallPhase::idle || m_phase == CallPhase::ended)
        co_return;
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    // Asked after each wait on the bridge or the media stack, as the epoch may have moved on or
    // the call ended meanwhile. self comes first, since the rest reads members.
    const auto gone = [&] { return !self || !current(epoch) || m_phase == CallPhase::idle || m_phase == CallPhase::ended; };
    const QList<AudioRoute> old = m_routes;

    QList<AudioRoute> full;
    QString source = QStringLiteral("phone");
    try {
        const QVariant answer = co_await _audioCall(QStringLiteral("devices"));
        full = AudioRoute::fromNative(QJsonValue::fromVariant(answer));
    } catch (const std::exception &) {
        // A wrongly typed answer (AudioRouteError) and a missing bridge end up alike: an empty
        // list, which leads to the media stack's outputs.
        full.clear();
    }
    if (gone())
        co_return;
    if (full.isEmpty()) {
        source = QStringLiteral("plugin");
        bool failed = false;
        QList<CallAudioOutputs::Output> outputs;
        try {
            outputs = co_await m_parts.audio->outputs();
        } catch (const std::exception &) {
            failed = true;
        }
        if (gone() || failed)
            co_return;
        QList<AudioRoute::Output> listed;
        for (const CallAudioOutputs::Output &output : outputs)
            listed << AudioRoute::Output{output.id, output.label};
        full = AudioRoute::from(listed);
    }

    m_watchRoutes.clear();
    m_routes.clear();
    // Wearables are kept apart, so that startFor(), justConnected() and hasKey below do not see
    // them.
    for (const AudioRoute &route : full)
        (route.wearable ? m_watchRoutes : m_routes) << route;

    const bool anyBluetooth = std::any_of(full.begin(), full.end(), [](const AudioRoute &r) { return r.kind == QLatin1String("bluetooth"); });
    if (!m_bluetoothAsked && anyBluetooth) {
        // Set before the request, so that later runs in the same call do not ask again;
        // _resetRoutes() clears it.
        m_bluetoothAsked = true;
        // The pointer and the task are parameters, not captures: parameters live in the
        // coroutine's frame, while the lambda object is gone after this statement. If the request
        // throws, _audioChanged() is skipped.
        calls::detachQuietly([](QPointer<CallService> self, QCoro::Task<QVariant> asked) -> QCoro::Task<> {
            co_await std::move(asked);
            if (self)
                self->_audioChanged();
        }(self, _audioCall(QStringLiteral("askBluetooth"))));
    }

    std::optional<QString> connected;
    if (moved && m_stream)
        connected = AudioRoute::justConnected(old, m_routes);

    std::optional<QString> active;
    try {
        const QVariant answer = co_await _audioCall(QStringLiteral("active"));
        if (answer.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = answer.toMap();
            const QString kind = map.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("bluetooth")) {
                const QString id = map.value(QStringLiteral("id")).toString();
                QList<AudioRoute> bluetooth;
                for (const QList<AudioRoute> *list : {&m_routes, &m_watchRoutes}) {
                    for (const AudioRoute &route : *list) {
                        if (route.kind == QLatin1String("bluetooth"))
                            bluetooth << route;
                    }
                }
                std::optional<AudioRoute> found;
                for (const AudioRoute &route : bluetooth) {
                    if (route.hasId() && route.key() == QStringLiteral("bluetooth:") + id && !id.isEmpty())
                        found = route;
                }
                // A single Bluetooth device is taken as the one meant, even if its id differs or
                // is missing. With several, the bare kind is all that is known.
                if (!found && bluetooth.size() == 1)
                    found = bluetooth.first();
                active = found ? found->key() : QStringLiteral("bluetooth");
            } else if (!kind.isEmpty()) {
                active = kind;
            }
        }
    } catch (const std::exception &) {
    }
    if (gone())
        co_return;

    QStringList described;
    for (const AudioRoute &route : full)
        described << route.key() + (route.wearable ? QStringLiteral("(watch)") : QString()) + QLatin1Char(':') + route.name;
    // With two routes and the first in use this reads
    // "earpiece:Earpiece,speaker:Speaker|earpiece". The note is written only when this text
    // changes, so identical runs add nothing.
    const QString description = described.join(QLatin1Char(',')) + QLatin1Char('|') + active.value_or(QString());
    if (description != m_routeDescription) {
        m_routeDescription = description;
        QJsonArray kinds, watches;
        for (const AudioRoute &route : std::as_const(m_routes))
            kinds << route.kind;
        for (const AudioRoute &route : std::as_const(m_watchRoutes))
            watches << route.name;
        _note(QStringLiteral("audio_routes"),
              {{QStringLiteral("src"), source},
               {QStringLiteral("list"), kinds},
               {QStringLiteral("watch"), watches},
               {QStringLiteral("now"), active ? QJsonValue(*active) : QJsonValue()},
               {QStringLiteral("want"), m_wantedRouteKey ? QJsonValue(*m_wantedRouteKey) : QJsonValue()},
               {QStringLiteral("moved"), moved}});
    }

    if (connected) {
        co_await selectRoute(*connected, false);
        co_return;
    }
    const auto hasKey = [this](const QString &key) {
        return std::any_of(m_routes.begin(), m_routes.end(), [&](const AudioRoute &r) { return r.key() == key; });
    };
    if (m_wantedRouteKey && !hasKey(*m_wantedRouteKey))
        m_wantedRouteKey.reset();
    // The sound is on an output not offered here, such as a watch. Setting a wanted route makes
    // the comparison below move it away.
    if (!m_wantedRouteKey && active && !hasKey(*active))
        m_wantedRouteKey = AudioRoute::startFor(m_routes, m_video);
    // Without a known active route nothing is repeated. Too soon after the last selection, the
    // timer covers the rest of the wait: if reapplyAt were 3000 ms with 1000 ms gone, 2000 ms.
    // After three repeats the system's choice stands and is shown below.
    if (m_wantedRouteKey && active && *m_wantedRouteKey != *active) {
        const qint64 since = m_lastSelection ? m_lastSelection->elapsed() : std::numeric_limits<qint64>::max();
        if (since >= m_parts.timings.reapplyAfter.count()) {
            if (m_reapplies < 3) {
                ++m_reapplies;
                _note(QStringLiteral("audio_again"),
                      {{QStringLiteral("want"), *m_wantedRouteKey}, {QStringLiteral("was"), *active}, {QStringLiteral("n"), m_reapplies}});
                co_await selectRoute(*m_wantedRouteKey, false);
                co_return;
            }
        } else {
            m_refreshTimer.start(std::max<qint64>(0, m_parts.timings.reapplyAt.count() - since));
        }
    }
    // The views follow the real route when it is listed, else keep the shown one while that is
    // listed. With an empty list the key stays, which preserves a choice made without a bridge.
    if (active && hasKey(*active))
        m_routeKey = *active;
    else if (!hasKey(m_routeKey) && !m_routes.isEmpty())
        m_routeKey = AudioRoute::startFor(m_routes, m_speakerOn);
    m_speakerOn = m_routeKey == QLatin1String("speaker");
    notify();
}

// The first route of a call's media: a headset when one is there, else by the kind of call.
QCoro::Task<> CallService::_startRoutes()
{
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    // _resetRoutes() leaves this flag set, so the watch is not started a second time for the next
    // call.
    if (!m_audioWatched) {
        m_audioWatched = true;
        m_parts.audio->watch();
    }
    m_bridgeWatching = true;
    calls::detachQuietly(_audioCall(QStringLiteral("watch")));
    // Has to finish before startFor(), which would answer "speaker" for an empty list.
    co_await _refreshRoutes();
    if (!self || !current(epoch))
        co_return;
    m_reapplies = 0;
    co_await selectRoute(AudioRoute::startFor(m_routes, m_speakerOn), false);
    if (!self || !current(epoch))
        co_return;
    for (const std::chrono::milliseconds after : {m_parts.timings.routesAgain, m_parts.timings.routesLast}) {
        // `this` as context drops the timer when the service is destroyed, and the epoch keeps it
        // from touching a later call.
        QTimer::singleShot(after, this, [this, epoch] {
            if (current(epoch))
                calls::detach(_refreshRoutes());
        });
    }
}

void CallService::_resetRoutes()
{
    // Read before it is cleared, so "unwatch" goes out only if "watch" was sent.
    const bool watching = m_bridgeWatching;
    m_bridgeWatching = false;
    m_routes.clear();
    m_watchRoutes.clear();
    m_routeKey = QStringLiteral("earpiece");
    m_speakerOn = false;
    m_wantedRouteKey.reset();
    m_lastSelection.reset();
    m_reapplies = 0;
    m_routeDescription.clear();
    m_bluetoothAsked = false;
    m_refreshTimer.stop();
    m_audioChangeTimer.stop();
    if (watching)
        calls::detachQuietly(_audioCall(QStringLiteral("unwatch")));
}

} // namespace quillmar
