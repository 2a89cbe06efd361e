/*
 * Runs a camera through a GStreamer pipeline, for preview alone or with recording to a temporary
 * MP4 file. Both modes go through run, which replaces the earlier pipeline, attaches the preview
 * branch and polls the bus until the pipeline plays, fails or runs out of time. Stopping a
 * recording sends end-of-stream and polls in the same way. Because these waits are coroutines, the
 * object can be released or destroyed in the middle of them, and the code checks for that after
 * each sleep. A separate function reads a finished file back and tells whether its codecs and
 * frame rate fit.
 */
#include "platform/GstCameraCapture.h"

#include "platform/GstFrames.h"
#include "platform/GstInit.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QCoro/QCoroTimer>

#include <atomic>
#include <chrono>
#include <cmath>

namespace quillmar {

namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 20ms;
constexpr qint64 kStartLimitMs = 5000;
constexpr qint64 kStopLimitMs = 3000;

} // namespace

// Owns one pipeline and its bus, and remembers what the bus has reported. Dropping it is how a
// capture stops.
struct GstCameraCapture::Pipeline {
    GstElement *element = nullptr;
    GstBus *bus = nullptr;
    bool eos = false;
    QString error;
    ~Pipeline()
    {
        if (element) {
            // GStreamer requires an element to be in the NULL state before its last reference
            // goes; this also stops the streaming threads and closes the device and the file.
            gst_element_set_state(element, GST_STATE_NULL);
            gst_object_unref(element);
        }
        if (bus)
            gst_object_unref(bus);
    }
    // What the bus holds now: end-of-stream and the first error are kept.
    void poll()
    {
        // Never blocks: it pops until nothing matching is left, and messages of other types are
        // discarded on the way. Only the first error is kept, as later ones are often just its
        // consequences.
        while (GstMessage *message =
                   gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
                eos = true;
            else if (error.isEmpty())
                error = errorTextOf(message, QStringLiteral("the pipeline failed"));
            gst_message_unref(message);
        }
    }
    bool playing() const
    {
        GstState state = GST_STATE_NULL;
        // With a timeout of 0 this reports the state reached so far and does not wait for a change
        // in progress.
        gst_element_get_state(element, &state, nullptr, 0);
        return state == GST_STATE_PLAYING;
    }
};

GstCameraCapture::GstCameraCapture(QString video, QString audio, QString device, CaptureSettings settings,
                                   QObject *parent)
    : m_video(std::move(video)), m_audio(std::move(audio)), m_device(std::move(device)), m_settings(settings)
{
    setParent(parent);
}

GstCameraCapture::~GstCameraCapture() { tearDown(); }

// Builds the text for the parser. The elements named camera, t and sink are looked up again in
// run, so those names must match there. The x264 encoder takes kilobits per second and the AAC
// encoder bits per second, hence the one division: 1200000 becomes bitrate=1200. At 24 frames per
// second key-int-max is 48, a key frame at least every two seconds.
QString GstCameraCapture::pipelineFor(const QString &video, const QString &audio, const CaptureSettings &settings,
                                      bool record)
{
    QString description = QStringLiteral("%1 name=camera ! videoconvert ! videoscale ! videorate ! "
                                         "video/x-raw,width=640,height=480,framerate=%2/1 ! tee name=t")
                              .arg(video)
                              .arg(settings.framesPerSecond);
    if (!record)
        return description;
    // The queue gives the encoder its own thread, so that encoding does not run in the thread that
    // feeds the tee and the preview.
    description += QStringLiteral(" t. ! queue ! videoconvert ! x264enc bitrate=%1 speed-preset=veryfast "
                                  "key-int-max=%2 ! video/x-h264,profile=main ! h264parse ! mp4mux name=mux ! "
                                  "filesink name=sink")
                       .arg(settings.videoBitRate / 1000)
                       .arg(settings.framesPerSecond * 2);
    // The trailing "mux." links the sound into the muxer named in the video branch, so this part
    // only works after that one.
    if (settings.sound)
        description += QStringLiteral(" %1 ! audioconvert ! audioresample ! voaacenc bitrate=%2 ! queue ! mux.")
                           .arg(audio)
                           .arg(settings.audioBitRate);
    return description;
}

