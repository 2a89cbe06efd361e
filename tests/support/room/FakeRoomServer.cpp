/*
 * Answers a client's signalling frames over a loopback WebSocket and, when a peer connection
 * factory is set, plays the far end of its two media connections. Frames enter through onRequest,
 * which records the kind, reacts and then emits requestArrived; replies leave through send.
 * m_receiver takes the client's publisher offer, while m_sender offers test pictures to its
 * subscriber connection, one offer at a time. The negotiation runs in coroutines nobody waits for,
 * so after a wait they check that this object and their connection are still current. dropMedia
 * resets the media state once the last socket has closed.
 */
#include "support/room/FakeRoomServer.h"

#include "live_signal.pb.h"

#include "platform/PeerConnection.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <utility>

namespace quillmar::test {

using quillmar::IceCandidate;
using quillmar::LocalStream;
using quillmar::LocalTrack;
using quillmar::MediaRequest;
using quillmar::PeerConnection;
using quillmar::SessionDescription;

namespace {

namespace room = quillmar::room;

// Takes the first ICE user fragment in the text, or an empty string when there is none. onRequest
// compares two of these to tell which of the client's connections made an answer.
QString ufragOf(const QString &sdp)
{
    const qsizetype at = sdp.indexOf(QStringLiteral("a=ice-ufrag:"));
    if (at < 0)
        return {};
    // 12 is the length of "a=ice-ufrag:", so in "a=ice-ufrag:Ab3d" the value starts at the A.
    const qsizetype from = at + 12;
    // The value ends at a carriage return, in text without one at a line feed, and with neither at
    // the end of the text.
    qsizetype end = sdp.indexOf(QLatin1Char('\r'), from);
    if (end < 0)
        end = sdp.indexOf(QLatin1Char('\n'), from);
    return sdp.mid(from, end < 0 ? -1 : end - from).trimmed();
}

template<typename Message>
QByteArray bytesOf(const Message &message)
{
    std::string out;
    message.SerializeToString(&out);
    return QByteArray::fromStdString(out);
}

// Describes a person in the same way for the join answer and for later updates. A camera's track
// id is "TR_" plus the sid, so PA_1 has TR_PA_1. withRoomIds writes the same id into the offer,
// and the two must agree for a client to match picture and person.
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

// The track ids of the sending m-lines of an offer, from "a=msid:<stream> <track>" or
// "a=ssrc:<n> msid:<stream> <track>" (empty for one that names none).
QStringList offeredTrackIds(const QString &sdp)
{
    QStringList ids;
    QList<std::pair<bool, QString>> lines; // per m-line: sending, track id
    for (const QString &raw : sdp.split(QLatin1Char('\n'))) {
        // Trimming takes off the carriage return left by splitting at line feeds; the direction
        // lines are compared whole and would not match with it.
        const QString line = raw.trimmed();
        // A section counts as sending until recvonly or inactive says otherwise, so a missing
        // direction counts too. Lines before the first m= are passed over, as there is no entry
        // yet to write to. The first id found stays: "a=msid:s1 t1" and "a=ssrc:5 msid:s1 t1" both
        // give t1.
        if (line.startsWith(QLatin1String("m=")))
            lines.append({true, QString()});
        else if (lines.isEmpty())
            continue;
        else if (line == QLatin1String("a=recvonly") || line == QLatin1String("a=inactive"))
            lines.last().first = false;
        else if (line.startsWith(QLatin1String("a=msid:")) && lines.last().second.isEmpty())
            lines.last().second = line.mid(7).section(QLatin1Char(' '), 1, 1);
        else if (line.startsWith(QLatin1String("a=ssrc:")) && line.contains(QLatin1String(" msid:")) && lines.last().second.isEmpty())
            lines.last().second = line.section(QLatin1String(" msid:"), 1).section(QLatin1Char(' '), 1, 1);
    }
    // Receiving sections are left out here and not above, because the direction line may come
    // after the msid.
    for (const auto &[isSending, id] : lines)
        if (isSending)
            ids << id;
    return ids;
}

// The subscriber offer as the room server sends it: each m-line's msid names the participant and
// the track whose camera it carries ("" leaves the line as it is).
QString withRoomIds(const QString &sdp, const QStringList &owners)
{
    QStringList out;
    // Counts m-lines from 0 to match the owners list; -1 stands for the session part before the
    // first.
    int line = -1;
    QString owner;
    for (const QString &raw : sdp.split(QStringLiteral("\r\n"))) {
        if (raw.startsWith(QLatin1String("m="))) {
            ++line;
            // value() gives an empty owner past the end of the list, so surplus sections go
            // through unchanged.
            owner = owners.value(line);
        }
        // With the owner PA_1, "a=ssrc:5 msid:x y" becomes "a=ssrc:5 msid:PA_1 TR_PA_1"; the part
        // in front stays, since the ssrc must still match the media sent.
        if (!owner.isEmpty() && raw.startsWith(QLatin1String("a=ssrc:")) && raw.contains(QLatin1String(" msid:"))) {
            out << raw.section(QLatin1String(" msid:"), 0, 0) + QStringLiteral(" msid:") + owner + QStringLiteral(" TR_") + owner;
            continue;
        }
        // The old msid line is dropped because a new one is written after a=mid; keeping both
        // would give the section two.
        if (!owner.isEmpty() && raw.startsWith(QLatin1String("a=msid:")))
            continue;
        out << raw;
        if (!owner.isEmpty() && raw.startsWith(QLatin1String("a=mid:")))
            out << QStringLiteral("a=msid:") + owner + QStringLiteral(" TR_") + owner;
    }
    // Splitting and joining at the same separator keeps the untouched lines and the final line
    // ending as they were.
    return out.join(QStringLiteral("\r\n"));
}

// Gives the name under which a request is recorded. One that parses but holds a kind not listed
// here, or none, is named malformed as well.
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
    // Port 0 lets the system choose a free port, so several servers can run side by side; url()
    // reads the chosen one back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server.get(), &QWebSocketServer::newConnection, this, &FakeRoomServer::onConnection);
}

FakeRoomServer::~FakeRoomServer()
{
    // Cuts the connections' signals to this object before its members go. Their deletion is left
    // to the event loop, so they may outlive it.
    dropMedia();
    for (QWebSocket *socket : m_sockets)
        socket->abort();
}

QString FakeRoomServer::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1/").arg(m_server->serverPort());
}

