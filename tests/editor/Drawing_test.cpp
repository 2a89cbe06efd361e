// Drawing: pointers becoming strokes (the 1.5 px rule, one pointer at a time, points pinned at the
// edge, a cancel or a lost grab ending the stroke), the draw bar's eraser state, the live painter
// per brush on small pictures, and the processor rasteriser against it.
#include "screens/media/DrawTools.h"

#include "media/StrokeRaster.h"
#include "ui/Slider.h"

#include "support/FakeHaptics.h"
#include "support/RunTask.h"

#include <QDir>
#include <QPainter>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Points are divided by their own side and the width by the layer's width alone, the form in which
// EditorState keeps its strokes. A width of 10 on a 64 × 64 layer becomes 0.15625, so the size
// given here has to be the size handed to the painter, or the stroke comes out at another scale.
Stroke strokeOf(Brush brush, double width, std::vector<QPointF> pixels, QSizeF size, QRgb colour = 0xFFFF3B30)
{
    Stroke stroke;
    stroke.brush = brush;
    stroke.color = colour;
    stroke.width = width / size.width();
    for (const QPointF &p : pixels)
        stroke.points.emplace_back(p.x() / size.width(), p.y() / size.height());
    return stroke;
}

int alphaAt(const QImage &layer, int x, int y)
{
    // The position has to lie inside the layer, as QImage::pixel gives no defined value outside
    // it.
    return qAlpha(layer.pixel(x, y));
}

// The widest run of visible pixels along row y.
int runWidth(const QImage &layer, int y, int threshold = 128)
{
    // -1 marks a row in which no visible pixel has been met yet.
    int first = -1, last = -1;
    for (int x = 0; x < layer.width(); ++x)
        if (alphaAt(layer, x, y) >= threshold) {
            if (first < 0)
                first = x;
            last = x;
        }
    // This is the span from the first to the last visible pixel, both included, so a gap between
    // them counts as covered. Columns 27 to 36 give 10, and a row with nothing visible gives 0.
    return first < 0 ? 0 : last - first + 1;
}

TEST(DrawingPointers, MovesUnderOneAndAHalfPixelsAreDroppedAndPointsStayOnTheStage)
{
    EditorState state;
    state.setStageSize(QSizeF(200, 100));
    state.setWidth(0.5);
    QSignalSpy ticks(&state, &EditorState::strokeTickChanged);
    QSignalSpy rebuilds(&state, &EditorState::rebuildRequested);

    state.drawDown(QPointF(100, 50), 0);
    ASSERT_EQ(state.strokes().size(), 1u);
    // Half the slider's range gives 0.026 of the stage's width, which is 5.2 px on this 200 px
    // stage.
    EXPECT_DOUBLE_EQ(state.strokes()[0].width, 0.04 * 0.5 + 0.006);
    struct Move {
        QPointF to;
        size_t points;
        const char *what;
    };
    // The rows form one continuous drag: each distance is taken from the point that an earlier row
    // left as the last kept one, so the rows cannot be reordered. The fifth, for example, starts
    // from (101.52, 50), because the fourth was dropped.
    const Move moves[] = {
        {{101.4, 50}, 1, "1.4 from the last kept point: dropped"},
        {{101.49, 50}, 1, "still under 1.5 from the last kept point, not from the dropped one"},
        {{101.52, 50}, 2, "just over 1.5 is kept"},
        {{102.52, 50}, 2, "1.0 from it"},
        {{101.52, 51.52}, 3, "1.52 down: the width scales the height's fraction too"},
        {{260, -40}, 4, "beyond the stage: pinned to its corner"},
    };
    for (const Move &m : moves) {
        state.drawMove(m.to, 0);
        EXPECT_EQ(state.strokes()[0].points.size(), m.points) << m.what;
    }
    // (260, -40) is pinned to (200, 0), and as fractions of a 200 × 100 stage that is (1, 0).
    EXPECT_EQ(state.strokes()[0].points.back(), QPointF(1, 0));
    // The start makes one tick, and the third, fifth and sixth moves make the other three.
    EXPECT_EQ(ticks.count(), 4) << "a tick for the start and each kept point";
    EXPECT_EQ(rebuilds.count(), 0) << "the screen does not rebuild while a stroke grows";

    // A second pointer starts nothing and moves nothing while the first draws.
    state.drawDown(QPointF(10, 10), 7);
    state.drawMove(QPointF(50, 50), 7);
    state.drawUp(7);
    EXPECT_EQ(state.strokes().size(), 1u);
    EXPECT_TRUE(state.drawing());
    state.drawUp(0);
    EXPECT_FALSE(state.drawing());
    // Both lifts have happened by now, so the single rebuild belongs to the drawing pointer, and
    // the lift of pointer 7 asked for none.
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(state.strokes()[0].points.size(), 4u) << "the lifting position is no point";

    // Undo, then a new stroke ends the redo history.
    state.undo();
    // The undone stroke moves to the redo list instead of being lost.
    EXPECT_EQ(state.undone().size(), 1u);
    // The redo list has to be empty as soon as the pointer goes down, before any move or lift.
    state.drawDown(QPointF(5, 5), 3);
    EXPECT_TRUE(state.undone().empty());
}

class DrawingLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is the layer's parent and deletes it. As state is declared before window, it
        // is destroyed after it and outlives the layer that was built on it.
        layer = new DrawLayer(state, &window);
        layer->resize(200, 100);
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    EditorState state;
    QWidget window;
    DrawLayer *layer = nullptr;
    std::unique_ptr<QPointingDevice> touch{QTest::createTouchDevice()};
};

TEST_F(DrawingLayer, TouchPointsKeepTheirIdsAndACancelEndsTheStroke)
{
    EXPECT_EQ(state.stageSize(), QSizeF(200, 100)) << "the layer covers the stage";
    // Each of these statements sends one touch event, when its temporary sequence is destroyed at
    // the semicolon. A finger that is down but does not move is listed as stationary, so that the
    // event still describes both.
    QTest::touchEvent(layer, touch.get()).press(4, QPoint(20, 20));
    QTest::touchEvent(layer, touch.get()).stationary(4).press(9, QPoint(150, 80));
    QTest::touchEvent(layer, touch.get()).move(4, QPoint(40, 20)).move(9, QPoint(150, 20));
    ASSERT_EQ(state.strokes().size(), 1u) << "the second finger starts nothing";
    // The press and the 20 px move of finger 4 make the two points, and nothing of finger 9 is
    // mixed in.
    EXPECT_EQ(state.strokes()[0].points.size(), 2u);
    EXPECT_EQ(state.strokePointer(), 4);
    QTest::touchEvent(layer, touch.get()).release(9, QPoint(150, 20)).stationary(4);
    EXPECT_TRUE(state.drawing()) << "the second finger lifting ends nothing";

    // The cancel event lists no touch points, so the stroke has to end without an id to match it
    // by.
    QTouchEvent cancel(QEvent::TouchCancel, touch.get());
    QApplication::sendEvent(layer, &cancel);
    EXPECT_FALSE(state.drawing());

    // Then a new finger draws again.
    QTest::touchEvent(layer, touch.get()).press(2, QPoint(100, 50));
    QTest::touchEvent(layer, touch.get()).release(2, QPoint(100, 50));
    // The cancelled stroke stays in the list, and the tap adds the second one.
    EXPECT_EQ(state.strokes().size(), 2u);
    EXPECT_EQ(state.strokes()[1].points.size(), 1u) << "a tap is a one-point stroke";
}

TEST_F(DrawingLayer, TheMouseIsOnePointerAndALostGrabEndsItsStroke)
{
    QTest::mousePress(layer, Qt::LeftButton, {}, QPoint(10, 10));
    // A move event has no button of its own, so the first button argument is NoButton and the
    // second one reports the left button as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), layer->mapToGlobal(QPointF(30, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(layer, &move);
    ASSERT_EQ(state.strokes().size(), 1u);
    EXPECT_EQ(state.strokes()[0].points.size(), 2u);
    // No release follows a lost grab. If the layer ignored this event, the mouse would remain the
    // drawing pointer and other pointers could start nothing.
    QEvent lost(QEvent::UngrabMouse);
    QApplication::sendEvent(layer, &lost);
    EXPECT_FALSE(state.drawing());
}

