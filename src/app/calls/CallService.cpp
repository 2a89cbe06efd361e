// The controller half of the call service: lifecycle, placing, answering, declining, hanging up,
// finishing, the incoming events and the desktop ring. The connection half is CallSignals.cpp.
#include "calls/CallService.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "calls/CallDetached.h"
#include "platform/MediaStack.h"
#include "platform/Platform.h"
#include "state/ChatStore.h"
#include "util/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTime>

namespace quillmar {

// Runs one call at a time as a state machine over m_phase: a call leaves idle through placeCall,
// _ringing or accept, and _finish takes it to ended or, when silent, straight back to idle.
// Buttons, service events and the system call UI meet in the same methods. placeCall and accept
// copy m_epoch and compare it after their waits, since _teardown and _reset raise it; a QPointer
// tells them whether the controller still exists. _finish relies on _teardown running while m_call
// is still set, because notes and the report need its id, and on _reset clearing the state
// afterwards.
QString callPhaseName(CallPhase phase)
{
    // No default label, so a compiler that checks enum switches can point here when a phase is
    // added without a name.
    switch (phase) {
    case CallPhase::idle:
        return QStringLiteral("idle");
    case CallPhase::outgoing:
        return QStringLiteral("outgoing");
    case CallPhase::incoming:
        return QStringLiteral("incoming");
    case CallPhase::connecting:
        return QStringLiteral("connecting");
    case CallPhase::active:
        return QStringLiteral("active");
    case CallPhase::ended:
        return QStringLiteral("ended");
    }
    // Reached only by a value outside the enum; the name is then a null string.
    return {};
}

// The unique_ptr members make the parts movable but not copyable: whoever builds them hands them
// over to the controller for good.
CallParts::CallParts() = default;
CallParts::CallParts(CallParts &&) noexcept = default;
CallParts &CallParts::operator=(CallParts &&) noexcept = default;
CallParts::~CallParts() = default;

namespace {

// Used by _peerName while the call has no known peer, so the system UI and the notice still get a
// name.
const QString kCallsName = QStringLiteral("Quillmar call");

// T is built as itself when nothing was given, so it must be a concrete class whose own methods do
// nothing harmful; that is why the base classes of the parts have bodies instead of pure virtuals.
template<typename T>
std::unique_ptr<T> orDefault(std::unique_ptr<T> given)
{
    return given ? std::move(given) : std::make_unique<T>();
}

} // namespace

// What the quality watcher reads and does of the controller.
class CallService::Watch : public CallWatch {
public:
    // A nested class may use the private members of CallService. The controller owns its Watch
    // through m_watch, so the reference stays valid for as long as the Watch exists.
    explicit Watch(CallService &calls) : m_calls(calls) {}
    CallLine &line() override { return m_calls.m_line; }
    bool video() const override { return m_calls.m_video; }
    bool active() const override { return m_calls.m_phase == CallPhase::active; }
    bool cameraOff() const override { return m_calls.m_cameraOff; }
    bool peerCameraOn() const override { return m_calls.m_peerCameraOn; }
    bool weakConnection() const override { return m_calls.m_weakConnection; }
    void setWeakConnection(bool weak) override
    {
        // The views are told even when the flag keeps its value, so a caller that wants fewer
        // redraws has to compare with weakConnection() first.
        m_calls.m_weakConnection = weak;
        m_calls.notify();
    }
    void note(const QString &ev, QJsonObject fields) override { m_calls._note(ev, std::move(fields)); }
    void sendNotes() override { m_calls._sendNotes(); }
    void showRemoteAgain() override
    {
        // The null image wipes the frozen last picture before the renderers are handed over again.
        // A voice call passes no local renderer, since it has no own picture to draw.
        m_calls.m_remoteRenderer.push(QImage());
        if (m_calls.m_pc)
            m_calls.m_pc->setRenderers(m_calls.m_video ? &m_calls.m_localRenderer : nullptr, &m_calls.m_remoteRenderer);
        m_calls.notify();
    }
    void askPeerForVideo() override
    {
        // The signal is addressed by call id, so without a call there is nobody to ask.
        if (!m_calls.m_call)
            return;
        // The request travels with this side's present camera state, so the message describes that
        // state correctly even though its purpose is the video_help flag.
        const QJsonObject data{{QStringLiteral("camera_off"), m_calls.m_cameraOff},
                               {QStringLiteral("front"), m_calls.m_frontCamera},
                               {QStringLiteral("video_help"), true}};
        calls::detachQuietly(m_calls._sendSignal(m_calls.m_call->id, QStringLiteral("media"), data));
    }
    QCoro::Task<> restartCamera(QString why) override { return m_calls._restartCamera(std::move(why)); }

private:
    CallService &m_calls;
};

CallService::CallService(ApiClient &api, ChatStore &store, QObject *parent)
    : CallService(api, store, CallParts(), parent)
{
}

CallService::CallService(ApiClient &api, ChatStore &store, CallParts parts, QObject *parent)
    : QObject(parent), m_api(api), m_store(store), m_parts(std::move(parts))
{
    // Media is treated apart from the other parts because its fallback is a different class, which
    // orDefault could not build. `peers` is left empty here on purpose: peers() fills it on first
    // use.
    if (!m_parts.media)
        m_parts.media = std::make_unique<TestMediaSource>();
    m_parts.trail = orDefault(std::move(m_parts.trail));
    m_parts.kit = orDefault(std::move(m_parts.kit));
    m_parts.ring = orDefault(std::move(m_parts.ring));
    m_parts.notices = orDefault(std::move(m_parts.notices));
    m_parts.views = orDefault(std::move(m_parts.views));
    m_parts.quality = orDefault(std::move(m_parts.quality));
    m_parts.audio = orDefault(std::move(m_parts.audio));
    // These connections are tied to this one audio object. Replacing m_parts.audio later would
    // need them made again, unlike the views, which setViews can swap freely because nothing is
    // connected to them.
    connect(m_parts.audio.get(), &CallAudioOutputs::outputsChanged, this, &CallService::_audioChanged);
    connect(m_parts.audio.get(), &CallAudioOutputs::bridgeCalled, this, &CallService::_onBridge);
    m_watch = std::make_unique<Watch>(*this);
    // Marks this controller in the notes as "eng". Microseconds since 1970 take ten base-36 digits
    // at present; the fourth of them changes about every 36 minutes (36^6 microseconds), so
    // dropping the first four leaves the six that differ between starts close together.
    m_engineTag = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000, 36).mid(4);

