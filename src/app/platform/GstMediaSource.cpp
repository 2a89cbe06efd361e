/*
 * Turns a request for microphone and camera into a stream of tracks, each carrying the text of a
 * GStreamer source chain. The devices come from a CaptureDevices object that lists candidates and
 * checks whether one can be had. Cameras in use are counted in one process-wide table: granting a
 * track adds to it, and stopping the track takes away again. A request for a held camera waits a
 * limited time for that. What cannot be had is either noted as missing in the stream or thrown as
 * an error, as the request wishes.
 */
#include "platform/GstMediaSource.h"

#include "platform/GstInit.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quillmar {

namespace {

// Cameras held, with how many live tracks hold each (a restarted camera is held by the new track
// before the old one lets go).
QHash<QString, int> &held()
{
    // Shared by all sources and streams and not locked, so its users must stay on one thread.
    static QHash<QString, int> cameras;
    return cameras;
}

void hold(const QString &camera)
{
    // A camera not yet in the table starts from 0.
    ++held()[camera];
}

void letGo(const QString &camera)
{
    auto found = held().find(camera);
    // Entries are removed at zero, so being in the table means being held. When a restart raises a
    // camera from 1 to 2, stopping the old track brings it back to 1 and the camera stays held.
    if (found != held().end() && --*found <= 0)
        held().erase(found);
}

// The microphone's chain after its source: the processing works on 48 kHz mono 16-bit.
QString microphoneChain(const QString &source, bool processing)
{
    QString chain = source + QStringLiteral(" ! audioconvert ! audioresample ! capsfilter caps=\"audio/x-raw,format=S16LE,rate=48000,channels=1\"");
    // Placed after the caps filter, so that it receives the fixed format.
    if (processing)
        chain += QStringLiteral(" ! webrtcdsp echo-cancel=true noise-suppression=true gain-control=true");
    return chain;
}

QString cameraChain(const QString &source)
{
    return source + QStringLiteral(" ! videoconvert ! videoscale ! videorate ! capsfilter caps=\"video/x-raw,width=640,height=480,framerate=24/1\"");
}

// A stream whose live video tracks each account for one hold on their camera. Destroying it gives
// the holds back.
class DeviceStream : public LocalStream {
public:
    DeviceStream(std::shared_ptr<CaptureDevices> devices) : m_devices(std::move(devices)) {}
    ~DeviceStream() override { release(); }

    void release() override
    {
        for (const auto &track : tracks)
            stopTrack(*track);
    }
    void stopTrack(LocalTrack &track) override
    {
        // The stopped flag makes repeated calls harmless: stopTrack, then release, then the
        // destructor lower the count just once.
        if (!track.stopped && track.kind == QLatin1String("video"))
            letGo(track.deviceId);
        track.stopped = true;
    }
    // Moves the first video track to the next camera in the list, wrapping around. It returns
    // false and leaves the track as it was when that camera cannot be had.
    QCoro::Task<bool> switchCamera() override
    {
        const QList<std::shared_ptr<LocalTrack>> video = tracksOf(QStringLiteral("video"));
        if (video.isEmpty())
            co_return false;
        LocalTrack &track = *video.first();
        const QList<CaptureDevice> cameras = m_devices->list(QStringLiteral("video"));
        qsizetype at = -1;
        for (qsizetype i = 0; i < cameras.size(); ++i) {
            // The position stays -1 if the track's camera has since vanished from the list.
            if (cameras[i].id == track.deviceId)
                at = i;
        }
        if (cameras.size() < 2 || at < 0)
            co_return false; // one camera: nothing to switch to
        // With three cameras and the last in use, (2 + 1) % 3 gives 0, the first one. Only this
        // neighbour is tried.
        const CaptureDevice &next = cameras[(at + 1) % cameras.size()];
        // A value from check is the reason for a refusal, so a filled one counts as true here. The
        // table is asked first, which spares opening a held camera.
        if (held().contains(next.id) || m_devices->check(next))
            co_return false;
        // The old name is let go before it is overwritten. The hold and deviceId must change
        // together, since stopTrack later lets go of whatever deviceId names.
        letGo(track.deviceId);
        hold(next.id);
        track.deviceId = next.id;
        track.capture = cameraChain(next.capture);
        co_return true;
    }

private:
    std::shared_ptr<CaptureDevices> m_devices;
};

const char *noneText(const QString &kind)
{
    return kind == QLatin1String("audio") ? "no microphone" : "no camera";
}

} // namespace

