// Smooth wheel scrolling's cost per frame: 10,000 rows of the toolkit's list scrolled by 50 mouse
// notches through the glide (a notch every third frame, then the glide runs out), each frame
// repainted at once, beside the same distance in the same number of frames delivered as plain
// pixel-delta wheel events (what a touchpad sends, which the list scrolls directly). The glide
// should cost at most 1.2 times the plain events per frame. Run it by hand; compare "per_frame".
#include "ui/ListView.h"
#include "ui/WheelGlide.h"

#include "QtBenchMain.h"

#include <QApplication>
#include <QPainter>
#include <QStringListModel>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>

using namespace quillmar::ui;

namespace {

constexpr int kRows = 10000;
constexpr int kNotches = 50;
constexpr int kFramesPerNotch = 3;

class TextRow : public ListRowDelegate {
public:
    int rowHeight(const QModelIndex &, int) const override { return 32; }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ListRowState &) const override
    {
        painter.drawText(rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
    }
};

struct Bench {
    QStringListModel model;
    ListView view;
    Bench()
    {
        QStringList texts;
        for (int i = 0; i < kRows; ++i)
            texts << QStringLiteral("Row %1: a line of text as a list would show it").arg(i);
        model.setStringList(texts);
        view.setModel(&model);
        view.setDelegate(std::make_unique<TextRow>());
        view.resize(420, 720);
        view.show();
        QCoreApplication::processEvents();
    }
    void wheel(QPoint angle, QPoint pixels)
    {
        QWheelEvent event(QPointF(100, 100), view.viewport()->mapToGlobal(QPointF(100, 100)), pixels, angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }
};

// The whole pixels each frame of the glided run moved the list, kept for the plain run.
std::vector<int> &framePixels()
{
    static std::vector<int> pixels;
    return pixels;
}

void glided(benchmark::State &state)
{
    Bench bench;
    WheelGlide glide;
    std::deque<std::function<void()>> frames;
    glide.setSchedule([&](std::function<void()> frame) { frames.push_back(std::move(frame)); });
    qApp->installEventFilter(&glide);
    std::int64_t total = 0;
    for (auto _ : state) {
        bench.view.scrollToTop();
        framePixels().clear();
        int notches = 0;
        for (int frame = 0; notches < kNotches || !frames.empty(); ++frame) {
            if (notches < kNotches && frame % kFramesPerNotch == 0) {
                bench.wheel({0, -120}, {});
                ++notches;
            }
            const int before = bench.view.anchorRow() * 32 + bench.view.anchorOffset();
            if (!frames.empty()) {
                auto next = std::move(frames.front());
                frames.pop_front();
                next();
            }
            bench.view.viewport()->repaint();
            framePixels().push_back(bench.view.anchorRow() * 32 + bench.view.anchorOffset() - before);
        }
        total += std::int64_t(framePixels().size());
    }
    qApp->removeEventFilter(&glide);
    state.counters["per_frame"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = double(framePixels().size());
    state.SetLabel("50 glided notches");
}

void plainPixels(benchmark::State &state)
{
    Bench bench;
    if (framePixels().empty()) {
        state.SkipWithError("run the glided benchmark first");
        return;
    }
    std::int64_t total = 0;
    for (auto _ : state) {
        bench.view.scrollToTop();
        for (int pixels : framePixels()) {
            if (pixels != 0)
                bench.wheel({0, -pixels * 2}, {0, -pixels});
            bench.view.viewport()->repaint();
        }
        total += std::int64_t(framePixels().size());
    }
    state.counters["per_frame"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("the same distance as pixel-delta events");
}

} // namespace

BENCHMARK(glided)->Unit(benchmark::kMillisecond);
BENCHMARK(plainPixels)->Unit(benchmark::kMillisecond);

QUILLMAR_QT_BENCHMARK_MAIN()
