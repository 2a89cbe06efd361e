// The dust effect's cost per frame. A 12,000-cell cloud (a 360 x 300 bubble in 3 px cells) is
// posed and drawn through the painter each frame, beside one drawPixmapFragments call of the
// same 12,000 fragments posed and converted beforehand, on the same canvas, in the same run: the
// difference is what posing and converting the packed arrays costs. Both draw at t = 0.3 s,
// when most cells are in flight (rotated and scaled) and none has finished. Run it by hand;
// compare the time per iteration of the pair.
#include "screens/chat/list/Dust.h"

#include "QtBenchMain.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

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
    // The same fragments, converted once.
    QImage scratch(520, 480, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&scratch);
        DustPainter::draw(p, cloud);
    }
    int visible = 0;
    for (int i = 0; i < cloud.count; ++i)
        if (cloud.colors[std::size_t(i)] >> 24)
            ++visible;
    const std::vector<QPainter::PixmapFragment> fragments(cloud.fragments.begin(), cloud.fragments.begin() + visible);
    const QPixmap pixmap = cloud.pixmap();
    QImage canvas(520, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(cloud.paintRect.topLeft());
        p.drawPixmapFragments(fragments.data(), int(fragments.size()), pixmap);
    }
    state.counters["cells"] = double(fragments.size());
    state.SetLabel("one drawPixmapFragments of the posed fragments");
}

} // namespace

BENCHMARK(poseAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(drawPosedFragments)->Unit(benchmark::kMillisecond);

QUILLMAR_QT_BENCHMARK_MAIN();