GstMediaSource::GstMediaSource(std::shared_ptr<CaptureDevices> devices, std::chrono::milliseconds cameraWait)
    : m_devices(std::move(devices)), m_cameraWait(cameraWait)
{
}

QStringList GstMediaSource::heldCameras()
{
    return held().keys();
}

// Handles sound first, then video. If the video part throws, the unfinished stream is destroyed
// along with the tracks it already had.
QCoro::Task<std::shared_ptr<LocalStream>> GstMediaSource::getUserMedia(MediaRequest request)
{
    auto stream = std::make_shared<DeviceStream>(m_devices);
    std::shared_ptr<CaptureDevices> devices = m_devices;
    // Without the device: left out (or stood in for) when the request allows it, else an error.
    const auto without = [&](const QString &kind, MediaDeviceError::Why why, const QString &what) {
        // A missing device of either kind can be passed over, a busy one only if it is the camera.
        // A refused device throws even when the request would go on without it.
        const bool goesOn = request.goOnWithout &&
                            (why == MediaDeviceError::Why::absent ||
                             (why == MediaDeviceError::Why::busy && kind == QLatin1String("video")));
        if (!goesOn)
            throw MediaDeviceError(why, what, kind);
        stream->missing.append({kind, why});
        // Sound gets a silent track in place of the microphone; for video the stream simply has no
        // track.
        if (kind == QLatin1String("audio"))
            stream->tracks.append(silentMicrophone());
    };
    if (request.audio) {
        const QList<CaptureDevice> microphones = devices->list(QStringLiteral("audio"));
        // The first microphone that can be had; else the first one's reason.
        std::optional<CaptureDevice> usable;
        std::optional<MediaDeviceError::Why> first;
        for (const CaptureDevice &candidate : microphones) {
            // With the system's devices, a PipeWire source that fails its check is followed by a
            // try of the PulseAudio one.
            const auto why = devices->check(candidate);
            if (!why) {
                usable = candidate;
                break;
            }
            // Set in the first failing round, so it holds a value whenever the list was not empty
            // and nothing was usable. The dereference below relies on that.
            if (!first)
                first = why;
        }
        if (microphones.isEmpty()) {
            without(QStringLiteral("audio"), MediaDeviceError::Why::absent, QString::fromLatin1(noneText(QStringLiteral("audio"))));
        } else if (!usable) {
            without(QStringLiteral("audio"), *first, QStringLiteral("the microphone"));
        } else {
            const CaptureDevice &microphone = *usable;
            auto track = std::make_shared<LocalTrack>();
            track->kind = QStringLiteral("audio");
            track->id = QStringLiteral("audio-") + microphone.id;
            track->source = QStringLiteral("device");
            track->deviceId = microphone.id;
            track->capture = microphoneChain(microphone.capture, request.processing);
            stream->tracks.append(track);
        }
    }
    if (request.video) {
        const QList<CaptureDevice> cameras = devices->list(QStringLiteral("video"));
        if (cameras.isEmpty()) {
            without(QStringLiteral("video"), MediaDeviceError::Why::absent, QString::fromLatin1(noneText(QStringLiteral("video"))));
            co_return stream;
        }
        // "user" is the first camera, "environment" the next (the only one when there is one).
        const CaptureDevice camera = cameras.value(request.front ? 0 : 1, cameras.first());
        // Held by a release still running: wait for it, bounded.
        QElapsedTimer waited;
        waited.start();
        // A track being restarted on its own camera must not wait: the old track keeps its hold
        // until the new one exists, so waiting would only use up the time limit.
        const bool replacing = request.replacing == camera.id;
        // Looks again every 50 ms without blocking the thread, so the release it waits for can
        // run. A wait of 0 gives up at once.
        while (!replacing && held().contains(camera.id) && waited.elapsed() < m_cameraWait.count()) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(std::chrono::milliseconds(50));
            co_await tick;
        }
        std::optional<MediaDeviceError::Why> why;
        QString what = QStringLiteral("the camera");
        // Still held after the wait: reported as busy without trying the device.
        if (!replacing && held().contains(camera.id)) {
            why = MediaDeviceError::Why::busy;
            what = QStringLiteral("the camera is in use");
        } else {
            why = devices->check(camera);
        }
        if (why) {
            without(QStringLiteral("video"), *why, what);
            co_return stream;
        }
        auto track = std::make_shared<LocalTrack>();
        track->kind = QStringLiteral("video");
        track->id = QStringLiteral("video-") + camera.id;
        track->source = QStringLiteral("device");
        track->deviceId = camera.id;
        track->capture = cameraChain(camera.capture);
        // Taken only once nothing can fail any more. There is no suspension between the last look
        // at the table and this line, so two requests on the same thread cannot both get the
        // camera.
        hold(camera.id);
        stream->tracks.append(track);
    }
    co_return stream;
}

