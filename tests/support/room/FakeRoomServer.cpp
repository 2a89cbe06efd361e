#include "support/room/FakeRoomServer.h"

#include "live_signal.pb.h"

#include <QHostAddress>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace quillmar::test {

namespace {

namespace room = quillmar::room;

template<typename Message>
QByteArray bytesOf(const Message &message)
{
    std::string out;
    message.SerializeToString(&out);
    return QByteArray::fromStdString(out);
}

void fill(room::ParticipantInfo &info, const FakeRoomServer::Person &person, room::ParticipantInfo::State state)
{
    info.set_sid(person.sid.toStdString());
    info.set_identity(person.identity.toStdString());
    info.set_name(person.name.toStdString());
    info.set_state(state);
    if (person.video) {
        room::TrackInfo *track = info.add_tracks();
        track->set_sid(("TR_" + person.sid).toStdString());
        track->set_type(room::VIDEO);
        track->set_source(room::CAMERA);
        track->set_muted(person.videoMuted);
        track->set_width(640);
        track->set_height(480);
    }
}

QString kindOf(const room::SignalRequest &request)
{
    switch (request.message_case()) {
    case room::SignalRequest::kOffer: return QStringLiteral("offer");
    case room::SignalRequest::kAnswer: return QStringLiteral("answer");
    case room::SignalRequest::kTrickle: return QStringLiteral("trickle");
    case room::SignalRequest::kAddTrack: return QStringLiteral("add_track");
    case room::SignalRequest::kMute: return QStringLiteral("mute");
    case room::SignalRequest::kLeave: return QStringLiteral("leave");
    case room::SignalRequest::kPing: return QStringLiteral("ping");
    default: return QStringLiteral("malformed");
    }
}

} // namespace

FakeRoomServer::FakeRoomServer(QObject *parent)
    : QObject(parent),
      m_server(std::make_unique<QWebSocketServer>(QStringLiteral("fake-room"), QWebSocketServer::NonSecureMode))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server.get(), &QWebSocketServer::newConnection, this, &FakeRoomServer::onConnection);
}

FakeRoomServer::~FakeRoomServer()
{
    for (QWebSocket *socket : m_sockets)
        socket->abort();
}

QString FakeRoomServer::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1/").arg(m_server->serverPort());
}

int FakeRoomServer::openSockets() const
{
    int open = 0;
    for (QWebSocket *socket : m_sockets)
        open += socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void FakeRoomServer::onConnection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_sockets << socket;
        joins << socket->requestUrl();
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &frame) {
            room::SignalRequest request;
            const QString kind = request.ParseFromArray(frame.constData(), int(frame.size())) ? kindOf(request)
                                                                                               : QStringLiteral("malformed");
            received << kind;
            Q_EMIT requestArrived(kind);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_sockets.removeAll(socket);
            socket->deleteLater();
        });
        QTimer::singleShot(joinDelay, socket, [this, socket] {
            room::SignalResponse response;
            room::JoinResponse *join = response.mutable_join();
            join->mutable_room()->set_name("live");
            fill(*join->mutable_participant(), Person{.sid = QStringLiteral("PA_me"), .identity = QStringLiteral("me"),
                                                      .name = QStringLiteral("Me")},
                 room::ParticipantInfo::JOINED);
            for (const Person &person : people)
                fill(*join->add_other_participants(), person, room::ParticipantInfo::ACTIVE);
            join->set_ping_interval(pingInterval);
            join->set_ping_timeout(pingInterval * 3);
            socket->sendBinaryMessage(bytesOf(response));
        });
    }
}

void FakeRoomServer::send(const QByteArray &frame)
{
    for (QWebSocket *socket : m_sockets)
        socket->sendBinaryMessage(frame);
}

void FakeRoomServer::addPerson(const Person &person)
{
    people << person;
    room::SignalResponse response;
    fill(*response.mutable_update()->add_participants(), person, room::ParticipantInfo::ACTIVE);
    send(bytesOf(response));
}

void FakeRoomServer::removePerson(const QString &sid)
{
    for (int i = 0; i < people.size(); ++i) {
        if (people[i].sid != sid)
            continue;
        room::SignalResponse response;
        fill(*response.mutable_update()->add_participants(), people[i], room::ParticipantInfo::DISCONNECTED);
        people.removeAt(i);
        send(bytesOf(response));
        return;
    }
}

void FakeRoomServer::setSpeakers(const QStringList &sids)
{
    room::SignalResponse response;
    room::SpeakersChanged *changed = response.mutable_speakers_changed();
    float level = 1.0f;
    for (const QString &sid : sids) {
        room::SpeakerInfo *speaker = changed->add_speakers();
        speaker->set_sid(sid.toStdString());
        speaker->set_level(level);
        speaker->set_active(true);
        level /= 2;
    }
    // Everyone else, the one who joined included, is quiet now.
    QStringList everyone{QStringLiteral("PA_me")};
    for (const Person &person : people)
        everyone << person.sid;
    for (const QString &sid : everyone)
        if (!sids.contains(sid)) {
            room::SpeakerInfo *quiet = changed->add_speakers();
            quiet->set_sid(sid.toStdString());
            quiet->set_active(false);
        }
    send(bytesOf(response));
}

void FakeRoomServer::muteTrack(const QString &trackSid, bool muted)
{
    room::SignalResponse response;
    response.mutable_mute()->set_sid(trackSid.toStdString());
    response.mutable_mute()->set_muted(muted);
    send(bytesOf(response));
}

void FakeRoomServer::sendMalformed()
{
    send(QByteArray("\xff\xff\xff\x07not a message", 17));
}

void FakeRoomServer::endRoom()
{
    room::SignalResponse response;
    response.mutable_leave()->set_can_reconnect(false);
    response.mutable_leave()->set_reason(room::ROOM_DELETED);
    send(bytesOf(response));
}

} // namespace quillmar::test
