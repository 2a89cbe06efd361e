#include "platform/WireLiveRoom.h"

#include "platform/LiveAddress.h"
#include "util/Log.h"

#include "live_signal.pb.h"

#include <QDateTime>
#include <QUrlQuery>
#include <QWebSocket>
#include <QCoro/QCoroSignal>

#include <algorithm>

namespace quillmar {

namespace {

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

WireLiveRoom::WireLiveRoom(SocketMaker makeSocket, std::chrono::milliseconds joinTimeout)
    : m_makeSocket(std::move(makeSocket)), m_joinTimeout(joinTimeout)
{
    QObject::connect(&m_ping, &QTimer::timeout, this, &WireLiveRoom::sendPing);
}

WireLiveRoom::~WireLiveRoom()
{
    dispose();
}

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
        if (m_joining)
            settle();
    });
    m_settled = false;
    socket->open(joinAddress(*address, token)); // may fail at once

    QPointer<WireLiveRoom> self(this);
    if (!m_settled)
        co_await qCoro(this, &WireLiveRoom::joinSettled, m_joinTimeout);
    if (!self)
        throw LiveRoomError("the room went away");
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
    if (!response.ParseFromArray(frame.constData(), int(frame.size()))
        || response.message_case() == quillmar::room::SignalResponse::MESSAGE_NOT_SET) {
        logNote(QStringLiteral("live room: a malformed frame was dropped"));
        return;
    }
    using R = quillmar::room::SignalResponse;
    switch (response.message_case()) {
    case R::kJoin: {
        if (!m_joining || m_joined)
            return;
        const quillmar::room::JoinResponse &join = response.join();
        m_localSid = QString::fromStdString(join.participant().sid());
        m_local = participantOf(join.participant());
        m_local.local = true;
        m_local.videos.clear();
        m_remotes.clear();
        for (const quillmar::room::ParticipantInfo &other : join.other_participants())
            m_remotes.append(Remote{QString::fromStdString(other.sid()), participantOf(other)});
        m_joined = true;
        const int interval = std::clamp(join.ping_interval(), 1, 300);
        m_ping.start(std::chrono::seconds(interval));
        settle();
        return;
    }
    case R::kUpdate: {
        if (!m_joined)
            return;
        for (const quillmar::room::ParticipantInfo &info : response.update().participants()) {
            const QString sid = QString::fromStdString(info.sid());
            if (sid.isEmpty() || sid == m_localSid)
                continue;
            const auto found = std::find_if(m_remotes.begin(), m_remotes.end(), [&](const Remote &r) { return r.sid == sid; });
            if (info.state() == quillmar::room::ParticipantInfo::DISCONNECTED) {
                if (found != m_remotes.end())
                    m_remotes.erase(found);
                m_speakerSids.removeAll(sid);
            } else if (found != m_remotes.end()) {
                found->participant = participantOf(info);
            } else {
                m_remotes.append(Remote{sid, participantOf(info)});
            }
        }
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
            m_speakerSids.removeAll(sid);
            if (s.active())
                loud.append({s.level(), sid});
        }
        std::stable_sort(loud.begin(), loud.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (int i = int(loud.size()) - 1; i >= 0; --i)
            m_speakerSids.prepend(loud[i].second);
        Q_EMIT changed();
        return;
    }
    case R::kMute: {
        const QString sid = QString::fromStdString(response.mute().sid());
        for (Remote &r : m_remotes)
            for (LiveVideo &v : r.participant.videos)
                if (v.trackId == sid)
                    v.muted = response.mute().muted();
        Q_EMIT changed();
        return;
    }
    case R::kLeave:
        m_ended = true;
        closeSocket();
        return;
    default:
        // Offers, answers, candidates and pongs belong to the media connections and the pings.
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
    if (m_joining) {
        settle();
        return;
    }
    const bool wasJoined = m_joined;
    m_joined = false;
    if (wasJoined && !m_disposed && !m_cancelled)
        Q_EMIT disconnected();
}

void WireLiveRoom::sendPing()
{
    if (!m_socket || !m_joined)
        return;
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
    m_socket->flush();
}

void WireLiveRoom::closeSocket()
{
    m_ping.stop();
    if (QWebSocket *socket = m_socket) {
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
    if (on)
        throw LiveRoomError("no publisher connection");
    co_return;
}

QCoro::Task<> WireLiveRoom::setCamera(bool on)
{
    if (on)
        throw LiveRoomError("no publisher connection");
    co_return;
}

QList<LiveParticipant> WireLiveRoom::remoteParticipants() const
{
    QList<LiveParticipant> list;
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

QCoro::Task<> WireLiveRoom::switchCamera(bool)
{
    throw LiveRoomError("no camera is published");
    co_return;
}

QCoro::Task<> WireLiveRoom::disconnect()
{
    m_cancelled = true;
    sendLeave();
    closeSocket();
    if (m_joining)
        settle();
    co_return;
}

void WireLiveRoom::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_cancelled = true;
    m_ping.stop();
    if (m_joining)
        settle();
    if (QWebSocket *socket = m_socket) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    m_joined = false;
}

} // namespace quillmar
