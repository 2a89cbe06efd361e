// The processor stroke rasteriser against hand-computed pixels: a disc's soft edge, round capsule
// ends, the marker's union within one stroke against two strokes' overlap, the neon's parts, the
// eraser, the arrow head and the alpha floor.
#include "media/StrokeRaster.h"

#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <array>

using namespace quillmar;

namespace {

using Pixel = std::array<int, 4>;

Pixel at(const QByteArray &image, int W, int x, int y)
{
    const auto *p = reinterpret_cast<const uchar *>(image.constData()) + (size_t(y) * W + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A stroke over pixel positions of a W × H image (converted to fractions here). The sizes used are
// powers of two, so half-pixel positions are exact as 32-bit fractions.
RasterStroke stroke(int brush, quint32 argb, double widthPx, std::vector<std::pair<double, double>> points, int W, int H)
{
    RasterStroke stroke;
    stroke.brush = brush;
    stroke.argb = argb;
    stroke.width = widthPx / W;
    for (const auto &[x, y] : points) {
        stroke.points.push_back(float(x / W));
        stroke.points.push_back(float(y / H));
    }
    return stroke;
}

int maxAlpha(const QByteArray &image)
{
    int most = 0;
    for (qsizetype i = 3; i < image.size(); i += 4)
        most = std::max(most, int(uchar(image[i])));
    return most;
}

constexpr quint32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

TEST(StrokeRaster, NothingToDrawIsFullyTransparent)
{
    const QByteArray empty = test::run(rasterStrokes({}, 7, 5));
    EXPECT_EQ(empty, QByteArray(7 * 5 * 4, '\0'));
    // No complete point, an unknown brush, a transparent colour: nothing either.
    RasterStroke lonely;
    lonely.width = 0.2;
    lonely.points = {0.5f};
    const std::vector<RasterStroke> none{lonely, stroke(7, kRed, 8, {{20, 20}}, 40, 40),
                                       stroke(0, 0x00FF0000, 8, {{20, 20}, {30, 30}}, 40, 40)};
    EXPECT_EQ(rasterStrokesNow(none, 40, 40), QByteArray(40 * 40 * 4, '\0'));
}

TEST(StrokeRaster, APenDotIsADiscWithAOnePixelEdge)
{
    // d = 10 at the centre of pixel (20, 20): radius 5, soft from 4.5 to 5.5.
    const QByteArray image = rasterStrokesNow({stroke(0, kRed, 10, {{20.5, 20.5}}, 64, 64)}, 64, 64);
    EXPECT_EQ(at(image, 64, 20, 20), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 64, 24, 20), (Pixel{255, 0, 0, 255})) << "4 away is inside 4.5";
    EXPECT_EQ(at(image, 64, 25, 20), (Pixel{255, 0, 0, 128})) << "5 away: coverage 0.5, rounded half up";
    EXPECT_EQ(at(image, 64, 26, 20), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(image, 64, 23, 24), (Pixel{255, 0, 0, 128})) << "a 3-4-5 diagonal is 5 away";
}

TEST(StrokeRaster, ALineHasRoundEnds)
{
    // A pen line from (10, 20) to (30, 20), d = 6 (radius 3).
    const QByteArray image = rasterStrokesNow({stroke(0, kBlue, 6, {{10, 20}, {30, 20}}, 64, 64)}, 64, 64);
    struct Case {
        int x, y, alpha;
        const char *what;
    };
    const Case cases[] = {
        {20, 22, 255, "2.5 from the centre line"},
        {20, 23, 0, "3.5 from it"},
        {32, 20, 242, "past the end: √(2.5² + 0.5²) from the end point"},
        {7, 20, 242, "the start is round too"},
        {33, 20, 0, "3.54 from the end"},
        {32, 22, 0, "a square end would cover this corner"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(at(image, 64, c.x, c.y)[3], c.alpha) << c.what;
}

TEST(StrokeRaster, OneMarkerStrokeNeverDarkensWhereItCrossesItselfButTwoStrokesDo)
{
    const int W = 64, H = 64;
    // Right, up and back down through its own start: the last segment crosses the first near
    // (20, 20).
    const QByteArray one = rasterStrokesNow({stroke(1, kBlue, 4, {{5, 20}, {35, 20}, {20, 5}, {20, 35}}, W, H)}, W, H);
    EXPECT_EQ(at(one, W, 20, 20), (Pixel{0, 0, 255, 128}));
    EXPECT_EQ(maxAlpha(one), 128) << "the union of one stroke is no darker anywhere";

    const QByteArray two = rasterStrokesNow({stroke(1, kBlue, 4, {{5, 20.5}, {35, 20.5}}, W, H),
                                             stroke(1, kBlue, 4, {{20.5, 5}, {20.5, 35}}, W, H)},
                                            W, H);
    EXPECT_EQ(at(two, W, 20, 20), (Pixel{0, 0, 255, 191})) << "0.5 over 0.5 is 0.75";
    EXPECT_EQ(at(two, W, 10, 20), (Pixel{0, 0, 255, 128}));
}

TEST(StrokeRaster, NeonHasAGlowAColourLineAndAWhiteCore)
{
    const int W = 128, H = 128;
    // A dot, d = 10: glow core 6, spread 9, reach 33; white core radius 4. The working image
    // holds 32-bit values, so 0.9 × 255 rounds to 229.
    const QByteArray dot = rasterStrokesNow({stroke(2, kRed, 10, {{40.5, 40.5}}, W, H)}, W, H);
    struct Case {
        int x;
        Pixel pixel;
        const char *what;
    };
    const Case dots[] = {
        {40, {255, 255, 255, 255}, "the white centre"},
        {43, {255, 255, 255, 255}, "3 away: still the white centre"},
        {44, {255, 134, 134, 242}, "4 away: white at half coverage over the glow"},
        {45, {255, 0, 0, 229}, "5 away: the solid glow at 0.9"},
        {46, {255, 0, 0, 229}, "6 away: the glow's core ends here"},
        {49, {255, 0, 0, 217}, "9 away: 0.9 × e^(−(3/9)²/2)"},
        {70, {255, 0, 0, 7}, "30 away: the far tail"},
        {74, {0, 0, 0, 0}, "34 away is beyond the reach"},
    };
    for (const Case &c : dots)
        EXPECT_EQ(at(dot, W, c.x, 40), c.pixel) << "dot: " << c.what;

    // A line along y = 40.5, d = 10: a colour line of radius 5.5 and a white core of 2.5.
    const QByteArray line = rasterStrokesNow({stroke(2, kRed, 10, {{10.5, 40.5}, {70.5, 40.5}}, W, H)}, W, H);
    const Case lines[] = {
        {40, {255, 255, 255, 255}, "on the centre line"},
        {42, {255, 255, 255, 255}, "2 away: the core"},
        {43, {255, 0, 0, 255}, "3 away: the colour line"},
        {45, {255, 0, 0, 255}, "5 away: still the colour line"},
        {46, {255, 0, 0, 229}, "6 away: the glow alone"},
    };
    for (const Case &c : lines)
        EXPECT_EQ(at(line, W, 40, c.x), c.pixel) << "line: " << c.what;
}

TEST(StrokeRaster, TheEraserRemovesOnlyEarlierStrokes)
{
    const int W = 64, H = 64;
    const RasterStroke pen = stroke(0, kRed, 8, {{5, 20.5}, {35, 20.5}}, W, H);
    const RasterStroke eraser = stroke(4, kRed, 6, {{20.5, 20.5}}, W, H); // a dot of radius 6.6
    const QByteArray penOnly = rasterStrokesNow({pen}, W, H);
    EXPECT_EQ(rasterStrokesNow({eraser, pen}, W, H), penOnly) << "an eraser drawn first changes nothing";
    const QByteArray cut = rasterStrokesNow({pen, eraser}, W, H);
    EXPECT_EQ(at(cut, W, 20, 20), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(cut, W, 24, 22), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(cut, W, 10, 20), (Pixel{255, 0, 0, 255})) << "away from the eraser the stroke stays";
}

TEST(StrokeRaster, AnArrowHasAHeadUnlessItIsTooShort)
{
    const int W = 128, H = 128;
    // d = 2: wings of max(6.8, 12) = 12 at 0.5 radian either side of the way back.
    const auto points = std::vector<std::pair<double, double>>{{10, 40}, {70, 40}};
    const QByteArray arrow = rasterStrokesNow({stroke(3, kRed, 2, points, W, H)}, W, H);
    const QByteArray shaft = rasterStrokesNow({stroke(0, kRed, 2, points, W, H)}, W, H);
    // Half way along the lower wing: T − 6·(cos(−0.5), sin(−0.5)) = (64.73, 42.88).
    EXPECT_EQ(at(arrow, W, 64, 42)[3], 255);
    EXPECT_EQ(at(shaft, W, 64, 42)[3], 0);
    EXPECT_EQ(at(arrow, W, 64, 37)[3], 255) << "and the upper wing";

    // Every point within 2 pixels of the last: no head, just the shaft.
    const auto tiny = std::vector<std::pair<double, double>>{{40, 40}, {41, 40}, {41.5, 40.5}};
    EXPECT_EQ(rasterStrokesNow({stroke(3, kRed, 2, tiny, W, H)}, W, H),
              rasterStrokesNow({stroke(0, kRed, 2, tiny, W, H)}, W, H));
}

TEST(StrokeRaster, FaintPixelsUnderTheAlphaFloorComeOutEmpty)
{
    // Alpha 1 of 255: 0.0039 where the coverage is full, 0.00196 (under 0.002) where it is half.
    const QByteArray image = rasterStrokesNow({stroke(0, 0x01FF0000, 10, {{20.5, 20.5}}, 64, 64)}, 64, 64);
    EXPECT_EQ(at(image, 64, 20, 20), (Pixel{255, 0, 0, 1}));
    EXPECT_EQ(at(image, 64, 25, 20), (Pixel{0, 0, 0, 0}));
}

} // namespace