    const CallTimings &t = m_parts.timings;
    m_noAnswerTimer.setSingleShot(true);
    m_noAnswerTimer.setInterval(t.noAnswer);
    // The phase is checked because the answer may have come while the timer ran; a call that is
    // connecting or active must not be hung up for want of an answer.
    connect(&m_noAnswerTimer, &QTimer::timeout, this, [this] {
        if (m_phase == CallPhase::outgoing)
            calls::detach(hangUp());
    });
    m_giveUpTimer.setSingleShot(true);
    m_giveUpTimer.setInterval(t.giveUp);
    connect(&m_giveUpTimer, &QTimer::timeout, this, [this] { calls::detach(_connectionLost()); });
    m_endDisplayTimer.setSingleShot(true);
    m_endDisplayTimer.setInterval(t.endDisplay);
    // This is what brings a finished call back to idle. Until it fires, placeCall refuses a new
    // call and call_incoming events are ignored, since both require the idle phase.
    connect(&m_endDisplayTimer, &QTimer::timeout, this, [this] {
        if (m_phase != CallPhase::ended)
            return;
        _reset();
        notify();
    });
    m_pollTimer.setInterval(t.poll);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        // The timer stops itself when there is nothing left to poll, so a start that outlives its
        // call costs one tick at most.
        if (!m_call || !m_pc || m_phase == CallPhase::ended || m_phase == CallPhase::idle) {
            m_pollTimer.stop();
            return;
        }
        ++m_pollTicks;
        // With the default timings a call that is being set up or reconnecting is polled every
        // second, while a healthy one is polled on ticks 5, 10, 15 and so on, thus every five
        // seconds.
        if (m_phase != CallPhase::active || m_pollTicks % m_parts.timings.pollSlowTicks == 0 || m_reconnecting)
            calls::detachQuietly(_poll(m_call->id));
    });
    // One timer serves two rhythms. The first firing makes the "dropped" attempt; if the call is
    // still reconnecting after it, the timer becomes a repeating one and makes a "still_down"
    // attempt every `stillDown` (5 s by default).
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_reconnectFirst) {
            m_reconnectFirst = false;
            _attempt(QStringLiteral("dropped"));
            // Asked again because the attempt may itself have ended the reconnecting; starting the
            // timer then would keep attempts going on a call that no longer needs them.
            if (m_reconnecting) {
                m_reconnectTimer.setSingleShot(false);
                m_reconnectTimer.start(m_parts.timings.stillDown);
            }
            return;
        }
        _attempt(QStringLiteral("still_down"));
    });
    m_pingTimer.setInterval(t.ping);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        if (m_call)
            calls::detachQuietly(m_api.callAction(m_call->id, QStringLiteral("ping")));
    });
    m_releaseWatch.setInterval(t.releaseWatchTick);
    connect(&m_releaseWatch, &QTimer::timeout, this, &CallService::_watchAfterRelease);
    m_refreshTimer.setSingleShot(true);
    // The re-apply waits for an exact time after the choice: a coarse timer may fire 5 % early.
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { calls::detach(_refreshRoutes()); });
    m_audioChangeTimer.setSingleShot(true);
    // The `true` sets this refresh, caused by a device change, apart from the plain one that
    // m_refreshTimer asks for.
    connect(&m_audioChangeTimer, &QTimer::timeout, this, [this] { calls::detach(_refreshRoutes(true)); });
    m_statsTimer.setInterval(t.statsEvery);
    connect(&m_statsTimer, &QTimer::timeout, this, &CallService::_runStats);
}

void CallService::_runStats()
{
    if (!m_pc)
        return;
    QPointer<PeerConnection> pc(m_pc.get());
    // The pointers go in as parameters, not captures: parameters are copied into the coroutine's
    // frame, whereas captures live in the temporary lambda, which is gone once the coroutine first
    // waits.
    calls::detachQuietly([](QPointer<CallService> self, QPointer<PeerConnection> pc) -> QCoro::Task<> {
        if (pc)
            co_await self->m_parts.quality->noteStats(*pc, *self->m_watch);
        // Reading the statistics can outlast the controller, so it is looked up again before the
        // notes gathered in this run are sent.
        if (self)
            self->_sendNotes();
    }(this, pc));
}

CallService::~CallService()
{
    // Signals are cut before the close, so that whatever the connection emits while closing does
    // not reach an object that is half destroyed. This path writes no notes and no report; only a
    // call finished through _finish gets those.
    if (m_pc) {
        m_pc->disconnect(this);
        m_pc->close();
    }
    if (m_stream)
        m_stream->release();
}

PeerConnectionFactory &CallService::peers()
{
    // Built late so that the media stack is not asked for a factory until a connection is really
    // wanted; a factory given in the parts takes precedence.
    if (!m_parts.peers)
        m_parts.peers = mediaStack().peerConnections();
    return *m_parts.peers;
}

void CallService::setViews(std::unique_ptr<CallViews> views)
{
    // Passing null goes back to the inert views, so the rest of the code can call m_parts.views
    // without checking it.
    m_parts.views = orDefault(std::move(views));
}

bool CallService::inCall() const
{
    // The ended phase does not count: the screen may still show how the call ended, but there is
    // no call to return to.
    return m_phase == CallPhase::outgoing || m_phase == CallPhase::incoming || m_phase == CallPhase::connecting ||
           m_phase == CallPhase::active;
}

// ---- lifecycle ------------------------------------------------------------------------------

void CallService::start(qint64 userId, const QObject *owner)
{
    // The newest caller becomes the owner even when the user is unchanged. If a new owner starts
    // before the old one stops, the old one's stop() no longer matches and leaves the running
    // service alone.
    m_owner = owner;
    if (m_userId == userId)
        return;
    m_userId = userId;
    m_parts.trail->init(m_api);
    // A change of user without a stop() in between comes through here again; the check keeps the
    // store from being connected twice, which would handle each event twice.
    if (!m_eventsSubscription)
        m_eventsSubscription = connect(&m_store, &ChatStore::callEvent, this, &CallService::_onServerEvent);
    if (isDesktop() && !m_ringListener)
        m_ringListener = connect(this, &CallService::changed, this, &CallService::_desktopRing);
    // The kit holds this function until listen() is called again, so it carries a QPointer: an
    // event that arrives after the controller is gone is dropped.
    m_parts.kit->listen([self = QPointer<CallService>(this)](const CallKitEvent &event) {
        if (self)
            self->_onKitEvent(event);
    });
    // Picks up calls the system UI already shows, such as one answered there before the app was
    // running. Once the first of them is taken up, the phase keeps the others out: accept and
    // _incomingById both turn away while another call is being set up.
    calls::detachQuietly([](QPointer<CallService> self) -> QCoro::Task<> {
        const QList<CallKit::Entry> entries = co_await self->m_parts.kit->activeCalls();
        for (const CallKit::Entry &entry : entries) {
            if (!self)
                co_return;
            if (entry.accepted)
                co_await self->accept(entry.callId);
            else
                co_await self->_incomingById(entry.callId);
        }
    }(this));
}

