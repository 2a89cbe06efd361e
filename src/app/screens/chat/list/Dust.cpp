/*
 * Carries a removed row's snapshot from a queued cloud to blended device pixels, all on the CPU. A
 * cloud enters through scatter without cells; on the next paint seedNew cuts it, pose rewrites its
 * transforms and alphas for the moment, and DustRaster turns those into clipped cells and blends
 * them. The per-cell arrays share one index, each with its own stride, so seed must run before
 * pose and pose before add. DustRaster holds the frame's state between begin, add and end, and its
 * cells point straight into the snapshots, so the clouds must stay alive and unchanged until end
 * returns.
 */
#include "screens/chat/list/Dust.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace quillmar::chat {

namespace {

// Uniform in [0, 1): the generator's 32 bits over 2^32, the same on every platform.
double uniform(std::mt19937 &generator)
{
    return double(generator()) / 4294967296.0;
}

// Each of the four bytes of `x` times `a` / 255.
inline quint32 byteMul(quint32 x, quint32 a)
{
    // Two bytes are multiplied at once, each in a 16-bit lane. Adding t >> 8 and 0x80 before the
    // shift gives a rounded division by 255: 200 × 128 = 25600, then (25600 + 100 + 128) >> 8 =
    // 100. With `a` at most 255 a lane peaks at 65025 + 254 + 128 = 65407, so nothing carries into
    // its neighbour.
    quint32 t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    // The other two bytes end up in the upper half of their lanes, which is already their place in
    // the pixel, so they are masked and not shifted back.
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// Between `p` (weight 256 - w) and `q` (weight w), byte by byte.
inline quint32 mix(quint32 p, quint32 q, quint32 w)
{
    const quint32 v = 256 - w;
    const quint32 low = (((p & 0xff00ffu) * v + (q & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    const quint32 high = (((p >> 8) & 0xff00ffu) * v + ((q >> 8) & 0xff00ffu) * w) & 0xff00ff00u;
    return low | high;
}

// Premultiplied `source` over `dest`.
inline quint32 over(quint32 source, quint32 dest)
{
    // No byte can overflow as long as the source is premultiplied: its channels are at most alpha,
    // and the faded dest adds at most 255 - alpha.
    const quint32 alpha = source >> 24;
    return alpha == 255 ? source : source + byteMul(dest, 255 - alpha);
}

// The library's floor and ceil are calls on the baseline instruction set; these are not.
inline int floorOf(double x)
{
    const int i = int(x);
    // The conversion truncates towards zero, so a negative fraction lands one too high: -1.5
    // becomes -1, and the comparison takes it to -2. The value must fit an int.
    return i - (x < i);
}
inline int ceilOf(double x) { return -floorOf(-x); }
inline int nearestOf(double x) { return floorOf(x + 0.5); }

inline bool nearly(double a, double b) { return std::abs(a - b) < 1e-6; }
// Positions come out of float arithmetic, so a cell lying on a whole pixel may miss it by a tiny
// amount; an exact comparison would lose the plain copy.
inline bool whole(double a) { return std::abs(a - nearestOf(a)) < 1e-4; }

} // namespace

void DustCloud::seed(int budget)
{
    const double area = std::max(0.0, part.width()) * std::max(0.0, part.height());
    // The edge of a square of which `budget` fill the area, in logical pixels. A 300 × 40 part
    // with a budget of 12000 would get 1, is raised to 1.4, and at ratio 2 becomes a step of
    // round(2.8) = 3 image pixels.
    const double side = std::max(1.4, std::sqrt(area / double(std::max(1, budget))));
    const int step = std::max(2, int(std::lround(side * pixelRatio)));
    // The part in image pixels, clipped to the image first: a part (partly) outside it never
    // gives a cell of negative size, and one wholly outside gives a single empty cell.
    const int width = image.width(), height = image.height();
    const int x0 = std::clamp(int(std::floor(part.left() * pixelRatio)), 0, width);
    const int y0 = std::clamp(int(std::floor(part.top() * pixelRatio)), 0, height);
    const int x1 = std::max(x0, std::min(width, int(std::ceil(part.right() * pixelRatio))));
    const int y1 = std::max(y0, std::min(height, int(std::ceil(part.bottom() * pixelRatio))));
    // Rounded up, so the last column and row may be narrower than a step: 600 pixels at step 3
    // give 200 columns, 80 give 27 rows with the last one 2 pixels high. At least one of each
    // keeps count above 0, since a count of 0 marks a cloud as unseeded and would have it seeded
    // again on the next paint.
    const int columns = std::max(1, (x1 - x0 + step - 1) / step);
    const int rows = std::max(1, (y1 - y0 + step - 1) / step);
    count = columns * rows;
    rects.assign(std::size_t(count) * rectStride, 0.f);
    home.assign(std::size_t(count) * homeStride, 0.f);
    moves.assign(std::size_t(count) * moveStride, 0.f);
    xforms.assign(std::size_t(count) * xformStride, 0.f);
    colors.assign(std::size_t(count), 0xFFFFFFFFu);
    // The cells are read straight from the snapshot's pixels.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);

    // The same row at the same place always crumbles the same way.
    const qint64 seedValue = qint64(std::llround(rowRect.left())) * 31 + qint64(std::llround(rowRect.top())) * 17 + count;
    // The sum can be negative, for instance on a screen left of the primary one; the cast to 32
    // bits wraps it in a defined way.
    std::mt19937 generator(static_cast<std::mt19937::result_type>(static_cast<quint32>(seedValue)));
    constexpr double pi = std::numbers::pi;
    int i = 0;
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < columns; ++k, ++i) {
            const int left = x0 + step * k, top = y0 + step * j;
            // Clipped to the part, so the last cells never read pixels beyond it. When the part
            // lies outside the image this gives width or height 0, which the raster skips.
            const int right = std::min(x1, left + step), bottom = std::min(y1, top + step);
            float *rect = &rects[std::size_t(i) * rectStride];
            rect[0] = float(left);
            rect[1] = float(top);
            rect[2] = float(right);
            rect[3] = float(bottom);
            // The centre is kept in logical pixels, while the rectangle above stays in image
            // pixels; pose joins the two through the scale 1 / pixelRatio.
            home[std::size_t(i) * homeStride] = float((left + right) / 2.0 / pixelRatio);
            home[std::size_t(i) * homeStride + 1] = float((top + bottom) / 2.0 / pixelRatio);
            // All eight numbers are drawn for each cell before any is used. Changing how many are
            // drawn, or their order, changes the path of every later cell.
            double r[8];
            for (double &each : r)
                each = uniform(generator);
            // 0 at the left edge, 1 at the right; a single column would otherwise divide by zero.
            const double across = columns > 1 ? double(k) / (columns - 1) : 0;
            const double down = rows > 1 ? double(j) / (rows - 1) : 0;
            const double direction = r[2] * 1.25 - 0.3 - pi / 2; // up, tilted mostly to the right
            // Between 24 and 80 pixels, the power favouring the longer flights. With y pointing
            // down and the direction between about -1.87 and -0.62 rad, the sine is negative, so
            // every cell rises, by less than 80 pixels. A longer flight needs dust::reach and the
            // repainted area in DustField::tick to grow with it.
            const double reach = std::pow(r[3], 0.8) * 56 + 24;
            float *move = &moves[std::size_t(i) * moveStride];
            // The delay stays below 0.3 + 0.04 + 0.08 = 0.42 s and the duration below 0.7 s, so
            // the last cell ends before 1.12 s. That must stay under dust::lifetime, or clouds
            // would be dropped with cells still in flight.
            move[0] = float(across * 0.3 + down * 0.04 + r[0] * 0.08);
            // At least 0.4 s: pose divides by it.
            move[1] = float(r[1] * 0.3 + 0.4);
            move[2] = float(std::cos(direction) * reach + r[4] * 8);
            move[3] = float(std::sin(direction) * reach);
            move[4] = float((r[5] - 0.5) * 3);
            move[5] = float(r[6] * 2 * pi);
            move[6] = float(r[7] * 0.4 + 0.25);
        }
    }
}

// Works from the seeded arrays and `t` alone, not from the previous pose, so skipped frames or
// uneven steps cause no drift.
bool DustCloud::pose(double t)
{
    bool visible = false;
    const double rest = 1 / pixelRatio;
    for (int i = 0; i < count; ++i) {
        const float *move = &moves[std::size_t(i) * moveStride];
        const float *rect = &rects[std::size_t(i) * rectStride];
        // The cell's own progress: 0 or less while it waits at home, fully opaque, and 1 or more
        // once it is gone. A cell with delay 0.2 and duration 0.5 is halfway at t = 0.45.
        const double p = (t - move[0]) / move[1];
        double x = home[std::size_t(i) * homeStride], y = home[std::size_t(i) * homeStride + 1];
        double rotation = 0, scale = rest;
        quint32 alpha = 255;
        if (p >= 1) {
            alpha = 0;
        } else {
            visible = true;
            if (p > 0) {
                // Starts slowly and speeds up: halfway through its time a cell has covered 0.675 ×
                // 0.5, about 34 % of its drift. The sideways wobble is scaled by p as well, so the
                // cell leaves its place without a jump.
                const double eased = (0.65 * p + 0.35) * p;
                x += move[2] * eased + std::sin(float(move[5] + 7 * p)) * 1.8 * p;
                y += move[3] * eased;
                rotation = move[4] * p;
                // Shrinks evenly to the end scale: with 0.25 it is at 1 - 0.75 × 0.5 = 0.625 of
                // its size halfway.
                scale = (1 - (1 - move[6]) * p) * rest;
                // Fades as (1 - p) to the power 1.5: 255 at the start, 90 halfway, 32 at three
                // quarters.
                alpha = quint32(nearestOf(255 * (1 - p) * std::sqrt(1 - p))); // halves up: it is never below 0
            }
        }
        // Upright (waiting or done), a cell needs no turning.
        const double c = rotation == 0 ? scale : std::cos(float(rotation)) * scale;
        const double s = rotation == 0 ? 0 : std::sin(float(rotation)) * scale;
        const double w = (rect[2] - rect[0]) / 2.0, h = (rect[3] - rect[1]) / 2.0;
        float *xform = &xforms[std::size_t(i) * xformStride];
        xform[0] = float(c);
        xform[1] = float(s);
        // The transform starts at the cell's top-left, but spin and shrink must happen about its
        // centre, so the turned half-size is taken off. A 3 × 3 cell at ratio 2 with its centre at
        // 0.75 rests at 0.75 - 0.5 × 1.5 = 0.
        xform[2] = float(x - (c * w - s * h));
        xform[3] = float(y - (s * w + c * h));
        colors[std::size_t(i)] = (alpha << 24) | 0xFFFFFFu;
    }
    return visible;
}

std::vector<int> dustBudgets(const std::vector<double> &areas)
{
    double total = 0;
    for (double area : areas)
        total += area;
    std::vector<int> out;
    out.reserve(areas.size());
    for (double area : areas) {
        // Written as a negation so that a NaN total also ends here and never reaches the division.
        if (!(total > 0)) {
            out.push_back(dust::totalBudget);
            continue;
        }
        // Areas of 3000 and 1000 get 9000 and 3000. A sliver whose share rounds to 0 is raised to
        // the minimum, so the budgets together may exceed the total.
        const double share = std::round(area * dust::totalBudget / total);
        out.push_back(int(std::clamp(share, double(dust::minBudget), double(dust::totalBudget))));
    }
    return out;
}

void DustController::scatter(QImage image, const QRectF &rowRect, const QRectF &part, double pixelRatio)
{
    // `part` is relative to the row, hence a clip rectangle at (0, 0) and not at the row's place
    // on screen.
    const QRectF clipped = part.intersected(QRectF(QPointF(0, 0), rowRect.size()));
    if (clipped.width() >= 1 && clipped.height() >= 1 && pixelRatio > 0) {
        auto cloud = std::make_shared<DustCloud>();
        cloud->image = std::move(image);
        cloud->rowRect = rowRect;
        cloud->pixelRatio = pixelRatio;
        cloud->part = clipped;
        // paintRect and start are left unset: DustField fills in the first when it hears changed,
        // the second on its next tick. The cloud must be in the list before the signal goes out,
        // since the listener walks the list at once.
        m_clouds.push_back(std::move(cloud));
    }
    emit changed();
}

void DustController::removeOld(double now)
{
    const auto old = [now](const std::shared_ptr<DustCloud> &cloud) {
        // A cloud that has not ticked yet has no start and is kept, however late it is.
        return cloud->start && now - *cloud->start > dust::lifetime;
    };
    const auto from = std::remove_if(m_clouds.begin(), m_clouds.end(), old);
    // No signal when nothing was removed, so an ordinary tick does not notify the listeners.
    if (from == m_clouds.end())
        return;
    m_clouds.erase(from, m_clouds.end());
    emit changed();
}

void DustPainter::seedNew(std::vector<std::shared_ptr<DustCloud>> &clouds)
{
    // The usual frame has nothing new and ends here, before anything is allocated.
    if (std::none_of(clouds.begin(), clouds.end(), [](const auto &cloud) { return cloud->count == 0; }))
        return;
    // Clouds already in flight count towards the total but keep their cells. A newcomer beside an
    // equally large older cloud therefore gets 6000, not 12000.
    std::vector<double> areas;
    areas.reserve(clouds.size());
    for (const auto &cloud : clouds)
        areas.push_back(cloud->part.width() * cloud->part.height());
    const std::vector<int> budgets = dustBudgets(areas);
    for (std::size_t i = 0; i < clouds.size(); ++i)
        if (clouds[i]->count == 0)
            clouds[i]->seed(budgets[i]);
}

void DustPainter::draw(QPainter &painter, const DustCloud &cloud)
{
    // A raster of its own, so the scratch picture is allocated anew for every call; paint reuses
    // its member instead. The cloud is drawn as last posed.
    DustRaster raster;
    raster.begin(painter);
    raster.add(cloud, QPointF(0, 0));
    raster.end(painter);
}

void DustPainter::paint(QPainter &painter, const QSizeF &size)
{
    if (!m_controller || m_controller->isEmpty())
        return;
    std::vector<std::shared_ptr<DustCloud>> &clouds = m_controller->clouds();
    seedNew(clouds);
    const double now = m_clock ? m_clock() : 0;
    const QRectF canvas(QPointF(0, 0), size);
    m_raster.begin(painter);
    for (const std::shared_ptr<DustCloud> &cloud : clouds) {
        // Before the first tick the cloud stands at 0, where no cell has set off, so it looks just
        // like the row it replaces.
        const double t = cloud->start ? now - *cloud->start : 0;
        const QRectF near = cloud->paintRect.adjusted(-dust::reach, -dust::reach, dust::reach, dust::reach);
        // Tested before posing, which costs a pass over all the cells.
        if (!near.intersects(canvas))
            continue;
        if (!cloud->pose(t))
            continue;
        m_raster.add(*cloud, cloud->paintRect.topLeft());
    }
    m_raster.end(painter);
}

void DustRaster::begin(const QPainter &painter)
{
    m_cells.clear();
    m_used = {};
    m_device = painter.deviceTransform();
    // What can be seen: the target's pixels, the area being repainted and the painter's clip.
    constexpr int far = 1 << 24;
    // Large enough to act as no limit, yet small enough that adding to the edges cannot overflow
    // an int.
    m_bounds = QRect(-far, -far, 2 * far, 2 * far);
    if (QPaintEngine *engine = painter.paintEngine()) {
        if (const QPaintDevice *target = engine->paintDevice();
            target && (target->devType() == QInternal::Image || target->devType() == QInternal::Pixmap))
            m_bounds &= QRect(0, 0, target->width(), target->height());
        // An empty system clip means no restriction, not that nothing may be drawn.
        if (const QRegion system = engine->systemClip(); !system.isEmpty())
            m_bounds &= system.boundingRect();
    }
    // The clip's bounding rectangle, rounded outwards. It may be larger than the clip itself,
    // which is harmless: the painter still applies its real clip when end draws the picture.
    if (painter.hasClipping())
        m_bounds &= m_device.mapRect(painter.clipBoundingRect()).toAlignedRect();
}

void DustRaster::add(const DustCloud &cloud, QPointF origin)
{
    // seed converts the image to this format; pixels in another one would be misread as 32-bit
    // words.
    if (cloud.count == 0 || cloud.image.isNull() || m_bounds.isEmpty()
        || cloud.image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const double m11 = m_device.m11(), m12 = m_device.m12(), m21 = m_device.m21(), m22 = m_device.m22();
    const double dx = m_device.dx(), dy = m_device.dy();
    const auto *pixels = reinterpret_cast<const quint32 *>(cloud.image.constBits());
    const qsizetype stride = cloud.image.bytesPerLine() / 4;
    // QRect's right and bottom are the last pixels inside, so one is added to get exclusive ends.
    const int bx0 = m_bounds.left(), by0 = m_bounds.top(), bx1 = m_bounds.right() + 1, by1 = m_bounds.bottom() + 1;
    constexpr double one = 65536;
    for (int i = 0; i < cloud.count; ++i) {
        const quint32 alpha = cloud.colors[std::size_t(i)] >> 24;
        const float *rect = &cloud.rects[std::size_t(i) * DustCloud::rectStride];
        const int left = int(rect[0]), top = int(rect[1]);
        const int width = int(rect[2]) - left, height = int(rect[3]) - top;
        if (alpha < dust::faintest || width <= 0 || height <= 0)
            continue;
        // The square's own pixels (p, q from its top-left) to the device: X = a p + b q + e,
        // Y = c p + d q + f.
        const float *xform = &cloud.xforms[std::size_t(i) * DustCloud::xformStride];
        const double cs = xform[0], sn = xform[1];
        const double x = xform[2] + origin.x(), y = xform[3] + origin.y();
        const double a = m11 * cs + m21 * sn, b = m21 * cs - m11 * sn, e = m11 * x + m21 * y + dx;
        const double c = m12 * cs + m22 * sn, d = m22 * cs - m12 * sn, f = m12 * x + m22 * y + dy;
        // The values follow the order of Cell's fields; the zeros are filled in by one of the two
        // branches below.
        Cell cell{pixels + top * stride + left, stride, width, height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, alpha, false};
        // True for a waiting cell on an unturned canvas with the snapshot's own ratio: at ratio 2
        // its scale is 0.5, and 2 × 0.5 = 1. Such a square needs no sampling.
        if (nearly(a, 1) && nearly(d, 1) && nearly(b, 0) && nearly(c, 0) && whole(e) && whole(f)) {
            cell.copy = true;
            cell.u = nearestOf(e);
            cell.v = nearestOf(f);
            cell.x0 = std::max(bx0, cell.u);
            cell.y0 = std::max(by0, cell.v);
            cell.x1 = std::min(bx1, cell.u + width);
            cell.y1 = std::min(by1, cell.v + height);
        } else {
            // A square shrunk below a hundredth of its side covers nothing one could see (and
            // would overflow the fixed point).
            const double det = a * d - b * c;
            if (std::abs(det) < 1e-4)
                continue;
            // The pixels whose centres the turned square may cover.
            // Its edges across (a, c) × width and down (b, d) × height from the corner at (e, f).
            const double acrossX = a * width, downX = b * height, acrossY = c * width, downY = d * height;
            const double xMin = e + std::min(acrossX, 0.0) + std::min(downX, 0.0);
            const double xMax = e + std::max(acrossX, 0.0) + std::max(downX, 0.0);
            const double yMin = f + std::min(acrossY, 0.0) + std::min(downY, 0.0);
            const double yMax = f + std::max(acrossY, 0.0) + std::max(downY, 0.0);
            // A pixel counts when its centre, at X + 0.5, lies in the span. From 2.3 to 5.1 this
            // gives ceil(1.8) = 2 up to but not including floor(4.6) + 1 = 5: pixels 2, 3 and 4,
            // with centres 2.5 to 4.5.
            cell.x0 = std::max(bx0, ceilOf(xMin - 0.5));
            cell.y0 = std::max(by0, ceilOf(yMin - 0.5));
            cell.x1 = std::min(bx1, floorOf(xMax - 0.5) + 1);
            cell.y1 = std::min(by1, floorOf(yMax - 0.5) + 1);
            // Back from the device: p = (d (X - e) - b (Y - f)) / det, q = (a (Y - f) - c (X - e)) / det.
            const double X = cell.x0 + 0.5 - e, Y = cell.y0 + 0.5 - f;
            const double scale = one / det;
            cell.u = nearestOf((d * X - b * Y) * scale - one / 2);
            cell.v = nearestOf((a * Y - c * X) * scale - one / 2);
            // The inverse transform is linear, so one pixel across or down always adds the same
            // amount; drawCell then needs only additions per pixel.
            cell.ux = nearestOf(d * scale);
            cell.uy = nearestOf(-b * scale);
            cell.vx = nearestOf(-c * scale);
            cell.vy = nearestOf(a * scale);
        }
        if (cell.x0 >= cell.x1 || cell.y0 >= cell.y1)
            continue;
        // A cell at rest just right of the one before, also at rest, widens it: the waiting part
        // of a cloud is copied a run of cells at a time.
        if (Cell *last = m_cells.empty() ? nullptr : &m_cells.back(); last && cell.copy && last->copy
            && cell.alpha == last->alpha && last->source + last->width == cell.source && last->u + last->width == cell.u
            && last->v == cell.v && last->height == cell.height && last->x1 == cell.x0 && last->y0 == cell.y0
            && last->y1 == cell.y1) {
            // Only copied cells are widened. Their pixels lie side by side in the snapshot as well
            // as on the device, so the longer run still reads the right source.
            last->width += cell.width;
            last->x1 = cell.x1;
            // The run shares its top and bottom with the cell it extends, so only the right edge
            // can move.
            m_used.setRight(std::max(m_used.right(), cell.x1 - 1));
            continue;
        }
        if (m_used.isEmpty())
            m_used = QRect(QPoint(cell.x0, cell.y0), QPoint(cell.x1 - 1, cell.y1 - 1));
        else
            m_used.setCoords(std::min(m_used.left(), cell.x0), std::min(m_used.top(), cell.y0),
                             std::max(m_used.right(), cell.x1 - 1), std::max(m_used.bottom(), cell.y1 - 1));
        // The order of adding is the order of drawing: later cells and later clouds lie on top.
        m_cells.push_back(cell);
    }
}

void DustRaster::drawCell(const Cell &cell, quint32 *bits, qsizetype pitch)
{
    const int w = cell.width, h = cell.height;
    const quint32 *source = cell.source;
    // Shifted back by the picture's left edge so that device x indexes it directly. m_used
    // encloses every added cell, so the pixels written stay inside the scratch picture.
    quint32 *line = bits + (cell.y0 - m_used.top()) * pitch - m_used.left();
    if (cell.copy) {
        for (int Y = cell.y0; Y < cell.y1; ++Y, line += pitch) {
            // The same trick for the source: with u = 10 and a clip that starts at 12, from[12] is
            // the square's column 2.
            const quint32 *from = source + (Y - cell.v) * cell.stride - cell.u;
            if (cell.alpha == 255)
                for (int X = cell.x0; X < cell.x1; ++X)
                    line[X] = over(from[X], line[X]);
            else
                for (int X = cell.x0; X < cell.x1; ++X)
                    line[X] = over(byteMul(from[X], cell.alpha), line[X]);
        }
        return;
    }
    // Pixels whose centres fall inside the square take it bilinearly between its four nearest
    // pixel centres, kept inside the square, faded by the cell's alpha.
    const quint32 insideU = quint32(w) << 16, insideV = quint32(h) << 16;
    const qint32 maxU = (w - 1) << 16, maxV = (h - 1) << 16;
    // Stretches 255 to 256, so that an opaque cell comes through the division by 256 at full
    // strength.
    const quint32 fade = cell.alpha + (cell.alpha >> 7); // 0 … 256
    qint32 rowU = cell.u, rowV = cell.v;
    for (int Y = cell.y0; Y < cell.y1; ++Y, line += pitch, rowU += cell.uy, rowV += cell.vy) {
        qint32 u = rowU, v = rowV;
        for (int X = cell.x0; X < cell.x1; ++X, u += cell.ux, v += cell.vx) {
            // One unsigned comparison checks both ends: anything below -32768, half a pixel before
            // the first centre, wraps to a huge number and fails like a value past the far edge.
            if (quint32(u + 32768) >= insideU || quint32(v + 32768) >= insideV)
                continue;
            // In the outer half pixel there is no neighbour inside the square, so the edge pixel
            // is repeated; otherwise colour from the next cell of the snapshot would bleed in.
            const qint32 su = std::clamp(u, 0, maxU), sv = std::clamp(v, 0, maxV);
            const int x0 = su >> 16, y0 = sv >> 16;
            // The top eight bits of the fraction: u = 98304 is 1.5, so x0 = 1 and fx = 128.
            const quint32 fx = quint32(su >> 8) & 0xffu, fy = quint32(sv >> 8) & 0xffu;
            const int x1 = x0 + (x0 < w - 1);
            const quint32 *row0 = source + y0 * cell.stride, *row1 = row0 + (y0 < h - 1 ? cell.stride : 0);
            // The four weights carry the cell's alpha too, and add up to it exactly.
            const quint32 w00 = ((256 - fx) * (256 - fy) * fade) >> 16, w10 = (fx * (256 - fy) * fade) >> 16;
            // The last weight is what the others leave, which absorbs their rounding down. With
            // fade 256, fx 128 and fy 64 the weights are 96, 96, 32 and 32.
            const quint32 w01 = ((256 - fx) * fy * fade) >> 16, w11 = fade - w00 - w10 - w01;
            const quint32 p00 = row0[x0], p10 = row0[x1], p01 = row1[x0], p11 = row1[x1];
            // The weights add up to at most 256, so a lane holds at most 255 × 256 = 65280 and two
            // bytes can be summed in one word.
            const quint32 low = (p00 & 0xff00ffu) * w00 + (p10 & 0xff00ffu) * w10 + (p01 & 0xff00ffu) * w01
                + (p11 & 0xff00ffu) * w11;
            const quint32 high = ((p00 >> 8) & 0xff00ffu) * w00 + ((p10 >> 8) & 0xff00ffu) * w10
                + ((p01 >> 8) & 0xff00ffu) * w01 + ((p11 >> 8) & 0xff00ffu) * w11;
            const quint32 pixel = ((low >> 8) & 0xff00ffu) | (high & 0xff00ff00u);
            // All four channels used the same weights, so the result is still premultiplied, as
            // over needs.
            line[X] = over(pixel, line[X]);
        }
    }
}

void DustRaster::end(QPainter &painter)
{
    if (m_cells.empty() || m_used.isEmpty())
        return;
    // Each side grows on its own and keeps its largest size, so a cloud that spreads does not
    // force a new picture for every frame.
    if (m_scratch.width() < m_used.width() || m_scratch.height() < m_used.height())
        m_scratch = QImage(std::max(m_scratch.width(), m_used.width()), std::max(m_scratch.height(), m_used.height()),
                           QImage::Format_ARGB32_Premultiplied);
    // Only the part in use is cleared, which also covers a new picture's undefined pixels. Outside
    // it old frames may remain, so drawImage below is given that part alone.
    for (int y = 0; y < m_used.height(); ++y)
        std::fill_n(reinterpret_cast<quint32 *>(m_scratch.scanLine(y)), m_used.width(), 0u);
    auto *bits = reinterpret_cast<quint32 *>(m_scratch.bits());
    const qsizetype pitch = m_scratch.bytesPerLine() / 4;
    for (const Cell &cell : m_cells)
        drawCell(cell, bits, pitch);
    // The cells point into the snapshots, so none may outlive the frame: a cloud can be let go
    // before the next one.
    m_cells.clear();
    // One picture on the canvas, pixel for pixel: the painter's own transform set aside.
    painter.save();
    // What the device adds after the world transform, such as a scale of 2 on a dense screen. With
    // its inverse as the world transform the two cancel out, and m_used can be passed in device
    // pixels without being scaled again.
    const QTransform base = painter.worldTransform().inverted() * painter.deviceTransform();
    painter.setWorldTransform(base.inverted());
    painter.drawImage(m_used.topLeft(), m_scratch, QRect(QPoint(0, 0), m_used.size()));
    painter.restore();
}

} // namespace quillmar::chat
