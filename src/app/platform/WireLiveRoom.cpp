/*
 * Joins a live room over a web socket carrying protobuf messages, with up to two peer connections
 * beside it: a publisher for this side's tracks and a subscriber for the others'. connectTo()
 * opens the socket and waits; onFrame() takes in the server's messages, updates the state and
 * emits the signals that resume waiting coroutines. Turning a device on for the first time
 * publishes its track; later switches only enable or mute it. Since the room can close or be
 * deleted during a wait, the longer coroutines check for that before going on.
 */
#include "platform/WireLiveRoom.h"

#include "platform/FrameSink.h"
#include "platform/LiveAddress.h"
#include "util/Log.h"

#include "live_signal.pb.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebSocket>
#include <QCoro/QCoroSignal>

#include "util/Detached.h"

#include <algorithm>

namespace quillmar {

namespace {

// Copies only the video tracks. The sinks start null, so whoever stores the result for a remote
// has to run holdRemoteVideo() before its pictures show.
LiveParticipant participantOf(const quillmar::room::ParticipantInfo &info)
{
    LiveParticipant p;
    p.identity = QString::fromStdString(info.identity());
    p.name = QString::fromStdString(info.name());
    for (const quillmar::room::TrackInfo &track : info.tracks()) {
        if (track.type() != quillmar::room::VIDEO)
            continue;
        // Not subscribed: no media arrives without the subscriber connection.
        p.videos.append(LiveVideo{.trackId = QString::fromStdString(track.sid()), .sink = nullptr, .muted = track.muted()});
    }
    return p;
}

QByteArray encoded(const quillmar::room::SignalRequest &request)
{
    QByteArray bytes(int(request.ByteSizeLong()), Qt::Uninitialized);
    request.SerializeToArray(bytes.data(), int(bytes.size()));
    return bytes;
}

} // namespace

WireLiveRoom::WireLiveRoom(SocketMaker makeSocket, std::chrono::milliseconds joinTimeout, LiveMedia media)
    : m_makeSocket(std::move(makeSocket)), m_joinTimeout(joinTimeout), m_media(std::move(media)),
      m_localFrames(new FrameSink(this))
{
    m_localFrames->setMirrored(true);
    QObject::connect(&m_ping, &QTimer::timeout, this, &WireLiveRoom::sendPing);
}

WireLiveRoom::~WireLiveRoom()
{
    dispose();
}

// A path of "/live" becomes "/live/rtc" and an empty one "/rtc". A query already on the address is
// replaced by this one.
QUrl WireLiveRoom::joinAddress(const QUrl &socket, const QString &token)
{
    QUrl join = socket;
    QString path = join.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    join.setPath(path + QStringLiteral("rtc"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("access_token"), token);
    query.addQueryItem(QStringLiteral("protocol"), QString::number(kProtocol));
    query.addQueryItem(QStringLiteral("auto_subscribe"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("adaptive_stream"), QStringLiteral("0"));
    join.setQuery(query);
    return join;
}

QCoro::Task<> WireLiveRoom::connectTo(QString url, QString token)
{
    // One join at a time. A room that was left can be joined again, a disposed one cannot.
    if (m_disposed || m_joining || m_joined)
        throw LiveRoomError("the room is in use");
    // The token goes nowhere the address rule refuses: no socket is made for it.
    const std::optional<QUrl> address = liveSocketAddress(url);
    if (!address)
        throw LiveRoomError("the room's address is not allowed");
    m_cancelled = false;
    m_ended = false;
    m_joining = true;
    QWebSocket *socket = m_makeSocket ? m_makeSocket() : new QWebSocket();
    socket->setParent(this);
    m_socket = socket;
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, &WireLiveRoom::onFrame);
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [](const QString &) {
        logNote(QStringLiteral("live room: a text frame was dropped"));
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, &WireLiveRoom::onClosed);
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
        // Errors matter here only to a waiting join; the loss of a joined room is handled through
        // `disconnected`.
        if (m_joining)
            settle();
    });
    // Cleared before open(), which may settle the join within the call; the check below then skips
    // a wait for a signal already sent.
    m_settled = false;
    socket->open(joinAddress(*address, token)); // may fail at once

