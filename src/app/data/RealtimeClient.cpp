/*
 * Runs the link as a state machine driven by timers and socket signals. open() asks for a token,
 * onToken starts the handshake, onSocketReady takes the socket into use and writes the auth frame,
 * and the "ready" that onData reads turns the status online. A failed open or a lost socket leads
 * to scheduleRetry, whose timer leads back to open(); close code 4403 ends the cycle instead.
 * Listeners run inside setStatus and may call back in, so the methods bring their own state up to
 * date before they call it.
 */
#include "data/RealtimeClient.h"

#include "config/AppConfig.h"
#include "util/Detached.h"
#include "util/Json.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmar {

namespace {

using std::chrono::milliseconds;

// A negative delay becomes 0, so no jitter setting can hand QTimer a negative interval.
milliseconds roundedMs(double ms)
{
    return milliseconds(std::llround(std::max(0.0, ms)));
}

void setUpTimer(QTimer &timer, bool singleShot)
{
    timer.setSingleShot(singleShot);
    // Coarse timers may fire a little early; the delays here are lower bounds.
    timer.setTimerType(Qt::PreciseTimer);
}

// The close code the service ended the socket with. Qt 6.4 refuses codes from 1012 to 2999 on
// receipt: the socket then reports 1002 (protocol error) with the reason "Invalid close code …
// detected." (the number in it is 1002, not the code received). Of those codes only 1012, the
// service's restart, means something here, so that is how such a close is read.
int receivedCloseCode(const QWebSocket &socket)
{
    const int code = int(socket.closeCode());
    if (code == QWebSocketProtocol::CloseCodeProtocolError
        && socket.closeReason().startsWith(QLatin1String("Invalid close code")))
        return RealtimeClient::kCloseServiceRestart;
    return code;
}

} // namespace

const char *toString(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::offline:
        return "offline";
    case ConnectionStatus::connecting:
        return "connecting";
    case ConnectionStatus::online:
        return "online";
    }
    return "?";
}

// m_lastData copies m_openedAt, which works because the header declares m_openedAt first and
// members are initialised in that order. No timer runs until connect() is called.
RealtimeClient::RealtimeClient(TokenSource token, RealtimeSettings settings, QObject *parent)
    : QObject(parent), m_token(std::move(token)), m_settings(std::move(settings)),
      m_openedAt(Clock::now()), m_lastData(m_openedAt)
{
    setUpTimer(m_pingTimer, false);
    setUpTimer(m_retryTimer, true);
    setUpTimer(m_watchTimer, false);
    setUpTimer(m_openTimer, true);
    // Pings go through send(), so a tick that comes while the link is not online writes nothing.
    QObject::connect(&m_pingTimer, &QTimer::timeout, this, [this] { send(QJsonObject{{"type", "ping"}}); });
    QObject::connect(&m_retryTimer, &QTimer::timeout, this, [this] { open(); });
    QObject::connect(&m_watchTimer, &QTimer::timeout, this, [this] { watch(); });
    QObject::connect(&m_openTimer, &QTimer::timeout, this, [this] { onOpenTimeout(); });
}

RealtimeClient::~RealtimeClient()
{
    // The flags go first, so that nothing below can emit from a half-destroyed object or start
    // another open. A token fetch still under way holds a QPointer and finds it null.
    m_disposed = true;
    m_streamsClosed = true;
    m_wanted = false;
    if (QWebSocket *socket = std::exchange(m_pending, nullptr))
        dropQuietly(socket);
    if (QWebSocket *socket = std::exchange(m_channel, nullptr))
        dropQuietly(socket);
}

QString RealtimeClient::wsUrl()
{
    QString base = apiBase();
    // Replacing just the first four letters keeps the "s" of a secure base: "https" becomes "wss"
    // and "http" becomes "ws".
    if (base.startsWith(QLatin1String("http")))
        base.replace(0, 4, QStringLiteral("ws"));
    return base + QStringLiteral("/v1/ws");
}

// ---- owner's operations ------------------------------------------------------------------------

