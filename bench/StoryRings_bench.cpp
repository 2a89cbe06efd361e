// Twenty turning story rings on one screen, beside the same twenty avatars without rings, in one
// run: a 5 × 4 grid of radius-26 avatars (the chat list's size), every frame repainted as the
// shared ring clock ticks. Frame times (median, 95th percentile) of each and their ratio (target:
// within 2x).
//
//   quillmar_StoryRings_bench [frames, default 600]
#include "screens/stories/StoryRing.h"
#include "widgets/Avatar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quillmar;

namespace {

struct Times {
    double median = 0;
    double p95 = 0;
};

Times timesOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return {};
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

// A grid of twenty avatars, each in a fresh ring when `rings`; every frame repaints it whole.
Times run(bool rings, int frames)
{
    QWidget window;
    auto *grid = new QGridLayout(&window);
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("Person %1").arg(i);
        QWidget *cell = nullptr;
        if (rings) {
            const RingSizes sizes = ringSizes(26);
            cell = new StoryRing(RingState::fresh, new widgets::Avatar(name, std::nullopt, sizes.inner), sizes.ring, sizes.gap);
        } else {
            cell = new widgets::Avatar(name, std::nullopt, 26);
        }
        cell->setFixedSize(52, 52);
        grid->addWidget(cell, i / 5, i % 5);
    }
    window.resize(5 * 64, 4 * 64);
    window.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < frames; ++i) {
        clock.start();
        window.repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return timesOf(times);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    const Times plain = run(false, frames);
    const Times ringed = run(true, frames);
    std::printf("20 avatars without rings: median %.3f ms, p95 %.3f ms\n", plain.median, plain.p95);
    std::printf("20 turning rings:         median %.3f ms, p95 %.3f ms\n", ringed.median, ringed.p95);
    const double ratio = plain.median > 0 ? ringed.median / plain.median : 0;
    std::printf("ratio %.2fx (target: within 2x) %s\n", ratio, ratio <= 2.0 ? "ok" : "OVER");
    return 0;
}
