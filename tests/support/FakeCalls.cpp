/*
 * The peer connection does no networking: its calls write to lists and answer with fixed
 * descriptions, while closes and deletions are counted in an object shared with the factory. The
 * media source builds streams of plain tracks, which report releases and stops back to it.
 * fakeCallParts joins both with the recording doubles in one CallParts, which owns them, and hands
 * the test raw pointers to the two it steers.
 */
#include "support/FakeCalls.h"

#include <QCoro/QCoroSignal>

namespace quillmar::test {

FakePeerConnection::FakePeerConnection(std::shared_ptr<FakePeerCounts> counts, QJsonObject configuration)
    : configuration(std::move(configuration)), m_counts(std::move(counts))
{
}

FakePeerConnection::~FakePeerConnection()
{
    ++m_counts->destroyed;
}

void FakePeerConnection::addTrack(std::shared_ptr<LocalTrack> track)
{
    log << QStringLiteral("track ") + track->kind;
    tracks << track;
}

bool FakePeerConnection::replaceVideoTrack(std::shared_ptr<LocalTrack> track)
{
    // Only the first video track is swapped, in its place, so the order of the senders stays the
    // same. The old track is not stopped here, and with no video track nothing is logged.
    for (auto &sent : tracks) {
        if (sent->kind == QLatin1String("video")) {
            log << QStringLiteral("replace video");
            sent = track;
            return true;
        }
    }
    return false;
}

QCoro::Task<SessionDescription> FakePeerConnection::createOffer(bool iceRestart)
{
    // Raised before the text is built, so the first offer reads "v=0 offer 1" and a following
    // restart "v=0 offer 2", which lets a test tell them apart.
    ++offers;
    log << (iceRestart ? QStringLiteral("offer restart") : QStringLiteral("offer"));
    co_return SessionDescription{QStringLiteral("offer"), QStringLiteral("v=0 offer %1").arg(offers)};
}

QCoro::Task<SessionDescription> FakePeerConnection::createAnswer()
{
    log << QStringLiteral("answer");
    co_return SessionDescription{QStringLiteral("answer"), QStringLiteral("v=0 answer")};
}

QCoro::Task<> FakePeerConnection::setLocalDescription(SessionDescription description)
{
    log << QStringLiteral("local ") + description.type;
    co_return;
}

QCoro::Task<> FakePeerConnection::setRemoteDescription(SessionDescription description)
{
    // Thrown before logging, so a rejected description leaves no "remote" entry.
    if (!description.sdp.startsWith(QLatin1String("v=0")))
        throw PeerError("the remote description does not parse");
    log << QStringLiteral("remote ") + description.type;
    co_return;
}

QCoro::Task<> FakePeerConnection::addIceCandidate(IceCandidate candidate)
{
    log << QStringLiteral("ice ") + candidate.candidate;
    co_return;
}

void FakePeerConnection::close()
{
    // Closing twice counts once.
    if (!closed)
        ++m_counts->closed;
    closed = true;
}

QCoro::Task<QList<StatsReport>> FakePeerConnection::statistics()
{
    if (statsFailure)
        throw PeerError(statsFailure->toStdString());
    // A copy: g++ 12 moves a member named in co_return.
    QList<StatsReport> reports = stats;
    co_return reports;
}

QList<RtpSenderInfo> FakePeerConnection::senders() const
{
    QList<RtpSenderInfo> list;
    for (const auto &track : tracks) {
        // After caps of 500000 and then 300000 were written, a video sender reports 300000; audio
        // senders never take a cap.
        RtpSenderInfo sender{track->kind, {RtpEncoding{}}};
        if (track->kind == QLatin1String("video") && !videoCaps.isEmpty())
            sender.encodings.first().maxBitrate = videoCaps.last();
        list << sender;
    }
    return list;
}

void FakePeerConnection::setEncodings(int sender, const QList<RtpEncoding> &encodings)
{
    // The index follows the order of tracks, as in senders(). A bad index, an audio sender, an
    // empty list or a first encoding without a cap is ignored, and later encodings are not looked
    // at.
    if (sender >= 0 && sender < tracks.size() && tracks[sender]->kind == QLatin1String("video") && !encodings.isEmpty() &&
        encodings.first().maxBitrate)
        videoCaps << *encodings.first().maxBitrate;
}

std::unique_ptr<PeerConnection> FakePeerFactory::create(const QJsonObject &configuration)
{
    auto made = std::make_unique<FakePeerConnection>(counts, configuration);
    // The local variable hides the member of the same name, hence this->. The list holds guarded
    // pointers that turn null once the caller deletes the connection, so last() can be null even
    // after a create.
    this->made.append(made.get());
    return made;
}

namespace {

class CountedStream : public LocalStream {
public:
    explicit CountedStream(FakeMediaSource &source) : m_source(&source) {}
    void release() override
    {
        // Releasing a stream of two running tracks twice gives one released stream and two stopped
        // tracks, since both levels remember what was counted. If the source is already gone,
        // tracks are still marked stopped but nothing is counted.
        if (m_source && !m_released)
            ++m_source->releasedStreams;
        m_released = true;
        for (const auto &track : tracks)
            stopTrack(*track);
    }
    void stopTrack(LocalTrack &track) override
    {
        if (!track.stopped && m_source)
            ++m_source->stoppedTracks;
        track.stopped = true;
    }

private:
    QPointer<FakeMediaSource> m_source;
    bool m_released = false;
};

} // namespace

QCoro::Task<std::shared_ptr<LocalStream>> FakeMediaSource::getUserMedia(MediaRequest request)
{
    QPointer<FakeMediaSource> self(this);
    requests << request;
    if (hold) {
        waiting = true;
        co_await qCoro(this, &FakeMediaSource::released);
        if (self)
            waiting = false;
    }
    // Looked at after the hold, so a test can set the failure while a request waits and then let
    // it go.
    if (failure)
        throw std::runtime_error(failure->toStdString());
    for (const QString &kind : std::as_const(absent)) {
        // A missing device fails the request only if that kind was asked for and goOnWithout is
        // off: with "video" absent, an audio-only request passes. The throw comes before made is
        // raised.
        if (!request.goOnWithout && (kind == QLatin1String("audio") ? request.audio : request.video))
            throw MediaDeviceError(MediaDeviceError::Why::absent, QStringLiteral("none"), kind);
    }
    auto stream = std::make_shared<CountedStream>(*this);
    ++made;
    for (const QString &kind : {QStringLiteral("audio"), QStringLiteral("video")}) {
        if ((kind == QLatin1String("video") && !request.video) || (kind == QLatin1String("audio") && !request.audio))
            continue;
        if (absent.contains(kind)) {
            stream->missing.append({kind, MediaDeviceError::Why::absent});
            // An absent microphone is listed as missing but still gets a silent track, so the
            // stream keeps an audio track; an absent camera leaves no track at all.
            if (kind == QLatin1String("audio"))
                stream->tracks.append(silentMicrophone());
            continue;
        }
        auto track = std::make_shared<LocalTrack>();
        track->kind = kind;
        // The stream's number makes ids differ between acquisitions: "audio1" and "video1", then
        // "audio2".
        track->id = kind + QString::number(made);
        track->source = QStringLiteral("test");
        stream->tracks.append(track);
    }
    co_return stream;
}

CallParts fakeCallParts(CallRecord &record, FakePeerFactory *&peers, FakeMediaSource *&media, CallTimings timings)
{
    CallParts parts;
    auto peerFactory = std::make_unique<FakePeerFactory>();
    // Taken before the move, which leaves the local pointer null. It is valid only as long as the
    // factory lives in the parts or with whoever takes them over.
    peers = peerFactory.get();
    parts.peers = std::move(peerFactory);
    auto source = std::make_unique<FakeMediaSource>();
    media = source.get();
    parts.media = std::move(source);
    // The four recording doubles keep a reference to the record, so it must outlive the parts.
    parts.trail = std::make_unique<RecordingTrail>(record);
    parts.ring = std::make_unique<RecordingRing>(record);
    parts.notices = std::make_unique<RecordingNotices>(record);
    parts.views = std::make_unique<RecordingViews>(record);
    parts.timings = timings;
    return parts;
}

} // namespace quillmar::test
