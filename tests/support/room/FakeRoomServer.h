#pragma once
// A room server for tests and the demo: a WebSocket server on 127.0.0.1 that speaks the live
// room's signalling messages. A test scripts who is in the room when one joins, how long the join
// answer takes and the ping interval it names; then moves people in and out, changes who speaks,
// mutes a track, sends a malformed frame or ends the room. It records the join addresses and
// every request that arrived, by kind.
//
// Given peer connections, it serves media as the room server does: it publishes each announced
// track (add_track) and answers the client's publisher offer with a receiving end of its own,
// but only when every track in the offer was announced before under the id the offer's msid
// gives it; and it offers each other participant's camera as a test picture of its own on the
// subscriber connection (its msid "<participant sid> <track sid>"; someone who comes later is
// offered again), taking the client's answer there (not one made by the client's publisher
// connection). Candidates go with their target. Without peer connections no media are served.

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

#include <QCoro/QCoroTask>

class QWebSocket;

namespace quillmar {
class PeerConnection;
class PeerConnectionFactory;
class MediaSource;
struct IceCandidate;
} // namespace quillmar
class QWebSocketServer;

namespace quillmar::test {

class FakeRoomServer : public QObject {
    Q_OBJECT
public:
    struct Person {
        QString sid;
        QString identity;
        QString name;
        bool video = false;
        bool videoMuted = false;
    };

    explicit FakeRoomServer(QObject *parent = nullptr);
    ~FakeRoomServer() override;

    // "ws://127.0.0.1:<port>/"
    QString url() const;

    QList<Person> people;                     // the others, as a join finds them
    std::chrono::milliseconds joinDelay{0};   // before the join answer
    int pingInterval = 10;                    // seconds, as the join answer names it
    int pingTimeout = 30;                     // seconds, likewise
    bool answerPings = true;                  // false: a room that hangs
    // Media: where the server's peer connections and its test pictures come from (none: no media).
    PeerConnectionFactory *peers = nullptr;
    MediaSource *pictures = nullptr;

    // What arrived: each join's address, and each request's kind ("ping", "leave", "add_track",
    // "offer", ..., "malformed") in order.
    QList<QUrl> joins;
    QStringList received;
    int openSockets() const;
    // The end that receives what the client publishes, and the one that sends the others'
    // pictures (null until made, and again once the client has gone).
    PeerConnection *receiver() const { return m_receiver.get(); }
    PeerConnection *sender() const { return m_sender.get(); }
    // The tracks the client announced (their cids), and protocol faults seen ("an offer before its
    // track was announced", ...).
    QStringList announced;
    QStringList faults;
    QStringList offers; // the client's publisher offers (SDP)

    void addPerson(const Person &person);
    void removePerson(const QString &sid);
    // Active speakers, loudest first.
    void setSpeakers(const QStringList &sids);
    void muteTrack(const QString &trackSid, bool muted);
    void sendMalformed();
    // The room ends for everyone (the live was ended).
    void endRoom();

Q_SIGNALS:
    void requestArrived(const QString &kind);

private:
    void onConnection();
    void onRequest(const QByteArray &frame);
    void send(const QByteArray &frame);
    void sendCandidate(const quillmar::IceCandidate &candidate, bool subscriber);
    QCoro::Task<> answerPublisher(QString sdp);
    QCoro::Task<> offerPictures();
    void answerPublisherDetached(const QString &sdp);
    void startDetachedOffer();
    void offerAnswered();
    void dropMedia();

    std::unique_ptr<QWebSocketServer> m_server;
    QList<QWebSocket *> m_sockets;
    std::unique_ptr<PeerConnection> m_receiver;
    std::unique_ptr<PeerConnection> m_sender;
    bool m_offered = false;
    bool m_offering = false;    // an offer is being made: a further one waits for it
    bool m_offerAgain = false;
    QStringList m_offeredPeople; // the sids whose camera the subscriber connection carries
    QStringList m_lineOwners;    // per m-line of the subscriber offer: the sid whose camera it is ("" for the tone)
    QString m_publisherUfrag; // the client's publisher connection, from its offer
};

} // namespace quillmar::test