void CallService::stop(const QObject *owner)
{
    if (owner != m_owner)
        return;
    m_owner = nullptr;
    // The ring is stopped by hand because the listener that would have stopped it on the hang-up
    // below has just been cut. Clearing m_ringKind lets the next start() ring afresh.
    if (isDesktop()) {
        disconnect(m_ringListener);
        m_ringListener = {};
        m_ringKind.clear();
        m_parts.ring->stop();
    }
    // The hang-up finishes the call before its first wait; telling the service runs on.
    if (m_phase != CallPhase::idle)
        calls::detach(hangUp());
    disconnect(m_eventsSubscription);
    m_eventsSubscription = {};
    m_parts.kit->listen({});
    // Without this the next start() for the same user would return early and leave events and the
    // system UI unconnected.
    m_userId.reset();
}

void CallService::cameToFront()
{
    // m_looking keeps a second look from starting while the first still waits, as when the app is
    // brought forward twice in quick succession.
    if (!m_userId || m_looking)
        return;
    if (inCall()) {
        _openScreen();
        return;
    }
    calls::detach(_lookForCall());
}

QCoro::Task<> CallService::_lookForCall()
{
    QPointer<CallService> self(this);
    m_looking = true;
    bool found = false;
    try {
        // The system UI is asked before the service because it knows more: it can tell that the
        // person has already answered, in which case the call is accepted instead of shown
        // ringing.
        const QList<CallKit::Entry> entries = co_await m_parts.kit->activeCalls();
        for (const CallKit::Entry &entry : entries) {
            if (!self)
                co_return;
            if (entry.accepted) {
                co_await accept(entry.callId);
                found = true;
                break;
            }
            co_await _incomingById(entry.callId);
            // _incomingById returns nothing and swallows its failures, so the phase is what shows
            // whether the call is really ringing now.
            if (self && m_phase == CallPhase::incoming) {
                _note(QStringLiteral("ring_on_open"), {{QStringLiteral("from"), QStringLiteral("system")}});
                _openScreen();
                found = true;
                break;
            }
        }
    } catch (const std::exception &) {
    }
    if (self && !found) {
        try {
            const QList<CallInfo> history = co_await m_api.callHistory(3);
            if (self) {
                const QDateTime now = QDateTime::currentDateTime();
                for (const CallInfo &record : history) {
                    // The call must be an incoming one that still rings and is under a minute old:
                    // one created 59 seconds ago is shown, one of 60 seconds is passed over. A
                    // record without a creation time is let through, as _incomingById asks the
                    // service for the state anyway.
                    if (record.state != QLatin1String("ringing") || record.outgoing ||
                        (record.createdAt && record.createdAt->secsTo(now) >= 60))
                        continue;
                    co_await _incomingById(record.id);
                    if (self && m_phase == CallPhase::incoming) {
                        _note(QStringLiteral("ring_on_open"), {{QStringLiteral("from"), QStringLiteral("server")}});
                        _openScreen();
                    }
                    // Only the first record that fits is tried, whether or not it turned out to
                    // ring.
                    break;
                }
            }
        } catch (const std::exception &) {
        }
    }
    if (self)
        m_looking = false;
}

// ---- placing and answering ------------------------------------------------------------------

QCoro::Task<> CallService::placeCall(PublicUser user, bool video)
{
    // Ended counts as busy here too, so for the short time the end of the last call is displayed a
    // new one is refused with this message.
    if (m_phase != CallPhase::idle) {
        _toast(QStringLiteral("You're already in a call"));
        co_return;
    }
    // Must come before the fields are filled, since it clears them, and before the epoch is copied
    // below, since it raises it.
    _reset();
    m_parts.trail->mark(QStringLiteral("place: ") + (video ? QStringLiteral("video") : QStringLiteral("voice")));
    m_phase = CallPhase::outgoing;
    m_isCaller = true;
    m_peer = user;
    m_video = video;
    m_speakerOn = video;
    m_status = QStringLiteral("Calling…");
    notify();
    _openScreen();

    QPointer<CallService> self(this);
    const quint64 epoch = m_epoch;
    std::shared_ptr<LocalStream> stream;
    // Failures are carried out of the try block and dealt with once below, after the checks that
    // the controller and this call are still there.
    std::optional<ApiException> refused;
    std::optional<QString> failure;
    QString why;
    try {
        const CallStart start = co_await m_api.placeCall(user.id, video);
        if (!self)
            co_return;
        // Marks the id as known, so an event or a system UI entry for this same call does not
        // start ringing here.
        m_handledCallIds.insert(start.call.id);
        // A hang-up before this point had no call id to send, so hangUp() could only finish
        // locally. The id is known now, and the service is told here instead.
        if (!current(epoch)) {
            // Hung up while the service placed it: the service still has it ringing.
            _action(start.call.id, QStringLiteral("hangup"));
            co_return;
        }
        m_call = start.call;
        m_iceServers = start.iceServers;
        // The service may answer with a call that is already over, for example because the other
        // side is busy; no microphone or camera is opened then.
        if (start.call.state == QLatin1String("ended")) {
            _finish(start.call.endReason.value_or(QStringLiteral("busy")));
            co_return;
        }
        m_parts.kit->startCall(start.call.id, user.displayName(), user.id, video);
        m_parts.trail->mark(QStringLiteral("place: media"));
        stream = co_await _prepareMedia();
        // Opening the devices can take long, for instance while a permission is asked. If the call
        // ended meanwhile, nothing else holds this stream, so it is released on the spot to switch
        // the devices off.
        if (!self || !current(epoch)) {
            stream->release();
            co_return;
        }
        // From here on _teardown releases the stream, so it is stored before the peer is created:
        // should that throw, the failure path still finds it.
        m_stream = stream;
        m_parts.trail->mark(QStringLiteral("place: peer"));
        _createPeer();
        m_parts.trail->mark(QStringLiteral("place: waiting"));
        m_noAnswerTimer.start();
    } catch (const ApiException &error) {
        refused.emplace(error);
    } catch (const std::exception &error) {
        failure = _mediaError(error, video);
        why = _failureWhy(error);
    }
    if (!self)
        co_return;
    if (stream && stream != m_stream)
        stream->release();
    if (!current(epoch))
        co_return;
    if (refused) {
        _finish(QStringLiteral("error"), false,
                failureText(*refused, QStringLiteral("call")));
    } else if (failure) {
        // With a call id the service is told that the call failed; without one there is nothing to
        // report and only the screen shows it.
        if (m_call)
            _failed(m_call->id, *failure, why);
        else
            _finish(QStringLiteral("error"), false, *failure, false, why);
    }
}

