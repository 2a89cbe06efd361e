// The dust effect's cost per frame. A 12,000-cell cloud (a 360 x 300 bubble in 3 px cells) is
// posed and drawn through the painter each frame, beside Qt's own atlas drawing of the same
// cells: one drawPixmapFragments call of the fragments posed and converted beforehand, on the same
// canvas, in the same run. Both draw at t = 0.3 s, when most cells are in flight (rotated and
// scaled) and none has finished. Run it by hand; compare the time per iteration of the pair.
#include "screens/chat/list/Dust.h"

#include "QtBenchMain.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace quillmar::chat;

namespace {

constexpr double kAt = 0.3;

QImage bubble()
{
    QImage image(360, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3B, 0x82, 0xF6));
    p.drawRoundedRect(QRectF(0, 0, 360, 300), 18, 18);
    p.setPen(Qt::white);
    p.drawText(QRectF(16, 16, 328, 268), Qt::TextWordWrap, QStringLiteral("A long message that turns to dust. ").repeated(12));
    return image;
}

std::unique_ptr<DustController> cloudController()
{
    auto controller = std::make_unique<DustController>();
    controller->scatter(bubble(), QRectF(60, 60, 360, 300), QRectF(0, 0, 360, 300), 1);
    DustCloud &cloud = *controller->clouds()[0];
    cloud.paintRect = QRectF(60, 60, 360, 300);
    cloud.start = 0;
    DustPainter::seedNew(controller->clouds());
    return controller;
}

void poseAndDraw(benchmark::State &state)
{
    auto controller = cloudController();
    DustPainter painter(controller.get(), [] { return kAt; });
    QImage canvas(520, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        painter.paint(p, canvas.size());
    }
    state.counters["cells"] = controller->clouds()[0]->count;
    state.SetLabel("DustPainter::paint: pose, convert and draw");
}

void drawPosedFragments(benchmark::State &state)
{
    auto controller = cloudController();
    DustCloud &cloud = *controller->clouds()[0];
    cloud.pose(kAt);
    // The same cells as fragments, converted once: each centred on its place, turned and scaled.
    std::vector<QPainter::PixmapFragment> fragments;
    for (int i = 0; i < cloud.count; ++i) {
        const quint32 alpha = cloud.colors[std::size_t(i)] >> 24;
        const float *rect = &cloud.rects[std::size_t(i) * DustCloud::rectStride];
        const float *xform = &cloud.xforms[std::size_t(i) * DustCloud::xformStride];
        const double width = rect[2] - rect[0], height = rect[3] - rect[1];
        if (alpha == 0 || width <= 0 || height <= 0)
            continue;
        const double c = xform[0], s = xform[1];
        fragments.push_back(QPainter::PixmapFragment::create(
            QPointF(xform[2] + c * width / 2 - s * height / 2, xform[3] + s * width / 2 + c * height / 2),
            QRectF(rect[0], rect[1], width, height), std::hypot(c, s), std::hypot(c, s),
            std::atan2(s, c) * 180 / std::numbers::pi, alpha / 255.0));
    }
    const QPixmap pixmap = QPixmap::fromImage(cloud.image);
    QImage canvas(520, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(cloud.paintRect.topLeft());
        p.drawPixmapFragments(fragments.data(), int(fragments.size()), pixmap);
    }
    state.counters["cells"] = double(fragments.size());
    state.SetLabel("Qt's atlas: one drawPixmapFragments of the posed cells");
}

} // namespace

BENCHMARK(poseAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(drawPosedFragments)->Unit(benchmark::kMillisecond);

QUILLMAR_QT_BENCHMARK_MAIN();