    QPointer<WireLiveRoom> self(this);
    // Ends by the signal or by the timeout, and both go on the same way: m_joined tells afterwards
    // whether the server answered.
    if (!m_settled)
        co_await qCoro(this, &WireLiveRoom::joinSettled, m_joinTimeout);
    if (!self)
        throw LiveRoomError("the room went away");
    // Dropped before closeSocket(), so that onClosed() does its full clean-up instead of just
    // settling a join.
    m_joining = false;
    if (m_cancelled || !m_joined) {
        closeSocket();
        throw LiveRoomError(m_cancelled ? "the join was called off" : "the room did not answer the join");
    }
    Q_EMIT changed();
}

void WireLiveRoom::onFrame(const QByteArray &frame)
{
    if (m_disposed)
        return;
    quillmar::room::SignalResponse response;
    // A frame that does not parse, or parses to no known message, is dropped by itself; the
    // connection stays.
    if (!response.ParseFromArray(frame.constData(), int(frame.size()))
        || response.message_case() == quillmar::room::SignalResponse::MESSAGE_NOT_SET) {
        logNote(QStringLiteral("live room: a malformed frame was dropped"));
        return;
    }
    using R = quillmar::room::SignalResponse;
    switch (response.message_case()) {
    case R::kJoin: {
        // A second join message, or one that comes after the wait has ended, must not reset the
        // participants.
        if (!m_joining || m_joined)
            return;
        const quillmar::room::JoinResponse &join = response.join();
        m_localSid = QString::fromStdString(join.participant().sid());
        m_local = participantOf(join.participant());
        m_local.local = true;
        // This side's videos are filled in by publish() and setTrack(), not from the server's
        // list.
        m_local.videos.clear();
        m_remotes.clear();
        for (const quillmar::room::ParticipantInfo &other : join.other_participants())
            m_remotes.append(Remote{QString::fromStdString(other.sid()), participantOf(other)});
        // The room's own ICE servers, for both connections (the credentials are never logged).
        m_iceServers = QJsonArray();
        for (const quillmar::room::ICEServer &ice : join.ice_servers()) {
            QJsonArray urls;
            for (const std::string &url : ice.urls())
                urls.append(QString::fromStdString(url));
            QJsonObject server{{QStringLiteral("urls"), urls}};
            if (!ice.username().empty())
                server.insert(QStringLiteral("username"), QString::fromStdString(ice.username()));
            if (!ice.credential().empty())
                server.insert(QStringLiteral("credential"), QString::fromStdString(ice.credential()));
            m_iceServers.append(server);
        }
        m_joined = true;
        // Held to 1 to 300 seconds, as an interval of 0 would make the timer fire without pause.
        // With an interval of 10, a timeout of 15 becomes 20 seconds and one of 60 stays.
        const int interval = std::clamp(join.ping_interval(), 1, 300);
        // A room that answers no ping for the join's timeout is gone (at least two pings' time).
        m_pingTimeout = std::chrono::seconds(std::max(join.ping_timeout(), 2 * interval));
        // Counts the join as a first pong, so the timeout has a starting point before any ping is
        // answered.
        m_lastPong.start();
        m_ping.start(std::chrono::seconds(interval));
        settle();
        return;
    }
    case R::kUpdate: {
        if (!m_joined)
            return;
        for (const quillmar::room::ParticipantInfo &info : response.update().participants()) {
            const QString sid = QString::fromStdString(info.sid());
            // This side's state is kept locally, and an entry without an id could not be matched
            // to a remote.
            if (sid.isEmpty() || sid == m_localSid)
                continue;
            const auto found = std::find_if(m_remotes.begin(), m_remotes.end(), [&](const Remote &r) { return r.sid == sid; });
            if (info.state() == quillmar::room::ParticipantInfo::DISCONNECTED) {
                if (found != m_remotes.end())
                    m_remotes.erase(found);
                m_speakerSids.removeAll(sid);
            } else if (found != m_remotes.end()) {
                // The new entry has null sinks even for tracks already showing; holdRemoteVideo()
                // after the loop puts them back before `changed` goes out.
                found->participant = participantOf(info);
            } else {
                m_remotes.append(Remote{sid, participantOf(info)});
            }
        }
        holdRemoteVideo();
        Q_EMIT changed();
        return;
    }
    case R::kSpeakersChanged: {
        if (!m_joined)
            return;
        // Each entry says whether that speaker is active now; the others keep their place.
        QList<std::pair<float, QString>> loud;
        for (const quillmar::room::SpeakerInfo &s : response.speakers_changed().speakers()) {
            const QString sid = QString::fromStdString(s.sid());
            // Taken out whether active or not: an active speaker is put back in front below, a
            // silent one stays out.
            m_speakerSids.removeAll(sid);
            if (s.active())
                loud.append({s.level(), sid});
        }
        // Loudest first, then prepended from the quietest up, which keeps that order. With A, B in
        // the list and a message saying C 0.5, D 0.9 and A inactive, the result is D, C, B.
        std::stable_sort(loud.begin(), loud.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (int i = int(loud.size()) - 1; i >= 0; --i)
            m_speakerSids.prepend(loud[i].second);
        Q_EMIT changed();
        return;
    }
    case R::kMute: {
        // Only the others' videos are searched; an id found in none of them changes no flag.
        const QString sid = QString::fromStdString(response.mute().sid());
        for (Remote &r : m_remotes)
            for (LiveVideo &v : r.participant.videos)
                if (v.trackId == sid)
                    v.muted = response.mute().muted();
        holdRemoteVideo();
        Q_EMIT changed();
        return;
    }
    case R::kLeave:
        // m_cancelled stays unset, so a joined room that the server ends is reported as
        // `disconnected` once the socket closes.
        m_ended = true;
        closeSocket();
        return;
    case R::kTrackPublished: {
        if (!m_joined)
            return;
        const QString cid = QString::fromStdString(response.track_published().cid());
        const QString sid = QString::fromStdString(response.track_published().track().sid());
        if (cid.isEmpty() || sid.isEmpty()) {
            logNote(QStringLiteral("live room: a track publication without its ids was dropped"));
            return;
        }
        // Stored before the signal, because publish() looks the id up in this map when it resumes,
        // and also before it starts waiting.
        m_publishedSids.insert(cid, sid);
        Q_EMIT trackPublished(cid);
        return;
    }
    case R::kAnswer: {
        if (!m_joined || !m_publisher)
            return;
        // Stored before the signal: offerPublished() reads it on waking, and finds it empty only
        // if the wait timed out.
        m_publisherAnswer = SessionDescription{QString::fromStdString(response.answer().type()),
                                               QString::fromStdString(response.answer().sdp())};
        Q_EMIT publisherAnswered();
        return;
    }
    case R::kOffer: {
        if (!m_joined || !m_media.peers)
            return;
        // Runs on its own, since answering takes several waits and this handler cannot wait.
        startDetached(answerOffer(SessionDescription{QString::fromStdString(response.offer().type()),
                                                     QString::fromStdString(response.offer().sdp())}),
                      QStringLiteral("WireLiveRoom.answer"));
        return;
    }
    case R::kTrickle:
        if (m_joined)
            addCandidate(QString::fromStdString(response.trickle().candidateinit()),
                         response.trickle().target() == quillmar::room::SUBSCRIBER);
        return;
    case R::kPong:
        m_lastPong.start();
        return;
    default:
        return;
    }
}

void WireLiveRoom::settle()
{
    // Once a join: the waiting join resumes from the event loop, and a second signal would find
    // nothing waiting.
    if (m_settled)
        return;
    m_settled = true;
    Q_EMIT joinSettled();
}

void WireLiveRoom::onClosed()
{
    m_ping.stop();
    // During a join only the waiter is woken; connectTo() then sees that m_joined is unset and
    // cleans up itself.
    if (m_joining) {
        settle();
        return;
    }
    // Remembered because m_joined must be false before listeners run. A second call for the same
    // loss finds it false and emits nothing.
    const bool wasJoined = m_joined;
    m_joined = false;
    dropMedia();
    if (wasJoined && !m_disposed && !m_cancelled)
        Q_EMIT disconnected();
}

void WireLiveRoom::sendPing()
{
    if (!m_socket || !m_joined)
        return;
    if (m_lastPong.isValid() && m_lastPong.elapsed() > m_pingTimeout.count()) {
        // Cut, not closed: a room that hangs would not answer the close either.
        logNote(QStringLiteral("live room: the room answered no ping in time"));
        m_ping.stop();
        m_socket->abort();
        // abort() may already have run onClosed() through the socket's signal, which clears
        // m_joined; this covers the case where it did not.
        if (m_joined)
            onClosed();
        return;
    }
    quillmar::room::SignalRequest request;
    request.set_ping(QDateTime::currentMSecsSinceEpoch());
    m_socket->sendBinaryMessage(encoded(request));
}

void WireLiveRoom::sendLeave()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    quillmar::room::SignalRequest request;
    request.mutable_leave()->set_can_reconnect(false);
    request.mutable_leave()->set_reason(quillmar::room::CLIENT_INITIATED);
    m_socket->sendBinaryMessage(encoded(request));
    // Pushes the message out now, because the caller closes the socket right afterwards.
    m_socket->flush();
}