// Counts sockets in the connected state: one that is closing no longer counts, though it stays in
// m_sockets until its disconnected signal.
int FakeRoomServer::openSockets() const
{
    int open = 0;
    for (QWebSocket *socket : m_sockets)
        open += socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void FakeRoomServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // A pending socket starts as a child of the WebSocket server; as a child of this object it
        // is not destroyed along with m_server.
        socket->setParent(this);
        m_sockets << socket;
        joins << socket->requestUrl();
        connect(socket, &QWebSocket::binaryMessageReceived, this, &FakeRoomServer::onRequest);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_sockets.removeAll(socket);
            socket->deleteLater();
            // The client has gone: nothing it published stays.
            if (m_sockets.isEmpty())
                dropMedia();
        });
        // The socket is the timer's context, so a client that leaves within joinDelay gets no
        // answer. The people are read when the timer fires, not when the client connects.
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
            join->set_ping_timeout(pingTimeout);
            socket->sendBinaryMessage(bytesOf(response));
            // Comes after the join answer, so the client has heard of the participants before an
            // offer names their sids.
            startDetachedOffer();
        });
    }
}

void FakeRoomServer::onRequest(const QByteArray &frame)
{
    room::SignalRequest request;
    const QString kind = request.ParseFromArray(frame.constData(), int(frame.size())) ? kindOf(request)
                                                                                       : QStringLiteral("malformed");
    received << kind;
    switch (request.message_case()) {
    // The reply carries the client's cid beside the server's track id, so the client can tell
    // which track was published: cid cam gives TR_me_cam. The cid is kept because answerPublisher
    // checks later offers against it.
    case room::SignalRequest::kAddTrack: {
        const QString cid = QString::fromStdString(request.add_track().cid());
        announced << cid;
        room::SignalResponse response;
        response.mutable_track_published()->set_cid(request.add_track().cid());
        room::TrackInfo *track = response.mutable_track_published()->mutable_track();
        track->set_sid(("TR_me_" + cid).toStdString());
        track->set_type(request.add_track().type());
        track->set_source(request.add_track().source());
        send(bytesOf(response));
        break;
    }
    case room::SignalRequest::kPing:
        // The pong returns the ping's own value. With answerPings off, the ping is still recorded
        // but gets no reply.
        if (answerPings) {
            room::SignalResponse response;
            response.set_pong(request.ping());
            send(bytesOf(response));
        }
        break;
    case room::SignalRequest::kOffer:
        answerPublisherDetached(QString::fromStdString(request.offer().sdp()));
        break;
    case room::SignalRequest::kAnswer:
        // An empty m_publisherUfrag is ruled out first, or an answer without a fragment would
        // match a publisher that has not offered yet. After this fault m_offering stays set, so
        // further cameras keep waiting.
        if (m_sender && m_offered && !m_publisherUfrag.isEmpty()
            && ufragOf(QString::fromStdString(request.answer().sdp())) == m_publisherUfrag) {
            // The subscriber's offer answered by the publisher connection: it gets no media.
            faults << QStringLiteral("the subscriber's offer answered on the publisher connection");
        } else if (m_sender && m_offered) {
            PeerConnection *sender = m_sender.get();
            const SessionDescription answer{QStringLiteral("answer"), QString::fromStdString(request.answer().sdp())};
            // The lambda captures nothing and takes its values as parameters: those are copied
            // into the coroutine, while captures would end with the temporary lambda at the first
            // wait.
            [](PeerConnection *peer, SessionDescription description, QPointer<FakeRoomServer> self) -> QCoro::Task<> {
                try {
                    co_await peer->setRemoteDescription(description);
                } catch (const std::exception &) {
                    if (self)
                        self->faults << QStringLiteral("an answer that does not fit the subscriber's offer");
                }
                // Reached after a refused answer too, so a bad answer is noted as a fault but does
                // not hold back the next camera.
                if (self && self->m_sender.get() == peer)
                    self->offerAnswered();
            }(sender, answer, QPointer<FakeRoomServer>(this));
        } else {
            faults << QStringLiteral("an answer without an offer");
        }
        break;
    case room::SignalRequest::kTrickle: {
        const bool subscriber = request.trickle().target() == room::SUBSCRIBER;
        // The target names the client's connection and the server holds the opposite end:
        // candidates of the client's subscriber belong to m_sender, those of its publisher to
        // m_receiver. Without that connection the candidate is dropped.
        PeerConnection *peer = subscriber ? m_sender.get() : m_receiver.get();
        if (peer) {
            const IceCandidate candidate = quillmar::candidateOf(
                QJsonDocument::fromJson(QByteArray::fromStdString(request.trickle().candidateinit())).object());
            [](PeerConnection *p, IceCandidate c) -> QCoro::Task<> {
                try {
                    co_await p->addIceCandidate(c);
                } catch (const std::exception &) {
                }
            }(peer, candidate);
        }
        break;
    }
    default:
        break;
    }
    // Emitted last, so a listener finds the kind already in received and a new cid in announced;
    // media negotiation may still be running.
    Q_EMIT requestArrived(kind);
}

