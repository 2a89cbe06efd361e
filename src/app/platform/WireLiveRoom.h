#pragma once
// Our own client of the room server's signalling protocol (the messages in live_signal.proto,
// protocol version 9): one WebSocket to the live record's address, with the token in the join
// address's query. It joins, keeps the link alive with pings at the interval the join answer
// gives (a room that answers none within the join's ping timeout is taken as lost), follows the participants, their video publications and mutes, and who is speaking, and
// hears the room's end. Every frame from the server is checked by type; a malformed one is noted
// and dropped. The token goes only where liveSocketAddress allows, and is never logged or kept
// beyond the socket.
//
// Media go over two peer connections: the publisher carries the own microphone and camera (each
// track announced with add_track under the id the offer's msid gives it, and offered only once
// the server has published it; one video layer), the subscriber receives what the server offers and answers it, each video track (known by
// its msid's track id, the publication's sid) into pictures of its own. Candidates of each go
// with their target. A switched-off track stays published and muted. Without peer connections
// (no media on this machine) switching on fails.

#include "platform/LiveRoom.h"
#include "platform/PeerConnection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QWebSocket;

namespace quillmar {

class FrameSink;

// Where a room's media come from: its peer connections and the microphone and camera.
struct LiveMedia {
    std::function<std::unique_ptr<PeerConnectionFactory>()> peers;
    std::function<std::unique_ptr<MediaSource>()> source;
};

class WireLiveRoom : public LiveRoom {
    Q_OBJECT
public:
    // Makes each socket (a test records what was opened); none: a plain QWebSocket.
    using SocketMaker = std::function<QWebSocket *()>;
    static constexpr int kProtocol = 9;

    explicit WireLiveRoom(SocketMaker makeSocket = {}, std::chrono::milliseconds joinTimeout = std::chrono::seconds(15),
                          LiveMedia media = {});
    ~WireLiveRoom() override;

    QCoro::Task<> connectTo(QString url, QString token) override;
    std::optional<LiveParticipant> localParticipant() const override;
    bool microphoneOn() const override { return m_micOn; }
    bool cameraOn() const override { return m_cameraOn; }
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
    // The server published an announced track, or answered the publisher's offer.
    void trackPublished(const QString &cid);
    void publisherAnswered();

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
    void send(const QByteArray &frame);
    void sendTrickle(const IceCandidate &candidate, bool subscriber);
    void addCandidate(const QString &init, bool subscriber);
    void sendMute(const QString &sid, bool muted);
    QCoro::Task<> setTrack(QString kind, bool on);
    QCoro::Task<> publish(QString kind);
    QCoro::Task<> offerPublished();
    QCoro::Task<> answerOffer(SessionDescription offer);
    PeerConnection *peer(bool subscriber);
    void holdRemoteVideo();
    void dropMedia();

    SocketMaker m_makeSocket;
    std::chrono::milliseconds m_joinTimeout;
    QPointer<QWebSocket> m_socket;
    QTimer m_ping;
    QElapsedTimer m_lastPong;
    std::chrono::milliseconds m_pingTimeout{30000};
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

    // Media.
    LiveMedia m_media;
    std::unique_ptr<PeerConnectionFactory> m_peers;
    std::unique_ptr<MediaSource> m_source;
    std::unique_ptr<PeerConnection> m_publisher;
    std::unique_ptr<PeerConnection> m_subscriber;
    struct Published {
        std::shared_ptr<LocalStream> stream;
        std::shared_ptr<LocalTrack> track;
        QString sid;
    };
    Published m_mic;
    Published m_camera;
    bool m_micOn = false;
    bool m_cameraOn = false;
    QHash<QString, QString> m_publishedSids; // cid -> the server's track sid
    std::optional<SessionDescription> m_publisherAnswer;
    FrameSink *m_localFrames = nullptr;
    // The others' video by track sid: the tracks that arrived on the subscriber connection, the
    // ones held (arrived and not muted) and each one's pictures.
    QSet<QString> m_arrivedVideo;
    QSet<QString> m_heldVideo;
    QHash<QString, FrameSink *> m_remoteFrames;
    bool m_front = true;
    QJsonArray m_iceServers; // from the join answer
};

} // namespace quillmar