TEST(DrawBarTest, TheEraserGreysOutTheColourRowAndAnotherBrushBringsItBack)
{
    test::HapticsScope haptics;
    EditorState state;
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: #202020;"));
    auto *bar = new DrawBar(state, &window);
    window.resize(380, 190);
    bar->resize(380, 190);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The swatch is clicked before the brushes, so the loop below can check the preview against a
    // known colour.
    QTest::mouseClick(bar->colorRow()->swatch(0xFF0A84FF), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(state.color(), 0xFF0A84FFu);
    const QString shots = QStringLiteral(QUILLMAR_EDITOR_SHOTS);
    QDir().mkpath(shots);
    for (const BrushInfo &info : brushes()) {
        QWidget *tile = bar->tile(info.brush);
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() / 2));
        EXPECT_EQ(state.brush(), info.brush);
        const bool eraser = info.brush == Brush::eraser;
        // A row that is transparent for the mouse cannot take a click, so the eraser blocks the
        // colours as well as dimming them.
        EXPECT_EQ(bar->colorRow()->testAttribute(Qt::WA_TransparentForMouseEvents), eraser) << info.label;
        // The opacity is read before the wait, so it has to be the new value at once and not a
        // step of the animation.
        EXPECT_DOUBLE_EQ(bar->colorRowOpacity(), eraser ? 0.35 : 1.0) << info.label;
        QTest::qWait(200); // the tiles' and the row's 160 ms
        EXPECT_TRUE(window.grab().save(QDir(shots).filePath(QStringLiteral("draw-bar-%1.png").arg(QString::fromLatin1(info.label).toLower()))));
        const QImage preview = bar->preview()->grab().toImage();
        // One channel is enough to tell the two apart: the chosen blue has a red of 10, while the
        // eraser's translucent white lifts red above 100 even on the dark background.
        const QColor middle = preview.pixelColor(preview.width() / 2, preview.height() / 2);
        if (eraser)
            EXPECT_GT(middle.red(), 100) << "translucent white";
        else
            EXPECT_LT(middle.red(), 60) << "the chosen blue";
    }
    // One click for the swatch and five for the brushes. The count is taken before the next click
    // on the pen, which would add to it.
    EXPECT_EQ(haptics.fake->clicks, 6) << "the swatch and each tile";
    // Back from the eraser: the colour chosen before is still the row's.
    QTest::mouseClick(bar->tile(Brush::pen), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(bar->colorRow()->color(), 0xFF0A84FFu);
    // The slider's value reaches the state unscaled.
    bar->slider()->setValue(1);
    EXPECT_DOUBLE_EQ(state.width(), 1.0);
}

TEST(LivePainter, DotsAndPathsPerBrush)
{
    // With a ratio of 1, one layer pixel is one stage pixel, so the widths below can be read off
    // directly.
    const QSizeF size(64, 64);
    // Dots: a pen dot is as wide as the pen's line (b), a marker dot as its line (2.2 b).
    const QImage pen = paintStrokesLayer({strokeOf(Brush::pen, 10, {{32, 32}}, size)}, size, 1);
    EXPECT_NEAR(runWidth(pen, 32), 10, 1);
    const QImage marker = paintStrokesLayer({strokeOf(Brush::marker, 10, {{32, 32}}, size)}, size, 1);
    // 2.2 × 10 is 22. The threshold is lowered to 64 because the marker's alpha is about 128, and
    // a pixel rounded down to 127 would be missed by the default threshold.
    EXPECT_NEAR(runWidth(marker, 32, 64), 22, 1);
    EXPECT_NEAR(alphaAt(marker, 32, 32), 128, 1) << "at half opacity";
    const QImage neon = paintStrokesLayer({strokeOf(Brush::neon, 10, {{32, 32}}, size, 0xFF0000FF)}, size, 1);
    EXPECT_EQ(neon.pixelColor(32, 32), QColor(Qt::white)) << "a white centre";
    EXPECT_GT(alphaAt(neon, 32 + 13, 32), 0) << "the blurred glow reaches beyond the dot";
    // Seven pixels from the centre the glow carries the stroke's blue and no longer the white of
    // the middle.
    EXPECT_GT(qBlue(neon.pixel(32 + 7, 32)), qRed(neon.pixel(32 + 7, 32)));

    // Paths: a line of width b, the marker's square end, the neon's white core.
    const std::vector<QPointF> line{{12, 32}, {52, 32}};
    const QImage penLine = paintStrokesLayer({strokeOf(Brush::pen, 6, line, size)}, size, 1);
    EXPECT_EQ(alphaAt(penLine, 32, 32), 255);
    // A 6 px line around y = 32 covers 29 to 35, so row 36 is just outside it.
    EXPECT_EQ(alphaAt(penLine, 32, 36), 0);
    EXPECT_EQ(alphaAt(penLine, 8, 31), 0) << "a round end reaches 3, not 4";
    const QImage markerLine = paintStrokesLayer({strokeOf(Brush::marker, 6, line, size)}, size, 1);
    // The marker's line is 2.2 × 6 = 13.2 wide, so its square end reaches back to x = 5.4 and up
    // to y = 25.4. This pixel's centre is about 7.1 from the line's end, beyond the 6.6 that a
    // round end would cover.
    EXPECT_NEAR(alphaAt(markerLine, 6, 27), 128, 2) << "a square end covers its corner";
    const QImage neonLine = paintStrokesLayer({strokeOf(Brush::neon, 6, line, size, 0xFF0000FF)}, size, 1);
    EXPECT_EQ(neonLine.pixelColor(32, 32), QColor(Qt::white));

    // A curve through midpoints: with three points it does not reach the middle one.
    const QImage curve = paintStrokesLayer({strokeOf(Brush::pen, 2, {{10, 50}, {32, 10}, {54, 50}}, size)}, size, 1);
    // The middle point only bends the curve towards itself, so the pixel there stays empty.
    EXPECT_EQ(alphaAt(curve, 32, 10), 0);
    int nearMidpoint = 0; // the curve ends at the midpoint (43, 30) of the last two points
    // The midpoint lies where four pixels meet, so the strongest of the four is taken and it does
    // not matter which of them holds the line's end.
    for (int y = 29; y <= 30; ++y)
        for (int x = 42; x <= 43; ++x)
            nearMidpoint = std::max(nearMidpoint, alphaAt(curve, x, y));
    EXPECT_GT(nearMidpoint, 200);
}