void FakeRoomServer::sendCandidate(const IceCandidate &candidate, bool subscriber)
{
    room::SignalResponse response;
    response.mutable_trickle()->set_candidateinit(QJsonDocument(quillmar::candidateInit(candidate)).toJson(QJsonDocument::Compact).toStdString());
    response.mutable_trickle()->set_target(subscriber ? room::SUBSCRIBER : room::PUBLISHER);
    send(bytesOf(response));
}

// Starts answerPublisher without waiting for it. Nobody holds the task, so an exception is caught
// here and turned into a fault that a test can read.
void FakeRoomServer::answerPublisherDetached(const QString &sdp)
{
    QPointer<FakeRoomServer> self(this);
    [](QPointer<FakeRoomServer> self, QString sdp) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->answerPublisher(sdp);
        } catch (const std::exception &) {
            if (self)
                self->faults << QStringLiteral("a publisher offer that could not be answered");
        }
    }(self, sdp);
}

// Checks a publisher offer against the announced tracks, then answers it. The text comes by value
// because the coroutine may outlive its caller's string. An offer that fails the checks stays in
// offers but gets no answer.
QCoro::Task<> FakeRoomServer::answerPublisher(QString sdp)
{
    // The protocol's order: every track in the offer was announced before it, under the id the
    // offer's msid gives it.
    offers << sdp;
    const QStringList ids = offeredTrackIds(sdp);
    // Two sending sections after one announced cid stop here; the loop below catches a right
    // number with a wrong id. An offer that sends nothing passes both.
    if (ids.size() > announced.size()) {
        faults << QStringLiteral("an offer before its track was announced");
        co_return;
    }
    for (const QString &id : ids)
        if (!announced.contains(id)) {
            faults << QStringLiteral("a track offered under an id that was not announced");
            co_return;
        }
    // Tested after the checks, so that protocol faults are noted even when no media is served.
    if (!peers)
        co_return;
    m_publisherUfrag = ufragOf(sdp);
    QPointer<FakeRoomServer> self(this);
    // Made for the first offer; later offers renegotiate the same connection.
    if (!m_receiver) {
        m_receiver = peers->create(QJsonObject{{"iceServers", QJsonArray()}});
        // Connected before the local description is set, since that is what starts the gathering
        // of candidates.
        connect(m_receiver.get(), &PeerConnection::localCandidate, this,
                [this](const IceCandidate &candidate) { sendCandidate(candidate, false); });
    }
    PeerConnection *receiver = m_receiver.get();
    const SessionDescription offer{QStringLiteral("offer"), sdp};
    co_await receiver->setRemoteDescription(offer);
    // During the wait this object may have been destroyed, or dropMedia may have let the
    // connection go. self is tested first, because m_receiver cannot be read without it.
    if (!self || m_receiver.get() != receiver)
        co_return;
    const SessionDescription answer = co_await receiver->createAnswer();
    if (!self || m_receiver.get() != receiver)
        co_return;
    co_await receiver->setLocalDescription(answer);
    if (!self || m_receiver.get() != receiver)
        co_return;
    room::SignalResponse response;
    response.mutable_answer()->set_type("answer");
    response.mutable_answer()->set_sdp(answer.sdp.toStdString());
    send(bytesOf(response));
}