void WireLiveRoom::closeSocket()
{
    m_ping.stop();
    if (QWebSocket *socket = m_socket) {
        // A socket that is not connected would send no `disconnected` on closing, so onClosed() is
        // called directly in that case.
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->close();
        else
            onClosed();
    }
}

std::optional<LiveParticipant> WireLiveRoom::localParticipant() const
{
    return m_joined ? std::optional(m_local) : std::nullopt;
}

QCoro::Task<> WireLiveRoom::setMicrophone(bool on)
{
    return setTrack(QStringLiteral("audio"), on);
}

QCoro::Task<> WireLiveRoom::setCamera(bool on)
{
    return setTrack(QStringLiteral("video"), on);
}

// The first switch-on publishes the track. After that it stays published, and switching flips its
// enabled flag and tells the server with a mute. Switching off a device that was never published
// just clears the flag and emits `changed`.
QCoro::Task<> WireLiveRoom::setTrack(QString kind, bool on)
{
    if (!m_joined)
        throw LiveRoomError("the room is not joined");
    const bool video = kind == QLatin1String("video");
    Published &published = video ? m_camera : m_mic;
    if (on && !published.track) {
        co_await publish(kind);
        co_return;
    }
    if (published.track && published.track->enabled != on) {
        published.track->enabled = on;
        if (m_publisher)
            m_publisher->trackChanged(*published.track);
        sendMute(published.sid, !on);
    }
    (video ? m_cameraOn : m_micOn) = on;
    if (video)
        m_local.videos = on ? QList<LiveVideo>{LiveVideo{.trackId = m_camera.sid, .sink = m_localFrames, .muted = false,
                                                         .mirrored = m_front}}
                            : QList<LiveVideo>{};
    Q_EMIT changed();
}

