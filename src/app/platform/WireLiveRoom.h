#pragma once
// Our own client of the room server's signalling protocol (the messages in live_signal.proto,
// protocol version 9): one WebSocket to the live record's address, with the token in the join
// address's query. It joins, keeps the link alive with pings at the interval the join answer
// gives, follows the participants, their video publications and mutes, and who is speaking, and
// hears the room's end. Every frame from the server is checked by type; a malformed one is noted
// and dropped. The token goes only where liveSocketAddress allows, and is never logged or kept
// beyond the socket. Publishing and receiving media need the publisher and subscriber peer
// connections, which this client does not have yet: switching the microphone or camera on fails,
// and nobody's video is held.

#include "platform/LiveRoom.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QWebSocket;

namespace quillmar {

class WireLiveRoom : public LiveRoom {
    Q_OBJECT
public:
    // Makes each socket (a test records what was opened); none: a plain QWebSocket.
    using SocketMaker = std::function<QWebSocket *()>;
    static constexpr int kProtocol = 9;

    explicit WireLiveRoom(SocketMaker makeSocket = {}, std::chrono::milliseconds joinTimeout = std::chrono::seconds(15));
    ~WireLiveRoom() override;

    QCoro::Task<> connectTo(QString url, QString token) override;
    std::optional<LiveParticipant> localParticipant() const override;
    bool microphoneOn() const override { return false; }
    bool cameraOn() const override { return false; }
    QCoro::Task<> setMicrophone(bool on) override;
    QCoro::Task<> setCamera(bool on) override;
    QList<LiveParticipant> remoteParticipants() const override;
    QStringList activeSpeakers() const override;
    QCoro::Task<> switchCamera(bool front) override;
    QCoro::Task<> disconnect() override;
    void dispose() override;

    // The join address for a socket address and a token (the token in its query).
    static QUrl joinAddress(const QUrl &socket, const QString &token);

Q_SIGNALS:
    // The join came to an end: answered, refused, cut or called off.
    void joinSettled();

private:
    struct Remote {
        QString sid;
        LiveParticipant participant;
    };

    void settle();
    void onFrame(const QByteArray &frame);
    void onClosed();
    void sendPing();
    void sendLeave();
    void closeSocket();

    SocketMaker m_makeSocket;
    std::chrono::milliseconds m_joinTimeout;
    QPointer<QWebSocket> m_socket;
    QTimer m_ping;
    bool m_joining = false;
    bool m_settled = false;
    bool m_joined = false;
    bool m_cancelled = false;
    bool m_disposed = false;
    bool m_ended = false;
    QString m_localSid;
    LiveParticipant m_local;
    QList<Remote> m_remotes; // in the room's order
    QStringList m_speakerSids; // active, loudest first
};

} // namespace quillmar
