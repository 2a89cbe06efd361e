// The floating note's cost of one frame: a 640×480 test stream (colour bars that move, 60
// frames made up front) handed to the held player frame by frame and painted into the floating
// player's circle (the video, the progress line, what else the repaint reaches), beside a
// bare widget that paints the same frames with one plain drawImage into a circle-sized
// rectangle, in the same run. Both go through their window's pending repaint, as in the
// program; each finds the frame in the cache, and they take turns at going first. The counters
// give the time per frame of each (mean and median) and their ratio (the target is at most 1.5),
// and the cost of repainting the whole player once (on a drag or a raise).
#include "media/FloatingNote.h"
#include "widgets/FloatingNoteLayer.h"

#include "support/ToyVideoPlayer.h"

#include "QtBenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace quillmar;

namespace {

constexpr int kFrames = 600;

class StreamPlayer : public test::PlayingToyVideo {
public:
    StreamPlayer() : PlayingToyVideo(60000) {}
    void show(const QImage &next)
    {
        picture = next;
        pos += 33;
        Q_EMIT frameChanged();
        Q_EMIT changed();
    }
};

class Holder : public FloatingNote {
public:
    Holder() = default;
};

std::vector<QImage> testStream()
{
    std::vector<QImage> frames;
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    for (int i = 0; i < 60; ++i) {
        QImage frame(640, 480, QImage::Format_RGB32);
        QPainter painter(&frame);
        for (int b = 0; b < 8; ++b)
            painter.fillRect((b * 92 + i * 6) % 736 - 92, 0, 92, 480, bars[b % 7]);
        frames.push_back(frame);
    }
    return frames;
}

// Reads the whole frame, so that each side finds it in the cache as a frame just decoded would
// be, whichever side read it first: a 640x480 frame is 1.2 MB, and the side reading it from
// memory paid more for that than for its painting.
void warm(const QImage &frame)
{
    const uchar *bits = frame.constBits();
    const qsizetype bytes = frame.sizeInBytes();
    uchar sum = 0;
    for (qsizetype i = 0; i < bytes; i += 64)
        sum = uchar(sum + bits[i]);
    benchmark::DoNotOptimize(sum);
}

double median(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : double(times[times.size() / 2]);
}

class BareView : public QWidget {
public:
    QImage frame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(QRectF(0, 0, width(), height()), frame);
    }
};

void floatingNoteFrames(benchmark::State &state)
{
    const std::vector<QImage> frames = testStream();
    for (auto _ : state) {
        Holder note;
        FloatingNoteLayer layer(new QWidget, nullptr, &note); // the layer owns its page
        layer.resize(800, 600);
        layer.show();
        (void)QTest::qWaitForWindowExposed(&layer);
        auto made = std::make_unique<StreamPlayer>();
        StreamPlayer *player = made.get();
        note.adopt("bench", std::move(made));
        QApplication::processEvents();
        FloatingPlayer *floating = layer.player();
        if (!floating) {
            state.SkipWithError("nothing floated");
            return;
        }
        // The bare painter in a window of the same size at the same place, so that both pay the
        // same for bringing a repaint to the window.
        QWidget bareWindow;
        bareWindow.resize(800, 600);
        auto &bare = *new BareView;
        bare.setParent(&bareWindow);
        bare.setGeometry(layer.circleRect());
        bareWindow.show();
        (void)QTest::qWaitForWindowExposed(&bareWindow);

        qint64 floatingNs = 0;
        qint64 bareNs = 0;
        qint64 showNs = 0;
        qint64 wholeNs = 0;
        qint64 videoPaints = 0;
        // Each frame's times too: on a loaded machine the medians are steadier than the means.
        std::vector<qint64> floatingEach, bareEach;
        QElapsedTimer timer;
        // Each frame goes the way it goes in the program: the notice asks for the repaints it
        // needs, and the window's pending repaint paints them (and copies them to the window).
        auto paintPending = [](QWidget &window) {
            QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
        };
        paintPending(layer);
        for (int i = 0; i < kFrames; ++i) {
            const QImage &frame = frames[size_t(i) % frames.size()];
            auto floatingSide = [&] {
                const qint64 paintsBefore = floating->paints();
                warm(frame);
                timer.start();
                player->show(frame);
                showNs += timer.nsecsElapsed();
                paintPending(layer);
                floatingEach.push_back(timer.nsecsElapsed());
                floatingNs += floatingEach.back();
                videoPaints += floating->paints() - paintsBefore;
            };
            auto bareSide = [&] {
                warm(frame);
                timer.start();
                bare.frame = frame;
                bare.update();
                paintPending(bareWindow);
                bareEach.push_back(timer.nsecsElapsed());
                bareNs += bareEach.back();
            };
            // Neither side gains from the other having just run.
            if (i % 2 == 0) {
                floatingSide();
                bareSide();
            } else {
                bareSide();
                floatingSide();
            }
        }
        // The whole player painted with what lies beneath it, as on a drag: not per frame.
        for (int i = 0; i < 60; ++i) {
            timer.start();
            floating->repaint();
            wholeNs += timer.nsecsElapsed();
        }
        qint64 videoNs = 0;
        for (int i = 0; i < 60; ++i) {
            player->picture = frames[size_t(i) % frames.size()].copy();
            floating->takeFrame();
            timer.start();
            floating->repaint(floating->circle());
            videoNs += timer.nsecsElapsed();
        }
        state.counters["video_repaint_us"] = double(videoNs) / 60 / 1000.0;
        if (videoPaints != kFrames) {
            state.SkipWithError("the floating player did not paint every frame");
            return;
        }
        state.counters["floating_us_per_frame"] = double(floatingNs) / kFrames / 1000.0;
        state.counters["bare_us_per_frame"] = double(bareNs) / kFrames / 1000.0;
        state.counters["notice_us_per_frame"] = double(showNs) / kFrames / 1000.0;
        state.counters["whole_player_us"] = double(wholeNs) / 60 / 1000.0;
        state.counters["ratio"] = double(floatingNs) / double(std::max<qint64>(bareNs, 1));
        const double floatingMedian = median(floatingEach);
        const double bareMedian = median(bareEach);
        state.counters["floating_median_us"] = floatingMedian / 1000.0;
        state.counters["bare_median_us"] = bareMedian / 1000.0;
        state.counters["median_ratio"] = floatingMedian / std::max(bareMedian, 1.0);
    }
}

} // namespace

BENCHMARK(floatingNoteFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

QUILLMAR_QT_BENCHMARK_MAIN();