// Takes a device from capture to a published track: capture, add to the publisher, announce, wait
// for the server's id, then offer. A failure on the way releases the stream and empties the slot,
// so the next switch-on starts again from the beginning.
QCoro::Task<> WireLiveRoom::publish(QString kind)
{
    if (!m_media.peers || !m_media.source)
        throw LiveRoomError("no media on this machine");
    const bool video = kind == QLatin1String("video");
    QPointer<WireLiveRoom> self(this);
    // Made at the first publication and kept, so the microphone and the camera come from one
    // source.
    if (!m_source)
        m_source = m_media.source();
    MediaRequest request;
    request.audio = !video;
    request.video = video;
    request.front = m_front;
    std::shared_ptr<LocalStream> stream = co_await m_source->getUserMedia(request);
    // Tests `self` first, so no member is read once the room has been deleted.
    const auto goneSince = [&] { return !self || m_disposed || m_cancelled || !m_joined; };
    // The stream is not yet in m_mic or m_camera, so dropMedia() could not have released it; it
    // must be let go here.
    if (goneSince()) {
        stream->release();
        throw LiveRoomError("the room went away");
    }
    // Gives null when the stream has no track of this kind.
    const std::shared_ptr<LocalTrack> track = stream->tracksOf(kind).value(0);
    if (!track) {
        stream->release();
        throw LiveRoomError("no such device");
    }
    Published &published = video ? m_camera : m_mic;
    // From here on dropMedia() can find and release the stream, which is why the later checks for
    // a gone room only throw.
    published = Published{stream, track, {}};

    // Added, then announced under the id the offer gives it (its msid's track id); offered once
    // the server has published it.
    PeerConnection *publisher = nullptr;
    try {
        publisher = peer(false);
        publisher->addTrack(track);
    } catch (const std::exception &e) {
        stream->release();
        published = {};
        throw LiveRoomError(std::string("the track could not be added: ") + e.what());
    }
    QString cid = publisher->offeredTrackId(*track);
    if (cid.isEmpty())
        cid = track->id;
    quillmar::room::SignalRequest announce;
    quillmar::room::AddTrackRequest *add = announce.mutable_add_track();
    add->set_cid(cid.toStdString());
    add->set_name(video ? "camera" : "microphone");
    add->set_type(video ? quillmar::room::VIDEO : quillmar::room::AUDIO);
    add->set_source(video ? quillmar::room::CAMERA : quillmar::room::MICROPHONE);
    if (video) {
        add->set_width(320);
        add->set_height(240);
    }
    send(encoded(announce));
    // The wait may end by timeout or by another track's publication, so the map is checked again
    // afterwards for this id.
    if (!m_publishedSids.contains(cid))
        co_await qCoro(this, &WireLiveRoom::trackPublished, m_joinTimeout);
    if (goneSince())
        throw LiveRoomError("the room went away");
    // Emptying the slot matters as much as the release: setTrack() takes a slot with a track as
    // published and would only flip its flag.
    if (!m_publishedSids.contains(cid)) {
        stream->release();
        published = {};
        throw LiveRoomError("the room did not publish the track");
    }
    published.sid = m_publishedSids.value(cid);

    try {
        co_await offerPublished();
    } catch (const std::exception &e) {
        // A gone room has let go of the stream already, and `published` may refer into a deleted
        // object, so it is not touched.
        if (goneSince())
            throw LiveRoomError("the room went away");
        stream->release();
        published = {};
        throw LiveRoomError(std::string("the track could not be offered: ") + e.what());
    }
    if (goneSince())
        throw LiveRoomError("the room went away");
    (video ? m_cameraOn : m_micOn) = true;
    if (video)
        m_local.videos = {LiveVideo{.trackId = published.sid, .sink = m_localFrames, .muted = false, .mirrored = m_front}};
    Q_EMIT changed();
}

