#pragma once
// A room server for tests and the demo: a WebSocket server on 127.0.0.1 that speaks the live
// room's signalling messages. A test scripts who is in the room when one joins, how long the join
// answer takes and the ping interval it names; then moves people in and out, changes who speaks,
// mutes a track, sends a malformed frame or ends the room. It records the join addresses and
// every request that arrived, by kind. Media are not served: no peer connection answers.

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

class QWebSocket;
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

    // What arrived: each join's address, and each request's kind ("ping", "leave", "add_track",
    // "offer", ..., "malformed") in order.
    QList<QUrl> joins;
    QStringList received;
    int openSockets() const;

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
    void send(const QByteArray &frame);

    std::unique_ptr<QWebSocketServer> m_server;
    QList<QWebSocket *> m_sockets;
};

} // namespace quillmar::test
