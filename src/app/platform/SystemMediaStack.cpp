// The media module's entry: the stack of this build over GStreamer and Qt Multimedia.
#include "media/QtAudioPlayer.h"
#include "media/QtGifPlayer.h"
#include "media/QtVideoPlayer.h"
#include "platform/AudioOutputs.h"
#include "platform/GstMediaSource.h"
#include "platform/GstPeerConnection.h"
#include "platform/GstVoiceRecorder.h"
#include "platform/MediaStack.h"
#include "platform/QtCamera.h"
#include "platform/QtCameraFeed.h"
#include "platform/QtPositions.h"
#include "platform/QtSoundPlayer.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace quillmar {

namespace {

// Qt Multimedia's outputs: their ids are the sound server's names, not route kinds.
class QtAudioOutputs : public AudioOutputs {
public:
    QtAudioOutputs()
    {
        // Passes Qt's notice on as the base class's `changed`, so a listener that knows only
        // AudioOutputs hears of plugged and unplugged outputs.
        connect(&m_devices, &QMediaDevices::audioOutputsChanged, this, &AudioOutputs::changed);
    }
    QList<AudioOutputDevice> list() const override
    {
        // The outputs are asked for at each call and nothing is cached, so a caller that lists
        // again after `changed` gets the new set.
        QList<AudioOutputDevice> outputs;
        for (const QAudioDevice &device : QMediaDevices::audioOutputs())
            outputs << AudioOutputDevice{QString::fromUtf8(device.id()), device.description()};
        return outputs;
    }

private:
    // Held for its signal alone: the list itself comes from a static call, but the change notice
    // needs a live QMediaDevices.
    QMediaDevices m_devices;
};

// Holds no state of its own, so one instance can serve the whole process. The objects built here
// with make_unique are new at each call and belong to the caller.
class SystemMediaStack : public MediaStack {
public:
    std::unique_ptr<PeerConnectionFactory> peerConnections() override
    {
        return std::make_unique<GstPeerConnectionFactory>();
    }
    std::unique_ptr<MediaSource> systemMedia() override
    {
        // The capture devices are made together with the source, so two sources got from here do
        // not share them.
        return std::make_unique<GstMediaSource>(std::make_shared<SystemCaptureDevices>());
    }
    std::unique_ptr<VoiceRecorder> voiceRecorder() override { return std::make_unique<GstVoiceRecorder>(); }
    std::unique_ptr<AudioPlayer> audioPlayer() override { return std::make_unique<QtAudioPlayer>(); }
    std::unique_ptr<AudioOutputs> audioOutputs() override { return std::make_unique<QtAudioOutputs>(); }
    std::unique_ptr<VideoPlayer> videoPlayer(const QString &path) override
    {
        return std::make_unique<QtVideoPlayer>(path);
    }
    std::unique_ptr<GifPlayer> gifPlayer(const QString &path) override { return std::make_unique<QtGifPlayer>(path); }
    std::unique_ptr<SoundPlayer> soundPlayer() override { return makeQtSoundPlayer(); }
    std::unique_ptr<CameraFeed> cameraFeed() override { return makeQtCameraFeed(); }
    std::shared_ptr<CameraLayer> cameraLayer() override { return makeQtCameraLayer(); }
    std::shared_ptr<PositionSource> positions(const QString &desktopId) override
    {
        return makeQtPositions(desktopId);
    }
};

} // namespace

} // namespace quillmar

// Resolved by mediaStack() when the module is loaded.
extern "C" __attribute__((visibility("default"))) quillmar::MediaStack *quillmarMediaStack()
{
    // Built at the first call and kept by the module; later calls return the same pointer, which
    // the caller must not delete.
    static quillmar::SystemMediaStack stack;
    return &stack;
}
