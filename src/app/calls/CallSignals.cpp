// The connection half of the call service: the peer connection of the current call, signals
// through the service (live events and a catch-up poll, merged by sequence number and applied
// one after another), drops, ICE restarts, keep-alive pings and giving up.
#include "calls/CallService.h"

#include "api/ApiClient.h"
#include "calls/CallDetached.h"

#include <QJsonArray>

namespace quillmar {

namespace {

// Throws PeerError when the key is missing or holds something other than a string. The throw ends
// up in _drainSignals, so a malformed signal costs one signal_error note and the signals behind it
// are still applied. An empty string passes.
QString textOf(const QJsonObject &data, const char *key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    if (!value.isString())
        throw PeerError(std::string("the signal's ") + key + " is not a text");
    return value.toString();
}

SessionDescription descriptionOf(const QJsonObject &data)
{
    return SessionDescription{textOf(data, "type"), textOf(data, "sdp")};
}

QJsonObject descriptionJson(const SessionDescription &description)
{
    return {{QStringLiteral("sdp"), description.sdp}, {QStringLiteral("type"), description.type}};
}

} // namespace

// Opens the microphone and camera, adjusts the call to what was found and starts the audio routes.
// If the call has gone meanwhile, the stream is still returned, so whoever awaits it can release
// it. The call can also change during _startRoutes, after the last check here, so the awaiting
// code has to check the epoch again itself.
QCoro::Task<std::shared_ptr<LocalStream>> CallService::_prepareMedia()
{
    m_parts.trail->mark(QStringLiteral("media: getUserMedia"));
    MediaRequest request;
    request.video = m_video;
    request.front = true;
    request.processing = true;
    // No microphone or camera is no reason to miss the call: it goes on with silence or as voice.
    request.goOnWithout = true;
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    std::shared_ptr<LocalStream> stream = co_await m_parts.media->getUserMedia(request);
    // The QPointer comes first: current() reads a member, which must not happen once the service
    // is destroyed.
    if (!self || !current(epoch))
        co_return stream;
    m_parts.trail->mark(QStringLiteral("media: got %1a %2v")
                            .arg(stream->tracksOf(QStringLiteral("audio")).size())
                            .arg(stream->tracksOf(QStringLiteral("video")).size()));
    if (!stream->missing.isEmpty()) {
        for (const MissingDevice &device : stream->missing) {
            _note(QStringLiteral("device_missing"),
                  {{QStringLiteral("kind"), device.kind},
                   {QStringLiteral("why"), device.why == MediaDeviceError::Why::busy ? QStringLiteral("busy")
                                                                                     : QStringLiteral("absent")}});
        }
        m_microphoneMissing = stream->lacks(QStringLiteral("audio"));
        if (m_video && stream->lacks(QStringLiteral("video")))
            m_video = false; // without a camera the call goes on as a voice call
        m_detail = _missingText(*stream);
        notify();
    }
    if (m_video) {
        // The own preview: the first camera faces the person, so it shows mirrored.
        m_renderersUsed = true;
        m_localRenderer.setMirrored(m_frontCamera);
    }
    m_parts.trail->mark(QStringLiteral("media: routes"));
    co_await _startRoutes();
    co_return stream;
}

// Swaps the camera track of a running call for a newly opened one. It runs one at a time and stops
// once m_cameraRestarts has reached 2; an attempt that fails counts as well.
QCoro::Task<> CallService::_restartCamera(QString why)
{
    if (!m_pc || !m_stream || !m_video || m_cameraOff || m_cameraRestarting || m_cameraRestarts >= 2)
        co_return;
    // Set before the first co_await, so a second request that arrives while the camera is being
    // opened returns at the guard above.
    m_cameraRestarting = true;
    ++m_cameraRestarts;
    _note(QStringLiteral("video_fix"),
          {{QStringLiteral("what"), QStringLiteral("camera_again")}, {QStringLiteral("why"), why}, {QStringLiteral("n"), m_cameraRestarts}});
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    const std::shared_ptr<LocalStream> stream = m_stream;
    std::shared_ptr<LocalStream> fresh;
    std::optional<QString> failure;
    try {
        MediaRequest request;
        request.audio = false;
        request.video = true;
        request.front = m_frontCamera;
        const QList<std::shared_ptr<LocalTrack>> old = stream->tracksOf(QStringLiteral("video"));
        // The old track is not stopped until the new one is in place, so the request names the
        // device that is still held.
        if (!old.isEmpty())
            request.replacing = old.first()->deviceId;
        fresh = co_await m_parts.media->getUserMedia(request);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // With the service gone nothing else refers to the fresh stream, so it is released here
    // without touching any member.
    if (!self) {
        if (fresh)
            fresh->release();
        co_return;
    }
    // The call ended or was replaced while the camera was asked for: the new camera is let go and
    // neither the released call nor the next one is touched.
    if (!current(epoch) || m_stream != stream || !m_pc) {
        if (fresh)
            fresh->release();
        co_return;
    }
    const QList<std::shared_ptr<LocalTrack>> got = fresh ? fresh->tracksOf(QStringLiteral("video")) : QList<std::shared_ptr<LocalTrack>>();
    // A stream without video counts as a failure too, which is what allows got.first() below.
    if (!failure && got.isEmpty())
        failure = QStringLiteral("no video track");
    if (!failure) {
        try {
            const std::shared_ptr<LocalTrack> track = got.first();
            // Reads the switch again, because the person may have turned the camera off while the
            // new one was opening.
            track->enabled = !m_cameraOff;
            if (!m_pc->replaceVideoTrack(track))
                m_pc->addTrack(track);
            // Removing changes the stream's list: go over a copy.
            const QList<std::shared_ptr<LocalTrack>> old = stream->tracksOf(QStringLiteral("video"));
            for (const auto &previous : old) {
                stream->removeTrack(previous);
                stream->stopTrack(*previous);
            }
            stream->tracks.append(track);
            // The fresh stream only carried the track here; the main stream owns it now.
            fresh->removeTrack(track);
            m_renderersUsed = true;
            m_localRenderer.setMirrored(m_frontCamera);
            m_line.nothingSent = 0;
            notify();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    // When no new camera could be opened, the old track is still in the stream and the call
    // carries on with it.
    if (failure) {
        if (fresh)
            fresh->release();
        _note(QStringLiteral("video_fix_error"), {{QStringLiteral("what"), QStringLiteral("camera_again")}, {QStringLiteral("err"), *failure}});
    }
    m_cameraRestarting = false;
}

// Expects m_iceServers and m_stream to be filled in already. The tracks are added here, before an
// offer or answer is created, so that the first description already covers them; without a stream
// the connection starts with no tracks of its own.
void CallService::_createPeer()
{
    m_parts.trail->mark(QStringLiteral("peer: create"));
    QJsonArray servers;
    for (const QJsonObject &server : m_iceServers)
        servers.append(server);
    const QJsonObject configuration{{QStringLiteral("iceServers"), servers},
                                    {QStringLiteral("sdpSemantics"), QStringLiteral("unified-plan")},
                                    {QStringLiteral("bundlePolicy"), QStringLiteral("max-bundle")},
                                    {QStringLiteral("rtcpMuxPolicy"), QStringLiteral("require")},
                                    {QStringLiteral("iceCandidatePoolSize"), 2},
                                    {QStringLiteral("continualGatheringPolicy"), QStringLiteral("gather_continually")}};
    m_pc = peers().create(configuration);
    PeerConnection *pc = m_pc.get();
    m_renderersUsed = true;
    pc->setRenderers(m_video ? &m_localRenderer : nullptr, &m_remoteRenderer);
    if (m_stream) {
        for (const auto &track : m_stream->tracks) {
            m_parts.trail->mark(QStringLiteral("peer: addTrack ") + track->kind);
            pc->addTrack(track);
        }
    }
    // Local candidates go out one by one as they are found, without waiting for each other. An
    // empty candidate string only marks the end of gathering in WebRTC, so it is not sent.
    connect(pc, &PeerConnection::localCandidate, this, [this](const IceCandidate &candidate) {
        if (!m_call || candidate.candidate.isEmpty())
            return;
        // A candidate line carries its type after "typ", so one containing " typ relay" comes from
        // a TURN server. The flag says that a relay was found, not that the call runs through it.
        if (candidate.candidate.contains(QLatin1String(" typ relay")))
            m_relay = true;
        calls::detachQuietly(_sendSignal(m_call->id, QStringLiteral("ice"), candidateInit(candidate)));
    });
    connect(pc, &PeerConnection::remoteTrack, this, [this](const QString &kind, int streams) {
        _note(QStringLiteral("track"), {{QStringLiteral("kind"), kind}, {QStringLiteral("streams"), streams}});
        if (kind == QLatin1String("video")) {
            // An arriving video track counts as the peer's camera being on until a "media" signal
            // says otherwise.
            m_peerCameraOn = true;
            notify();
        }
    });
    connect(pc, &PeerConnection::connectionState, this, &CallService::_onConnectionState);
    connect(pc, &PeerConnection::iceConnectionState, this,
            [this](const QString &state) { _note(QStringLiteral("ice"), {{QStringLiteral("state"), state}}); });
    connect(pc, &PeerConnection::gatheringState, this,
            [this](const QString &state) { _note(QStringLiteral("gather"), {{QStringLiteral("state"), state}}); });
    // Started last, when m_pc is set: _onSignal ignores whatever comes while there is no peer
    // connection.
    _startCatchUp();
}

void CallService::_startCatchUp()
{
    m_pollTimer.stop();
    m_pollTicks = 0;
    m_pollTimer.start();
}

// Asks the service with the highest signal number seen so far and works through the answer in a
// fixed order: ended, rung, accepted, then the signals. An error of the request passes to whoever
// awaits this.
QCoro::Task<> CallService::_poll(qint64 callId)
{
    QPointer<CallService> self(this);
    const QJsonObject answer = co_await m_api.callSignals(callId, m_lastSignalN);
    // The awaited answer belongs to one call, so it is dropped when that call is gone or another
    // has taken its place.
    if (!self || !m_call || m_call->id != callId)
        co_return;
    const QJsonValue state = answer.value(QStringLiteral("state"));
    // An ended call finishes here, and the signals in the same answer are not queued.
    if (state == QLatin1String("ended")) {
        const QJsonValue reason = answer.value(QStringLiteral("end_reason"));
        _finish(reason.isString() ? reason.toString() : QStringLiteral("ended"));
        co_return;
    }
    if (answer.value(QStringLiteral("rung")) == QJsonValue(true))
        _peerRinging();
    // Covers an acceptance whose live event did not arrive. It is awaited before the signals below
    // are queued, so the offer is made first.
    if (state == QLatin1String("active") && m_isCaller && m_phase == CallPhase::outgoing) {
        _note(QStringLiteral("accepted_by_poll"));
        co_await _onAccepted();
        if (!self || !m_call || m_call->id != callId)
            co_return;
    }
    for (const QJsonValue &entry : answer.value(QStringLiteral("signals")).toArray()) {
        const QJsonObject signal = entry.toObject();
        const QJsonValue n = signal.value(QStringLiteral("n"));
        // A signal without a numeric "n" is still queued, but it cannot be recognised as a
        // duplicate.
        _queueSignal(signal.value(QStringLiteral("kind")).toString(), signal.value(QStringLiteral("data")),
                     n.isDouble() ? std::optional<qint64>(n.toInteger()) : std::nullopt, QStringLiteral("poll"));
    }
}

// Takes signals from both the live events and the poll and lets each number through once. If 7
// arrives live and a poll then brings 6 and 7, 6 is queued behind 7 and the second 7 is dropped.
// Signals are therefore applied in order of arrival, not sorted by number.
void CallService::_queueSignal(const QString &kind, const QJsonValue &data, std::optional<qint64> n,
                               const QString &via)
{
    if (n) {
        if (m_seenSignals.contains(*n))
            return;
        m_seenSignals.insert(*n);
        // The maximum keeps a late signal from moving the mark back: with 7 seen, a late 6 leaves
        // it at 7.
        m_lastSignalN = std::max(m_lastSignalN, *n);
    }
    if (kind != QLatin1String("ice"))
        _note(QStringLiteral("signal"), {{QStringLiteral("kind"), kind}, {QStringLiteral("via"), via}});
    m_signalQueue.push_back(QueuedSignal{kind, data});
    if (!m_chainRunning) {
        // Set before the drain starts, because the coroutine may run at once up to its first wait;
        // a signal queued during that time must not start a second drain.
        m_chainRunning = true;
        calls::detach(_drainSignals(m_chain));
    }
}

// Applies the queue one signal at a time, so an offer is handled completely before the candidate
// behind it. When m_chain has moved on, this drain stops after its current signal and leaves
// m_chainRunning alone, since the flag then belongs to the newer chain.
QCoro::Task<> CallService::_drainSignals(quint64 chain)
{
    QPointer<CallService> self(this);
    while (self && chain == m_chain && !m_signalQueue.empty()) {
        // Taken out of the queue before the wait, as the queue can grow or be emptied while the
        // signal is applied.
        QueuedSignal signal = std::move(m_signalQueue.front());
        m_signalQueue.pop_front();
        std::optional<QString> failure;
        try {
            co_await _onSignal(signal.kind, signal.data);
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (failure && self && chain == m_chain)
            _note(QStringLiteral("signal_error"), {{QStringLiteral("kind"), signal.kind}, {QStringLiteral("err"), *failure}});
    }
    if (self && chain == m_chain)
        m_chainRunning = false;
}

// Applies one signal to the peer connection. Unknown kinds are ignored quietly, while known ones
// with malformed data throw, which _drainSignals turns into a note.
QCoro::Task<> CallService::_onSignal(QString kind, QJsonValue data)
{
    if (!m_pc || !m_call)
        co_return;
    const bool known = kind == QLatin1String("offer") || kind == QLatin1String("answer") ||
                       kind == QLatin1String("ice") || kind == QLatin1String("media");
    if (!known)
        co_return;
    if (!data.isObject())
        throw PeerError("the signal's data is not an object");
    const QJsonObject object = data.toObject();
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    const qint64 callId = m_call->id;
    // Asked again after the waits below: each can outlast the service, the call or the connection,
    // and m_pc must not be used after that.
    const auto still = [&] { return self && current(epoch) && m_pc; };

    if (kind == QLatin1String("offer")) {
        const SessionDescription offer = descriptionOf(object);
        co_await m_pc->setRemoteDescription(offer);
        if (!still())
            co_return;
        // WebRTC refuses candidates before the remote description is set. From here on new ones go
        // straight to the connection, and _flushIce hands over those that were held back.
        m_remoteSet = true;
        co_await _flushIce();
        if (!still())
            co_return;
        const SessionDescription answer = co_await m_pc->createAnswer();
        if (!still())
            co_return;
        // The answer becomes the local description before it is sent, so this side is already set
        // up for it when the peer starts to use it.
        co_await m_pc->setLocalDescription(answer);
        if (!still())
            co_return;
        co_await _sendSignal(callId, QStringLiteral("answer"), descriptionJson(answer));
    } else if (kind == QLatin1String("answer")) {
        const SessionDescription answer = descriptionOf(object);
        co_await m_pc->setRemoteDescription(answer);
        if (!still())
            co_return;
        m_remoteSet = true;
        co_await _flushIce();
    } else if (kind == QLatin1String("ice")) {
        IceCandidate candidate;
        candidate.candidate = textOf(object, "candidate");
        const QJsonValue mid = object.value(QStringLiteral("sdpMid"));
        if (mid.isString())
            candidate.sdpMid = mid.toString();
        const QJsonValue line = object.value(QStringLiteral("sdpMLineIndex"));
        if (line.isDouble())
            candidate.sdpMLineIndex = int(line.toDouble());
        if (m_remoteSet)
            co_await m_pc->addIceCandidate(candidate);
        else
            m_pendingCandidates.append(candidate);
    } else {
        // Only a JSON true switches the camera off and only a JSON false means the back camera. An
        // empty object therefore reads as camera on and front camera.
        m_peerCameraOn = object.value(QStringLiteral("camera_off")) != QJsonValue(true);
        m_peerFrontCamera = object.value(QStringLiteral("front")) != QJsonValue(false);
        notify();
        // The camera restart runs beside the signals: later ones are not held back by it.
        if (object.value(QStringLiteral("video_help")) == QJsonValue(true))
            calls::detach(_restartCamera(QStringLiteral("peer_asked")));
        // Only the caller acts on this, since the offers come from its side. Unlike the camera
        // restart it is awaited, so later signals wait until the new offer has been sent.
        if (object.value(QStringLiteral("restart_please")) == QJsonValue(true) && m_isCaller)
            co_await _restartIce(QStringLiteral("peer_asked"));
    }
}

QCoro::Task<> CallService::_flushIce()
{
    if (!m_pc)
        co_return;
    QList<IceCandidate> pending;
    // The swap empties the member before the first wait, so no candidate is handed over twice and
    // the loop runs over a list that nothing else changes.
    pending.swap(m_pendingCandidates);
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    for (const IceCandidate &candidate : pending) {
        if (!self || !current(epoch) || !m_pc)
            co_return;
        // A candidate that the connection refuses is skipped, and the remaining ones are still
        // tried, as one working pair is enough.
        try {
            co_await m_pc->addIceCandidate(candidate);
        } catch (const std::exception &) {
        }
    }
}

// Moves an outgoing call on to connecting and sends the first offer. Both a live event and the
// poll may report the acceptance, so m_answered is set before any wait and a second report does
// nothing.
QCoro::Task<> CallService::_onAccepted()
{
    if (m_answered)
        co_return;
    m_answered = true;
    m_noAnswerTimer.stop();
    m_phase = CallPhase::connecting;
    m_status = QStringLiteral("Connecting…");
    notify();
    // A timer that is already running is not started again, so the time limit counts from its
    // first start.
    if (!m_giveUpTimer.isActive())
        m_giveUpTimer.start();
    if (!m_setupStart) {
        m_setupStart.emplace();
        m_setupStart->start();
    }
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    bool failed = false;
    try {
        co_await _makeOffer();
    } catch (const std::exception &) {
        // C++ does not allow co_await inside a catch block, so the failure is carried out in a
        // flag and handled below.
        failed = true;
    }
    if (failed && self && current(epoch))
        co_await _connectionLost();
}

// Creates an offer, sets it as the local description and sends it, in that order: the peer's
// answer can only be applied once the offer is in place here. With iceRestart the offer asks for
// new ICE credentials. Errors pass to the caller of this method.
QCoro::Task<> CallService::_makeOffer(bool iceRestart)
{
    if (!m_pc || !m_call)
        co_return;
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    // Copied now, because m_call may be empty or hold another call after the waits.
    const qint64 callId = m_call->id;
    const SessionDescription offer = co_await m_pc->createOffer(iceRestart);
    if (!self || !current(epoch) || !m_pc)
        co_return;
    co_await m_pc->setLocalDescription(offer);
    if (!self || !current(epoch))
        co_return;
    co_await _sendSignal(callId, QStringLiteral("offer"), descriptionJson(offer));
}

// The status text doubles as the mark that this has happened, so polls that keep reporting "rung"
// add no further notes. The phase stays outgoing, because ringing is not yet an acceptance.
void CallService::_peerRinging()
{
    if (!m_isCaller || m_phase != CallPhase::outgoing || m_status == QStringLiteral("Ringing…"))
        return;
    m_status = QStringLiteral("Ringing…");
    _note(QStringLiteral("peer_ringing"));
    notify();
}

// Turns the connection's state into timers, phase and status. A disconnected link often recovers
// by itself, so it is given dropDelay first; a failed one does not, so it is handled without
// delay.
void CallService::_onConnectionState(PeerState state)
{
    m_lastState = state;
    switch (state) {
    case PeerState::Disconnected:
        _note(QStringLiteral("disconnected"));
        _trouble(m_parts.timings.dropDelay);
        break;
    case PeerState::Failed:
        _note(QStringLiteral("pc_failed"));
        _trouble(std::chrono::milliseconds(0));
        break;
    case PeerState::Connected: {
        // This branch also runs after each recovered drop. The timers and the status are reset
        // every time, while the setup time and the moment of connecting keep their first values.
        m_giveUpTimer.stop();
        m_reconnectTimer.stop();
        m_reconnecting = false;
        if (!m_setupMs && m_setupStart)
            m_setupMs = m_setupStart->elapsed();
        QJsonObject fields{{QStringLiteral("restarts"), m_restarts}};
        fields.insert(QStringLiteral("setup_ms"), m_setupMs ? QJsonValue(*m_setupMs) : QJsonValue());
        _note(QStringLiteral("connected"), fields);
        if (!m_statsTimer.isActive())
            m_statsTimer.start();
        // The shot cannot be cancelled, so it carries the epoch and does nothing if the call has
        // changed by then.
        QTimer::singleShot(m_parts.timings.statsFirst, this, [this, epoch = m_epoch] {
            if (current(epoch))
                _runStats();
        });
        m_parts.quality->capVideo(*m_pc, *m_watch);
        if (m_phase != CallPhase::active) {
            m_phase = CallPhase::active;
            if (!m_connectedAt)
                m_connectedAt = QDateTime::currentDateTime();
            if (m_call)
                m_parts.kit->setCallConnected(m_call->id);
            m_pingTimer.start();
        }
        m_status.clear();
        notify();
        break;
    }
    case PeerState::New:
    case PeerState::Connecting:
    case PeerState::Closed:
        break;
    }
}

// The first trouble starts the reconnect timer, and another drop meanwhile does not push it back.
// For example, Disconnected starts the timer with dropDelay; if Failed follows before it fires,
// the delay is 0 and ICE is restarted at once instead of waiting for the rest.
void CallService::_trouble(std::chrono::milliseconds delay)
{
    if (m_connectedAt || m_phase == CallPhase::active)
        m_status = QStringLiteral("Reconnecting…");
    notify();
    // Left alone while running: repeated drops must not extend the time until the call is given
    // up.
    if (!m_giveUpTimer.isActive())
        m_giveUpTimer.start();
    if (!m_reconnecting) {
        m_reconnecting = true;
        m_reconnectFirst = true;
        m_reconnectTimer.setSingleShot(true);
        m_reconnectTimer.start(delay);
    } else if (delay.count() == 0) {
        calls::detach(_restartIce(QStringLiteral("failed")));
    }
}

// Restarts ICE while the link is still down; once it is connected, or the call is over, the
// retries stop instead.
void CallService::_attempt(const QString &why)
{
    if (m_lastState != PeerState::Connected && m_pc && m_phase != CallPhase::ended && m_phase != CallPhase::idle) {
        calls::detach(_restartIce(why));
        return;
    }
    m_reconnectTimer.stop();
    m_reconnecting = false;
}

// The common way to every ICE restart, whether a timer, a failure or the peer asks for it. At most
// 8 restarts are counted, and requests that follow too closely are dropped, not postponed.
QCoro::Task<> CallService::_restartIce(QString why)
{
    if (!m_pc || !m_call || m_phase == CallPhase::ended || m_phase == CallPhase::idle)
        co_return;
    if (m_restarts >= 8)
        co_return;
    // Compared in microseconds: with a spacing of 3000 ms, a request after 2,999,999 µs is dropped
    // and one after 3,000,000 µs goes through.
    if (m_lastRestart && m_lastRestart->nsecsElapsed() / 1000 <
                             std::chrono::duration_cast<std::chrono::microseconds>(m_parts.timings.restartSpacing).count())
        co_return;
    // Clock and counter move before the wait, so requests arriving meanwhile meet the spacing, and
    // a failed attempt uses up one of the 8.
    m_lastRestart.emplace();
    m_lastRestart->start();
    ++m_restarts;
    _note(QStringLiteral("ice_restart"), {{QStringLiteral("why"), why},
                                          {QStringLiteral("n"), m_restarts},
                                          {QStringLiteral("by"), m_isCaller ? QStringLiteral("me") : QStringLiteral("asked")}});
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    std::optional<QString> failure;
    try {
        // Only the caller makes the offer, which keeps both sides from offering at the same time;
        // the other side asks for one with a "media" signal.
        if (m_isCaller) {
            co_await _makeOffer(true);
        } else {
            // The camera fields must go along, because the receiver reads missing ones as camera
            // on and front camera.
            const QJsonObject ask{{QStringLiteral("camera_off"), m_cameraOff},
                                  {QStringLiteral("front"), m_frontCamera},
                                  {QStringLiteral("restart_please"), true}};
            co_await _sendSignal(m_call->id, QStringLiteral("media"), ask);
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure && self && current(epoch))
        _note(QStringLiteral("ice_restart_error"), {{QStringLiteral("err"), *failure}});
}

// Gives up on the call: last statistics, word to the service, report, then _finish. The statistics
// come first because they need the peer connection, and an error in them or in the request does
// not keep the call from ending here.
QCoro::Task<> CallService::_connectionLost()
{
    if (!m_call || m_phase == CallPhase::idle || m_phase == CallPhase::ended)
        co_return;
    m_giveUpTimer.stop();
    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    const qint64 callId = m_call->id;
    // Decides the whole ending: a call that was once connected is hung up and shown as lost, any
    // other counts as failed.
    const bool connectedBefore = m_connectedAt.has_value();
    _note(QStringLiteral("gave_up"), {{QStringLiteral("connected_before"), connectedBefore}});
    if (m_pc) {
        try {
            co_await m_parts.quality->noteStats(*m_pc, *m_watch);
        } catch (const std::exception &) {
        }
        if (!self || !current(epoch))
            co_return;
    }
    try {
        co_await m_api.callAction(callId, connectedBefore ? QStringLiteral("hangup") : QStringLiteral("failed"));
    } catch (const std::exception &) {
    }
    if (!self || !current(epoch))
        co_return;
    _sendReport(connectedBefore ? QStringLiteral("lost") : QStringLiteral("failed"));
    if (connectedBefore)
        _finish(QStringLiteral("ended"), false, QStringLiteral("Connection lost"));
    else
        _finish(QStringLiteral("failed"), false, QStringLiteral("Couldn't connect the call"));
}

// Kind and data are taken by value: callers often detach this coroutine, and references to their
// temporaries would be dangling by the time the request runs.
QCoro::Task<> CallService::_sendSignal(qint64 callId, QString kind, QJsonObject data)
{
    co_await m_api.callSignal(callId, std::move(kind), std::move(data));
}

// Tells the peer about the camera without waiting for the request. The restart key is left out
// unless asked for, which the receiver treats like false.
void CallService::_sendMediaState(bool restartPlease)
{
    if (!m_call)
        return;
    QJsonObject data{{QStringLiteral("camera_off"), m_cameraOff}, {QStringLiteral("front"), m_frontCamera}};
    if (restartPlease)
        data.insert(QStringLiteral("restart_please"), true);
    calls::detachQuietly(_sendSignal(m_call->id, QStringLiteral("media"), data));
}

} // namespace quillmar
