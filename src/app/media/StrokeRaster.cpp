/*
 * Turns strokes into pixels by way of distances: addSteps breaks each stroke into an ordered list
 * of steps, shapeInRows turns a step's line into coverage per pixel, and Canvas::composite blends
 * that into one shared image. rasterStrokesNow runs the whole list once per band of rows, in
 * parallel, and then divides out the alpha. The order of the steps must be kept, since an eraser
 * step clears only what earlier steps left.
 */
#include "media/StrokeRaster.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace quillmar {

namespace raster {

// With radius 5, cover gives 1 up to distance 4.5, 0.5 at 5 and 0 from 5.5 on. With radius 6 and
// spread 9, glow gives 1 up to 6 and about 0.61 at 15, one spread further out.
double Coverage::operator()(double distance) const
{
    if (kind == cover)
        return std::clamp(radius + 0.5 - distance, 0.0, 1.0);
    if (distance <= radius)
        return 1;
    const double t = (distance - radius) / spread;
    return std::exp(-t * t / 2);
}

namespace {

double length(Point a, Point b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Clamps before converting, because turning a double outside int's range into an int is undefined.
// The negated test also sends NaN to low.
int clampInt(double value, int low, int high)
{
    if (!(value > low))
        return low;
    if (value > high)
        return high;
    return int(value);
}

} // namespace

// Each inner point becomes the control point of a quadratic Bézier between the midpoints on either
// side, so neighbouring pieces join without a corner. The first piece starts at the first point
// itself, and a straight segment leads from the last midpoint to the last point. Fewer than three
// points come back unchanged.
std::vector<Point> smooth(const std::vector<Point> &p)
{
    const size_t n = p.size();
    if (n < 3)
        return p;
    std::vector<Point> out;
    out.reserve(n * 4);
    out.push_back(p[0]);
    Point s = p[0];
    for (size_t i = 1; i + 1 < n; ++i) {
        const Point c = p[i];
        const Point e{(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2};
        // Two legs of 20 pixels in all are cut into ceil(20 / 3) = 7 segments; the cap of 24
        // bounds the work for long legs.
        const int k = std::clamp(int(std::ceil((length(s, c) + length(c, e)) / 3)), 1, 24);
        for (int j = 1; j <= k; ++j) {
            const double t = double(j) / k, u = 1 - t;
            out.push_back({u * u * s.x + 2 * u * t * c.x + t * t * e.x, u * u * s.y + 2 * u * t * c.y + t * t * e.y});
        }
        s = e;
    }
    out.push_back(p[n - 1]);
    return out;
}

// Widens the line's bounding box by reach, cuts it to the image and the given rows, and fills it
// segment by segment. A pixel's value depends on the whole line and not on the row range, so
// separate bands fit together without a seam. Keeping the nearest segment instead of a sum stops a
// translucent stroke from darkening where it crosses itself.
std::optional<Mask> shapeInRows(const std::vector<Point> &line, int W, int H, const Coverage &f, double reach,
                                int firstRow, int endRow)
{
    if (line.empty() || !(reach > 0))
        return std::nullopt;
    double minX = line[0].x, maxX = line[0].x, minY = line[0].y, maxY = line[0].y;
    for (const Point &q : line) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    const int left = clampInt(std::floor(minX - reach), 0, W), right = clampInt(std::ceil(maxX + reach), 0, W);
    int top = clampInt(std::floor(minY - reach), 0, H), bottom = clampInt(std::ceil(maxY + reach), 0, H);
    top = std::max(top, firstRow);
    bottom = std::min(bottom, endRow);
    if (right <= left || bottom <= top)
        return std::nullopt;
    Mask mask{left, top, right - left, bottom - top, {}};
    // Each pixel keeps the smallest squared distance of any segment within the reach; the
    // coverage of the union is the coverage of that distance (the functions never rise with
    // distance), computed once per pixel at the end.
    constexpr float kFar = std::numeric_limits<float>::infinity();
    mask.coverage.assign(size_t(mask.width) * mask.height, kFar);
    const double reach2 = reach * reach;
    // A single point counts as one segment of zero length, which yields a round dot.
    const size_t segments = line.size() == 1 ? 1 : line.size() - 1;
    for (size_t s = 0; s < segments; ++s) {
        const Point a = line[s];
        const Point b = line.size() == 1 ? line[0] : line[s + 1];
        const int c0 = clampInt(std::floor(std::min(a.x, b.x) - reach), left, right);
        const int c1 = clampInt(std::ceil(std::max(a.x, b.x) + reach), left, right);
        const int r0 = clampInt(std::floor(std::min(a.y, b.y) - reach), top, bottom);
        const int r1 = clampInt(std::ceil(std::max(a.y, b.y) + reach), top, bottom);
        const double ux = b.x - a.x, uy = b.y - a.y;
        const double len2 = ux * ux + uy * uy;
        // For a zero-length segment this makes t 0 below, so the distance is measured from a and
        // nothing is divided by zero.
        const double inv = len2 > 0 ? 1 / len2 : 0;
        const double lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
        const double lowX = std::min(a.x, b.x), highX = std::max(a.x, b.x);
        for (int j = r0; j < r1; ++j) {
            // Only the columns a pixel within the reach can lie in on this row: the segment's own
            // columns widened by what the reach leaves beside the row's nearest height.
            const double yc = j + 0.5;
            // The height between the pixel centre and the segment, 0 when level with it. With
            // reach 5 and gap 3, side is sqrt(25 − 9) = 4, so the row is widened by 4 columns
            // instead of 5.
            const double gap = yc < lowY ? lowY - yc : yc > highY ? yc - highY : 0;
            if (gap > reach)
                continue;
            const double side = std::sqrt(reach2 - gap * gap);
            const int i0 = std::max(c0, clampInt(std::floor(lowX - side), left, right));
            const int i1 = std::min(c1, clampInt(std::ceil(highX + side), left, right));
            float *row = mask.coverage.data() + size_t(j - top) * mask.width - left;
            const double qy = j + 0.5 - a.y;
            // Branch-free, so the compiler can run several pixels at once.
            const double along = qy * uy;
            for (int i = i0; i < i1; ++i) {
                const double qx = i + 0.5 - a.x;
                // Projects the pixel centre onto the segment; holding t to 0..1 measures from the
                // end point beyond either end, which makes the caps round.
                const double t = std::min(1.0, std::max(0.0, (qx * ux + along) * inv));
                const double ex = qx - t * ux, ey = qy - t * uy;
                const double d2 = ex * ex + ey * ey;
                const float kept = d2 <= reach2 ? float(d2) : kFar;
                row[i] = std::min(row[i], kept);
            }
        }
    }
    // From the nearest squared distance (stored at 32 bits, as every intermediate) to coverage.
    for (float &value : mask.coverage)
        value = value == kFar ? 0.f : float(f(std::sqrt(double(value))));
    return mask;
}

std::optional<Mask> shape(const std::vector<Point> &line, int W, int H, const Coverage &f, double reach)
{
    return shapeInRows(line, W, H, f, reach, 0, H);
}

// The direction comes from the latest point at least 4d away from the tip, or the first point when
// there is none, so small jitter at the end does not turn the head. The wings run back from the
// tip at 0.5 radians either side of the line: 34 pixels long for d = 10, but the minimum of 12 for
// d = 3. A base within 2 pixels of the tip gives no head.
std::optional<std::pair<std::vector<Point>, std::vector<Point>>> arrowHead(const std::vector<Point> &p, double d)
{
    if (p.size() < 2)
        return std::nullopt;
    const Point tip = p.back();
    Point from = p.front();
    for (size_t i = p.size() - 1; i-- > 0;) {
        if (length(p[i], tip) >= 4 * d) {
            from = p[i];
            break;
        }
    }
    const double vx = tip.x - from.x, vy = tip.y - from.y;
    if (std::hypot(vx, vy) <= 2)
        return std::nullopt;
    const double theta = std::atan2(vy, vx);
    const double L = std::max(3.4 * d, 12.0);
    const Point one{tip.x - L * std::cos(theta - 0.5), tip.y - L * std::sin(theta - 0.5)};
    const Point two{tip.x - L * std::cos(theta + 0.5), tip.y - L * std::sin(theta + 0.5)};
    return std::make_pair(std::vector<Point>{one, tip}, std::vector<Point>{tip, two});
}

} // namespace raster

namespace {

using raster::Coverage;
using raster::Mask;
using raster::Point;

enum class Paint { colour, white, erase };

struct Canvas {
    int W, H;
    std::vector<float> pixels; // premultiplied RGBA

