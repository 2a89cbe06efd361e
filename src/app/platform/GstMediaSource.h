#pragma once
// The microphone and the camera, captured inside the peer connection's pipeline: this source
// picks the devices and checks they can be had, and hands out tracks that carry each device's
// GStreamer description. The microphone goes through webrtcdsp (echo cancellation against the
// played sound, noise suppression, gain control); the camera is asked for 640×480 at 24 fps.
//
// A camera is held by one track at a time: an acquisition that finds its camera still held (a
// call's release not yet done) waits for it, up to a bound, and then reports it busy.

#include "platform/PeerConnection.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmar {

struct CaptureDevice {
    QString id;      // stable within the process: "/dev/video0", a PipeWire or PulseAudio name
    QString kind;    // "audio" or "video"
    QString capture; // the GStreamer source description ("v4l2src device=/dev/video0")
};

// Which capture devices exist and whether one can be opened now. Linux: GStreamer's device
// monitor; tests: test sources.
class CaptureDevices {
public:
    virtual ~CaptureDevices() = default;
    // The devices of a kind, the preferred (default, front) one first.
    virtual QList<CaptureDevice> list(const QString &kind) = 0;
    // Why the device cannot be had now, or nothing when it can.
    virtual std::optional<MediaDeviceError::Why> check(const CaptureDevice &) { return std::nullopt; }
};

// PipeWire's or PulseAudio's default microphone and the V4L2 cameras.
class SystemCaptureDevices : public CaptureDevices {
public:
    QList<CaptureDevice> list(const QString &kind) override;
    std::optional<MediaDeviceError::Why> check(const CaptureDevice &device) override;
};

class GstMediaSource : public MediaSource {
public:
    explicit GstMediaSource(std::shared_ptr<CaptureDevices> devices,
                            std::chrono::milliseconds cameraWait = std::chrono::milliseconds(3000));
    QCoro::Task<std::shared_ptr<LocalStream>> getUserMedia(MediaRequest request) override;

    // Cameras held by a live track in this process.
    static QStringList heldCameras();

private:
    std::shared_ptr<CaptureDevices> m_devices;
    std::chrono::milliseconds m_cameraWait;
};

} // namespace quillmar