// ---- the system's devices ---------------------------------------------------------------------

QList<CaptureDevice> SystemCaptureDevices::list(const QString &kind)
{
    ensureGstreamer();
    QList<CaptureDevice> found;
    const bool audio = kind == QLatin1String("audio");
    if (audio) {
        // The sound server's default source; PipeWire first, PulseAudio (or PipeWire's Pulse
        // service) otherwise.
        if (GstElementFactory *pipewire = gst_element_factory_find("pipewiresrc")) {
            // The lookup returns a reference to give back. It shows only that the plugin is
            // installed; whether the sound server answers is left to check.
            gst_object_unref(pipewire);
            found.append({QStringLiteral("pipewire-default"), kind, QStringLiteral("pipewiresrc")});
        }
        if (GstElementFactory *pulse = gst_element_factory_find("pulsesrc")) {
            gst_object_unref(pulse);
            found.append({QStringLiteral("pulse-default"), kind, QStringLiteral("pulsesrc")});
        }
        return found;
    }
    // The V4L2 nodes that capture video, in order (a camera also has metadata nodes, which
    // do not). A node this process may not open is listed: opening it then says it is refused.
    for (int n = 0; n < 64; ++n) {
        const QString node = QStringLiteral("/dev/video%1").arg(n);
        const QByteArray path = node.toLocal8Bit();
        if (::access(path.constData(), F_OK) != 0)
            continue;
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) {
            v4l2_capability caps{};
            const bool queried = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
            ::close(fd);
            // One device can have several nodes. "capabilities" describes the device as a whole
            // and "device_caps" this node, so a metadata node is recognised only by the latter,
            // where the driver supplies it.
            const quint32 own = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            // A node that opens but does not answer the query stays in the list.
            if (queried && !(own & V4L2_CAP_VIDEO_CAPTURE))
                continue;
        }
        found.append({node, kind, QStringLiteral("v4l2src device=%1").arg(node)});
    }
    return found;
}

// Returns nothing when the device can be had, else the reason why not.
std::optional<MediaDeviceError::Why> SystemCaptureDevices::check(const CaptureDevice &device)
{
    if (device.kind == QLatin1String("video")) {
        // Opening is the whole test for a camera; no format is set and no picture is taken.
        const int fd = ::open(device.id.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM)
                return MediaDeviceError::Why::refused;
            if (errno == EBUSY)
                return MediaDeviceError::Why::busy;
            // Other failures, such as a node that has disappeared, count as no camera.
            return MediaDeviceError::Why::absent;
        }
        ::close(fd);
        return std::nullopt;
    }
    ensureGstreamer();
    // A microphone source: the sound server must answer. Brought to READY, the source connects.
    GstElement *probe = gst_parse_launch(device.capture.toUtf8().constData(), nullptr);
    if (!probe)
        return MediaDeviceError::Why::absent;
    const GstStateChangeReturn result = gst_element_set_state(probe, GST_STATE_READY);
    // Back to NULL whatever the result, as the probe may not be released in a higher state.
    gst_element_set_state(probe, GST_STATE_NULL);
    gst_object_unref(probe);
    // Just an outright failure rules the source out; other results of the state change count as
    // usable.
    if (result == GST_STATE_CHANGE_FAILURE)
        return MediaDeviceError::Why::absent;
    return std::nullopt;
}

} // namespace quillmar
