#pragma once
// Decoded video into a renderer: an appsink branch that converts each frame to a QImage and
// pushes it into a FrameSink (newest only), and a test feed that runs the generated picture
// through the same branch (for benchmarks and tests of the renderer).

#include <atomic>

struct _GstElement;

namespace quillmar {

class FrameSink;

// queue ! videoconvert ! BGRx ! appsink inside `bin`, the appsink keeping one buffer and
// dropping older ones; its frames go to `*target` while that is set. Returns the queue to link
// into (null when an element is missing); `sink` gets the appsink.
_GstElement *gstFrameBranch(_GstElement *bin, std::atomic<FrameSink *> *target, _GstElement **sink);

// videotestsrc at a size and rate through gstFrameBranch into a sink.
class VideoTestFeed {
public:
    explicit VideoTestFeed(FrameSink &sink);
    ~VideoTestFeed();
    void start(int width, int height, int fps);
    // A new size while it runs: the picture is negotiated again mid-stream.
    void setSize(int width, int height);
    void stop();

private:
    std::atomic<FrameSink *> m_target;
    _GstElement *m_pipeline = nullptr;
    _GstElement *m_filter = nullptr;
    int m_fps = 24;
};

} // namespace quillmar
