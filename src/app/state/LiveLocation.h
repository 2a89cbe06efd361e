#pragma once
// Keeps the user's live locations moving: after a live location message is sent, the device's
// position is pushed to the service for that message until the share ends, the user stops it, or
// the service refuses it. Shares live in memory only. The same unit holds `whereAmI`, the one-shot
// lookup with its permission rules, and `LocationProblem`, its failure as the user reads it.

#include "models/ChatMessage.h"
#include "platform/Positions.h"
#include "util/Time.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace quillmar {

class ApiClient;
class ChatStore;

struct LiveShare {
    qint64 chatId = 0;
    qint64 seq = 0;
    Timestamp until; // the message's live-until, as the service returned it
    bool operator==(const LiveShare &) const = default;
};

class LocationProblem : public std::exception {
public:
    LocationProblem(QString message, std::optional<LocationSettings> settings = std::nullopt)
        : message(std::move(message)), settings(settings), m_what(this->message.toUtf8())
    {
    }
    const char *what() const noexcept override { return m_what.constData(); }

    const QString message;                         // what the user reads
    const std::optional<LocationSettings> settings; // the page that can fix it, if any

private:
    QByteArray m_what;
};

// One position, asked for with a time limit of 15 s; the last known one when the limit passes.
// Fails with LocationProblem; other failures of the source pass unchanged.
QCoro::Task<GeoPosition> whereAmI(PositionSource &source = positions());

class LiveLocation : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<Timestamp()>;

    LiveLocation(ApiClient &api, ChatStore &store, QObject *parent = nullptr);
    ~LiveLocation() override;

    ChatStore &store() const { return m_store; }

    // Starts sharing for a live location message the service has just returned. A message without
    // a seq or a live-until does nothing; a share already running in the chat is replaced (the
    // service is not told about the old one).
    void start(const MessagePtr &message);
    // Takes the share out of the send loop at once, then tells the service. When the service
    // refuses or cannot be reached, the share is remembered as refused (stoppable, with its
    // notice) until a stop succeeds or its time ends: others would otherwise go on seeing the user.
    QCoro::Task<> stop(LiveShare share);

    // The running share of the chat.
    std::optional<LiveShare> inChat(qint64 chatId) const;
    // The share a view offers "Stop sharing" for: the running one of that message, else one whose
    // stop was refused and whose time has not ended.
    std::optional<LiveShare> stoppable(qint64 chatId, qint64 seq) const;
    // True when the last stop of that message was refused and it has not ended since.
    bool stopRefused(qint64 chatId, qint64 seq) const;

    QList<LiveShare> shares() const { return m_shares; }
    // The position subscription and the timer run.
    bool listening() const { return m_listening; }

    // Tests set their own clock.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    static constexpr auto kTickInterval = std::chrono::seconds(20);
    // Positions nearer than this to the last one taken are dropped.
    static constexpr double kDistanceFilterMetres = 8;

Q_SIGNALS:
    // The set of running (or refused) shares changed.
    void changed();

private:
    friend class LiveLocationTestAccess;

    void _listen();
    void _settle();
    void _tick();
    void _onPosition(const GeoPosition &position);
    QCoro::Task<> _send(bool force = false);
    Timestamp _now() const { return m_clock ? m_clock() : Timestamp::now(); }
    qint64 _wholeSecondsSince(const Timestamp &then) const;
    bool _ended(const LiveShare &share) const { return _now() >= share.until; }

    ApiClient &m_api;
    ChatStore &m_store;
    Clock m_clock;
    QList<LiveShare> m_shares;
    QList<LiveShare> m_refused;
    std::optional<GeoPosition> m_lastPosition;
    std::optional<GeoPosition> m_lastTaken; // the stream's distance filter
    Timestamp m_lastSent;                  // the epoch: the first pass is never held back
    bool m_sending = false;
    bool m_listening = false;
    QTimer m_timer;
    QMetaObject::Connection m_positions;
};

} // namespace quillmar