void RealtimeClient::connect()
{
    if (m_disposed)
        return;
    m_wanted = true;
    if (!m_watchTimer.isActive())
        m_watchTimer.start(m_settings.watchInterval);
    // A running open is left alone even when a disconnect has made it stale: finishOpen notices
    // the changed generation and starts trying again for this call.
    if (!m_channel && !m_retryTimer.isActive() && !m_opening)
        open();
}

void RealtimeClient::retryNow()
{
    if (!m_wanted || m_status == ConnectionStatus::online)
        return;
    m_retryTimer.stop();
    // The next failure then waits by the first back-off step again, about 500 ms with the
    // defaults. An open that is already running is not restarted.
    m_attempt = 0;
    if (m_channel)
        closeSocket();
    if (!m_opening)
        open();
}

bool RealtimeClient::send(const QJsonObject &frame)
{
    // A socket that still waits for "ready" is refused as well, which keeps the auth frame the
    // first one written.
    if (!m_channel || m_status != ConnectionStatus::online)
        return false;
    const qint64 written = m_channel->sendTextMessage(QString::fromUtf8(json::serialize(frame)));
    return written > 0;
}

void RealtimeClient::disconnect()
{
    m_wanted = false;
    // This makes a running open stale. Its pending socket is not touched here: the open drops it
    // at its next step, at the latest when its time limit runs out.
    ++m_generation;
    m_retryTimer.stop();
    closeSocket();
    setStatus(ConnectionStatus::offline);
}

void RealtimeClient::dispose()
{
    // m_disposed comes before disconnect(), so a listener that hears "offline" can't connect
    // again; m_streamsClosed comes after it, so that last "offline" still goes out.
    m_disposed = true;
    m_watchTimer.stop();
    disconnect();
    m_streamsClosed = true;
}

// ---- opening a socket --------------------------------------------------------------------------

void RealtimeClient::open()
{
    m_retryTimer.stop();
    if (!m_wanted || m_disposed || m_opening)
        return;
    m_opening = true;
    m_openGeneration = m_generation;
    const quint64 id = ++m_openId;
    m_openPhase = OpenPhase::token;
    m_openTimer.start(m_settings.tokenTimeout);
    // A listener may disconnect from here; the open then finds itself stale at its next step.
    setStatus(ConnectionStatus::connecting);

    // The lambda is a coroutine and captures nothing on purpose of lifetime: captures die with the
    // lambda object when open() returns, while parameters are kept in the coroutine's frame. The
    // client may be gone when the token arrives, hence the QPointer.
    auto fetch = [](TokenSource source, bool refresh, QPointer<RealtimeClient> self, quint64 openId) -> QCoro::Task<> {
        std::optional<QString> token;
        try {
            token = co_await source(refresh);
        } catch (...) {
            // Any failure of the token source only means: no token this time. Its text is not
            // logged, as it may quote the credential it failed on.
            token.reset();
        }
        if (self)
            self->onToken(openId, std::move(token));
    };
    // A QCoro task runs at once up to its first suspension, so onToken may be reached inside this
    // call. The id, phase and timer of the open must be set by now.
    startDetached(fetch(m_token, m_refreshToken, QPointer<RealtimeClient>(this), id),
                  QStringLiteral("RealtimeClient token"));
}

bool RealtimeClient::openIsStale() const
{
    // m_wanted alone would not do: a disconnect followed by a connect leaves it true, and just the
    // generation shows that this open belongs to the earlier request.
    return m_generation != m_openGeneration || !m_wanted || m_disposed;
}

void RealtimeClient::onToken(quint64 openId, std::optional<QString> token)
{
    if (openId != m_openId || m_openPhase != OpenPhase::token)
        return; // an answer that came after its open timed out
    m_openTimer.stop();
    if (!token) {
        if (!openIsStale())
            scheduleRetry();
        finishOpen();
        return;
    }
    // Cleared once a token has come, so the wish for a fresh one survives a fetch that failed or
    // timed out.
    m_refreshToken = false;
    if (openIsStale()) {
        finishOpen();
        return;
    }

    m_openToken = std::move(*token);
    m_openPhase = OpenPhase::handshake;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_pending = socket;
    QObject::connect(socket, &QWebSocket::connected, this, [this, openId] { onSocketReady(openId); });
    // One failure may be reported as disconnected, as error or as both. The first report cuts this
    // socket's connections to the client, so it leads to one retry.
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, openId] { onSocketFailed(openId); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, openId](QAbstractSocket::SocketError) { onSocketFailed(openId); });
    m_openTimer.start(m_settings.openTimeout);
    socket->open(QUrl(wsUrl())); // may fail at once, through the error signal
}