QCoro::Task<> CallService::accept(qint64 callId, bool fromApp)
{
    // A tap in the app and an event from the system UI can both accept the same call; the second
    // one leaves while the first still waits.
    if (m_accepting == callId)
        co_return;
    const bool isCurrent = m_call && m_call->id == callId;
    // Accepting a call that is already answered just brings its screen up. For a different call
    // the next check applies, and a running or outgoing call is not given up for it.
    if (isCurrent && (m_phase == CallPhase::connecting || m_phase == CallPhase::active)) {
        _openScreen();
        co_return;
    }
    if (m_phase == CallPhase::connecting || m_phase == CallPhase::active || m_phase == CallPhase::outgoing)
        co_return;
    m_accepting = callId;
    m_handledCallIds.insert(callId);

    QPointer<CallService> self(this);
    quint64 epoch = m_epoch;
    std::shared_ptr<LocalStream> stream;
    // Kept for later because the language does not allow co_await inside a catch block, and a
    // refusal has to wait for the system UI to close the call.
    std::optional<ApiException> refused;
    std::optional<QString> failure; // the failure's own text, for the note
    QString failureText, why;
    bool over = false;
    try {
        const CallStart start = co_await m_api.getCall(callId);
        if (!self)
            co_return;
        if (start.call.state != QLatin1String("ringing")) {
            over = true;
        } else if (current(epoch) && m_phase != CallPhase::outgoing && m_phase != CallPhase::connecting &&
                   m_phase != CallPhase::active) {
            // Clears the ringing state and raises the epoch, so the copy is renewed right after
            // it. With the old copy every later current(epoch) test would take this call for one
            // that has ended.
            _reset();
            epoch = m_epoch;
            m_call = start.call;
            m_peer = start.call.peer;
            m_video = start.call.video;
            m_speakerOn = start.call.video;
            m_isCaller = false;
            m_iceServers = start.iceServers;
            m_phase = CallPhase::connecting;
            m_status = QStringLiteral("Connecting…");
            notify();
            _openScreen();
            // Answered inside the app, the system UI still shows the call as incoming; that entry
            // is hidden and a running call put in its place. Answered in the system UI, this step
            // is not needed.
            if (fromApp) {
                m_parts.kit->hideIncoming(callId);
                m_parts.kit->startCall(callId, _peerName(), m_peer ? m_peer->id : 0, m_video);
            }
            stream = co_await _prepareMedia();
            if (!self) {
                stream->release();
                co_return;
            }
            if (current(epoch)) {
                // The peer exists before the service hears of the accept, so signals the other
                // side sends in response find a connection here.
                m_stream = stream;
                _createPeer();
                co_await m_api.callAction(callId, QStringLiteral("accept"));
                if (!self)
                    co_return;
                if (current(epoch)) {
                    _note(QStringLiteral("accepted"),
                          {{QStringLiteral("from_app"), fromApp}, {QStringLiteral("eng"), m_engineTag}});
                    // Started only if it does not run yet, so the measured setup time keeps its
                    // earliest beginning. _sendReport stays silent for a call whose clock was
                    // never started.
                    if (!m_setupStart) {
                        m_setupStart.emplace();
                        m_setupStart->start();
                    }
                    if (!m_giveUpTimer.isActive())
                        m_giveUpTimer.start();
                }
            }
        }
        // Otherwise another call took over while the call was fetched: leave it alone.
    } catch (const ApiException &error) {
        refused.emplace(error);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
        failureText = _mediaError(error, m_video);
        why = _failureWhy(error);
    }
    if (!self)
        co_return;
    // Covers a hang-up while the devices were being opened: the stream arrived after the epoch had
    // moved on, so m_stream did not take it and _teardown could not release it.
    if (stream && stream != m_stream)
        stream->release();
    if (over) {
        // The id is entered before the system UI is told, because its "ended" event for this call
        // is ignored on the strength of this set.
        m_closedCallIds.insert(callId);
        co_await m_parts.kit->endCall(callId);
        if (!self)
            co_return;
        _toast(QStringLiteral("This call has ended"));
        // The epoch is compared once more after the wait on the system UI; a newer call may have
        // begun and must not be wiped by this reset.
        if (current(epoch)) {
            _reset();
            notify();
        }
    } else if (refused && current(epoch)) {
        _note(QStringLiteral("accept_error"), {{QStringLiteral("err"), refused->code}});
        m_closedCallIds.insert(callId);
        co_await m_parts.kit->endCall(callId);
        if (!self)
            co_return;
        if (current(epoch)) {
            const QString message = refused->code == QLatin1String("call_over")
                                        ? QStringLiteral("This call has ended")
                                        : refused->detail.value_or(refused->code);
            _finish(QStringLiteral("error"), false, message);
        }
    } else if (failure && current(epoch)) {
        _note(QStringLiteral("accept_error"), {{QStringLiteral("err"), *failure}});
        _failed(callId, failureText, why);
    }
    // Only this call's own mark is removed, so a later accept for another id keeps its guard.
    if (m_accepting == callId)
        m_accepting.reset();
}

QCoro::Task<> CallService::decline(qint64 callId)
{
    const bool isCurrent = m_call && m_call->id == callId;
    // Does nothing for a call that is already past ringing here, is being accepted at this moment,
    // or was closed before. A call that is not the current one may still be declined with the
    // service.
    if ((isCurrent && m_phase != CallPhase::incoming) || m_accepting == callId || m_closedCallIds.contains(callId))
        co_return;
    QPointer<CallService> self(this);
    try {
        co_await m_api.callAction(callId, QStringLiteral("decline"));
    } catch (const std::exception &) {
    }
    // The call is dropped locally even when the service could not be reached, and silently, so the
    // controller is idle at once without an end text.
    if (self && m_call && m_call->id == callId)
        _finish(QStringLiteral("declined"), false, std::nullopt, true);
}