void FakeRoomServer::startDetachedOffer()
{
    [](QPointer<FakeRoomServer> self) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->offerPictures();
        } catch (const std::exception &) {
            if (self)
                self->faults << QStringLiteral("the subscriber offer could not be made");
        }
    }(QPointer<FakeRoomServer>(this));
}

QCoro::Task<> FakeRoomServer::offerPictures()
{
    // Each camera in the room is a test picture of its own, offered once its owner has video on;
    // a camera that comes later is added and offered again (one offer at a time).
    if (!peers || !pictures || m_sockets.isEmpty())
        co_return;
    // One flag is enough however many calls arrive, as the next round gathers everyone not yet
    // offered.
    if (m_offering) {
        m_offerAgain = true;
        co_return;
    }
    // A copy, as people may change while a picture is awaited.
    QList<Person> fresh;
    for (const Person &person : people)
        if (person.video && !m_offeredPeople.contains(person.sid))
            fresh << person;
    if (fresh.isEmpty())
        co_return;
    // Stays set when this coroutine ends; offerAnswered clears it, so the round lasts until the
    // client's answer.
    m_offering = true;
    QPointer<FakeRoomServer> self(this);
    if (!m_sender) {
        m_sender = peers->create(QJsonObject{{"iceServers", QJsonArray()}});
        connect(m_sender.get(), &PeerConnection::localCandidate, this,
                [this](const IceCandidate &candidate) { sendCandidate(candidate, true); });
    }
    PeerConnection *sender = m_sender.get();
    const auto gone = [&] { return !self || m_sender.get() != sender; };
    for (const Person &person : fresh) {
        MediaRequest request;
        request.audio = m_lineOwners.isEmpty(); // the room's tone, once
        request.video = true;
        std::shared_ptr<LocalStream> stream = co_await pictures->getUserMedia(request);
        if (gone())
            co_return;
        for (const std::shared_ptr<LocalTrack> &track : stream->tracks) {
            sender->addTrack(track);
            // withRoomIds pairs this list with the m-lines by position, so each track adds an
            // entry in the order of addTrack. If the tone's track comes first, PA_1 and PA_2 give
            // "", PA_1, PA_2.
            m_lineOwners << (track->kind == QLatin1String("video") ? person.sid : QString());
        }
        m_offeredPeople << person.sid;
    }
    const SessionDescription offer = co_await sender->createOffer(false);
    if (gone())
        co_return;
    co_await sender->setLocalDescription(offer);
    if (gone())
        co_return;
    m_offered = true;
    room::SignalResponse response;
    response.mutable_offer()->set_type("offer");
    // The room's ids go only into the text that is sent; the sender's local description keeps the
    // offer as createOffer made it.
    response.mutable_offer()->set_sdp(withRoomIds(offer.sdp, m_lineOwners).toStdString());
    send(bytesOf(response));
}

