#pragma once
// The editor's strokes drawn into pixels without the graphics path: plain arithmetic over a
// floating-point working image (premultiplied RGBA, 64-bit arithmetic, stored at 32 bits), so it
// runs in a background worker. It follows the live painter's brushes: the same widths, opacities
// and order, the curve through the midpoints of the points, the arrow head and an eraser that
// removes only earlier strokes. It differs in three ways: every line end is round; the neon glow
// is a solid core with a Gaussian falloff; the arrow head's fixed thresholds are image pixels.

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillmar {

// One stroke as plain values.
struct RasterStroke {
    int brush = 0;          // 0 pen, 1 marker, 2 neon, 3 arrow, 4 eraser; others draw nothing
    std::uint32_t argb = 0; // alpha in bits 24–31
    double width = 0;       // the base width, a fraction of the image width
    std::vector<float> points; // x0, y0, x1, y1, ... as fractions of the image width and height
};

namespace raster {

struct Point {
    double x = 0, y = 0;
};

// The coverage of one shape over a rectangle of the image.
struct Mask {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<float> coverage; // width × height, row by row
};

// A coverage function of a pixel centre's distance from a shape's centre line: `cover` is full
// inside radius − 0.5 and falls linearly to nothing at radius + 0.5; `glow` is full within the
// core (`radius`) and falls off as a Gaussian of `spread`.
struct Coverage {
    enum Kind { cover, glow } kind = cover;
    double radius = 0;
    double spread = 1;
    double operator()(double distance) const;
};

// The curve through the midpoints of `points`, flattened into segments of about 3 pixels.
std::vector<Point> smooth(const std::vector<Point> &points);
// The union of round-ended capsules around `line` by the coverage function `f` of the distance
// from the line, within `reach`; none when it misses the W × H image.
std::optional<Mask> shape(const std::vector<Point> &line, int W, int H, const Coverage &f,
                          double reach);
// The same, limited to the rows firstRow up to endRow (exclusive).
std::optional<Mask> shapeInRows(const std::vector<Point> &line, int W, int H, const Coverage &f, double reach,
                                int firstRow, int endRow);
// The arrow head's two wings over the stroke's pixel points and base width d, or none.
std::optional<std::pair<std::vector<Point>, std::vector<Point>>> arrowHead(const std::vector<Point> &points, double d);

} // namespace raster

// W × H × 4 bytes of straight 8-bit RGBA, rows top to bottom.
QByteArray rasterStrokesNow(const std::vector<RasterStroke> &strokes, int W, int H);
// The same in a background worker.
QCoro::Task<QByteArray> rasterStrokes(std::vector<RasterStroke> strokes, int W, int H);

} // namespace quillmar