QCoro::Task<> CallService::hangUp()
{
    m_parts.trail->mark(QStringLiteral("hangUp: ") + callPhaseName(m_phase));
    // Without m_call the service has not yet answered placeCall. Finishing raises the epoch, and
    // placeCall sends the hang-up when the id arrives.
    if (!m_call) {
        _finish(QStringLiteral("ended"), false, std::nullopt, true);
        co_return;
    }
    // Copied before _finish, which may lead to m_call being cleared. The local end comes first, so
    // the person does not wait for the network to see the call close.
    const qint64 callId = m_call->id;
    _finish(m_phase == CallPhase::incoming ? QStringLiteral("declined") : QStringLiteral("ended"));
    try {
        co_await m_api.callAction(callId, QStringLiteral("hangup"));
    } catch (const std::exception &) {
    }
}

void CallService::_action(qint64 callId, const QString &action)
{
    calls::detachQuietly(m_api.callAction(callId, action));
}

// ---- finishing ------------------------------------------------------------------------------

void CallService::_finish(const QString &reason, bool keepSystemCall, std::optional<QString> message, bool silent,
                          const QString &detail)
{
    // The first ending wins. After a hang-up the service's own call_ended for the same call lands
    // here and does not replace the text shown. A silent finish still runs the teardown, to
    // release anything left.
    if (m_phase == CallPhase::idle || m_phase == CallPhase::ended) {
        if (silent)
            _teardown();
        return;
    }
    // Recorded before endCall so that the "ended" event the system UI may send back is recognised
    // as our own doing. keepSystemCall leaves the entry alone when the call goes on in the system
    // UI.
    if (m_call && !keepSystemCall) {
        m_closedCallIds.insert(m_call->id);
        calls::detachQuietly(m_parts.kit->endCall(m_call->id));
    }
    const QString text = message.value_or(_endText(reason));
    _teardown();
    // Silent endings skip the ended phase: no text, no display time, and the next call can come in
    // immediately.
    if (silent) {
        _reset();
        notify();
        return;
    }
    m_phase = CallPhase::ended;
    m_status = text;
    m_detail = detail;
    notify();
    // A failure with a reason stays readable longer: 4 seconds by default against 1.6 for an
    // ordinary end.
    m_endDisplayTimer.start(detail.isEmpty() ? m_parts.timings.endDisplay : m_parts.timings.failureDisplay);
}

void CallService::_failed(qint64 callId, const QString &text, const QString &why)
{
    // "failed" rather than a hang-up: the chat keeps the call as one that failed.
    _action(callId, QStringLiteral("failed"));
    _finish(QStringLiteral("error"), false, text, false, why);
}

QString CallService::_peerName() const
{
    return m_peer ? m_peer->displayName() : kCallsName;
}

QString CallService::_endText(const QString &reason) const
{
    return endText(reason, m_isCaller, m_peer, m_connectedAt, QDateTime::currentDateTime());
}