void FakeRoomServer::offerAnswered()
{
    // The next camera's offer waited for this answer.
    m_offering = false;
    // The flag is read and cleared in one step. m_offering has to be false by now, or
    // offerPictures would just set the flag again and return.
    if (std::exchange(m_offerAgain, false))
        startDetachedOffer();
}

// Lets both connections go and forgets what belonged to the client, its announced cids included,
// so the next one starts afresh. The records joins, received, offers and faults stay for the test
// to read.
void FakeRoomServer::dropMedia()
{
    // Closed now, deleted from the event loop: a step of theirs may still be on its way out.
    for (std::unique_ptr<PeerConnection> *connection : {&m_receiver, &m_sender}) {
        if (!*connection)
            continue;
        (*connection)->close();
        QObject::disconnect(connection->get(), nullptr, this, nullptr);
        // release() empties the member at once, which is how a waiting coroutine notices that its
        // connection is no longer current.
        connection->release()->deleteLater();
    }
    m_offered = false;
    m_offering = false;
    m_offerAgain = false;
    m_offeredPeople.clear();
    m_lineOwners.clear();
    m_publisherUfrag.clear();
    announced.clear();
}

void FakeRoomServer::send(const QByteArray &frame)
{
    for (QWebSocket *socket : m_sockets)
        socket->sendBinaryMessage(frame);
}

// Sends the update before starting the offer, so the client knows the person before the picture
// arrives.
void FakeRoomServer::addPerson(const Person &person)
{
    people << person;
    room::SignalResponse response;
    fill(*response.mutable_update()->add_participants(), person, room::ParticipantInfo::ACTIVE);
    send(bytesOf(response));
    // A later camera is offered on the subscriber connection.
    startDetachedOffer();
}

// Removes the first entry with this sid and reports it as disconnected; an unknown sid sends
// nothing. The sid stays in m_offeredPeople and its track on m_sender, so adding it again while
// that connection lasts offers no second picture.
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
    // Each level is half the one before, so three speakers get 1.0, 0.5 and 0.25 and the order can
    // be read from the levels.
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
    // With PA_1 and PA_2 in the room and PA_2 speaking, PA_me and PA_1 are reported inactive. An
    // empty list quiets everyone.
    for (const QString &sid : everyone)
        if (!sids.contains(sid)) {
            room::SpeakerInfo *quiet = changed->add_speakers();
            quiet->set_sid(sid.toStdString());
            quiet->set_active(false);
        }
    send(bytesOf(response));
}

// Sends the notice alone: videoMuted in people is unchanged, so a later join still describes the
// old state.
void FakeRoomServer::muteTrack(const QString &trackSid, bool muted)
{
    room::SignalResponse response;
    response.mutable_mute()->set_sid(trackSid.toStdString());
    response.mutable_mute()->set_muted(muted);
    send(bytesOf(response));
}

void FakeRoomServer::sendMalformed()
{
    // The length is given outright: four leading bytes and 13 characters of text make 17.
    send(QByteArray("\xff\xff\xff\x07not a message", 17));
}

// Sends the notice alone: the sockets stay open, and media lasts until the last client
// disconnects.
void FakeRoomServer::endRoom()
{
    room::SignalResponse response;
    response.mutable_leave()->set_can_reconnect(false);
    response.mutable_leave()->set_reason(room::ROOM_DELETED);
    send(bytesOf(response));
}

} // namespace quillmar::test