// Starts a fresh pipeline and returns once it plays; otherwise it throws a CameraError.
QCoro::Task<> GstCameraCapture::run(bool record)
{
    ensureGstreamer();
    // The earlier pipeline lets go of the camera before the new one tries to open it.
    tearDown();
    QString text;
    GstElement *element = parsePipeline(pipelineFor(m_video, m_audio, m_settings, record).toUtf8(), text);
    if (!element)
        throw CameraError(QStringLiteral("CameraNotStarted"), text);
    m_pipeline = std::make_unique<Pipeline>();
    m_pipeline->element = element;
    m_pipeline->bus = gst_element_get_bus(element);
    // The device and the file go in as properties, never through the description's parser.
    if (GstElement *camera = gst_bin_get_by_name(GST_BIN(element), "camera")) {
        // Setting a property an element lacks only draws a warning from GLib, so sources without
        // "device", such as the test source, are left alone.
        if (!m_device.isEmpty() && g_object_class_find_property(G_OBJECT_GET_CLASS(camera), "device"))
            g_object_set(camera, "device", m_device.toUtf8().constData(), nullptr);
        // Looking an element up by name returns a new reference, which must be given back; the
        // same holds for the sink and the tee below.
        gst_object_unref(camera);
    }
    if (record) {
        m_path = QDir::temp().filePath(
            QStringLiteral("quillmar-camera-%1.mp4").arg(QDateTime::currentMSecsSinceEpoch()));
        GstElement *sink = gst_bin_get_by_name(GST_BIN(element), "sink");
        // Must be set before the pipeline starts, since the file sink opens its file then.
        g_object_set(sink, "location", m_path.toUtf8().constData(), nullptr);
        gst_object_unref(sink);
    }
    // Set before the start, so that the first frames already have somewhere to go.
    m_target = &preview();
    GstElement *tee = gst_bin_get_by_name(GST_BIN(element), "t");
    GstElement *appsink = nullptr;
    // The branch keeps the address of m_target, not its value, which lets tearDown cut off the
    // frames while the pipeline still exists.
    GstElement *branch = gstFrameBranch(element, &m_target, &appsink);
    const bool linked = branch && gst_element_link(tee, branch);
    gst_object_unref(tee);
    if (!linked) {
        tearDown();
        throw CameraError(QStringLiteral("CameraNotStarted"), QStringLiteral("the preview could not be set up"));
    }

    // The owner may delete this object during a sleep below. The guard is tested after each one,
    // before a member is touched.
    QPointer<GstCameraCapture> self(this);
    const bool failed = gst_element_set_state(element, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE;
    QElapsedTimer waited;
    waited.start();
    while (m_pipeline && waited.elapsed() < kStartLimitMs) {
        m_pipeline->poll();
        // After a refused start the loop goes on for up to 500 ms, to give the bus time to deliver
        // the error that explains it.
        if (!m_pipeline->error.isEmpty() || m_pipeline->playing() || (failed && waited.elapsed() > 500))
            break;
        co_await QCoro::sleepFor(kPoll);
        if (!self)
            co_return;
    }
    // A release during the wait has already destroyed the pipeline, so this must come before the
    // pipeline is read.
    if (!m_pipeline || m_released)
        throw CameraError(QStringLiteral("CameraReleased"), QStringLiteral("the camera was closed"));
    if (!m_pipeline->error.isEmpty() || !m_pipeline->playing()) {
        // Copied first, because tearDown destroys the pipeline that holds the text.
        const QString why = m_pipeline->error.isEmpty() ? QStringLiteral("the camera did not start in time")
                                                        : m_pipeline->error;
        tearDown();
        throw CameraError(record ? QStringLiteral("RecordingNotStarted") : QStringLiteral("CameraNotStarted"), why);
    }
}

QCoro::Task<> GstCameraCapture::initialise()
{
    co_await run(false);
}

QCoro::Task<> GstCameraCapture::startRecording()
{
    QPointer<GstCameraCapture> self(this);
    co_await run(true);
    // The run also ends quietly when the object was destroyed meanwhile; then there is no member
    // left to set.
    if (self)
        m_recording = true;
}

QCoro::Task<> GstCameraCapture::switchTo(CameraDescription)
{
    throw CameraError(QStringLiteral("CameraSwitchUnsupported"),
                      QStringLiteral("this camera cannot be switched while it records"));
    // Never reached, but it makes the function a coroutine, so the error is thrown where the task
    // is awaited.
    co_return;
}

QCoro::Task<QString> GstCameraCapture::stopRecording()
{
    if (!m_pipeline || !m_recording)
        throw std::runtime_error("the camera was not recording");
    QPointer<GstCameraCapture> self(this);
    // Cleared before the wait: a second stop then throws at once, and a release during the wait
    // leaves the file to this function, which finds the recording unfinished and removes it.
    m_recording = false;
    const QString path = m_path;
    // The pipeline hands the event to its sources. The bus reports end-of-stream only after the
    // sinks have received it, by which time the muxer has written its index.
    gst_element_send_event(m_pipeline->element, gst_event_new_eos());
    QElapsedTimer waited;
    waited.start();
    while (m_pipeline && waited.elapsed() < kStopLimitMs) {
        m_pipeline->poll();
        if (m_pipeline->eos || !m_pipeline->error.isEmpty())
            break;
        co_await QCoro::sleepFor(kPoll);
        if (!self)
            co_return QString();
    }
    // Result and error are read out before tearDown destroys them.
    const bool finished = m_pipeline && m_pipeline->eos;
    const QString error = m_pipeline ? m_pipeline->error : QString();
    tearDown();
    // A file cut short by an error, a timeout or a release is deleted rather than returned.
    if (!finished || !QFileInfo::exists(path)) {
        QFile::remove(path);
        throw std::runtime_error(error.isEmpty() ? "the recording did not finish in time" : error.toStdString());
    }
    co_return path;
}

void GstCameraCapture::release()
{
    if (m_released)
        return;
    m_released = true;
    // Read now, because tearDown resets the flag.
    const bool unfinished = m_recording;
    tearDown();
    if (unfinished && !m_path.isEmpty())
        QFile::remove(m_path); // a recording never stopped has no index: not a file to keep
}

void GstCameraCapture::tearDown()
{
    // Frames arriving from here on find no target and are dropped while the pipeline shuts down.
    m_target = nullptr;
    m_pipeline.reset();
    m_recording = false;
}

QSize GstCameraCapture::previewSize() const
{
    // The same size the caps in pipelineFor force, whatever the camera delivers.
    return m_pipeline ? QSize(640, 480) : QSize();
}

// Plays the file only as far as PAUSED, enough for the demuxer to announce its streams. It blocks
// the calling thread, for about five seconds at worst.
bool recordingFits(const QString &path, int framesPerSecond, bool sound)
{
    ensureGstreamer();
    GstElement *pipeline = gst_pipeline_new(nullptr);
    GstElement *source = gst_element_factory_make("filesrc", nullptr);
    GstElement *demux = gst_element_factory_make("qtdemux", nullptr);
    if (!pipeline || !source || !demux) {
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    g_object_set(source, "location", path.toUtf8().constData(), nullptr);
    // From here the pipeline owns both elements, and releasing it releases them.
    gst_bin_add_many(GST_BIN(pipeline), source, demux, nullptr);
    gst_element_link(source, demux);
    // Filled in on the demuxer's thread while this one waits, which is why the flag that ends the
    // wait is atomic. It lives on the stack, so the pipeline must be stopped before the function
    // returns.
    struct Found {
        GstElement *pipeline;
        bool h264 = false;
        bool aac = false;
        double fps = 0;
        std::atomic<bool> all{false};
    } found{pipeline};
    // Each stream's pad, as the demuxer finds it: its caps name the codec and the rate.
    auto onPad = +[](GstElement *, GstPad *pad, gpointer data) {
        auto *f = static_cast<Found *>(data);
        GstCaps *caps = gst_pad_get_current_caps(pad);
        if (caps) {
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            const QByteArray name = gst_structure_get_name(s);
            if (name == "video/x-h264") {
                f->h264 = true;
                int n = 0, d = 1;
                if (gst_structure_get_fraction(s, "framerate", &n, &d) && d > 0)
                    f->fps = double(n) / d;
            } else if (name == "audio/mpeg") {
                int version = 0;
                // The name "audio/mpeg" also covers MP3, which has mpegversion 1; AAC in an MP4
                // file has 4.
                f->aac = gst_structure_get_int(s, "mpegversion", &version) && version == 4;
            }
            gst_caps_unref(caps);
        }
        // Gives each stream somewhere to flow, since a demuxer with no linked pad stops with an
        // error.
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        gst_bin_add(GST_BIN(f->pipeline), sink);
        // An element added to a pipeline already changing state stays in NULL until it is told to
        // follow.
        gst_element_sync_state_with_parent(sink);
        GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    };
    auto onAll = +[](GstElement *, gpointer data) { static_cast<Found *>(data)->all = true; };
    g_signal_connect(demux, "pad-added", G_CALLBACK(onPad), &found);
    g_signal_connect(demux, "no-more-pads", G_CALLBACK(onAll), &found);
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    // The demuxer finds its streams on its own thread: wait for the last one, or an error.
    GstBus *bus = gst_element_get_bus(pipeline);
    QElapsedTimer waited;
    waited.start();
    while (!found.all && waited.elapsed() < 5000) {
        // Waits up to 10 ms a turn, which also paces the loop. An error ends it early, and
        // whatever was found until then decides.
        if (GstMessage *error = gst_bus_timed_pop_filtered(bus, 10 * GST_MSECOND, GST_MESSAGE_ERROR)) {
            gst_message_unref(error);
            break;
        }
    }
    gst_object_unref(bus);
    // Stops the demuxer's thread, so nothing writes to the results while they are read below.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    // The tolerance lets rounded rates through: 23.98 against 24 differs by 0.02 and fits, 30
    // against 24 does not. A file without a stated rate counts as 0 and fails.
    return found.h264 && std::abs(found.fps - framesPerSecond) < 0.5 && (!sound || found.aac);
}

} // namespace quillmar
