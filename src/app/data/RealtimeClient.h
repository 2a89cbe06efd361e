#pragma once
// The one WebSocket between the client and the service for the signed-in account.
//
// The client authenticates each new socket with the account's bearer token (the "auth" frame,
// always the first frame written), reports its state as a ConnectionStatus (online only once the
// service answered "ready"), hands every JSON object the service sends to its listeners, writes
// JSON frames for the chat store, pings while online, notices a link that went silent or never
// got "ready", and reconnects with a jittered back-off.
//
// Both streams are Qt signals emitted directly, in the order things happen; a listener may call
// back into the client (send, disconnect, ...) from its slot. Once `disconnect` returns, nothing of
// the sockets it dropped reaches a listener, and after `dispose` the client emits nothing at all.

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

class QWebSocket;

namespace quillmar {

enum class ConnectionStatus {
    offline,    // no link, and none wanted or possible
    connecting, // a link is being opened, or a reconnect is scheduled
    online,     // the service answered the authentication with "ready"
};

const char *toString(ConnectionStatus status);

// Every time limit and delay of the link. The defaults are the production values; tests shorten them.
struct RealtimeSettings {
    using ms = std::chrono::milliseconds;

    // The base reconnect delay by attempt number (attempts since the last "ready"); the last one
    // serves every later attempt.
    std::array<ms, 10> backoff{ms(500), ms(1000), ms(2000), ms(2000), ms(3000),
                               ms(3000), ms(5000), ms(5000), ms(8000), ms(10000)};
    ms tokenTimeout{20000};    // wait for the token source
    ms openTimeout{15000};     // wait for the socket's handshake
    ms readyTimeout{25000};    // wait for "ready" after the socket was taken into use
    ms pingInterval{20000};    // "ping" frames while online
    ms staleAfter{35000};      // silence after which an online link counts as dead
    ms watchInterval{5000};    // the watchdog's period
    ms closeTimeout{3000};     // a dropped socket's closing handshake, then it is aborted
    ms restartRetryMin{1000};  // after close code 1012 the first retry comes after
    ms restartRetrySpan{3000}; //   restartRetryMin + restartRetrySpan * r
    double jitterMin = 0.7;    // the back-off delay is multiplied by
    double jitterSpan = 0.6;   //   jitterMin + jitterSpan * r
    // Uniform reals in [0, 1) for the jitter (r above); when empty, one source shared by every client.
    std::function<double()> jitter;
};

class RealtimeClient : public QObject {
    Q_OBJECT
public:
    // Yields the account's bearer token; with `refresh` set it is asked for a fresh one. Any
    // exception counts as "no token this time" and the link retries with back-off.
    using TokenSource = std::function<QCoro::Task<QString>(bool refresh)>;

    // Close codes with a meaning of their own; any other close leads to an ordinary reconnect.
    static constexpr int kCloseForbidden = 4403;     // stop trying until `connect` is called again
    static constexpr int kCloseTokenExpired = 4401;  // ask for a fresh token for the next attempt
    static constexpr int kCloseServiceRestart = 1012; // retry soon

    explicit RealtimeClient(TokenSource token, RealtimeSettings settings = {}, QObject *parent = nullptr);
    ~RealtimeClient() override;

    // The socket address: apiBase() with its leading "http" turned into "ws", then "/v1/ws".
    static QString wsUrl();

    ConnectionStatus status() const { return m_status; }

    // Asks for a link and keeps one open (reconnecting as needed) until `disconnect`.
    void connect();
    // While a retry is pending (or a socket waits for "ready"): open now and restart the back-off.
    void retryNow();
    // Writes one frame to the authenticated socket. False when the link is not online or the write
    // failed; nothing is queued for later.
    bool send(const QJsonObject &frame);
    // Drops the link and stops trying; the status becomes offline.
    void disconnect();
    // Disconnects for good: the client never connects again and emits nothing more.
    void dispose();

Q_SIGNALS:
    // Every JSON object the service sent, "ready" and "error" included.
    void events(const QJsonObject &event);
    // One item per change of status().
    void statusChanges(quillmar::ConnectionStatus status);

private:
    using Clock = std::chrono::steady_clock;
    enum class OpenPhase { none, token, handshake };

    void open();
    void onToken(quint64 openId, std::optional<QString> token);
    void onSocketReady(quint64 openId);
    void onSocketFailed(quint64 openId);
    void onOpenTimeout();
    void finishOpen();
    bool openIsStale() const;
    void onData(QWebSocket *socket, const std::optional<QString> &text);
    void onClosed(bool fromSocket);
    void scheduleRetry(std::optional<std::chrono::milliseconds> first = std::nullopt);
    void ensureTrying();
    void watch();
    void closeSocket();
    void dropQuietly(QWebSocket *socket);
    void setStatus(ConnectionStatus status);
    double nextJitter() const;

    const TokenSource m_token;
    const RealtimeSettings m_settings;

    ConnectionStatus m_status = ConnectionStatus::offline;
    QWebSocket *m_channel = nullptr; // the socket taken into use; its signals reach us while it is set
    QTimer m_pingTimer;              // "ping" while online
    QTimer m_retryTimer;             // the scheduled next open (one-shot)
    QTimer m_watchTimer;             // the watchdog, started by the first connect
    int m_attempt = 0;               // reconnect attempts since the last "ready"
    bool m_wanted = false;           // the owner wants a link
    bool m_disposed = false;
    bool m_streamsClosed = false;    // set by dispose: nothing is emitted any more
    int m_generation = 0;            // raised by every disconnect; an open that sees it change gives up
    bool m_refreshToken = false;     // the next open asks for a fresh token
    Clock::time_point m_openedAt;    // when the current socket was taken into use
    Clock::time_point m_lastData;    // when the last inbound message arrived

    // The open that runs, if any: it waits for the token, then for the socket's handshake.
    bool m_opening = false;
    OpenPhase m_openPhase = OpenPhase::none;
    quint64 m_openId = 0;            // names the running open; late answers of older ones are ignored
    int m_openGeneration = 0;        // m_generation when the open began
    QString m_openToken;             // the token of the running open, until the auth frame is written
    QWebSocket *m_pending = nullptr; // the socket being opened
    QTimer m_openTimer;              // the running open's current time limit (one-shot)
};

} // namespace quillmar
