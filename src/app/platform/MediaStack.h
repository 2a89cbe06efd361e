#pragma once
// The system's media stack: calls over GStreamer's WebRTC, the microphone and the cameras, the
// voice recorder, the players and the camera capture over Qt Multimedia, and the device's
// position over Qt Positioning. It lives in a module
// of its own (libquillmar-media.so, beside libquillmar-core.so) that nothing links into the
// program: it is loaded the first time one of its parts is used, so a session that plays, records
// and calls nothing never maps GStreamer, Qt Multimedia, libnice or their dependencies.
//
// The deferred makers below hand out stand-ins that load the module at their first real
// operation (not when they are made), for the objects a screen or a service makes up front.

#include <QString>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmar {

class AudioOutputs;
class AudioPlayer;
class CameraFeed;
class CameraLayer;
class GifPlayer;
class MediaSource;
class PositionSource;
class PeerConnectionFactory;
class SoundPlayer;
class VideoPlayer;
class VoiceRecorder;

class MediaStack {
public:
    virtual ~MediaStack() = default;

    virtual std::unique_ptr<PeerConnectionFactory> peerConnections() = 0;
    // PipeWire's or PulseAudio's default microphone and the V4L2 cameras.
    virtual std::unique_ptr<MediaSource> systemMedia() = 0;
    // The recorder over the system's microphone.
    virtual std::unique_ptr<VoiceRecorder> voiceRecorder() = 0;
    virtual std::unique_ptr<AudioPlayer> audioPlayer() = 0;
    // The audio output devices, watched for changes.
    virtual std::unique_ptr<AudioOutputs> audioOutputs() = 0;
    virtual std::unique_ptr<VideoPlayer> videoPlayer(const QString &path) = 0;
    virtual std::unique_ptr<GifPlayer> gifPlayer(const QString &path) = 0;
    // Short sounds on the default output, and the default camera as a feed of pictures.
    virtual std::unique_ptr<SoundPlayer> soundPlayer() = 0;
    virtual std::unique_ptr<CameraFeed> cameraFeed() = 0;
    // The cameras: quick videos, and the file picker's photos and videos.
    virtual std::shared_ptr<CameraLayer> cameraLayer() = 0;
    // Where the device is, over the host's geolocation service (see Positions.h).
    virtual std::shared_ptr<PositionSource> positions(const QString &desktopId) = 0;
};

// The module could not be loaded (missing, or one of its libraries is); the text says why.
class MediaStackMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the module on the first call and keeps it for the process. Throws MediaStackMissing.
MediaStack &mediaStack();
// Whether the module was loaded in this process.
bool mediaStackLoaded();

// Stand-ins that load the module at their first operation.
std::unique_ptr<MediaSource> deferredSystemMedia();
std::unique_ptr<AudioPlayer> deferredAudioPlayer();
std::unique_ptr<VoiceRecorder> deferredVoiceRecorder();

} // namespace quillmar