void RealtimeClient::onSocketReady(quint64 openId)
{
    if (openId != m_openId || m_openPhase != OpenPhase::handshake || !m_pending)
        return;
    m_openTimer.stop();
    QWebSocket *socket = std::exchange(m_pending, nullptr);
    // The handshake handlers must go before the ones below are connected, or a later loss would be
    // reported to both sets.
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (openIsStale()) {
        dropQuietly(socket);
        finishOpen();
        return;
    }

    m_channel = socket;
    // watch() measures the wait for "ready" from here. m_lastData needs no reset, as the "ready"
    // message updates it before the status turns online.
    m_openedAt = Clock::now();
    // Only the socket in use reaches onData/onClosed: closeSocket cuts these connections first.
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, socket](const QString &text) { onData(socket, text); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                     [this, socket](const QByteArray &) { onData(socket, std::nullopt); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket == m_channel)
            onClosed(true);
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) {
                         if (socket == m_channel)
                             onClosed(true);
                     });

    // Written to the socket directly, because send() refuses frames until the link is online.
    const QJsonObject auth{{"type", "auth"}, {"token", m_openToken}};
    m_openToken.clear();
    socket->sendTextMessage(QString::fromUtf8(json::serialize(auth)));
    // The status stays connecting until "ready" arrives.
    finishOpen();
}

void RealtimeClient::onSocketFailed(quint64 openId)
{
    if (openId != m_openId || m_openPhase != OpenPhase::handshake || !m_pending)
        return;
    m_openTimer.stop();
    dropQuietly(std::exchange(m_pending, nullptr));
    if (!openIsStale())
        scheduleRetry();
    finishOpen();
}

void RealtimeClient::onOpenTimeout()
{
    // A timeout is handled as a failed step of the running open. finishOpen then sets the phase to
    // none, so a token that arrives late is ignored even if no newer open has raised the id.
    if (m_openPhase == OpenPhase::token)
        onToken(m_openId, std::nullopt);
    else if (m_openPhase == OpenPhase::handshake)
        onSocketFailed(m_openId);
}

void RealtimeClient::finishOpen()
{
    // While m_opening is set no other open can begin, so each way an open can end has to pass
    // through here.
    m_opening = false;
    m_openPhase = OpenPhase::none;
    m_openToken.clear();
    // A disconnect overtook this open; when connect came again meanwhile, try anew.
    if (m_generation != m_openGeneration)
        ensureTrying();
}

// ---- the socket in use -------------------------------------------------------------------------

void RealtimeClient::onData(QWebSocket *socket, const std::optional<QString> &text)
{
    if (m_disposed || socket != m_channel)
        return;
    m_lastData = Clock::now(); // any message is a sign of life, even one that is then ignored
    if (!text)
        return;
    // Text that isn't a JSON object is dropped without closing the link. An object with no "type"
    // still reaches the listeners.
    const std::optional<QJsonValue> value = json::parse(text->toUtf8());
    if (!value || !value->isObject())
        return;
    const QJsonObject object = value->toObject();
    const QString type = object.value(QLatin1String("type")).toString();

    if (type == QLatin1String("ready")) {
        m_attempt = 0;
        m_pingTimer.start(m_settings.pingInterval);
        setStatus(ConnectionStatus::online);
        if (socket != m_channel)
            return; // a listener dropped the link on "online"
    } else if (type == QLatin1String("error")) {
        const QString error = object.value(QLatin1String("error")).toString();
        // These errors just mark the next open. The socket stays in use until it closes or watch()
        // gives up on it.
        if (error == QLatin1String("invalid_token") || error == QLatin1String("email_not_verified"))
            m_refreshToken = true;
    }
    if (!m_streamsClosed)
        Q_EMIT events(object);
}

