// The full-screen video view's cost on the UI thread. A 1080p VP8 stream made by GStreamer's test
// source plays through VideoView (QtVideoPlayer: QVideoSink frame to QImage, then FrameView's
// paint) at 1280×720 for the stream's length; in the same run a bare QMediaPlayer and QVideoSink
// play the same file, converting each frame to a QImage and drawing it with one drawImage into a
// plain widget. The counters give the UI-thread time per painted frame of each and their ratio.
#include "media/QtVideoPlayer.h"
#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "api/ApiClient.h"
#include "platform/FrameSink.h"
#include "screens/media/VideoView.h"
#include "widgets/FrameView.h"

#include "QtBenchMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <benchmark/benchmark.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Times every paint of the widget it watches.
class PaintClock : public QObject {
public:
    qint64 ns = 0;
    int paints = 0;

protected:
    // Times a paint by delivering the event itself: it steps out of the filter chain, sends the
    // same event to the widget, waits for the paint to return, then puts itself back. Other events
    // pass through untimed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        QElapsedTimer timer;
        timer.start();
        // With the filter still installed, the nested sendEvent would come straight back here and
        // recurse without end.
        static_cast<QWidget *>(watched)->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        watched->installEventFilter(this);
        ns += timer.nsecsElapsed();
        ++paints;
        // The widget has already painted above; returning false would make Qt deliver the event
        // and paint a second time, outside the timing.
        return true;
    }
};

class BareView : public QWidget {
public:
    QImage frame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Fits the frame inside the widget and centres it: 1920×1080 in 1280×720 scales by 2/3 and
        // fills it exactly, so both offsets are 0.
        const QSizeF size = QSizeF(frame.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), frame);
    }
};

// Encodes 150 frames at 30 a second, so 5 s of video, into `folder`, which must outlive every
// playback of the returned path. Gives nullopt when the tool is absent, fails, or takes over two
// minutes.
std::optional<QString> made1080p(const QString &folder)
{
    const QString tool = QStandardPaths::findExecutable("gst-launch-1.0");
    if (tool.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath("1080p.webm");
    QProcess process;
    process.start(tool, {"-q", "videotestsrc", "num-buffers=150", "pattern=smpte", "!",
                         "video/x-raw,width=1920,height=1080,framerate=30/1", "!", "vp8enc", "deadline=1", "!",
                         "webmmux", "!", "filesink", "location=" + path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return std::nullopt;
    return path;
}

void videoView1080p(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::optional<QString> path = made1080p(dir.path());
    if (!path) {
        state.SkipWithError("gst-launch-1.0 could not make the stream");
        return;
    }
    for (auto _ : state) {
        ApiClient api(false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        MediaCache cache(api);
        PhotoLoader photos(api, dir.filePath("photos"));
        // Declared before the view because the player's frame handler writes to them by reference
        // for as long as the view keeps the player.
        qint64 convertNs = 0;
        int converted = 0;
        VideoView view(cache, photos, [&](const QString &file) {
            auto player = std::make_unique<QtVideoPlayer>(file);
            QtVideoPlayer *raw = player.get();
            // `raw` is also the context object, so the connection ends with the player and the
            // captured pointer cannot dangle.
            QObject::connect(raw, &VideoPlayer::frameChanged, raw, [&convertNs, &converted, raw] {
                convertNs += raw->lastConversionMicros() * 1000;
                ++converted;
            });
            return std::unique_ptr<VideoPlayer>(std::move(player));
        });
        view.resize(1280, 720);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
        PaintClock viewPaints;
        // Watches the inner frame widget alone, and only once the window is exposed, so paints
        // before that are not counted.
        view.frameView()->installEventFilter(&viewPaints);
        VideoView::Inputs inputs;
        inputs.path = path;
        inputs.active = true;
        inputs.controls = false;
        // The second wait below also needs a position above 0, since a player that has not started
        // is not playing either. Timeouts are not reported; they show up only as low frame and
        // paint counts.
        view.setInputs(inputs);
        (void)QTest::qWaitFor([&] { return view.controller() && view.controller()->initialised(); }, 20000);
        (void)QTest::qWaitFor([&] { return view.controller() && view.controller()->position() > 0
                                     && !view.controller()->playing(); }, 30000);

        // The bare loop on the same file.
        QMediaPlayer bare;
        QVideoSink sink;
        bare.setVideoSink(&sink);
        BareView plain;
        plain.resize(1280, 720);
        plain.show();
        (void)QTest::qWaitForWindowExposed(&plain);
        PaintClock barePaints;
        plain.installEventFilter(&barePaints);
        qint64 bareConvertNs = 0;
        int bareConverted = 0;
        // With `plain` as context the handler runs on the UI thread, so the conversion is timed
        // there.
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &plain, [&](const QVideoFrame &frame) {
            QElapsedTimer timer;
            timer.start();
            plain.frame = frame.toImage();
            bareConvertNs += timer.nsecsElapsed();
            ++bareConverted;
            // Only schedules a paint, and Qt merges pending ones, so there can be fewer paints
            // than frames.
            plain.update();
        });
        bare.setSource(QUrl::fromLocalFile(*path));
        bare.play();
        (void)QTest::qWaitFor([&] { return bare.mediaStatus() == QMediaPlayer::EndOfMedia
                                     || bare.error() != QMediaPlayer::NoError; }, 30000);

        // Conversion plus paint time, shared over the paints: 300 ms converting and 150 ms
        // painting over 150 paints gives 3000 µs. Frames converted but never painted still add to
        // the cost. The max() keeps the division defined when no frame arrived.
        const double viewUs = viewPaints.paints ? (double(convertNs) / std::max(converted, 1) * converted
                                                   + double(viewPaints.ns)) / viewPaints.paints / 1000.0
                                                : 0;
        const double bareUs = barePaints.paints ? (double(bareConvertNs) + double(barePaints.ns))
                                                      / barePaints.paints / 1000.0
                                                : 0;
        state.counters["view_us_per_painted_frame"] = viewUs;
        state.counters["bare_us_per_painted_frame"] = bareUs;
        // A ratio of 0 means one side recorded no paints, not that the view was free.
        state.counters["ratio"] = bareUs > 0 ? viewUs / bareUs : 0;
        state.counters["view_frames"] = converted;
        state.counters["view_paints"] = viewPaints.paints;
        state.counters["bare_frames"] = bareConverted;
        state.counters["bare_paints"] = barePaints.paints;
    }
}

} // namespace

// One pass already plays the whole stream twice, in real time, and the counters are overwritten on
// each pass, so the count is fixed at one.
BENCHMARK(videoView1080p)->Iterations(1)->Unit(benchmark::kSecond);

QUILLMAR_QT_BENCHMARK_MAIN();
