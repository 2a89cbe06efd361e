#pragma once
// The WebRTC peer connection of a call and the local media it sends, as the call controller sees
// them. The Linux implementation runs GStreamer's webrtcbin over libnice (GstPeerConnection);
// tests use a fake. Every callback arrives on the UI thread, and none arrives after close().

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmar {

class FrameSink;

struct SessionDescription {
    QString type; // "offer" or "answer"
    QString sdp;
};

struct IceCandidate {
    QString candidate;
    std::optional<QString> sdpMid;
    std::optional<int> sdpMLineIndex;
};

// A candidate as JSON in the W3C RTCIceCandidateInit shape: "candidate", with "sdpMid" and
// "sdpMLineIndex" when known; and back, leaving out a field of the wrong type.
QJsonObject candidateInit(const IceCandidate &candidate);
IceCandidate candidateOf(const QJsonObject &init);

enum class PeerState { New, Connecting, Connected, Disconnected, Failed, Closed };

// A failure of the WebRTC stack. Its text never holds an SDP or a credential.
class PeerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A capture device that cannot be had, by why: none there, held by someone else, or the
// person or the system refused it. Its text says so in the words the controller reads.
class MediaDeviceError : public PeerError {
public:
    enum class Why { absent, busy, refused };
    // `kind`: "audio" or "video", the device it is about.
    MediaDeviceError(Why why, const QString &what, QString kind = {});
    Why why() const { return m_why; }
    const QString &kind() const { return m_kind; }

private:
    Why m_why;
    QString m_kind;
};

// One local track: "audio" or "video". A disabled track keeps sending (silence, black frames).
struct LocalTrack {
    QString kind;
    QString id;
    bool enabled = true;
    // What produces it: "test" for the generated tone and picture, "silence" for the stand-in of a
    // missing microphone, else "device".
    QString source;
    // The capture's GStreamer description for a device track ("pulsesrc ! ...", "v4l2src ...").
    QString capture;
    QString deviceId; // the device it holds (a camera is held by one track at a time)
    bool stopped = false;
};

// A device the stream goes without, and why.
struct MissingDevice {
    QString kind; // "audio" or "video"
    MediaDeviceError::Why why = MediaDeviceError::Why::absent;
};

class LocalStream {
public:
    virtual ~LocalStream() = default;
    QList<std::shared_ptr<LocalTrack>> tracks;
    // What was asked for and could not be had (only with MediaRequest::goOnWithout).
    QList<MissingDevice> missing;
    bool lacks(const QString &kind) const;
    QList<std::shared_ptr<LocalTrack>> tracksOf(const QString &kind) const;
    // Stops every track; the stream makes nothing afterwards.
    virtual void release() {}
    // Moves the video to the next camera; false (and nothing changes) when there is no other.
    virtual QCoro::Task<bool> switchCamera() { co_return false; }
    // Stops one track: its device is let go. Safe to call twice.
    virtual void stopTrack(LocalTrack &track) { track.stopped = true; }
    void removeTrack(const std::shared_ptr<LocalTrack> &track) { tracks.removeAll(track); }
};

struct MediaRequest {
    bool audio = true;
    bool video = false;
    bool front = true; // the first camera ("user"), else the next one ("environment")
    // Echo cancellation, noise suppression and gain control on the microphone.
    bool processing = true;
    // The camera of the track the new one replaces: it is let go as the new one starts, so the
    // acquisition does not wait for it.
    QString replacing;
    // A call goes on without a device that is not there: a missing microphone is stood in for by
    // silence (the call still carries sound both ways), a camera that is missing or held by
    // another program is left out. The stream's `missing` names them; every other failure throws.
    bool goOnWithout = false;
};

// The stand-in of a missing microphone: a track of silence.
std::shared_ptr<LocalTrack> silentMicrophone();

// Where the microphone and camera come from.
class MediaSource {
public:
    virtual ~MediaSource() = default;
    // Throws (a PeerError, or the device's refusal) when the media cannot be had.
    virtual QCoro::Task<std::shared_ptr<LocalStream>> getUserMedia(MediaRequest request) = 0;
};

// A generated tone and, for video, a moving test picture.
class TestMediaSource : public MediaSource {
public:
    QCoro::Task<std::shared_ptr<LocalStream>> getUserMedia(MediaRequest request) override;
};

// One report of the connection's statistics, as the W3C statistics model names them: `type`
// ("inbound-rtp", "candidate-pair", ...) and the values by their camel-case names
// ("packetsLost", "candidateType", ...). Keys the stack does not give are absent.
struct StatsReport {
    QString id;
    QString type;
    QJsonObject values;
};

// One encoding of a sender; the stack fills what it knows.
struct RtpEncoding {
    std::optional<qint64> maxBitrate; // bits per second
};

// A sender of the connection: the kind of its track and its encodings.
struct RtpSenderInfo {
    QString trackKind; // "audio" or "video"
    QList<RtpEncoding> encodings;
};

class PeerConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PeerConnection() override = default;

    virtual void addTrack(std::shared_ptr<LocalTrack> track) = 0;
    // The track's enabled flag changed.
    virtual void trackChanged(const LocalTrack &) {}
    // Puts `track` in place of the video track being sent; false when no video is sent.
    virtual bool replaceVideoTrack(std::shared_ptr<LocalTrack>) { return false; }
    // Where the own camera's and the other side's frames go (either may be null).
    virtual void setRenderers(FrameSink * /*local*/, FrameSink * /*remote*/) {}
    // The pictures of one video track of the other side (named as remoteTrackId names it) go to
    // `sink` in place of the remote renderer; null drops them. Tracks given none follow the
    // remote renderer.
    virtual void setTrackRenderer(const QString & /*trackId*/, FrameSink * /*sink*/) {}
    // The id an added track carries in this connection's offers (the track id of its msid);
    // empty when the stack gives none.
    virtual QString offeredTrackId(const LocalTrack &) const { return {}; }
    // With iceRestart, the offer carries fresh ICE credentials.
    virtual QCoro::Task<SessionDescription> createOffer(bool iceRestart) = 0;
    virtual QCoro::Task<SessionDescription> createAnswer() = 0;
    virtual QCoro::Task<> setLocalDescription(SessionDescription description) = 0;
    // Throws a PeerError when the SDP does not parse.
    virtual QCoro::Task<> setRemoteDescription(SessionDescription description) = 0;
    virtual QCoro::Task<> addIceCandidate(IceCandidate candidate) = 0;
    // Ends the connection; no callback arrives afterwards. Safe to call twice.
    virtual void close() = 0;
    // Configuration keys the stack had no place for (names only, never values).
    virtual QStringList unmappedConfiguration() const { return {}; }
    // The statistics of the connection now. Throws a PeerError when the stack gives none.
    virtual QCoro::Task<QList<StatsReport>> statistics() { co_return QList<StatsReport>{}; }
    // The senders in order, and their encodings written back (by the sender's place). Writing
    // throws a PeerError when the stack refuses the parameters.
    virtual QList<RtpSenderInfo> senders() const { return {}; }
    virtual void setEncodings(int /*sender*/, const QList<RtpEncoding> & /*encodings*/) {}

Q_SIGNALS:
    void localCandidate(const quillmar::IceCandidate &candidate);
    void remoteTrack(const QString &kind, int streams);
    // The same arrival with the track's id: the track id of its msid in the remote description,
    // else its m-line's mid.
    void remoteTrackId(const QString &kind, const QString &trackId);
    void connectionState(quillmar::PeerState state);
    // Names as the W3C model spells them without their prefix: "Checking", "Connected", ...
    void iceConnectionState(const QString &state);
    void gatheringState(const QString &state);
};

class PeerConnectionFactory {
public:
    virtual ~PeerConnectionFactory() = default;
    // `configuration` holds "iceServers", "sdpSemantics", "bundlePolicy", "rtcpMuxPolicy",
    // "iceCandidatePoolSize" and "continualGatheringPolicy".
    virtual std::unique_ptr<PeerConnection> create(const QJsonObject &configuration) = 0;
};

QString peerStateName(PeerState state);

} // namespace quillmar
