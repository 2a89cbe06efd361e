/*
 * Looks up the device's position once on request, and pushes it to the service while live location
 * shares run. start adds a share and turns on the position stream and the timer; both lead to
 * _send, which walks a copy of the shares, moves each message through the API and hands the answer
 * to the store. A share can leave through stop, expiry in _tick or a final refusal in _send, and
 * _settle switches stream and timer off once none remain. The object may be destroyed during a
 * network wait, so the coroutines check for that before touching members again.
 */
#include "state/LiveLocation.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "state/ChatStore.h"
#include "util/Detached.h"
#include "util/Geodesy.h"

#include <QPointer>

namespace quillmar {

namespace {

const QString kServicesOff = QStringLiteral("Location is turned off on this computer. Turn it on and try again.");
const QString kNeedsPermission = QStringLiteral("Quillmar needs the location permission to share where you are.");
const QString kPermissionOff =
    QStringLiteral("The location permission is off for Quillmar. Allow it in Android settings, then try again.");
const QString kNotFound = QStringLiteral("Couldn't find where you are. Go near a window or outside and try again.");

// The service's answers that end a share for good.
bool endsShare(const QString &code)
{
    return code == QLatin1String("live_ended") || code == QLatin1String("not_live") ||
           code == QLatin1String("message_not_found") || code == QLatin1String("chat_not_found");
}

bool sameMessage(const LiveShare &a, const LiveShare &b)
{
    return a.chatId == b.chatId && a.seq == b.seq;
}

} // namespace

QCoro::Task<GeoPosition> whereAmI(PositionSource &source)
{
    if (!source.servicesOn())
        throw LocationProblem(kServicesOff, LocationSettings::device);
    LocationPermission permission = source.permission();
    if (permission == LocationPermission::denied)
        permission = co_await source.requestPermission();
    // The request can turn denied into deniedForGood, so both are tested after it. A plain denied
    // carries no settings page, since a later call can ask again.
    if (permission == LocationPermission::denied)
        throw LocationProblem(kNeedsPermission);
    if (permission == LocationPermission::deniedForGood)
        throw LocationProblem(kPermissionOff, LocationSettings::app);
    const std::optional<GeoPosition> current = co_await source.currentPosition(std::chrono::seconds(15));
    if (current)
        co_return *current;
    if (const std::optional<GeoPosition> last = source.lastKnown())
        co_return *last;
    throw LocationProblem(kNotFound);
}

LiveLocation::LiveLocation(ApiClient &api, ChatStore &store, QObject *parent)
    : QObject(parent), m_api(api), m_store(store)
{
    m_timer.setInterval(kTickInterval);
    connect(&m_timer, &QTimer::timeout, this, &LiveLocation::_tick);
}

LiveLocation::~LiveLocation()
{
    // _settle returns early while shares remain, so the list is emptied first; otherwise the
    // position source would keep running after the object is gone.
    m_shares.clear();
    _settle();
}

void LiveLocation::start(const MessagePtr &message)
{
    if (!message || !message->seq)
        return;
    std::optional<LocationData> location;
    try {
        location = message->location();
    } catch (const std::exception &) {
        return; // a location the message cannot give is no live location
    }
    if (!location || !location->liveUntil)
        return;
    // Matching on the chat alone keeps at most one share per chat, which is why inChat can stop at
    // its first match.
    m_shares.removeIf([&](const LiveShare &share) { return share.chatId == message->chatId; });
    m_shares.append(LiveShare{message->chatId, *message->seq, *location->liveUntil});
    _listen();
    Q_EMIT changed();
}

// The share is taken by value: the coroutine reads it again after the wait, when a reference to
// the caller's object could be dangling.
QCoro::Task<> LiveLocation::stop(LiveShare share)
{
    m_shares.removeIf([&](const LiveShare &s) { return sameMessage(s, share); });
    // Drops an earlier refusal of this message, so a repeated stop cannot list it twice, and
    // clears out expired refusals on the way.
    m_refused.removeIf([&](const LiveShare &s) { return sameMessage(s, share) || _ended(s); });
    _settle();
    Q_EMIT changed();
    QPointer<LiveLocation> self(this);
    try {
        const ChatMessage answer = co_await m_api.stopLiveLocation(share.chatId, share.seq);
        if (!self)
            co_return;
        co_await m_store.takeUpdated(std::make_shared<const ChatMessage>(answer));
    } catch (const ApiException &) {
        if (!self || _ended(share))
            co_return;
        // Stopped here, still running there: the views offer the stop again.
        m_refused.append(share);
        Q_EMIT changed();
    }
}

std::optional<LiveShare> LiveLocation::inChat(qint64 chatId) const
{
    for (const LiveShare &share : m_shares) {
        if (share.chatId == chatId)
            return share;
    }
    return std::nullopt;
}

std::optional<LiveShare> LiveLocation::stoppable(qint64 chatId, qint64 seq) const
{
    if (const auto running = inChat(chatId); running && running->seq == seq)
        return running;
    for (const LiveShare &share : m_refused) {
        if (share.chatId == chatId && share.seq == seq && !_ended(share))
            return share;
    }
    return std::nullopt;
}

bool LiveLocation::stopRefused(qint64 chatId, qint64 seq) const
{
    return std::any_of(m_refused.begin(), m_refused.end(), [&](const LiveShare &share) {
        return share.chatId == chatId && share.seq == seq && !_ended(share);
    });
}

void LiveLocation::_listen()
{
    // A valid connection means the stream already runs, so a second share does not subscribe again
    // and each position arrives once.
    if (!m_positions) {
        PositionSource &source = positions();
        m_positions = connect(&source, &PositionSource::positionUpdated, this, &LiveLocation::_onPosition);
        source.startUpdates();
    }
    if (!m_timer.isActive())
        m_timer.start();
    m_listening = true;
}

void LiveLocation::_settle()
{
    if (!m_shares.isEmpty())
        return;
    if (m_positions) {
        disconnect(m_positions);
        m_positions = {};
        positions().stopUpdates();
    }
    m_timer.stop();
    // Otherwise the next share's first position would be measured against the old one and dropped
    // if the device had barely moved.
    m_lastTaken.reset();
    m_listening = false;
}

void LiveLocation::_onPosition(const GeoPosition &position)
{
    // Distance counts from the last position taken, not the last received, so slow movement adds
    // up: walking straight in 5 m steps, the point at 5 m is dropped and the one at 10 m is taken.
    if (m_lastTaken && geo::distanceMetres({m_lastTaken->latitude, m_lastTaken->longitude},
                                           {position.latitude, position.longitude}) < kDistanceFilterMetres)
        return;
    m_lastTaken = position;
    m_lastPosition = position;
    startDetached(_send(), QStringLiteral("LiveLocation._send"));
}

void LiveLocation::_tick()
{
    const qsizetype before = m_shares.size();
    m_shares.removeIf([&](const LiveShare &share) { return _ended(share); });
    if (m_shares.size() != before) {
        _settle();
        Q_EMIT changed();
    }
    // Repeats the position of a still device, for which the distance filter lets nothing through.
    // The repeat waits for a tick: with ticks 15, 35, 55 and 75 s after the last pass, it goes out
    // at 75.
    if (_wholeSecondsSince(m_lastSent) >= 60)
        startDetached(_send(true), QStringLiteral("LiveLocation._send"));
}

qint64 LiveLocation::_wholeSecondsSince(const Timestamp &then) const
{
    const qint64 ms = _now().msecsSinceEpoch() - then.msecsSinceEpoch();
    // Rounds down on both sides of zero, where plain division would round towards it: 3999 ms
    // gives 3, and -1500 ms gives -(2499 / 1000) = -2.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

QCoro::Task<> LiveLocation::_send(bool force)
{
    if (!m_lastPosition || m_sending || m_shares.isEmpty())
        co_return;
    if (!force && _wholeSecondsSince(m_lastSent) < 4)
        co_return;
    // Set before the first wait, so positions and ticks arriving while a pass is suspended do not
    // start a second one.
    m_sending = true;
    m_lastSent = _now();
    const GeoPosition position = *m_lastPosition;
    const QList<LiveShare> snapshot = m_shares;
    QPointer<LiveLocation> self(this);
    try {
        for (const LiveShare &share : snapshot) {
            if (_ended(share))
                continue;
            try {
                const std::optional<double> heading =
                    position.heading > 0 ? std::optional<double>(position.heading) : std::nullopt;
                const ChatMessage moved = co_await m_api.moveLiveLocation(
                    share.chatId, share.seq, position.latitude, position.longitude, position.accuracy, heading);
                if (!self)
                    co_return;
                co_await m_store.takeUpdated(std::make_shared<const ChatMessage>(moved));
                if (!self)
                    co_return;
            } catch (const ApiException &error) {
                if (!self)
                    co_return;
                // Other API errors are swallowed and leave the share in place for the next pass.
                if (endsShare(error.code)) {
                    const qsizetype before = m_shares.size();
                    m_shares.removeIf([&](const LiveShare &s) { return sameMessage(s, share); });
                    if (m_shares.size() != before)
                        Q_EMIT changed();
                }
            }
        }
    } catch (...) {
        // Without the reset m_sending would stay true and block every later pass.
        if (self) {
            m_sending = false;
            _settle();
        }
        throw;
    }
    m_sending = false;
    _settle();
}

} // namespace quillmar
