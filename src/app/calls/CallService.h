#pragma once
// The application-wide call controller, started and stopped by the signed-in root with an owner
// (a stop by anyone but the owner of the last start does nothing). It places calls, answers,
// declines and hangs up, takes up incoming ones from the store's call events, keeps the phase and
// the texts the call views show, and owns the peer connection and the local media of the call,
// with its signalling through the service (CallSignals.cpp). It notifies with changed() after
// every change of its public state. Nothing is built at construction beyond plain state: the
// WebRTC stack is made when the first call needs it.

#include "calls/AudioRoute.h"
#include "calls/CallParts.h"
#include "calls/CallPhase.h"
#include "models/CallInfo.h"
#include "models/PublicUser.h"
#include "platform/FrameSink.h"
#include "platform/PeerConnection.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <deque>
#include <memory>
#include <optional>

namespace quillmar {

class ApiClient;
class ChatStore;

class CallService : public QObject {
    Q_OBJECT
public:
    CallService(ApiClient &api, ChatStore &store, QObject *parent = nullptr);
    CallService(ApiClient &api, ChatStore &store, CallParts parts, QObject *parent = nullptr);
    ~CallService() override;

    virtual void start(qint64 userId, const QObject *owner);
    // Returns at once; a running call is hung up without waiting.
    virtual void stop(const QObject *owner);
    // The app came to the front: show or take up a call in progress or ringing.
    virtual void cameToFront();
    // A call is outgoing, incoming, connecting or active.
    virtual bool inCall() const;

    ChatStore &store() const { return m_store; }
    std::optional<qint64> userId() const { return m_userId; }
    // Start-up points these at the root navigator and the app's notices.
    void setViews(std::unique_ptr<CallViews> views);

    // ---- public state ----
    CallPhase phase() const { return m_phase; }
    const std::optional<CallInfo> &call() const { return m_call; }
    const std::optional<PublicUser> &peer() const { return m_peer; }
    bool video() const { return m_video; }
    bool isCaller() const { return m_isCaller; }
    const QString &status() const { return m_status; }
    const std::optional<QDateTime> &connectedAt() const { return m_connectedAt; }
    bool muted() const { return m_muted; }
    bool speakerOn() const { return m_speakerOn; }
    const QString &routeKey() const { return m_routeKey; }
    // The selectable audio outputs of the call (wearables apart); empty on the desktop.
    const QList<AudioRoute> &routes() const { return m_routes; }
    bool cameraOff() const { return m_cameraOff; }
    bool peerCameraOn() const { return m_peerCameraOn; }
    bool weakConnection() const { return m_weakConnection; }
    bool frontCamera() const { return m_frontCamera; }
    bool peerFrontCamera() const { return m_peerFrontCamera; }
    // The line under the status: what the call goes without while it runs ("No microphone
    // found"), or why it could not start at its end; empty otherwise.
    const QString &detail() const { return m_detail; }
    // The call sends silence: there is no microphone to mute.
    bool microphoneMissing() const { return m_microphoneMissing; }
    QString engineTag() const { return m_engineTag; }
    // The own preview and the other side's video, newest frame only.
    FrameSink &localRenderer() { return m_localRenderer; }
    FrameSink &remoteRenderer() { return m_remoteRenderer; }
    int cameraRestarts() const { return m_cameraRestarts; }
    // The peer connection of the running call (null between calls).
    PeerConnection *peerConnection() const { return m_pc.get(); }

    // ---- operations ----
    QCoro::Task<> placeCall(PublicUser user, bool video);
    QCoro::Task<> accept(qint64 callId, bool fromApp = false);
    QCoro::Task<> decline(qint64 callId);
    QCoro::Task<> hangUp();
    void showScreen() { _openScreen(); }
    void toggleMute();
    void toggleCamera();
    // The earpiece when the loudspeaker is on, else the loudspeaker, as the person's choice.
    // Without routes (the desktop) only what the views show changes.
    void toggleSpeaker();
    // Selects the route of `key`; returns after the views were told, then asks the phone's
    // audio bridge to move the sound (the desktop has none: the sound stays where it plays).
    QCoro::Task<> selectRoute(QString key, bool byPerson = true);
    QCoro::Task<> switchCamera();

