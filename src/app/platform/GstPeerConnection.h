#pragma once
// The peer connection over GStreamer's webrtcbin and libnice. Opus and VP8 are sent; what
// arrives is decoded, the sound played on the default output (or dropped where there is none)
// and the video frames counted (the call screen draws them later).
//
// webrtcbin runs its work on its own threads: every callback is posted to the UI thread, and a
// callback still on its way when the connection closes is dropped there. Two things webrtcbin
// 1.22 lacks are done here: an ICE restart (libnice's stream is restarted and its new
// credentials written into the offer or the answer, and the local candidates are sent again),
// and noticing a vanished peer (with no RTP arriving for 3 s the connection reports
// disconnected, and connected once packets flow again).

#include "platform/PeerConnection.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

struct _GstPad;
struct _GstElement;

namespace quillmar {

struct GstPeerOptions {
    // Addresses libnice gathers on in place of the machine's own (it leaves loopback out).
    QStringList localAddresses;
    // Play the other side's sound nowhere.
    bool silent = false;
    std::chrono::milliseconds staleAfter{3000};
    // The video codec our offers carry: "VP8"; "H264" for tests of a side without VP8.
    QString offerVideoCodec = QStringLiteral("VP8");
};

class GstPeerConnection : public PeerConnection {
    Q_OBJECT
public:
    GstPeerConnection(const QJsonObject &configuration, GstPeerOptions options);
    ~GstPeerConnection() override;

    void addTrack(std::shared_ptr<LocalTrack> track) override;
    void trackChanged(const LocalTrack &track) override;
    bool replaceVideoTrack(std::shared_ptr<LocalTrack> track) override;
    void setRenderers(FrameSink *local, FrameSink *remote) override;
    void setTrackRenderer(const QString &trackId, FrameSink *sink) override;
    // webrtcbin 1.22 names the track of each msid after its transceiver ("webrtctransceiver0"),
    // and lets no one else name it: that name.
    QString offeredTrackId(const LocalTrack &track) const override;
    QCoro::Task<SessionDescription> createOffer(bool iceRestart) override;
    QCoro::Task<SessionDescription> createAnswer() override;
    QCoro::Task<> setLocalDescription(SessionDescription description) override;
    QCoro::Task<> setRemoteDescription(SessionDescription description) override;
    QCoro::Task<> addIceCandidate(IceCandidate candidate) override;
    void close() override;
    QStringList unmappedConfiguration() const override { return m_unmapped; }
    // webrtcbin's statistics under the W3C names, with our own frame counts (webrtcbin has none).
    QCoro::Task<QList<StatsReport>> statistics() override;
    // One encoding per sender; the video's maximum bitrate is its encoder's target bitrate.
    QList<RtpSenderInfo> senders() const override;
    void setEncodings(int sender, const QList<RtpEncoding> &encodings) override;
    // The video encoder's target bitrate now (the cap before the encoder is made; 0 without).
    qint64 videoBitrate() const;

    // Decoded frames of the other side so far, by kind ("audio", "video").
    int framesReceived(const QString &kind) const;
    // For tests: drop every packet that arrives (ICE checks still pass, as on a path that lost
    // its media).
    void setDropIncoming(bool drop);

    // Pipelines alive in this process.
    static int livePipelines();

    struct Shared; // what the GStreamer threads share with this object

private:
    // webrtcbin's own connection state, read together with whether packets arrive.
    Q_INVOKABLE void baseState(int state);
    QCoro::Task<SessionDescription> _create(bool offer);
    void _linkVideo(const QString &codec, int payload);
    void _processMicrophone(_GstElement *capture);
    void _linkTrack(const LocalTrack &track, _GstPad *sink, const QString &codec, int payload);
    QCoro::Task<> _setDescription(bool local, SessionDescription description);
    void _ensurePlaying();
    QList<unsigned> _streams() const;
    void _restartStreams();
    QString _withAgentCredentials(QString sdp) const;
    QString _withTrackIds(const QString &sdp) const;
    QCoro::Task<> _senderCaps();
    void _resendLocalCandidates();
    void _watch();
    _GstElement *_encoder() const; // a new reference, or null

    std::shared_ptr<Shared> m_shared;
    GstPeerOptions m_options;
    bool m_playing = false;
    bool m_closed = false;
    std::optional<QString> m_remoteUfrag;
    bool m_restartedForAnswer = false; // the next answer carries new credentials
    bool m_resend = false;             // send the local candidates again after the next local description
    bool m_readdRemote = false;        // add the known remote candidates again after the next remote one
    QList<IceCandidate> m_remoteCandidates;
    QStringList m_remoteMids;
    QStringList m_unmapped;
    // Video tracks whose sender pads are requested, linked once the codec is known.
    struct PendingVideo {
        _GstPad *sink = nullptr;
        std::shared_ptr<LocalTrack> track;
    };
    QList<PendingVideo> m_pendingVideo;
    std::shared_ptr<LocalTrack> m_videoTrack; // the first video track (the camera)
    QHash<const LocalTrack *, QString> m_offeredIds;
    QList<_GstPad *> m_senderPads; // held until close
    QStringList m_senderIds;  // the msid track id of each sender, in order (as m_senderKinds)
    QByteArray m_streamId;    // the msid stream id of every track of ours
    QString m_videoCodec = QStringLiteral("VP8");
    QString m_probeName;
    int m_videoPayload = 96;
    QStringList m_senderKinds;
    std::optional<qint64> m_videoCap;
    QTimer m_watch;
    PeerState m_baseState = PeerState::New;
    PeerState m_reported = PeerState::New;
    qint64 m_connectedSince = 0;
};

class GstPeerConnectionFactory : public PeerConnectionFactory {
public:
    explicit GstPeerConnectionFactory(GstPeerOptions options = {}) : m_options(std::move(options)) {}
    std::unique_ptr<PeerConnection> create(const QJsonObject &configuration) override;

private:
    GstPeerOptions m_options;
};

} // namespace quillmar