TEST(LivePainter, TheEraserCutsOnlyEarlierStrokes)
{
    const QSizeF size(64, 64);
    const Stroke pen = strokeOf(Brush::pen, 8, {{4, 32}, {60, 32}}, size);
    const Stroke eraser = strokeOf(Brush::eraser, 4, {{32, 4}, {32, 60}}, size); // 2.4 b = 9.6 wide
    const QImage alone = paintStrokesLayer({eraser}, size, 1);
    // The eraser paints nothing of its own, not even a faint trace, so the layer equals one with
    // no strokes at all.
    EXPECT_EQ(alone, paintStrokesLayer({}, size, 1)) << "nothing to erase: nothing changes";
    const QImage cut = paintStrokesLayer({pen, eraser}, size, 1);
    EXPECT_EQ(alphaAt(cut, 32, 32), 0);
    // The eraser covers x from 27.2 to 36.8. Column 28 is wholly inside it, while column 20 lies
    // well outside.
    EXPECT_EQ(alphaAt(cut, 28, 32), 0) << "3.5 from the eraser's centre line";
    EXPECT_EQ(alphaAt(cut, 20, 32), 255);
    // A later stroke over the gap is painted there as on an empty layer.
    const QImage over = paintStrokesLayer({pen, eraser, pen}, size, 1);
    // Columns 30 to 34 lie clear of the eraser's anti-aliased edges at 27.2 and 36.8, so the
    // repainted pen has to match an untouched one exactly there.
    const QImage penAlone = paintStrokesLayer({pen}, size, 1);
    for (int y = 0; y < 64; ++y)
        for (int x = 30; x <= 34; ++x)
            ASSERT_EQ(over.pixel(x, y), penAlone.pixel(x, y)) << x << "," << y;
}

TEST(LivePainter, TheArrowHeadIsThereUnlessTheArrowIsTooShort)
{
    const QSizeF size(128, 128);
    const std::vector<QPointF> shaft{{10, 64}, {100, 64}};
    const QImage arrow = paintStrokesLayer({strokeOf(Brush::arrow, 2, shaft, size)}, size, 1);
    const QImage pen = paintStrokesLayer({strokeOf(Brush::pen, 2, shaft, size)}, size, 1);
    // Half way along a 12 px wing.
    EXPECT_GT(alphaAt(arrow, 94, 66), 200);
    // The 2 px shaft covers y from 63 to 65. Row 66 is beside it, so paint there can only come
    // from the arrow's head.
    EXPECT_EQ(alphaAt(pen, 94, 66), 0);
    const std::vector<QPointF> tiny{{64, 64}, {65, 64}, {65.5, 64.5}};
    // This arrow is about 1.7 px long in all, and without a head it is the pen's stroke pixel for
    // pixel.
    EXPECT_EQ(paintStrokesLayer({strokeOf(Brush::arrow, 2, tiny, size)}, size, 1),
              paintStrokesLayer({strokeOf(Brush::pen, 2, tiny, size)}, size, 1));
    // At a device pixel ratio of 2 the layer has twice the pixels and the same shape.
    const QImage sharp = paintStrokesLayer({strokeOf(Brush::arrow, 2, shaft, size)}, size, 2);
    EXPECT_EQ(sharp.size(), QSize(256, 256));
    // The same spot on the wing as before, with (94, 66) doubled to (188, 132).
    EXPECT_GT(alphaAt(sharp, 188, 132), 200);
}