    // The end display's text for a reason: the busy, declined, missed and failed texts, else
    // "Call ended", with the running time "m:ss" when the call had connected.
    static QString endText(const QString &reason, bool isCaller, const std::optional<PublicUser> &peer,
                           const std::optional<QDateTime> &connectedAt, const QDateTime &now);

Q_SIGNALS:
    void changed();
    // Every diagnostic note as it is added (the batch goes to the service's debug log).
    void noted(const QJsonObject &note);

private:
    struct QueuedSignal {
        QString kind;
        QJsonValue data;
    };

    ApiClient &api() const { return m_api; }
    PeerConnectionFactory &peers();
    void notify() { Q_EMIT changed(); }
    bool current(quint64 epoch) const { return epoch == m_epoch; }

    // ---- controller ----
    // `detail`: why the call failed, shown under the end text (which then stays longer).
    void _finish(const QString &reason, bool keepSystemCall = false, std::optional<QString> message = std::nullopt,
                 bool silent = false, const QString &detail = {});
    QString _endText(const QString &reason) const;
    static QString _mediaError(const std::exception &error, bool video);
    // Why a call could not start, in words, when the media failure text does not say it already.
    static QString _failureWhy(const std::exception &error);
    static QString _missingText(const LocalStream &stream);
    // A call that could not start: the service is told it failed, the end display says why.
    void _failed(qint64 callId, const QString &text, const QString &why);
    void _teardown();
    void _release(std::unique_ptr<PeerConnection> pc, std::shared_ptr<LocalStream> stream);
    void _reset();
    void _openScreen();
    void _toast(const QString &text);
    void _desktopRing();
    void _action(qint64 callId, const QString &action);
    QString _peerName() const;
    QCoro::Task<> _stopRunning();

    // ---- incoming ----
    void _onServerEvent(const QJsonObject &event);
    QCoro::Task<> _onIncoming(CallInfo call, std::optional<PublicUser> caller);
    QCoro::Task<> _incomingById(qint64 callId);
    void _ringing(const CallInfo &call, std::optional<PublicUser> caller, QList<QJsonObject> iceServers);
    QCoro::Task<> _answeredElsewhere(qint64 callId);
    void _onKitEvent(const CallKitEvent &event);
    QCoro::Task<> _lookForCall();

    // ---- signalling and the peer connection ----
    QCoro::Task<std::shared_ptr<LocalStream>> _prepareMedia();
    QCoro::Task<> _restartCamera(QString why);
    void _releaseOnComputer(std::unique_ptr<PeerConnection> pc, std::shared_ptr<LocalStream> stream);
    void _watchAfterRelease();
    void _createPeer();
    void _startCatchUp();
    QCoro::Task<> _poll(qint64 callId);
    void _queueSignal(const QString &kind, const QJsonValue &data, std::optional<qint64> n, const QString &via);
    QCoro::Task<> _drainSignals(quint64 chain);
    QCoro::Task<> _onSignal(QString kind, QJsonValue data);
    QCoro::Task<> _flushIce();
    QCoro::Task<> _onAccepted();
    QCoro::Task<> _makeOffer(bool iceRestart = false);
    void _peerRinging();
    void _onConnectionState(PeerState state);
    void _trouble(std::chrono::milliseconds delay);
    void _attempt(const QString &why);
    QCoro::Task<> _restartIce(QString why);
    QCoro::Task<> _connectionLost();
    QCoro::Task<> _sendSignal(qint64 callId, QString kind, QJsonObject data);
    void _sendMediaState(bool restartPlease = false);

    // ---- audio output (CallAudio.cpp) ----
    QCoro::Task<> _refreshRoutes(bool moved = false);
    void _audioChanged();
    QCoro::Task<QVariant> _audioCall(QString method, QVariantMap arguments = {});
    QCoro::Task<> _startRoutes();
    void _resetRoutes();
    void _onBridge(const QString &method, const QVariant &value);

