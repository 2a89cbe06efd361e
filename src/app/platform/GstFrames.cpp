/*
 * Builds the pipeline branch that turns video into QImages and pushes them into a FrameSink. The
 * appsink at its end calls back on a GStreamer streaming thread, which copies the frame and hands
 * it on. The destination is reached through an atomic pointer that the owner may set to null at
 * any time to stop delivery. The test feed drives the same branch from a generated picture.
 */
#include "platform/GstFrames.h"

#include "platform/FrameSink.h"

#include "platform/GstInit.h"

#include <QImage>


namespace quillmar {

// A frame of an appsink as a QImage (the caps ask for BGRx, which is QImage's RGB32). The size
// comes from each sample's caps, so a size change mid-stream shows at once; a buffer shorter
// than its caps say is dropped.
namespace {
GstFlowReturn onFrame(GstElement *sink, gpointer data)
{
    // The address given when the signal was connected; the atomic must therefore outlive the
    // appsink.
    auto *target = static_cast<std::atomic<FrameSink *> *>(data);
    GstSample *sample = nullptr;
    // The sample comes with a reference of its own, released at the end. It is null at
    // end-of-stream or when the sink is stopping.
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    if (!sample)
        return GST_FLOW_OK;
    // Loaded once, so the check and the push below use the same pointer even if the owner clears
    // it in between.
    FrameSink *frames = target->load();
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    int width = 0, height = 0;
    if (frames && caps && buffer && gst_caps_get_size(caps) > 0) {
        const GstStructure *structure = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(structure, "width", &width);
        gst_structure_get_int(structure, "height", &height);
        GstMapInfo map;
        if (width > 0 && height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const qsizetype stride = qsizetype(width) * 4;
            // At 640×480 a row takes 2560 bytes, so the buffer must hold at least 1228800; reading
            // a shorter one would run past its end.
            if (qsizetype(map.size) >= stride * height) {
                QImage frame(map.data, width, height, stride, QImage::Format_RGB32);
                // The QImage merely wraps the mapped memory, which is gone after the unmap, so the
                // sink gets a deep copy.
                frames->push(frame.copy());
            } else {
                frames->noteShortFrame();
            }
            gst_buffer_unmap(buffer, &map);
        }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}
} // namespace

// queue ! videoconvert ! BGRx ! appsink in `bin`, the newest frame kept: the branch a renderer
// reads. Returns the queue (null when an element is missing); `sink` gets the appsink.
GstElement *gstFrameBranch(GstElement *bin, std::atomic<FrameSink *> *target, GstElement **sink)
{
    GstElement *queue = gst_element_factory_make("queue", nullptr);
    GstElement *convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement *appsink = gst_element_factory_make("appsink", nullptr);
    if (!queue || !convert || !filter || !appsink) {
        for (GstElement *e : {queue, convert, filter, appsink}) {
            // New elements carry a floating reference. Sinking it first turns it into an ordinary
            // one, which the unref then drops.
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        }
        return nullptr;
    }
    // A full queue discards buffers instead of blocking, so a slow preview cannot hold up other
    // branches of the same tee.
    g_object_set(queue, "leaky", 2, "max-size-buffers", 2, nullptr);
    GstCaps *bgrx = gst_caps_from_string("video/x-raw,format=BGRx");
    g_object_set(filter, "caps", bgrx, nullptr);
    gst_caps_unref(bgrx);
    // The callback needs emit-signals, which is off by default. Without sync, frames are handed
    // over on arrival instead of at their clock time.
    g_object_set(appsink, "emit-signals", TRUE, "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
    g_signal_connect(appsink, "new-sample", G_CALLBACK(onFrame), target);
    // The bin takes ownership, so the queue and the appsink handed back are borrowed and live only
    // as long as the bin.
    gst_bin_add_many(GST_BIN(bin), queue, convert, filter, appsink, nullptr);
    gst_element_link_many(queue, convert, filter, appsink, nullptr);
    *sink = appsink;
    return queue;
}


// ---- a test picture into a sink -----------------------------------------------------------------

VideoTestFeed::VideoTestFeed(FrameSink &sink) : m_target(&sink) {}

VideoTestFeed::~VideoTestFeed()
{
    stop();
}

void VideoTestFeed::start(int width, int height, int fps)
{
    ensureGstreamer();
    // A second start replaces the running feed.
    stop();
    m_pipeline = gst_pipeline_new(nullptr);
    GstElement *source = gst_element_factory_make("videotestsrc", nullptr);
    GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
    g_object_set(source, "is-live", TRUE, "pattern", 18 /* ball */, nullptr);
    m_filter = filter;
    m_fps = fps;
    // Needs m_filter and m_fps already set, as it builds the caps from the rate and puts them on
    // the filter.
    setSize(width, height);
    gst_bin_add_many(GST_BIN(m_pipeline), source, filter, nullptr);
    gst_element_link(source, filter);
    GstElement *appsink = nullptr;
    GstElement *branch = gstFrameBranch(m_pipeline, &m_target, &appsink);
    if (branch)
        gst_element_link(filter, branch);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

void VideoTestFeed::setSize(int width, int height)
{
    if (!m_filter)
        return;
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                        "framerate", GST_TYPE_FRACTION, m_fps, 1, nullptr);
    g_object_set(m_filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
}

void VideoTestFeed::stop()
{
    // The filter belongs to the pipeline and dies with it. Clearing the pointer makes a later
    // setSize do nothing.
    m_filter = nullptr;
    if (!m_pipeline)
        return;
    // Ends the streaming thread before the pipeline, and later m_target, goes away.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

} // namespace quillmar
