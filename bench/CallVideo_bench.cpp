// The call video renderer's cost on the UI thread. videotestsrc at 640×480 / 24 fps and at
// 1280×720 / 30 fps runs through the renderer's appsink branch into a FrameSink and a painted
// FrameView for 10 s; beside it, in the same run, a bare loop paints the same frames (kept as
// QImages) into a plain widget of the same size. The counters give the UI-thread time per frame
// of each and their ratio, the frames the UI thread took against those the branch pushed (the
// rest were replaced before the UI thread came: newest only), and the most wake-ups ever queued.
// The live screen's stage runs the same way with five 640×480 / 24 fps cameras at once (one big
// tile over a strip of four), against the bare loop painting the same frames into five plain
// widgets of the tiles' sizes: the same counters, the same target for their ratio.
#include "live/LiveTiles.h"
#include "platform/FrameSink.h"
#include "platform/GstFrames.h"
#include "screens/live/LiveStage.h"
#include "widgets/FrameView.h"

#include "QtBenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <vector>

using namespace quillmar;

namespace {

constexpr int kSeconds = 10;

// The bare loop's painter: the frame cover-fitted, as the renderer's view draws it.
class BareView : public QWidget {
public:
    QImage frame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QSizeF size = QSizeF(frame.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(QPointF(width() / 2.0, height() / 2.0) - QPointF(size.width() / 2, size.height() / 2), size),
                          frame);
    }
};

void renderCallVideo(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const int fps = int(state.range(2));
    for (auto _ : state) {
        FrameSink sink;
        widgets::FrameView view;
        view.resize(420, 860);
        view.setSink(&sink);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
        std::deque<QImage> kept; // the frames the UI thread took, for the bare loop
        qint64 uiNs = 0;
        int taken = 0;
        int mostQueued = 0;
        QObject::connect(&sink, &FrameSink::frameReady, &view, [&] {
            // The renderer's whole UI-thread work for a frame: take it and paint it.
            QElapsedTimer timer;
            timer.start();
            view.repaint();
            uiNs += timer.nsecsElapsed();
            ++taken;
            if (kept.size() < 600)
                kept.push_back(view.currentFrame());
        }, Qt::DirectConnection);
        // FrameView takes the frame on the same signal; connected first, it runs before the timing above.
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] { mostQueued = std::max(mostQueued, sink.queued()); });
        probe.start();
        VideoTestFeed feed(sink);
        feed.start(width, height, fps);
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < kSeconds * 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        feed.stop();
        probe.stop();
        QApplication::processEvents();

        // The bare loop: the same frames, painted as QImages into a plain widget.
        BareView bare;
        bare.resize(view.size());
        bare.show();
        (void)QTest::qWaitForWindowExposed(&bare);
        qint64 bareNs = 0;
        for (const QImage &frame : kept) {
            QElapsedTimer timer;
            timer.start();
            bare.frame = frame;
            bare.repaint();
            bareNs += timer.nsecsElapsed();
        }
        const double uiUs = taken ? double(uiNs) / taken / 1000.0 : 0;
        const double bareUs = kept.empty() ? 0 : double(bareNs) / double(kept.size()) / 1000.0;
        state.counters["ui_us_per_frame"] = uiUs;
        state.counters["bare_us_per_frame"] = bareUs;
        state.counters["ratio"] = bareUs > 0 ? uiUs / bareUs : 0;
        state.counters["frames_taken"] = taken;
        state.counters["frames_pushed"] = double(sink.pushed());
        state.counters["most_queued"] = mostQueued;
        state.counters["short_frames"] = double(sink.shortFrames());
    }
}

void renderLiveStage(benchmark::State &state)
{
    constexpr int kCameras = 5;
    for (auto _ : state) {
        std::vector<std::unique_ptr<FrameSink>> sinks;
        QList<live::LiveTile> tiles;
        for (int i = 0; i < kCameras; ++i) {
            sinks.push_back(std::make_unique<FrameSink>());
            const QString id = QStringLiteral("p%1").arg(i);
            tiles.append(live::LiveTile{.participant = LiveParticipant{.identity = id, .name = id},
                                        .video = LiveVideo{.trackId = QStringLiteral("TR_") + id, .sink = sinks.back().get()}});
        }
        live::LiveStage stage;
        stage.resize(420, 860);
        stage.setTiles(tiles);
        stage.show();
        (void)QTest::qWaitForWindowExposed(&stage);
        const QList<widgets::FrameView *> views = stage.views();
        std::vector<std::deque<QImage>> kept(kCameras);
        qint64 uiNs = 0;
        int taken = 0;
        for (int i = 0; i < kCameras; ++i) {
            widgets::FrameView *view = views.value(i);
            QObject::connect(sinks[i].get(), &FrameSink::frameReady, view, [&, view, i] {
                QElapsedTimer timer;
                timer.start();
                view->repaint();
                uiNs += timer.nsecsElapsed();
                ++taken;
                if (kept[i].size() < 300)
                    kept[i].push_back(view->currentFrame());
            }, Qt::DirectConnection);
        }
        std::vector<std::unique_ptr<VideoTestFeed>> feeds;
        for (int i = 0; i < kCameras; ++i) {
            feeds.push_back(std::make_unique<VideoTestFeed>(*sinks[i]));
            feeds.back()->start(640, 480, 24);
        }
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < kSeconds * 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        for (auto &feed : feeds)
            feed->stop();
        QApplication::processEvents();

        qint64 bareNs = 0;
        int barePainted = 0;
        for (int i = 0; i < kCameras; ++i) {
            BareView bare;
            bare.resize(views.value(i)->size());
            bare.show();
            (void)QTest::qWaitForWindowExposed(&bare);
            for (const QImage &frame : kept[i]) {
                QElapsedTimer timer;
                timer.start();
                bare.frame = frame;
                bare.repaint();
                bareNs += timer.nsecsElapsed();
                ++barePainted;
            }
        }
        qint64 pushed = 0;
        for (const auto &sink : sinks)
            pushed += sink->pushed();
        const double uiUs = taken ? double(uiNs) / taken / 1000.0 : 0;
        const double bareUs = barePainted ? double(bareNs) / barePainted / 1000.0 : 0;
        state.counters["ui_us_per_frame"] = uiUs;
        state.counters["bare_us_per_frame"] = bareUs;
        state.counters["ratio"] = bareUs > 0 ? uiUs / bareUs : 0;
        state.counters["frames_taken"] = taken;
        state.counters["frames_pushed"] = double(pushed);
    }
}

} // namespace

BENCHMARK(renderLiveStage)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(renderCallVideo)->Args({640, 480, 24})->Args({1280, 720, 30})->Iterations(1)->Unit(benchmark::kSecond);

QUILLMAR_QT_BENCHMARK_MAIN();