    // ---- notes and report ----
    void _note(const QString &ev, QJsonObject fields = {});
    void _runStats();
    void _sendNotes();
    void _sendReport(const QString &outcome);

    ApiClient &m_api;
    ChatStore &m_store;
    CallParts m_parts;
    FrameSink m_localRenderer;
    FrameSink m_remoteRenderer;

    const QObject *m_owner = nullptr;
    std::optional<qint64> m_userId;
    QMetaObject::Connection m_eventsSubscription;
    QMetaObject::Connection m_ringListener;

    CallPhase m_phase = CallPhase::idle;
    std::optional<CallInfo> m_call;
    std::optional<PublicUser> m_peer;
    bool m_video = false;
    bool m_isCaller = false;
    QString m_status;
    std::optional<QDateTime> m_connectedAt;
    bool m_muted = false;
    bool m_speakerOn = false;
    QString m_routeKey = QStringLiteral("earpiece");
    bool m_cameraOff = false;
    bool m_peerCameraOn = false;
    bool m_weakConnection = false;
    bool m_frontCamera = true;
    bool m_peerFrontCamera = true;
    QString m_detail;
    bool m_microphoneMissing = false;

    QSet<qint64> m_handledCallIds;
    QSet<qint64> m_closedCallIds;
    std::optional<qint64> m_accepting;
    bool m_looking = false;
    std::optional<qint64> m_noticeCallId;
    QString m_ringKind;
    QString m_engineTag;
    // Moves on whenever the current call is torn down or reset: a step that waited compares it.
    quint64 m_epoch = 0;

    // The call's connection.
    QList<QJsonObject> m_iceServers;
    std::unique_ptr<PeerConnection> m_pc;
    std::shared_ptr<LocalStream> m_stream;
    QList<IceCandidate> m_pendingCandidates;
    bool m_remoteSet = false;
    std::deque<QueuedSignal> m_signalQueue;
    quint64 m_chain = 0;
    bool m_chainRunning = false;
    QSet<qint64> m_seenSignals;
    qint64 m_lastSignalN = 0;
    int m_pollTicks = 0;
    std::optional<PeerState> m_lastState;
    int m_restarts = 0;
    std::optional<QElapsedTimer> m_lastRestart;
    bool m_reconnecting = false; // the reconnect timer runs (its first shot or its repeats)
    bool m_reconnectFirst = false;
    bool m_answered = false;
    bool m_relay = false;
    std::optional<QElapsedTimer> m_setupStart;
    std::optional<qint64> m_setupMs;
    bool m_reportSent = false;

    QTimer m_noAnswerTimer;
    QTimer m_giveUpTimer;
    QTimer m_endDisplayTimer;
    QTimer m_pollTimer;
    QTimer m_reconnectTimer;
    QTimer m_pingTimer;
    QTimer m_statsTimer;
    QTimer m_releaseWatch;
    int m_releaseSeconds = 0;
    bool m_renderersUsed = false;

    // The own camera: restarts in this call (at most 2), one at a time.
    int m_cameraRestarts = 0;
    bool m_cameraRestarting = false;
    // The line as the quality watcher judged it, and the watcher's view of this controller.
    CallLine m_line;
    class Watch;
    std::unique_ptr<CallWatch> m_watch;

    QList<QJsonObject> m_notes;

    // The audio outputs of the call.
    QList<AudioRoute> m_routes;
    QList<AudioRoute> m_watchRoutes;
    std::optional<QString> m_wantedRouteKey;
    std::optional<QElapsedTimer> m_lastSelection;
    int m_reapplies = 0;
    QString m_routeDescription;
    bool m_bluetoothAsked = false;
    bool m_audioWatched = false;   // the media stack's device changes are listened to (once)
    bool m_bridgeWatching = false; // the phone bridge was asked to report changes for this call
    QTimer m_refreshTimer;
    QTimer m_audioChangeTimer;
};

} // namespace quillmar