// Offers the publisher connection with the tracks added so far and applies the server's answer. It
// runs again for a second device, on the same connection.
QCoro::Task<> WireLiveRoom::offerPublished()
{
    QPointer<WireLiveRoom> self(this);
    const auto goneSince = [&] { return !self || m_disposed || m_cancelled || !m_joined; };
    PeerConnection *publisher = peer(false);
    const SessionDescription offer = co_await publisher->createOffer(false);
    if (goneSince())
        throw LiveRoomError("the room went away");
    co_await publisher->setLocalDescription(offer);
    if (goneSince())
        throw LiveRoomError("the room went away");
    // Cleared before sending, so the answer to an earlier offer cannot pass for the answer to this
    // one.
    m_publisherAnswer.reset();
    quillmar::room::SignalRequest request2;
    request2.mutable_offer()->set_type(offer.type.toStdString());
    request2.mutable_offer()->set_sdp(offer.sdp.toStdString());
    send(encoded(request2));
    if (!m_publisherAnswer)
        co_await qCoro(this, &WireLiveRoom::publisherAnswered, m_joinTimeout);
    if (goneSince())
        throw LiveRoomError("the room went away");
    if (!m_publisherAnswer)
        throw LiveRoomError("the room did not answer the offer");
    // A copy, because dropMedia() may reset the member while the call below is waiting.
    const SessionDescription answer = *m_publisherAnswer;
    co_await publisher->setRemoteDescription(answer);
}

