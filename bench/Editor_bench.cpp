// The editor's pixel work beside what Qt does for the same job. Strokes: rasterStrokes of 200
// strokes at 1600 × 1200 beside QPainter stroking the same smoothed paths with the same widths
// into a QImage (target: within 3×). Composition: layOverPhoto of a 4000 × 3000 JPEG under a
// 1600 × 1200 overlay beside a bare decode of the same file at half scale and a JPEG encode of
// 1600 × 1200 (target: within 1.3×). Gesture: one move of a turned text over 30 items and 50
// strokes with the stage's repaint, beside a bare QPainter drawing the same pictures (target:
// within 2×). Export: a photo edit exported at 1600 pixels beside a bare QWidget::render of the
// captured layer and a JPEG encode of its size (target: within 1.5×). Run it by hand; compare the
// time per iteration of each pair.
#include "media/EditExport.h"
#include "media/MediaTools.h"
#include "media/PhotoComposition.h"
#include "media/StrokeRaster.h"
#include "screens/media/DrawTools.h"
#include "screens/media/EditorStage.h"

#include "support/RunTask.h"

#include "QtBenchMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

using namespace quillmar;

namespace {

// Points are stored as fractions of the picture: x is multiplied by kW and y by kH. Stroke widths
// are fractions of kW alone.
constexpr int kW = 1600, kH = 1200;

// 200 strokes of 12 to 40 points each, of every colour brush but neon (the painter baseline has
// no blur), wandering over the picture.
std::vector<RasterStroke> someStrokes()
{
    // The fixed seed gives the same strokes on every call, so the benchmarks that are compared
    // draw the same picture.
    QRandomGenerator random(31);
    std::vector<RasterStroke> strokes;
    for (int i = 0; i < 200; ++i) {
        RasterStroke stroke;
        const int brushes[] = {0, 1, 3};
        stroke.brush = brushes[i % 3];
        stroke.argb = 0xFF000000u | (random.generate() & 0xFFFFFF);
        // From 0.006 up to 0.046 of the picture's width, which is about 10 to 74 pixels at 1600.
        stroke.width = 0.04 * random.bounded(1.0) + 0.006;
        double x = random.bounded(1.0), y = random.bounded(1.0);
        const int points = 12 + int(random.bounded(29));
        for (int p = 0; p < points; ++p) {
            stroke.points.push_back(float(x));
            stroke.points.push_back(float(y));
            // Each step moves at most 0.02 either way, 32 pixels across and 24 down. The clamp
            // keeps the walk inside the picture.
            x = std::clamp(x + random.bounded(0.04) - 0.02, 0.0, 1.0);
            y = std::clamp(y + random.bounded(0.04) - 0.02, 0.0, 1.0);
        }
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

void BM_RasterStrokes(benchmark::State &state)
{
    // Made before the loop, so generating the strokes isn't timed.
    const auto strokes = someStrokes();
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterStrokesNow(strokes, kW, kH));
}
// Wall time, because the raster's bands run on pool threads, whose work the main thread's CPU time
// would leave out.
BENCHMARK(BM_RasterStrokes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread: what the work costs without the bands spread over the pool.
void BM_RasterStrokesOneThread(benchmark::State &state)
{
    const auto strokes = someStrokes();
    // The limit belongs to the whole process, so it is put back after the loop; otherwise the
    // benchmarks that run later would have one thread too.
    const int was = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterStrokesNow(strokes, kW, kH));
    QThreadPool::globalInstance()->setMaxThreadCount(was);
}
BENCHMARK(BM_RasterStrokesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QPainterStrokes(benchmark::State &state)
{
    const auto strokes = someStrokes();
    for (auto _ : state) {
        // A new cleared image for each pass, so that translucent strokes don't build up over those
        // of the pass before.
        QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const RasterStroke &stroke : strokes) {
            // The flat list x0, y0, x1, y1 becomes pixel positions. p.front() and p.back() below
            // need at least one point, and someStrokes gives 12 or more.
            std::vector<QPointF> p;
            for (size_t i = 0; i + 1 < stroke.points.size(); i += 2)
                p.emplace_back(stroke.points[i] * kW, stroke.points[i + 1] * kH);
            QPainterPath path(p.front());
            // Each inner point is a control point, and each curve ends halfway to the next point,
            // so the pieces join without a corner. With (0,0), (10,0), (10,10), one curve bends
            // round (10,0) to (10,5), and the line after the loop finishes at (10,10).
            for (size_t i = 1; i + 1 < p.size(); ++i)
                path.quadTo(p[i], (p[i] + p[i + 1]) / 2);
            path.lineTo(p.back());
            QColor colour = QColor::fromRgba(stroke.argb);
            const double d = stroke.width * kW;
            double width = d;
            // This brush is drawn at half opacity and 2.2 times as wide: a width of 0.01 is 16
            // pixels at 1600 and becomes 35.2.
            if (stroke.brush == 1) {
                colour.setAlphaF(0.5);
                width = 2.2 * d;
            }
            QPen pen(colour, width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.strokePath(path, pen);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPainterStrokes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 4000 × 3000 camera-like JPEG (a smooth gradient with some texture), written once.
const QString &photoPath()
{
    // Static, so the folder and the photo in it last until the program ends. The callers ask for
    // the path before their timed loops, which keeps the first call's writing out of the
    // measurements.
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage image(4000, 3000, QImage::Format_RGB888);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                // One noise value serves both red and green of a pixel. Near the right and bottom
                // edges the sum can pass 255, and the mask wraps it round: 254 + 23 = 277 becomes
                // 21. Blue has no noise and stays at 254 or below.
                const int noise = int(random.bounded(24));
                row[x * 3] = uchar((x * 255 / 4000 + noise) & 0xFF);
                row[x * 3 + 1] = uchar((y * 255 / 3000 + noise) & 0xFF);
                row[x * 3 + 2] = uchar(((x + y) * 255 / 7000) & 0xFF);
            }
        }
        const QString file = QDir(dir.path()).filePath(QStringLiteral("photo.jpg"));
        image.save(file, "JPEG", 90);
        return file;
    }();
    return path;
}

// Made at kW by kH, the size that BM_LayOverPhoto passes along with it and that the photo in
// BM_PartComposeAndEncode is resized to. Change them together.
QByteArray someOverlay()
{
    const QByteArray raster = rasterStrokesNow(someStrokes(), kW, kH);
    return raster;
}

// The function gets the path and not the bytes, so reading the file counts in the time, as it does
// in BM_BareScaledDecodeAndEncode.
void BM_LayOverPhoto(benchmark::State &state)
{
    const QString path = photoPath();
    const QByteArray overlay = someOverlay();
    for (auto _ : state)
        benchmark::DoNotOptimize(layOverPhotoNow(path, overlay, kW, kH));
}
BENCHMARK(BM_LayOverPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

// The composition's parts: the reduced decode turned upright, and the averaging resize.
void BM_PartDecode(benchmark::State &state)
{
    QFile file(photoPath());
    file.open(QIODevice::ReadOnly);
    // Read once before the loop, so this part measures decoding without the disk.
    const QByteArray bytes = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePhotoFor(bytes, QSize(kW, kH)));
}
BENCHMARK(BM_PartDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartQtScaledDecode(benchmark::State &state)
{
    QFile file(photoPath());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        // A fresh buffer and reader for each pass, since a read leaves the buffer's position moved
        // on.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Exactly half of 4000 × 3000 on each side. The size is set before read(), so the JPEG
        // decoder can scale while it decodes instead of producing all the pixels first.
        reader.setScaledSize(QSize(2000, 1500));
        benchmark::DoNotOptimize(reader.read());
    }
}
BENCHMARK(BM_PartQtScaledDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartResize(benchmark::State &state)
{
    QFile file(photoPath());
    file.open(QIODevice::ReadOnly);
    // Decoded once outside the loop, so only the resize is timed.
    const QImage half = decodePhotoFor(file.readAll(), QSize(kW, kH));
    for (auto _ : state)
        benchmark::DoNotOptimize(averagedResize(half, QSize(kW, kH)));
}
BENCHMARK(BM_PartResize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartComposeAndEncode(benchmark::State &state)
{
    QFile file(photoPath());
    file.open(QIODevice::ReadOnly);
    const QImage sized = averagedResize(decodePhotoFor(file.readAll(), QSize(kW, kH)), QSize(kW, kH));
    const QByteArray overlay = someOverlay();
    for (auto _ : state) {
        // composeOver changes the photo in place, so each pass needs its own deep copy; without it
        // the overlay would be laid again over the last result. The copy is part of the measured
        // time.
        QImage photo = sized.copy();
        composeOver(photo, overlay);
        QByteArray out;
        QBuffer target(&out);
        target.open(QIODevice::WriteOnly);
        photo.save(&target, "JPEG", kPhotoJpegQuality);
        benchmark::DoNotOptimize(out.constData());
    }
}
BENCHMARK(BM_PartComposeAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareScaledDecodeAndEncode(benchmark::State &state)
{
    const QString path = photoPath();
    for (auto _ : state) {
        // Opening and reading stay inside the loop, to match the composition, which starts from a
        // path as well.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(QSize(2000, 1500));
        const QImage half = reader.read();
        benchmark::DoNotOptimize(half.constBits());
        // The same kind of content at the overlay's size, without a resize.
        const QImage sized = half.copy(0, 0, kW, kH);
        QByteArray out;
        QBuffer target(&out);
        target.open(QIODevice::WriteOnly);
        sized.save(&target, "JPEG", 92);
        benchmark::DoNotOptimize(out.constData());
    }
}
BENCHMARK(BM_BareScaledDecodeAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the stage and the export -------------------------------------------------------------------

// A photo editor on a 1600 × 1200 photo outside the outbox (so the export never deletes it), its
// stage `stage` logical pixels, with 50 strokes and 30 items (texts and emoji), the last a turned
// text.
struct Scene {
    // The order matters: the photo file has to exist before the state and the stage are built on
    // it, and the strokes and items are in place before the last repaint.
    explicit Scene(QSize stage)
    {
        photo.path = folder.filePath("photo.jpg");
        QImage picture(kW, kH, QImage::Format_RGB32);
        QPainter paint(&picture);
        paint.fillRect(picture.rect(), QColor(40, 90, 140));
        paint.fillRect(QRect(200, 200, 900, 600), QColor(220, 180, 60));
        paint.end();
        picture.save(photo.path, "JPEG", 90);
        photo.kind = "photo";
        state = std::make_unique<EditorState>(photo, false);
        // Leaves a margin of 10 pixels on each side of the stage, which is placed at (10, 10).
        window.resize(stage + QSize(20, 20));
        view = new EditorStage(*state, nullptr, nullptr, &window);
        view->setGeometry(QRect(QPoint(10, 10), stage));
        window.show();
        // A fixed seed again, so two scenes with the same stage size hold the same strokes and
        // items, and the paired benchmarks draw the same things.
        QRandomGenerator random(7);
        for (int i = 0; i < 50; ++i) {
            state->setColor(0xFF000000u | (random.generate() & 0xFFFFFF));
            // Strokes are given in stage pixels, while the items below hold their centres as
            // fractions of the stage.
            QPointF at(random.bounded(stage.width()), random.bounded(stage.height()));
            state->drawDown(at, 1);
            // Twelve moves of up to 10 pixels each way follow the press. Nothing clamps them, so a
            // stroke may run off the stage.
            for (int p = 0; p < 12; ++p) {
                at += QPointF(random.bounded(20.0) - 10, random.bounded(20.0) - 10);
                state->drawMove(at, 1);
            }
            state->drawUp(1);
        }
        for (int i = 0; i < 30; ++i) {
            Item item;
            // Every third item is an emoji, ten of the thirty. The last index, 29, leaves a
            // remainder of 2 and so is a text, which the gesture benchmark relies on.
            item.kind = i % 3 == 1 ? ItemKind::emoji : ItemKind::text;
            item.look.text = QStringLiteral("Item %1").arg(i);
            item.look.background = i % 3;
            item.emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
            item.centre = QPointF(random.bounded(1.0), random.bounded(1.0));
            // In radians, from -0.5 to 0.5; the bare painter turns it into degrees.
            item.angle = random.bounded(1.0) - 0.5;
            item.scale = 0.6 + random.bounded(1.0);
            // Overwritten on each turn, so it ends up holding the last item added.
            moved = state->add(item);
        }
        // A set angle, about 23 degrees, in place of the random one, so that the moved text is
        // certainly turned.
        moved->angle = 0.4;
        // The photo decodes in a worker.
        test::waitUntil([] { return false; }, std::chrono::milliseconds(300));
        // Paints at once, so the cost of the first paint falls here and not in a timed loop.
        view->repaint();
    }
    QTemporaryDir folder;
    LocalAttachment photo;
    // Declared before the window, so it is destroyed after it: the stage in the window holds a
    // reference to this state.
    std::unique_ptr<EditorState> state;
    QWidget window;
    // Not owned through this pointer; the window is the stage's parent and deletes it.
    EditorStage *view = nullptr;
    ItemPtr moved;
};

void BM_StageGestureUpdate(benchmark::State &bench)
{
    Scene scene(QSize(400, 300));
    EditorState &state = *scene.state;
    state.select(scene.moved);
    // The gesture is opened and closed once, outside the loop, so a pass times one update and one
    // repaint.
    state.scaleStart();
    double step = 1;
    for (auto _ : bench) {
        // The focal point is the middle of the 400 × 300 stage. The sign of step flips after each
        // pass, so the moves and turns cancel out in pairs and the text stays near its place
        // however many passes run.
        state.scaleUpdate(QPointF(step, step / 2), QPointF(200, 150), 1, 0.001 * step);
        // repaint() draws before it returns. update() would only queue a paint for the event loop,
        // which this loop never enters.
        scene.view->repaint();
        step = -step;
    }
    state.scaleEnd();
}
BENCHMARK(BM_StageGestureUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BarePainterSamePictures(benchmark::State &bench)
{
    Scene scene(QSize(400, 300));
    const EditorState &state = *scene.state;
    const QSizeF size = state.stageSize();
    const double W = size.width(), H = size.height();
    // Loading and scaling the photo, to twice the stage size, happen before the loop; a pass only
    // draws the result.
    const QImage photo = QImage(scene.photo.path).scaled(size.toSize() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // All the strokes are flattened into one picture beforehand, so a pass draws one image for
    // them and not fifty paths.
    const QImage strokes = paintStrokesLayer(state.strokes(), size, 1);
    // Shared by all passes and never cleared, because the opaque photo covers it at the start of
    // each one.
    QImage canvas(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : bench) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(), size), photo);
        painter.drawImage(QPointF(), strokes);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const ItemPtr &item : state.items()) {
            painter.save();
            // Moves the origin to the item's centre before turning, so the item turns about its
            // own middle and its box starts at minus half its size. The save and restore around
            // this keep one item's place and angle from adding to the next.
            painter.translate(item->centre.x() * W, item->centre.y() * H);
            painter.rotate(item->angle * 180 / 3.14159265358979);
            const QSizeF box = ItemGeometry::sizeOf(*item, W);
            if (item->kind == ItemKind::text) {
                TextArt::paint(painter, QPointF(-box.width() / 2, -box.height() / 2), item->look, 0.075 * W * item->scale, 0.88 * W);
            } else {
                QFont font(QStringLiteral("Noto Color Emoji"));
                // With a stage width of 400 and a scale of 1, the emoji font is 80 pixels high.
                font.setPixelSize(int(0.2 * W * item->scale));
                painter.setFont(font);
                painter.drawText(QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()), Qt::AlignCenter, item->emoji);
            }
            painter.restore();
        }
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_BarePainterSamePictures)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ExportPhoto(benchmark::State &bench)
{
    Scene scene(QSize(800, 600)); // ratio 2: a 1600 × 1200 export
    EditorState &state = *scene.state;
    for (auto _ : bench) {
        const std::optional<LocalAttachment> out = test::run(state.result());
        if (!out) {
            // SkipWithError doesn't leave the loop by itself, so the break is needed; without it
            // the empty result would be used below.
            bench.SkipWithError("the export failed");
            break;
        }
        // Keeps the exported files from piling up over the passes. The removal is inside the timed
        // loop, so it counts too.
        QFile::remove(out->path);
    }
}
BENCHMARK(BM_ExportPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareRenderAndEncode(benchmark::State &bench)
{
    Scene scene(QSize(800, 600));
    // The same ratio for every pass, worked out once from the stage's size; it sets how many
    // pixels the layer is rendered at for each stage pixel.
    const double r = scene.state->ratioFor(scene.state->stageSize());
    for (auto _ : bench) {
        const QImage layer = EditorState::renderLayer(scene.view->overlay(), r);
        // JPEG has no alpha channel, so the layer is converted to an opaque format before it is
        // encoded.
        QImage flat = layer.convertToFormat(QImage::Format_RGB32);
        QByteArray out;
        QBuffer target(&out);
        target.open(QIODevice::WriteOnly);
        flat.save(&target, "JPEG", kPhotoJpegQuality);
        benchmark::DoNotOptimize(out.constData());
    }
}
BENCHMARK(BM_BareRenderAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Each BENCHMARK line above registers its function before main starts, so a new benchmark needs no
// entry here.
QUILLMAR_QT_BENCHMARK_MAIN();