void RealtimeClient::onClosed(bool fromSocket)
{
    std::optional<int> code;
    // The code has to be read before closeSocket() clears m_channel. A close decided by watch()
    // has no code and takes the ordinary back-off.
    if (fromSocket && m_channel)
        code = receivedCloseCode(*m_channel);
    closeSocket();

    if (code == kCloseForbidden) {
        m_wanted = false;
        setStatus(ConnectionStatus::offline);
        return;
    }
    if (code == kCloseTokenExpired)
        m_refreshToken = true;
    if (code == kCloseServiceRestart) {
        // scheduleRetry raises this to 3, so if the early retry fails too, the wait after it uses
        // backoff[3], 2000 ms by default.
        m_attempt = 2;
        // With the defaults this spreads clients over 1000 to 4000 ms; r = 0.5 gives 2500 ms.
        scheduleRetry(roundedMs(double(m_settings.restartRetryMin.count())
                                + double(m_settings.restartRetrySpan.count()) * nextJitter()));
    } else {
        scheduleRetry();
    }
}

void RealtimeClient::closeSocket()
{
    m_pingTimer.stop();
    if (QWebSocket *socket = std::exchange(m_channel, nullptr))
        dropQuietly(socket);
}

void RealtimeClient::dropQuietly(QWebSocket *socket)
{
    // Nothing of this socket reaches us any more; it closes on its own and then goes away.
    QObject::disconnect(socket, nullptr, this, nullptr);
    // Without a parent the socket outlives the client long enough to finish closing, and is not
    // deleted as its child.
    socket->setParent(nullptr);
    // A closing handshake needs an established connection; a socket still connecting is aborted.
    // deleteLater is needed since this may run inside one of the socket's own signals.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
        socket->deleteLater();
        return;
    }
    // The socket goes away on disconnected or after closeTimeout, whichever is first. It is also
    // the timer's context, so the timer can't fire on a deleted socket.
    QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(m_settings.closeTimeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->close();
}

// ---- retries -----------------------------------------------------------------------------------

void RealtimeClient::scheduleRetry(std::optional<milliseconds> first)
{
    if (!m_wanted || m_disposed) {
        setStatus(ConnectionStatus::offline);
        return;
    }
    milliseconds delay;
    if (first) {
        delay = *first;
    } else {
        // The index stops at the last entry: attempt 12 uses backoff[9], 10000 ms by default.
        const milliseconds base = m_settings.backoff[size_t(std::min<int>(m_attempt, int(m_settings.backoff.size()) - 1))];
        // With the defaults the factor runs from 0.7 to 1.3, so a first retry waits 350 to 650 ms.
        delay = roundedMs(double(base.count()) * (m_settings.jitterMin + m_settings.jitterSpan * nextJitter()));
    }
    ++m_attempt;
    // The timer runs before listeners hear "connecting", so one that disconnects cancels it.
    m_retryTimer.start(delay);
    setStatus(ConnectionStatus::connecting);
}

void RealtimeClient::ensureTrying()
{
    if (m_wanted && !m_disposed && !m_channel && !m_opening && !m_retryTimer.isActive())
        scheduleRetry();
}

void RealtimeClient::watch()
{
    if (m_disposed || !m_wanted)
        return;
    const Clock::time_point now = Clock::now();
    // The limits are checked once per watchInterval, so with the defaults a link silent for 35 s
    // is given up within about 5 s after that.
    if (m_channel && m_status == ConnectionStatus::online && now - m_lastData > m_settings.staleAfter)
        onClosed(false);
    else if (m_channel && m_status != ConnectionStatus::online && now - m_openedAt > m_settings.readyTimeout)
        onClosed(false);
    else
        ensureTrying();
}

void RealtimeClient::setStatus(ConnectionStatus status)
{
    if (status == m_status)
        return;
    // Stored before the signal, so a listener that asks status() gets the new value.
    m_status = status;
    if (!m_streamsClosed)
        Q_EMIT statusChanges(status);
}

double RealtimeClient::nextJitter() const
{
    const double r = m_settings.jitter ? m_settings.jitter() : QRandomGenerator::global()->generateDouble();
    return std::clamp(r, 0.0, 1.0);
}

} // namespace quillmar