// Gives the publisher or subscriber connection, made at first need. It must follow the join, which
// brings the ICE servers used here. The room owns the result and dropMedia() ends it, so a pointer
// kept across a wait has to be checked again.
PeerConnection *WireLiveRoom::peer(bool subscriber)
{
    std::unique_ptr<PeerConnection> &slot = subscriber ? m_subscriber : m_publisher;
    if (slot)
        return slot.get();
    if (!m_peers)
        m_peers = m_media.peers();
    QJsonObject configuration{{QStringLiteral("iceServers"), m_iceServers},
                              {QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
                              {QStringLiteral("bundlePolicy"), QStringLiteral("max-bundle")},
                              {QStringLiteral("rtcpMuxPolicy"), QStringLiteral("require")}};
    slot = m_peers->create(configuration);
    PeerConnection *made = slot.get();
    QObject::connect(made, &PeerConnection::localCandidate, this,
                     [this, subscriber](const IceCandidate &candidate) { sendTrickle(candidate, subscriber); });
    if (subscriber) {
        // Each video track of the others to its own pictures; none to a shared renderer.
        made->setRenderers(nullptr, nullptr);
        QObject::connect(made, &PeerConnection::remoteTrackId, this, [this](const QString &kind, const QString &trackId) {
            if (kind != QLatin1String("video") || trackId.isEmpty())
                return;
            // The arrival of a track and the update naming its publication can come in either
            // order: both run holdRemoteVideo(), and the later one connects the pictures.
            m_arrivedVideo.insert(trackId);
            holdRemoteVideo();
            Q_EMIT trackSubscribed();
            Q_EMIT changed();
        });
    } else {
        // The publisher's local video goes to the same sink that this side's own LiveVideo shows.
        made->setRenderers(m_localFrames, nullptr);
    }
    return made;
}

QCoro::Task<> WireLiveRoom::answerOffer(SessionDescription offer)
{
    QPointer<WireLiveRoom> self(this);
    PeerConnection *subscriber = nullptr;
    // Also true when the subscriber was dropped or replaced during a wait, as this pointer would
    // then be stale.
    const auto gone = [&] { return !self || m_disposed || m_cancelled || !m_joined || m_subscriber.get() != subscriber; };
    try {
        subscriber = peer(true);
        co_await subscriber->setRemoteDescription(offer);
        if (gone())
            co_return;
        const SessionDescription answer = co_await subscriber->createAnswer();
        if (gone())
            co_return;
        co_await subscriber->setLocalDescription(answer);
        if (gone())
            co_return;
        quillmar::room::SignalRequest request;
        request.mutable_answer()->set_type(answer.type.toStdString());
        request.mutable_answer()->set_sdp(answer.sdp.toStdString());
        send(encoded(request));
    } catch (const std::exception &) {
        // The server's offer is outside input: one that does not parse is dropped (as is every
        // offer where this machine has no media).
        logNote(QStringLiteral("live room: an offer that could not be answered was dropped"));
    }
}

void WireLiveRoom::sendTrickle(const IceCandidate &candidate, bool subscriber)
{
    quillmar::room::SignalRequest request;
    request.mutable_trickle()->set_candidateinit(QJsonDocument(candidateInit(candidate)).toJson(QJsonDocument::Compact).toStdString());
    // The target tells the server which of the two connections the candidate belongs to;
    // addCandidate() reads the same field the other way.
    request.mutable_trickle()->set_target(subscriber ? quillmar::room::SUBSCRIBER : quillmar::room::PUBLISHER);
    send(encoded(request));
}

void WireLiveRoom::addCandidate(const QString &init, bool subscriber)
{
    const IceCandidate found = candidateOf(QJsonDocument::fromJson(init.toUtf8()).object());
    // The server's candidates for the subscriber may come before its offer.
    if (subscriber && !m_subscriber && m_media.peers && !found.candidate.isEmpty()) {
        try {
            peer(true);
        } catch (const std::exception &) {
            return; // no media on this machine
        }
    }
    // A publisher candidate that comes before anything was published finds no connection and is
    // dropped without a note.
    PeerConnection *connection = subscriber ? m_subscriber.get() : m_publisher.get();
    if (found.candidate.isEmpty() || !connection) {
        if (found.candidate.isEmpty())
            logNote(QStringLiteral("live room: a candidate without its text was dropped"));
        return;
    }
    startDetached(connection->addIceCandidate(found), QStringLiteral("WireLiveRoom.candidate"));
}

void WireLiveRoom::sendMute(const QString &sid, bool muted)
{
    // The id is empty until the server has published the track, and there is nothing to mute
    // before that.
    if (sid.isEmpty())
        return;
    quillmar::room::SignalRequest request;
    request.mutable_mute()->set_sid(sid.toStdString());
    request.mutable_mute()->set_muted(muted);
    send(encoded(request));
}

// Drops the frame silently when the socket is not connected; a step that waits for a reply then
// ends by its timeout.
void WireLiveRoom::send(const QByteArray &frame)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendBinaryMessage(frame);
}

// Works out every remote video's sink afresh from the participants and the arrived tracks. It has
// to run after any change to either, and before `changed`, so that listeners see the right sinks.
void WireLiveRoom::holdRemoteVideo()
{
    // A publication holds pictures while its track has arrived and is not muted; a muted one's
    // frames are dropped at the subscriber.
    QSet<QString> held;
    for (Remote &r : m_remotes)
        for (LiveVideo &v : r.participant.videos) {
            v.sink = nullptr;
            if (!m_arrivedVideo.contains(v.trackId) || v.muted)
                continue;
            // A reference into the map, so a sink made here is stored at once. It is reused for
            // the same track id, so muting and unmuting keeps one sink.
            FrameSink *&frames = m_remoteFrames[v.trackId];
            if (!frames)
                frames = new FrameSink(this);
            v.sink = frames;
            held.insert(v.trackId);
        }
    // Goes over all arrived tracks, so one whose publication has gone also loses its renderer.
    if (m_subscriber)
        for (const QString &trackId : m_arrivedVideo)
            m_subscriber->setTrackRenderer(trackId, held.contains(trackId) ? m_remoteFrames.value(trackId) : nullptr);
    // Only a loss is reported: going from A, B to B emits the signal, going from B to A, B does
    // not.
    const bool lost = !(m_heldVideo - held).isEmpty();
    m_heldVideo = held;
    if (lost)
        Q_EMIT trackUnsubscribed();
}