    // The mask must lie within the image, as no bounds are checked here. Only the mask's own rows
    // are touched, which lets bands share one canvas.
    void composite(const Mask &mask, Paint paint, double r, double g, double b, double alpha)
    {
        for (int row = 0; row < mask.height; ++row) {
            const float *cover = mask.coverage.data() + size_t(row) * mask.width;
            float *px = pixels.data() + (size_t(mask.top + row) * W + mask.left) * 4;
            for (int col = 0; col < mask.width; ++col, px += 4) {
                const double c = cover[col];
                if (!(c > 0))
                    continue;
                switch (paint) {
                case Paint::colour: {
                    // Source-over on premultiplied values: r = 1 with full coverage and alpha 0.5
                    // over opaque black leaves red 0.5 and alpha 1.
                    const double a = c * alpha, keep = 1 - a;
                    px[0] = float(r * a + px[0] * keep);
                    px[1] = float(g * a + px[1] * keep);
                    px[2] = float(b * a + px[2] * keep);
                    px[3] = float(a + px[3] * keep);
                    break;
                }
                case Paint::white:
                    for (int k = 0; k < 4; ++k)
                        px[k] = float(px[k] * (1 - c) + c);
                    break;
                case Paint::erase:
                    for (int k = 0; k < 4; ++k)
                        px[k] = float(px[k] * (1 - c));
                    break;
                }
            }
        }
    }
};

// One mask and how it is composited, in the order the strokes and their steps come.
struct Step {
    std::shared_ptr<const std::vector<Point>> line;
    Coverage f;
    double reach;
    Paint paint;
    double r, g, b, alpha;
};

// Scales a stroke to pixels and appends its steps. The width scales by W alone, so a line is
// equally thick in both directions. An unpaired last coordinate is ignored.
void addSteps(std::vector<Step> &steps, const RasterStroke &stroke, int W, int H)
{
    if (stroke.brush < 0 || stroke.brush > 4 || stroke.points.size() < 2)
        return;
    std::vector<Point> points;
    points.reserve(stroke.points.size() / 2);
    for (size_t i = 0; i + 1 < stroke.points.size(); i += 2)
        points.push_back({double(stroke.points[i]) * W, double(stroke.points[i + 1]) * H});
    const bool dot = points.size() == 1;
    const auto line = std::make_shared<const std::vector<Point>>(raster::smooth(points));
    const double d = stroke.width * W;
    const double a = ((stroke.argb >> 24) & 0xFF) / 255.0;
    const double r = ((stroke.argb >> 16) & 0xFF) / 255.0;
    const double g = ((stroke.argb >> 8) & 0xFF) / 255.0;
    const double b = (stroke.argb & 0xFF) / 255.0;

    auto step = [&](std::shared_ptr<const std::vector<Point>> over, Coverage f, double reach, Paint paint, double factor) {
        if (paint == Paint::colour && a * factor == 0)
            return;
        steps.push_back({std::move(over), f, reach, paint, r, g, b, a * factor});
    };
    auto cover = [](double radius) { return Coverage{Coverage::cover, radius, 1}; };

    switch (stroke.brush) {
    case 0:
        step(line, cover(d / 2), d / 2 + 1, Paint::colour, 1);
        break;
    case 1:
        step(line, cover(1.1 * d), 1.1 * d + 1, Paint::colour, 0.5);
        break;
    case 2: {
        // The Gaussian is cut three spreads beyond the core, where about 1% is left: for d = 10
        // the core is 6, the spread 9 and the reach 33.
        step(line, Coverage{Coverage::glow, 0.6 * d, 0.9 * d}, 0.6 * d + 3 * 0.9 * d, Paint::colour, 0.9);
        if (!dot)
            step(line, cover(0.55 * d), 0.55 * d + 1, Paint::colour, 1);
        const double core = dot ? 0.4 * d : 0.25 * d;
        step(line, cover(core), core + 1, Paint::white, 1);
        break;
    }
    case 3:
        step(line, cover(d / 2), d / 2 + 1, Paint::colour, 1);
        if (!dot) {
            // The wings are steps of their own, so in a translucent colour they build up where
            // they overlap the shaft.
            if (const auto wings = raster::arrowHead(points, d)) {
                step(std::make_shared<const std::vector<Point>>(wings->first), cover(d / 2), d / 2 + 1, Paint::colour, 1);
                step(std::make_shared<const std::vector<Point>>(wings->second), cover(d / 2), d / 2 + 1, Paint::colour, 1);
            }
        }
        break;
    case 4: {
        const double radius = dot ? 1.1 * d : 1.2 * d;
        step(line, cover(radius), radius + 1, Paint::erase, 1);
        break;
    }
    }
}

int rounded(double value)
{
    return std::clamp(int(std::round(value)), 0, 255); // std::round rounds halves away from zero
}

} // namespace

QByteArray rasterStrokesNow(const std::vector<RasterStroke> &strokes, int W, int H)
{
    if (W <= 0 || H <= 0)
        return {};
    std::vector<Step> steps;
    for (const RasterStroke &stroke : strokes)
        addSteps(steps, stroke, W, H);
    Canvas canvas{W, H, std::vector<float>(size_t(W) * H * 4, 0.f)};
    // Bands of rows are independent: each applies every step, in order, to its own rows only, so
    // the result equals the sequential one whatever the number of threads.
    constexpr int kBandRows = 48;
    std::vector<int> bands;
    for (int row = 0; row < H; row += kBandRows)
        bands.push_back(row);
    // Blocks until the bands are done. They write to disjoint rows of canvas, so no lock is
    // needed. For H = 100 they start at 0, 48 and 96, the last having 4 rows.
    QtConcurrent::blockingMap(bands, [&](int first) {
        const int end = std::min(H, first + kBandRows);
        for (const Step &step : steps)
            if (const auto mask = raster::shapeInRows(*step.line, W, H, step.f, step.reach, first, end))
                canvas.composite(*mask, step.paint, step.r, step.g, step.b, step.alpha);
    });
    QByteArray out(qsizetype(W) * H * 4, '\0');
    auto *bytes = reinterpret_cast<uchar *>(out.data());
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        const float *px = canvas.pixels.data() + i * 4;
        const double A = px[3];
        // Pixels with almost no alpha stay transparent black, which also keeps the divisions below
        // away from zero.
        if (!(A > 0.002))
            continue;
        // Undoes the premultiplication: red 0.25 at alpha 0.5 becomes 0.5 × 255 = 127.5, stored as
        // 128.
        bytes[i * 4] = uchar(rounded(px[0] / A * 255));
        bytes[i * 4 + 1] = uchar(rounded(px[1] / A * 255));
        bytes[i * 4 + 2] = uchar(rounded(px[2] / A * 255));
        bytes[i * 4 + 3] = uchar(rounded(A * 255));
    }
    return out;
}

// The strokes are moved into the worker's closure, so the work does not depend on the caller's
// data staying alive.
QCoro::Task<QByteArray> rasterStrokes(std::vector<RasterStroke> strokes, int W, int H)
{
    auto work = QtConcurrent::run([strokes = std::move(strokes), W, H] { return rasterStrokesNow(strokes, W, H); });
    QByteArray pixels = co_await work;
    co_return pixels;
}

} // namespace quillmar
