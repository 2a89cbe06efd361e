#pragma once
// Doubles for what the call controller drives: a peer connection that records what it was asked
// and lets a test report its states, a media source that counts the streams it made and
// released (and can hold an acquisition until a test lets it go or fail it), and recording
// doubles of the trail, the desktop ring and notices and the call views.

#include "calls/CallParts.h"
#include "calls/SystemCalls.h"
#include "platform/PeerConnection.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillmar::test {

// Counts shared by a factory and the connections it made (a closed connection is deleted from
// the event loop and may outlive its factory).
struct FakePeerCounts {
    int closed = 0;
    int destroyed = 0;
};

class FakePeerConnection : public PeerConnection {
    Q_OBJECT
public:
    FakePeerConnection(std::shared_ptr<FakePeerCounts> counts, QJsonObject configuration);
    ~FakePeerConnection() override;

    void addTrack(std::shared_ptr<LocalTrack> track) override;
    QCoro::Task<SessionDescription> createOffer(bool iceRestart) override;
    QCoro::Task<SessionDescription> createAnswer() override;
    QCoro::Task<> setLocalDescription(SessionDescription description) override;
    QCoro::Task<> setRemoteDescription(SessionDescription description) override;
    QCoro::Task<> addIceCandidate(IceCandidate candidate) override;
    void close() override;
    bool replaceVideoTrack(std::shared_ptr<LocalTrack> track) override;
    void setRenderers(FrameSink *local, FrameSink *remote) override
    {
        localRenderer = local;
        remoteRenderer = remote;
        ++rendererSets;
    }
    FrameSink *localRenderer = nullptr;
    FrameSink *remoteRenderer = nullptr;
    int rendererSets = 0;

    // The statistics each run gets (a set failure throws instead); the senders are the tracks,
    // the video's one encoding carrying the last cap written.
    QCoro::Task<QList<StatsReport>> statistics() override;
    QList<RtpSenderInfo> senders() const override;
    void setEncodings(int sender, const QList<RtpEncoding> &encodings) override;
    QList<StatsReport> stats;
    std::optional<QString> statsFailure;
    QList<qint64> videoCaps; // every cap written, in order
    // The tracks added, in order.
    QList<std::shared_ptr<LocalTrack>> tracks;

    // "track audio", "replace video", "offer", "offer restart", "answer", "local offer", "remote offer",
    // "ice <candidate>", in order. A remote SDP that does not begin with "v=0" does not parse.
    QStringList log;
    QJsonObject configuration;
    bool closed = false;
    int offers = 0;

private:
    std::shared_ptr<FakePeerCounts> m_counts;
};

class FakePeerFactory : public PeerConnectionFactory {
public:
    std::unique_ptr<PeerConnection> create(const QJsonObject &configuration) override;
    FakePeerConnection *last() const { return made.isEmpty() ? nullptr : made.last().data(); }

    QList<QPointer<FakePeerConnection>> made;
    std::shared_ptr<FakePeerCounts> counts = std::make_shared<FakePeerCounts>();
    int closed() const { return counts->closed; }
};

class FakeMediaSource : public QObject, public MediaSource {
    Q_OBJECT
public:
    QCoro::Task<std::shared_ptr<LocalStream>> getUserMedia(MediaRequest request) override;

    // While set, each acquisition waits for letGo() (or fails with `failure` when that is set).
    bool hold = false;
    std::optional<QString> failure;
    // Kinds of device this machine has none of ("audio", "video").
    QStringList absent;
    void letGo() { Q_EMIT released(); }
    bool waiting = false;
    int made = 0;
    int releasedStreams = 0;
    int stoppedTracks = 0;
    QList<MediaRequest> requests;

Q_SIGNALS:
    void released();
};

struct CallRecord {
    QStringList trail;
    int trailClears = 0;
    QStringList ring;    // "ring", "ringback", "stop"
    QStringList notices; // "incoming 5 Ann video", "over 5"
    QStringList toasts;
    int screenOpens = 0;
};

class RecordingTrail : public CallTrail {
public:
    explicit RecordingTrail(CallRecord &record) : m_record(record) {}
    void mark(const QString &step) override { m_record.trail << step; }
    void clear() override { ++m_record.trailClears; }

private:
    CallRecord &m_record;
};

class RecordingRing : public CallRing {
public:
    explicit RecordingRing(CallRecord &record) : m_record(record) {}
    void start(const QString &kind) override { m_record.ring << kind; }
    void stop() override { m_record.ring << QStringLiteral("stop"); }

private:
    CallRecord &m_record;
};

class RecordingNotices : public CallNotices {
public:
    explicit RecordingNotices(CallRecord &record) : m_record(record) {}
    void incomingCall(qint64 id, const QString &name, bool video) override
    {
        m_record.notices << QStringLiteral("incoming %1 %2 %3").arg(id).arg(name, video ? "video" : "voice");
    }
    void callOver(qint64 id) override { m_record.notices << QStringLiteral("over %1").arg(id); }

private:
    CallRecord &m_record;
};

class RecordingViews : public CallViews {
public:
    explicit RecordingViews(CallRecord &record) : m_record(record) {}
    void openScreen() override { ++m_record.screenOpens; }
    void toast(const QString &text) override { m_record.toasts << text; }

private:
    CallRecord &m_record;
};

// A system call UI that records what it was asked, each entry as the system would be given it:
// "show <uuid> <name> <handle>", "hide <uuid>", "start <uuid> <name> <handle>", "end <uuid>",
// "connected <uuid>". Its entries and events are the test's to set and send.
class RecordingKit : public CallKit {
public:
    void startCall(qint64 callId, const QString &name, qint64 peerId, bool video) override
    {
        note(QStringLiteral("start"), callId, name, peerId, video);
    }
    void showIncoming(qint64 callId, const QString &name, qint64 peerId, bool video) override
    {
        note(QStringLiteral("show"), callId, name, peerId, video);
    }
    void hideIncoming(qint64 callId) override { log << QStringLiteral("hide ") + callUuid(callId); }
    QCoro::Task<> endCall(qint64 callId) override
    {
        log << QStringLiteral("end ") + callUuid(callId);
        co_return;
    }
    void setCallConnected(qint64 callId) override { log << QStringLiteral("connected ") + callUuid(callId); }
    QCoro::Task<QList<Entry>> activeCalls() override { co_return entries; }
    void listen(std::function<void(const CallKitEvent &)> listener) override { m_listener = std::move(listener); }
    void send(const CallKitEvent &event)
    {
        if (m_listener)
            m_listener(event);
    }

    QStringList log;
    QList<SystemCallParams> given; // what showIncoming and startCall were given, in order
    QList<Entry> entries;

private:
    void note(const QString &what, qint64 callId, const QString &name, qint64 peerId, bool video)
    {
        const SystemCallParams params =
            systemCallParams(callId, name, peerId ? std::optional<qint64>(peerId) : std::nullopt, video);
        given << params;
        log << QStringLiteral("%1 %2 %3 %4").arg(what, params.id, params.nameCaller, params.handle);
    }
    std::function<void(const CallKitEvent &)> m_listener;
};

// Parts for a controller under test: the fakes above and the given clocks.
CallParts fakeCallParts(CallRecord &record, FakePeerFactory *&peers, FakeMediaSource *&media, CallTimings timings);

} // namespace quillmar::test