QString CallService::endText(const QString &reason, bool isCaller, const std::optional<PublicUser> &peer,
                             const std::optional<QDateTime> &connectedAt, const QDateTime &now)
{
    if (reason == QLatin1String("busy"))
        return (peer ? peer->displayName() : QStringLiteral("They")) + QStringLiteral(" is on another call");
    if (reason == QLatin1String("declined"))
        return isCaller ? QStringLiteral("Call declined") : QStringLiteral("Call ended");
    if (reason == QLatin1String("missed"))
        return isCaller ? QStringLiteral("No answer") : QStringLiteral("Missed call");
    if (reason == QLatin1String("failed"))
        return QStringLiteral("Couldn't connect the call");
    if (!connectedAt)
        return QStringLiteral("Call ended");
    // A clock set back during the call would give a negative length, which is shown as 0:00.
    // Minutes are not split into hours: 125 seconds read "2:05", 3725 seconds "62:05".
    const qint64 seconds = std::max<qint64>(0, connectedAt->secsTo(now));
    return QStringLiteral("Call ended · %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CallService::_mediaError(const std::exception &error, bool video)
{
    // Compared in lower case by fragments, because the wording depends on the media stack:
    // "NotAllowedError" and "Permission denied" both lead to the request for permission.
    const QString text = QString::fromUtf8(error.what()).toLower();
    if (text.contains(QLatin1String("permission")) || text.contains(QLatin1String("notallowed")) ||
        text.contains(QLatin1String("denied")))
        return video ? QStringLiteral("Allow the camera and microphone to make video calls")
                     : QStringLiteral("Allow the microphone to make calls");
    return QStringLiteral("Couldn't start the call");
}

QString CallService::_failureWhy(const std::exception &error)
{
    // Typed device errors are judged first, as their kind and reason are certain; reading the
    // words of the message is left for other exceptions.
    if (const auto *device = dynamic_cast<const MediaDeviceError *>(&error)) {
        const bool camera = device->kind() == QLatin1String("video");
        switch (device->why()) {
        case MediaDeviceError::Why::absent:
            return camera ? QStringLiteral("No camera found") : QStringLiteral("No microphone found");
        case MediaDeviceError::Why::busy:
            return camera ? QStringLiteral("The camera is in use by another app")
                          : QStringLiteral("The microphone is in use by another app");
        case MediaDeviceError::Why::refused:
            return {}; // the failure text asks for the permission
        }
    }
    const QString text = QString::fromUtf8(error.what()).trimmed();
    const QString lower = text.toLower();
    // Returning before the capital letter below also matters for an empty text, which has no first
    // character to change.
    if (text.isEmpty() || lower.contains(QLatin1String("permission")) || lower.contains(QLatin1String("notallowed")) ||
        lower.contains(QLatin1String("denied")))
        return {};
    // The stack's own words ("the media element opusenc is missing"), as a sentence.
    QString sentence = text.left(150);
    // At most 150 characters are kept, and only the first letter changes: "the media element
    // opusenc is missing" becomes "The media element opusenc is missing".
    sentence[0] = sentence[0].toUpper();
    return sentence;
}

QString CallService::_missingText(const LocalStream &stream)
{
    QStringList parts;
    bool noMicrophone = false, noCamera = false;
    for (const MissingDevice &device : stream.missing) {
        const bool camera = device.kind == QLatin1String("video");
        if (device.why == MediaDeviceError::Why::busy) {
            parts << (camera ? QStringLiteral("The camera is in use by another app")
                             : QStringLiteral("The microphone is in use by another app"));
        } else {
            (camera ? noCamera : noMicrophone) = true;
            parts << (camera ? QStringLiteral("No camera found") : QStringLiteral("No microphone found"));
        }
    }
    // Two absences are joined into one sentence only if nothing else is listed. An absent
    // microphone with a busy camera stays as two parts: "No microphone found · The camera is in
    // use by another app".
    if (noMicrophone && noCamera && parts.size() == 2)
        return QStringLiteral("No microphone or camera found");
    return parts.join(QStringLiteral(" · "));
}

void CallService::_teardown()
{
    m_parts.trail->mark(QStringLiteral("teardown"));
    // The report and the "end" note come first: both need m_call, and the note reads the unmapped
    // keys from m_pc, which is moved away at the end.
    _sendReport(QStringLiteral("ended"));
    QJsonObject end{{QStringLiteral("phase"), callPhaseName(m_phase)},
                    {QStringLiteral("eng"), m_engineTag},
                    {QStringLiteral("restarts"), m_restarts},
                    {QStringLiteral("path"), m_line.path}};
    // What of the configuration the WebRTC stack could not take (key names only).
    if (m_pc && !m_pc->unmappedConfiguration().isEmpty())
        end.insert(QStringLiteral("unmapped"), QJsonArray::fromStringList(m_pc->unmappedConfiguration()));
    _note(QStringLiteral("end"), end);
    m_reconnectTimer.stop();
    m_reconnecting = false;
    // Sent after the "end" note so that it leaves with this batch.
    _sendNotes();
    m_pollTimer.stop();
    m_statsTimer.stop();
    m_pingTimer.stop();
    m_giveUpTimer.stop();
    m_noAnswerTimer.stop();
    // Raised before the release, so a placeCall or accept that is still waiting finds its copy
    // outdated and releases its own stream.
    ++m_epoch;
    // Moving leaves m_pc and m_stream empty at once; code that runs during the release sees no
    // connection and cannot use one that is closing.
    _release(std::move(m_pc), std::move(m_stream));
}

void CallService::_release(std::unique_ptr<PeerConnection> pc, std::shared_ptr<LocalStream> stream)
{
    _releaseOnComputer(std::move(pc), std::move(stream));
}

// One step after another, each written to the trail before it runs (and its failure after it),
// so a crash inside the native release shows which step it was in. A failure does not stop the
// steps after it.
void CallService::_releaseOnComputer(std::unique_ptr<PeerConnection> pc, std::shared_ptr<LocalStream> stream)
{
    const auto step = [this](const QString &label, const auto &run) {
        m_parts.trail->mark(QStringLiteral("release: ") + label);
        try {
            run();
        } catch (const std::exception &error) {
            m_parts.trail->mark(QStringLiteral("release: ") + label + QStringLiteral(" failed: ") +
                                QString::fromUtf8(error.what()));
        }
    };
    // The pictures are cleared while the connection still exists, before the steps that take away
    // what feeds them.
    if (m_renderersUsed) {
        step(QStringLiteral("renderers"), [&] {
            m_localRenderer.push(QImage());
            m_remoteRenderer.push(QImage());
        });
    }
    if (pc) {
        // From here the closing connection cannot report state changes to the controller, which
        // would otherwise take them for those of a running call.
        pc->disconnect(this);
        step(QStringLiteral("pc.close"), [&] { pc->close(); });
    }
    if (stream) {
        for (const auto &track : stream->tracks)
            step(QStringLiteral("track.stop ") + track->kind, [&] { stream->stopTrack(*track); });
        step(QStringLiteral("stream.dispose"), [&] { stream->release(); });
    }
    if (pc) {
        // Deleted from the event loop: the release may run inside one of its own callbacks.
        step(QStringLiteral("pc.dispose"), [&] { pc.release()->deleteLater(); });
    }
    m_parts.trail->mark(QStringLiteral("release: done"));
    // Twelve seconds of watching: a trail that survives shows the process ended soon after.
    m_releaseSeconds = 0;
    m_releaseWatch.start();
}

void CallService::_watchAfterRelease()
{
    // A new call writes its own steps to the trail, so the watch stops without clearing it.
    if (m_pc || m_phase == CallPhase::incoming || m_phase == CallPhase::outgoing) {
        m_releaseWatch.stop();
        return;
    }
    ++m_releaseSeconds;
    m_parts.trail->mark(QStringLiteral("after +%1s").arg(m_releaseSeconds));
    // With the default tick this is 12 seconds after the release; the process has lived through
    // it, so the trail has served its purpose.
    if (m_releaseSeconds >= 12) {
        m_releaseWatch.stop();
        m_parts.trail->clear();
    }
}

// Returns the fields of a call to their idle values without touching m_pc or m_stream: a call that
// has them must go through _teardown first, or they would carry over into the next call. The sets
// of handled and closed ids are kept as well, so late events about earlier calls are still
// recognised.
void CallService::_reset()
{
    m_phase = CallPhase::idle;
    m_call.reset();
    m_peer.reset();
    m_video = false;
    m_isCaller = false;
    m_status.clear();
    m_connectedAt.reset();
    m_muted = false;
    _resetRoutes();
    m_cameraOff = false;
    m_peerCameraOn = false;
    m_weakConnection = false;
    m_frontCamera = true;
    m_peerFrontCamera = true;
    m_detail.clear();
    m_microphoneMissing = false;
    // Stopped here so that the display time of the last call cannot run out in the middle of the
    // next one.
    m_endDisplayTimer.stop();
    m_cameraRestarts = 0;
    m_cameraRestarting = false;

    m_iceServers.clear();
    m_pendingCandidates.clear();
    m_remoteSet = false;
    m_lastState.reset();
    m_restarts = 0;
    m_lastRestart.reset();
    m_setupStart.reset();
    m_setupMs.reset();
    m_relay = false;
    // Sets the loss, delay, cap level and repair counts back, and the path to "unknown", so one
    // call's line does not count against the next.
    m_line = CallLine{};
    m_reportSent = false;
    m_seenSignals.clear();
    m_lastSignalN = 0;
    m_answered = false;
    m_pollTicks = 0;
    m_signalQueue.clear();
    ++m_chain;
    m_chainRunning = false;
    // Together with the one in _teardown a finished call may raise the epoch twice; only
    // inequality with an older copy matters, not the amount.
    ++m_epoch;
}

// ---- views and the desktop ring -------------------------------------------------------------

void CallService::_openScreen()
{
    // Several paths ask for the screen during one call, so an open one is left as it is instead of
    // being stacked again.
    if (!m_parts.views->screenOpen())
        m_parts.views->openScreen();
}

void CallService::_toast(const QString &text)
{
    m_parts.views->toast(text);
}

void CallService::_desktopRing()
{
    QString kind;
    if (m_phase == CallPhase::incoming)
        kind = QStringLiteral("ring");
    else if (m_phase == CallPhase::outgoing && m_status == QStringLiteral("Ringing…"))
        kind = QStringLiteral("ringback");
    // This runs on every change the controller announces, including a mute or a camera switch, so
    // the sound is touched only when its kind differs. The new kind is stored first: a player that
    // throws is not tried again at each change.
    if (kind != m_ringKind) {
        m_ringKind = kind;
        m_parts.trail->mark(QStringLiteral("ring: ") + (kind.isEmpty() ? QStringLiteral("stop") : kind));
        try {
            if (kind.isEmpty())
                m_parts.ring->stop();
            else
                m_parts.ring->start(kind);
        } catch (const std::exception &) {
        }
    }
    try {
        // m_noticeCallId remembers the call already announced, which keeps it to one notification
        // per call however often the views are told of changes.
        if (m_phase == CallPhase::incoming && m_call && m_noticeCallId != m_call->id) {
            m_noticeCallId = m_call->id;
            m_parts.notices->incomingCall(m_call->id, _peerName(), m_video);
        }
        if (m_phase != CallPhase::incoming && m_noticeCallId) {
            const qint64 id = *m_noticeCallId;
            // Cleared before the call out, so a failure there does not repeat on the next change.
            m_noticeCallId.reset();
            m_parts.notices->callOver(id);
        }
    } catch (const std::exception &) {
    }
}

// ---- incoming calls and call events ---------------------------------------------------------

void CallService::_onServerEvent(const QJsonObject &event)
{
    const QString type = event.value(QStringLiteral("type")).toString();
    std::optional<CallInfo> record;
    if (event.value(QStringLiteral("call")).isObject()) {
        // A malformed record is treated like an absent one: isCurrent becomes false, and the
        // branches that depend on the record do nothing.
        try {
            record = CallInfo::fromJson(event.value(QStringLiteral("call")).toObject());
        } catch (const json::TypeError &) {
        }
    }
    const bool isCurrent = record && m_call && m_call->id == record->id;
    if (type == QLatin1String("call_incoming")) {
        if (!record || m_handledCallIds.contains(record->id) || m_phase != CallPhase::idle)
            return;
        std::optional<PublicUser> caller;
        const QJsonValue from = event.value(QStringLiteral("caller"));
        // A caller without a numeric id is ignored as a whole; _onIncoming then falls back on the
        // peer from the service's own record.
        if (from.isObject() && from.toObject().value(QStringLiteral("id")).isDouble()) {
            const QJsonObject object = from.toObject();
            PublicUser user;
            user.id = object.value(QStringLiteral("id")).toInteger();
            if (object.value(QStringLiteral("username")).isString())
                user.username = object.value(QStringLiteral("username")).toString();
            user.name = object.value(QStringLiteral("name")).toString();
            if (object.value(QStringLiteral("photo_url")).isString())
                user.photoUrl = object.value(QStringLiteral("photo_url")).toString();
            caller = user;
        }
        calls::detachQuietly(_onIncoming(*record, caller));
    } else if (type == QLatin1String("call_ringing")) {
        if (isCurrent)
            _peerRinging();
    } else if (type == QLatin1String("call_accepted")) {
        if (!isCurrent)
            return;
        // The same event means two things. To the caller it says the other side answered; to a
        // side that still rings it says the call was answered somewhere else. A device that
        // answered itself is already connecting and matches neither branch.
        if (m_isCaller && m_phase == CallPhase::outgoing) {
            calls::detach(_onAccepted());
        } else if (!m_isCaller && m_phase == CallPhase::incoming) {
            calls::detachQuietly(_answeredElsewhere(record->id));
        }
    } else if (type == QLatin1String("call_signal")) {
        const QJsonValue id = event.value(QStringLiteral("call_id"));
        // Signals of an earlier call can still arrive late; applied to the present connection they
        // would disturb it, so the id has to match.
        if (!m_call || !id.isDouble() || id.toInteger() != m_call->id)
            return;
        const QJsonValue n = event.value(QStringLiteral("n"));
        _queueSignal(event.value(QStringLiteral("kind")).toString(), event.value(QStringLiteral("data")),
                     n.isDouble() ? std::optional<qint64>(n.toInteger()) : std::nullopt, QStringLiteral("live"));
    } else if (type == QLatin1String("call_ended")) {
        if (isCurrent)
            _finish(record->endReason.value_or(QStringLiteral("ended")));
    }
}

QCoro::Task<> CallService::_onIncoming(CallInfo call, std::optional<PublicUser> caller)
{
    QPointer<CallService> self(this);
    // The event may be old by the time it is handled, so the current state is fetched. The checks
    // made before the wait are made again after it, because another path may have taken this call
    // or started a different one.
    const CallStart start = co_await m_api.getCall(call.id);
    if (!self || start.call.state != QLatin1String("ringing") || m_phase != CallPhase::idle ||
        m_handledCallIds.contains(call.id))
        co_return;
    _ringing(start.call, caller ? caller : start.call.peer, start.iceServers);
}

QCoro::Task<> CallService::_incomingById(qint64 callId)
{
    if (m_handledCallIds.contains(callId) || m_phase != CallPhase::idle)
        co_return;
    QPointer<CallService> self(this);
    try {
        const CallStart start = co_await m_api.getCall(callId);
        if (!self || start.call.state != QLatin1String("ringing") || m_phase != CallPhase::idle ||
            m_handledCallIds.contains(callId))
            co_return;
        _ringing(start.call, start.call.peer, start.iceServers);
    } catch (const std::exception &) {
    }
}

void CallService::_ringing(const CallInfo &call, std::optional<PublicUser> caller, QList<QJsonObject> iceServers)
{
    // Entered before anything else, so that the event, the system UI and the look on opening
    // cannot ring the same call twice.
    m_handledCallIds.insert(call.id);
    _action(call.id, QStringLiteral("ringing"));
    // Clears m_call, so `call` must not refer to that member; the callers pass a record from their
    // own frame. The fields are filled after it.
    _reset();
    m_call = call;
    m_peer = std::move(caller);
    m_video = call.video;
    m_speakerOn = call.video;
    m_isCaller = false;
    m_iceServers = std::move(iceServers);
    m_phase = CallPhase::incoming;
    m_status = call.video ? QStringLiteral("Incoming video call") : QStringLiteral("Incoming voice call");
    notify();
    m_parts.kit->showIncoming(call.id, _peerName(), m_peer ? m_peer->id : 0, call.video);
    _openScreen();
}

QCoro::Task<> CallService::_answeredElsewhere(qint64 callId)
{
    QPointer<CallService> self(this);
    bool here = false;
    try {
        const QList<CallKit::Entry> entries = co_await m_parts.kit->activeCalls();
        // True when the answer was given in this phone's system UI. The entry there is then the
        // live call, and `here` keeps _finish from ending it.
        for (const CallKit::Entry &entry : entries)
            here = here || (entry.callId == callId && entry.accepted);
    } catch (const std::exception &) {
    }
    if (!self || !m_call || m_call->id != callId || m_phase != CallPhase::incoming)
        co_return;
    _note(QStringLiteral("answered_elsewhere"), {{QStringLiteral("this_phone"), here}});
    _finish(QStringLiteral("answered_elsewhere"), here, std::nullopt, true);
}

void CallService::_onKitEvent(const CallKitEvent &event)
{
    const bool isCurrent = m_call && m_call->id == event.callId;
    switch (event.kind) {
    case CallKitEvent::Kind::accepted:
        calls::detach(accept(event.callId));
        break;
    case CallKitEvent::Kind::declined:
        calls::detach(decline(event.callId));
        break;
    case CallKitEvent::Kind::ended:
        // The system UI also reports calls the app itself ended; hanging up again on that echo is
        // avoided by the set of closed ids.
        if (m_closedCallIds.contains(event.callId))
            break;
        if (isCurrent && (m_phase == CallPhase::active || m_phase == CallPhase::connecting ||
                          m_phase == CallPhase::outgoing)) {
            _note(QStringLiteral("hangup_from_notice"), {{QStringLiteral("phase"), callPhaseName(m_phase)}});
            calls::detach(hangUp());
        }
        break;
    case CallKitEvent::Kind::timedOut:
        if (m_phase == CallPhase::incoming)
            _finish(QStringLiteral("missed"), false, std::nullopt, true);
        break;
    }
}

// ---- own media ------------------------------------------------------------------------------

void CallService::toggleMute()
{
    // The flag changes even while there is no stream yet, so the choice is kept and the views show
    // it.
    m_muted = !m_muted;
    if (m_stream) {
        for (const auto &track : m_stream->tracksOf(QStringLiteral("audio"))) {
            track->enabled = !m_muted;
            // Setting `enabled` alone changes only the track object; the connection is told
            // separately so that it can act on it.
            if (m_pc)
                m_pc->trackChanged(*track);
        }
    }
    notify();
}

void CallService::toggleCamera()
{
    m_cameraOff = !m_cameraOff;
    if (m_stream) {
        for (const auto &track : m_stream->tracksOf(QStringLiteral("video"))) {
            track->enabled = !m_cameraOff;
            if (m_pc)
                m_pc->trackChanged(*track);
        }
    }
    // The other side is told of the camera, unlike of a mute, which stays local.
    _sendMediaState();
    notify();
}

QCoro::Task<> CallService::switchCamera()
{
    if (!m_stream || m_stream->tracksOf(QStringLiteral("video")).isEmpty())
        co_return;
    QPointer<CallService> self(this);
    // A second reference keeps the stream alive through the wait, and comparing it with m_stream
    // afterwards shows whether the call was ended or its stream replaced meanwhile.
    const std::shared_ptr<LocalStream> stream = m_stream;
    bool switched = false;
    try {
        switched = co_await stream->switchCamera();
    } catch (const std::exception &) {
    }
    if (!self || !switched || stream != m_stream)
        co_return;
    // The first video track now names the other camera: its branch is built again.
    if (m_pc) {
        const QList<std::shared_ptr<LocalTrack>> video = stream->tracksOf(QStringLiteral("video"));
        if (!video.isEmpty())
            m_pc->replaceVideoTrack(video.first());
    }
    m_frontCamera = !m_frontCamera;
    // The own picture is mirrored for the front camera only, as people expect from a mirror;
    // writing held up to the rear camera stays readable.
    m_localRenderer.setMirrored(m_frontCamera);
    _sendMediaState();
    notify();
}

// ---- notes and the report -------------------------------------------------------------------

void CallService::_note(const QString &ev, QJsonObject fields)
{
    // Notes need the id of a call, and at most 81 wait between two sends. Further ones are dropped
    // without `noted` being emitted, which bounds memory if something writes notes in a loop.
    if (!m_call || m_notes.size() >= 81)
        return;
    fields.insert(QStringLiteral("ev"), ev);
    fields.insert(QStringLiteral("call"), m_call->id);
    fields.insert(QStringLiteral("at"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    const QJsonValue err = fields.value(QStringLiteral("err"));
    if (err.isString() && err.toString().size() > 150)
        fields.insert(QStringLiteral("err"), err.toString().left(150));
    m_notes.append(fields);
    Q_EMIT noted(fields);
}

void CallService::_sendNotes()
{
    if (m_notes.isEmpty())
        return;
    QList<QJsonObject> batch;
    // Empties the queue before sending, so a note written while the request runs goes into the
    // next batch and none is sent twice.
    batch.swap(m_notes);
    calls::detachQuietly(m_api.sendDebugLog(std::move(batch)));
}

void CallService::_sendReport(const QString &outcome)
{
    // One report per call, and only once setting up had begun. The early return below leaves
    // m_reportSent unset, so a later request for the same call can still send it.
    if (!m_call || m_reportSent || !m_setupStart)
        return;
    // An unconnected call given up quickly says little about the line: by default one ended 4
    // seconds after the clock started is not reported, one ended after 12 seconds is, with the
    // outcome "failed" because it never connected.
    if (!m_connectedAt && outcome != QLatin1String("failed") && m_setupStart->elapsed() < m_parts.timings.reportUnconnectedAfter.count())
        return;
    m_reportSent = true;
    QJsonObject report{{QStringLiteral("connected"), m_connectedAt.has_value()},
                       {QStringLiteral("path"), m_line.path},
                       {QStringLiteral("relay_ok"), m_relay},
                       {QStringLiteral("restarts"), m_restarts},
                       {QStringLiteral("outcome"), !m_connectedAt ? QStringLiteral("failed") : outcome}};
    if (m_setupMs)
        report.insert(QStringLiteral("setup_ms"), *m_setupMs);
    if (m_line.rttMs)
        report.insert(QStringLiteral("rtt_ms"), *m_line.rttMs);
    if (m_line.lossPermille)
        report.insert(QStringLiteral("loss_permille"), *m_line.lossPermille);
    calls::detachQuietly(m_api.callReport(m_call->id, report));
}

} // namespace quillmar