// May run twice in one ending, from disconnect() and again from onClosed(); the second time the
// slots and lists are empty.
void WireLiveRoom::dropMedia()
{
    // Nothing stays published: the connections close and the devices are let go.
    // Closed now, deleted from the event loop: a step of theirs may still be on its way out.
    for (std::unique_ptr<PeerConnection> *connection : {&m_publisher, &m_subscriber}) {
        if (!*connection)
            continue;
        (*connection)->close();
        // Cuts the signals to this room, since the object lives on until the event loop deletes
        // it.
        QObject::disconnect(connection->get(), nullptr, this, nullptr);
        // Empties the slot at once, so peer() makes a new connection after a later join.
        connection->release()->deleteLater();
    }
    for (Published *published : {&m_mic, &m_camera}) {
        if (published->stream)
            published->stream->release();
        *published = {};
    }
    m_micOn = m_cameraOn = false;
    m_local.videos.clear();
    m_arrivedVideo.clear();
    m_heldVideo.clear();
    for (Remote &r : m_remotes)
        for (LiveVideo &v : r.participant.videos)
            v.sink = nullptr;
    m_publishedSids.clear();
    m_publisherAnswer.reset();
}

QList<LiveParticipant> WireLiveRoom::remoteParticipants() const
{
    QList<LiveParticipant> list;
    // The remotes stay in the list after a loss, so this check is what keeps them from being
    // shown.
    if (m_joined)
        for (const Remote &r : m_remotes)
            list << r.participant;
    return list;
}

QStringList WireLiveRoom::activeSpeakers() const
{
    QStringList identities;
    if (!m_joined)
        return identities;
    // Speakers are kept by id and turned into identities here, so an id without a known
    // participant is skipped and shows up once its participant is known.
    for (const QString &sid : m_speakerSids) {
        if (sid == m_localSid) {
            identities << m_local.identity;
            continue;
        }
        for (const Remote &r : m_remotes)
            if (r.sid == sid)
                identities << r.participant.identity;
    }
    return identities;
}

QCoro::Task<> WireLiveRoom::switchCamera(bool front)
{
    if (!m_camera.stream || !m_cameraOn)
        throw LiveRoomError("no camera is published");
    QPointer<WireLiveRoom> self(this);
    // The room may have left meanwhile without being deleted, so the publisher and the track are
    // tested again below.
    const bool moved = co_await m_camera.stream->switchCamera();
    if (!self)
        co_return;
    if (!moved)
        throw LiveRoomError("there is no other camera");
    // The track now names the other camera: its branch is built again.
    if (m_publisher && m_camera.track)
        m_publisher->replaceVideoTrack(m_camera.track);
    // Remembered for a later publication, which asks for this camera and mirrors its picture
    // accordingly.
    m_front = front;
    m_localFrames->setMirrored(front);
    for (LiveVideo &v : m_local.videos)
        v.mirrored = front;
    Q_EMIT changed();
}

QCoro::Task<> WireLiveRoom::disconnect()
{
    // Set first, so that onClosed() does not report a leave asked for here as a lost connection.
    m_cancelled = true;
    sendLeave();
    dropMedia();
    closeSocket();
    // Wakes a join still waiting, which then throws that it was called off.
    if (m_joining)
        settle();
    co_return;
}

// Final and silent: no `disconnected` is emitted. The destructor calls it too, and the first check
// makes a repeated call harmless.
void WireLiveRoom::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_cancelled = true;
    m_ping.stop();
    dropMedia();
    if (m_joining)
        settle();
    if (QWebSocket *socket = m_socket) {
        // Signals are cut before abort(), which could otherwise call back into onClosed() in the
        // middle of this.
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    m_joined = false;
}

} // namespace quillmar