// The rasteriser follows the live painter for the pen and the arrow: per pixel the alphas differ
// only along the anti-aliased edges, by at most 80 of 255, and by under 1 on average.
TEST(LivePainter, TheRasteriserMatchesItForPenAndArrow)
{
    const int W = 160, H = 120;
    const QSizeF size(W, H);
    // Curves in several directions, an arrow head and a single dot give the two drawing paths
    // different edges to disagree on.
    const std::vector<Stroke> strokes{
        strokeOf(Brush::pen, 6, {{10, 10}, {60, 30}, {90, 80}, {150, 100}}, size, 0xFF34C759),
        strokeOf(Brush::arrow, 4, {{20, 100}, {70, 90}, {120, 40}, {140, 20}}, size, 0xFF0A84FF),
        strokeOf(Brush::pen, 9, {{100, 60}}, size, 0xFFFF9500),
    };
    std::vector<RasterStroke> rasterInput;
    for (const Stroke &s : strokes) {
        RasterStroke stroke;
        stroke.brush = int(s.brush);
        stroke.argb = s.color;
        stroke.width = s.width;
        for (const QPointF &p : s.points) {
            // The rasteriser takes the points as a flat list of x, y, x, y, still as fractions of
            // the layer.
            stroke.points.push_back(float(p.x()));
            stroke.points.push_back(float(p.y()));
        }
        rasterInput.push_back(stroke);
    }
    const QByteArray raster = test::run(rasterStrokes(rasterInput, W, H));
    const QImage live = paintStrokesLayer(strokes, size, 1).convertToFormat(QImage::Format_RGBA8888);
    int worst = 0;
    double total = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The raster is tightly packed with four bytes per pixel and alpha last. Only alpha is
            // compared, so this test says nothing about colours.
            const int a = uchar(raster[(y * W + x) * 4 + 3]);
            const int b = qAlpha(live.pixel(x, y));
            worst = std::max(worst, std::abs(a - b));
            total += std::abs(a - b);
        }
    // The limit on a single pixel catches a shape in the wrong place, where alphas differ by up to
    // 255. The average catches small differences spread over many of the 19200 pixels.
    EXPECT_LE(worst, 80);
    EXPECT_LT(total / (W * H), 1.0);
}

// A photo under the painter: the eraser works in the strokes' own layer, so an eraser stroke over
// the whole stage leaves the photo as it was.
class Photo : public QWidget {
protected:
    // A plain fill of one exact colour lets the checks below compare for equality.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(20, 90, 200)); }
};

TEST(LivePainter, RepaintsOnTheStrokeTickAndNeverErasesThePhoto)
{
    EditorState state;
    Photo window;
    auto *painter = new StrokesPainter(state, &window);
    window.resize(100, 100);
    painter->resize(100, 100);
    state.setStageSize(QSizeF(100, 100));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    // The paints caused by showing the window are counted first, so that a higher count afterwards
    // comes from the stroke.
    const int before = painter->paints();
    state.drawDown(QPointF(50, 50), 0);
    ASSERT_TRUE(test::waitUntil([&] { return painter->paints() > before; }, 2s));
    EXPECT_TRUE(painter->testAttribute(Qt::WA_TransparentForMouseEvents));
    state.drawUp(0);

    state.setBrush(Brush::eraser);
    // The widest setting is 0.046 of 100 px, and the eraser multiplies it by 2.4, so the cut is
    // about 11 px wide along the diagonal.
    state.setWidth(1);
    state.drawDown(QPointF(0, 0), 0);
    for (int i = 1; i <= 10; ++i)
        state.drawMove(QPointF(i * 10, i * 10), 0);
    state.drawUp(0);
    QTest::qWait(50);
    const QImage shown = window.grab().toImage();
    // The pen dot drawn here earlier has to be gone as well, so the photo's own colour proves both
    // that the dot was erased and that the photo was not.
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(20, 90, 200));
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(20, 90, 200));
}

} // namespace
