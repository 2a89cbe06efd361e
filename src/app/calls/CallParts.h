#pragma once
// What the call controller drives besides the service and the peer connection: the call trail,
// the system call UI, the desktop ring and call toast, the call screen and short messages, the
// statistics watcher, and the clocks of a call. Start-up picks them; each has an inert default.

#include "platform/PeerConnection.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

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
    std::chrono::milliseconds releaseWatchTick{1000}; // after a release: twelve of these, then the trail goes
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

// Statistics of the running connection: the quality watcher notes them and caps the video.
class CallQuality {
public:
    virtual ~CallQuality() = default;
    virtual QCoro::Task<> noteStats(PeerConnection &) { co_return; }
    virtual void capVideo(PeerConnection &) {}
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
    CallTimings timings;
};

} // namespace quillmar
