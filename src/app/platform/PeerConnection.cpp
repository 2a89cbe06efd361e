#include "platform/PeerConnection.h"

namespace quillmar {

QJsonObject candidateInit(const IceCandidate &candidate)
{
    QJsonObject init{{QStringLiteral("candidate"), candidate.candidate}};
    if (candidate.sdpMid)
        init.insert(QStringLiteral("sdpMid"), *candidate.sdpMid);
    if (candidate.sdpMLineIndex)
        init.insert(QStringLiteral("sdpMLineIndex"), *candidate.sdpMLineIndex);
    return init;
}

IceCandidate candidateOf(const QJsonObject &init)
{
    IceCandidate found{init.value(QStringLiteral("candidate")).toString(), std::nullopt, std::nullopt};
    if (init.value(QStringLiteral("sdpMid")).isString())
        found.sdpMid = init.value(QStringLiteral("sdpMid")).toString();
    if (init.value(QStringLiteral("sdpMLineIndex")).isDouble())
        found.sdpMLineIndex = init.value(QStringLiteral("sdpMLineIndex")).toInt();
    return found;
}

QList<std::shared_ptr<LocalTrack>> LocalStream::tracksOf(const QString &kind) const
{
    QList<std::shared_ptr<LocalTrack>> found;
    for (const auto &track : tracks) {
        if (track->kind == kind)
            found.append(track);
    }
    return found;
}

bool LocalStream::lacks(const QString &kind) const
{
    for (const MissingDevice &device : missing) {
        if (device.kind == kind)
            return true;
    }
    return false;
}

std::shared_ptr<LocalTrack> silentMicrophone()
{
    auto track = std::make_shared<LocalTrack>();
    track->kind = QStringLiteral("audio");
    track->id = QStringLiteral("audio-silence");
    track->source = QStringLiteral("silence");
    // Built like a microphone's capture, without the processing.
    track->capture = QStringLiteral("audiotestsrc is-live=true wave=silence");
    return track;
}

QCoro::Task<std::shared_ptr<LocalStream>> TestMediaSource::getUserMedia(MediaRequest request)
{
    auto stream = std::make_shared<LocalStream>();
    const auto add = [&](const QString &kind) {
        auto track = std::make_shared<LocalTrack>();
        track->kind = kind;
        track->id = kind + QStringLiteral("0");
        track->source = QStringLiteral("test");
        stream->tracks.append(track);
    };
    if (request.audio)
        add(QStringLiteral("audio"));
    if (request.video)
        add(QStringLiteral("video"));
    co_return stream;
}

namespace {
QString whyText(MediaDeviceError::Why why)
{
    switch (why) {
    case MediaDeviceError::Why::absent:
        return QStringLiteral("NotFoundError: ");
    case MediaDeviceError::Why::busy:
        return QStringLiteral("NotReadableError: ");
    case MediaDeviceError::Why::refused:
        return QStringLiteral("NotAllowedError: permission denied: ");
    }
    return {};
}
} // namespace

MediaDeviceError::MediaDeviceError(Why why, const QString &what, QString kind)
    : PeerError((whyText(why) + what).toStdString()), m_why(why), m_kind(std::move(kind))
{
}

QString peerStateName(PeerState state)
{
    switch (state) {
    case PeerState::New:
        return QStringLiteral("new");
    case PeerState::Connecting:
        return QStringLiteral("connecting");
    case PeerState::Connected:
        return QStringLiteral("connected");
    case PeerState::Disconnected:
        return QStringLiteral("disconnected");
    case PeerState::Failed:
        return QStringLiteral("failed");
    case PeerState::Closed:
        return QStringLiteral("closed");
    }
    return {};
}

} // namespace quillmar
