#pragma once
// What the call controller drives besides the service and the peer connection: the call trail,
// the system call UI, the desktop ring and call toast, the call screen and short messages, the
// statistics watcher, and the clocks of a call. Start-up picks them; each has an inert default.

#include "platform/PeerConnection.h"

#include <QJsonObject>
#include <QObject>
#include <QVariant>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class ApiClient;

struct CallTimings {
    std::chrono::milliseconds noAnswer{60'000};
    std::chrono::milliseconds giveUp{30'000};
    std::chrono::milliseconds endDisplay{1600};
    std::chrono::milliseconds failureDisplay{4000}; // a call that could not start, with its reason
    std::chrono::milliseconds poll{1000};
    int pollSlowTicks = 5; // polls every this many ticks while a healthy call runs
    std::chrono::milliseconds ping{15'000};
    std::chrono::milliseconds dropDelay{2500}; // first attempt after a disconnect
    std::chrono::milliseconds stillDown{5000};
    std::chrono::milliseconds restartSpacing{4000};
    std::chrono::milliseconds statsEvery{8000};
    std::chrono::milliseconds statsFirst{2000};
    // A call that never connected is reported when it failed, or when this long passed since
    // its answer.
    std::chrono::milliseconds reportUnconnectedAfter{10'000};
    std::chrono::milliseconds releaseWatchTick{1000}; // after a release: twelve of these, then the trail goes
    // Audio routes: device changes settle this long; a choice is checked this long after it; the
    // system's move is answered once this long passed since the choice (else at `reapplyAt`);
    // the starting route is looked at again after these.
    std::chrono::milliseconds audioSettle{400};
    std::chrono::milliseconds routeCheck{1600};
    std::chrono::milliseconds reapplyAfter{1500};
    std::chrono::milliseconds reapplyAt{1550};
    std::chrono::milliseconds routesAgain{1500};
    std::chrono::milliseconds routesLast{4000};
};

// The steps of a call written where a crash leaves them readable.
class CallTrail {
public:
    virtual ~CallTrail() = default;
    virtual void init(ApiClient &) {}
    virtual void mark(const QString &) {}
    virtual void clear() {}
};

// What the system call UI reports: the person answered, declined or ended a call there, or its
// ringing timed out.
struct CallKitEvent {
    enum class Kind { accepted, declined, ended, timedOut };
    Kind kind = Kind::ended;
    qint64 callId = 0;
};

// The phone's system call UI; inert on the desktop.
class CallKit {
public:
    virtual ~CallKit() = default;
    virtual void startCall(qint64 /*callId*/, const QString & /*name*/, qint64 /*peerId*/, bool /*video*/) {}
    virtual void showIncoming(qint64, const QString &, qint64, bool) {}
    virtual void hideIncoming(qint64) {}
    virtual QCoro::Task<> endCall(qint64) { co_return; }
    virtual void setCallConnected(qint64) {}
    // Call ids the system UI shows, with whether each was accepted there.
    struct Entry {
        qint64 callId = 0;
        bool accepted = false;
    };
    virtual QCoro::Task<QList<Entry>> activeCalls() { co_return QList<Entry>{}; }
    // Where its events go from now on (an empty function: nowhere).
    virtual void listen(std::function<void(const CallKitEvent &)>) {}
};

// The desktop's ringing sound ("ring" or "ringback").
class CallRing {
public:
    virtual ~CallRing() = default;
    virtual void start(const QString &) {}
    virtual void stop() {}
};

// The desktop's incoming-call notification.
class CallNotices {
public:
    virtual ~CallNotices() = default;
    virtual void incomingCall(qint64 /*callId*/, const QString & /*name*/, bool /*video*/) {}
    virtual void callOver(qint64) {}
};

// The call screen and short messages, reached through the app's root navigator.
class CallViews {
public:
    virtual ~CallViews() = default;
    virtual bool screenOpen() const { return false; }
    virtual void openScreen() {}
    virtual void toast(const QString &) {}
};

// What the quality watcher keeps of the running call (cleared with each call).
struct CallLine {
    double audioLost = 0;     // the last cumulative values read from the statistics
    double audioReceived = 0;
    int badStreak = 0;
    int goodStreak = 0;
    int capLevel = 0; // into the video caps 900000, 450000 and 200000 bits per second
    std::optional<int> lossPermille;
    std::optional<int> rttMs;
    QString path = QStringLiteral("unknown"); // "direct" or "relay" once a pair is known
    int notDrawn = 0;    // runs in a row whose remote video was not decoded
    int nothingSent = 0; // runs in a row that encoded no own video
    int viewAgain = 0;   // repairs of this call, at most 2 each
    int askPeer = 0;
};

// The controller as the quality watcher sees it.
class CallWatch {
public:
    virtual ~CallWatch() = default;
    virtual CallLine &line() = 0;
    virtual bool video() const = 0;
    virtual bool active() const = 0;
    virtual bool cameraOff() const = 0;
    virtual bool peerCameraOn() const = 0;
    virtual bool weakConnection() const = 0;
    // Sets the flag and tells the views.
    virtual void setWeakConnection(bool weak) = 0;
    virtual void note(const QString &ev, QJsonObject fields) = 0;
    virtual void sendNotes() = 0;
    // The other side's video is drawn afresh (its renderer cleared and given again).
    virtual void showRemoteAgain() = 0;
    // Asks the other side to restart its camera (a "media" signal with video_help).
    virtual void askPeerForVideo() = 0;
    virtual QCoro::Task<> restartCamera(QString why) = 0;
};

// Statistics of the running connection: the quality watcher notes them, judges the line, caps
// the video and repairs stalled video. The default watches nothing.
class CallQuality {
public:
    virtual ~CallQuality() = default;
    virtual QCoro::Task<> noteStats(PeerConnection &, CallWatch &) { co_return; }
    virtual void capVideo(PeerConnection &, CallWatch &) {}
};

// The call's audio outputs as the media stack enumerates them, and what tells of changes: the
// stack's device changes, and the phone audio bridge's own calls ("changed", "routeOutcome").
// The default has no outputs and never changes.
class CallAudioOutputs : public QObject {
    Q_OBJECT
public:
    struct Output {
        QString id;
        QString label;
    };
    // Throws when the enumeration fails.
    virtual QCoro::Task<QList<Output>> outputs() { co_return QList<Output>{}; }
    // Starts telling of device changes (called once the first call needs its routes).
    virtual void watch() {}

Q_SIGNALS:
    void outputsChanged();
    void bridgeCalled(const QString &method, const QVariant &value);
};

struct CallParts {
    CallParts();
    CallParts(CallParts &&) noexcept;
    CallParts &operator=(CallParts &&) noexcept;
    ~CallParts();

    std::unique_ptr<PeerConnectionFactory> peers; // built on first use when absent
    std::unique_ptr<MediaSource> media;
    std::unique_ptr<CallTrail> trail;
    std::unique_ptr<CallKit> kit;
    std::unique_ptr<CallRing> ring;
    std::unique_ptr<CallNotices> notices;
    std::unique_ptr<CallViews> views;
    std::unique_ptr<CallQuality> quality;
    std::unique_ptr<CallAudioOutputs> audio;
    CallTimings timings;
};

} // namespace quillmar
