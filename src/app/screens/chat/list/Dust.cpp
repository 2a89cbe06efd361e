#include "screens/chat/list/Dust.h"

#include <QPainter>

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

} // namespace

void DustCloud::seed(int budget)
{
    const double area = std::max(0.0, part.width()) * std::max(0.0, part.height());
    const double side = std::max(1.4, std::sqrt(area / double(std::max(1, budget))));
    const int step = std::max(2, int(std::lround(side * pixelRatio)));
    // The part in image pixels, clipped to the image first: a part (partly) outside it never
    // gives a cell of negative size, and one wholly outside gives a single empty cell.
    const int width = image.width(), height = image.height();
    const int x0 = std::clamp(int(std::floor(part.left() * pixelRatio)), 0, width);
    const int y0 = std::clamp(int(std::floor(part.top() * pixelRatio)), 0, height);
    const int x1 = std::max(x0, std::min(width, int(std::ceil(part.right() * pixelRatio))));
    const int y1 = std::max(y0, std::min(height, int(std::ceil(part.bottom() * pixelRatio))));
    const int columns = std::max(1, (x1 - x0 + step - 1) / step);
    const int rows = std::max(1, (y1 - y0 + step - 1) / step);
    count = columns * rows;
    rects.assign(std::size_t(count) * rectStride, 0.f);
    home.assign(std::size_t(count) * homeStride, 0.f);
    moves.assign(std::size_t(count) * moveStride, 0.f);
    xforms.assign(std::size_t(count) * xformStride, 0.f);
    colors.assign(std::size_t(count), 0xFFFFFFFFu);
    fragments.assign(std::size_t(count), QPainter::PixmapFragment{});

    // The same row at the same place always crumbles the same way.
    const qint64 seedValue = qint64(std::llround(rowRect.left())) * 31 + qint64(std::llround(rowRect.top())) * 17 + count;
    std::mt19937 generator(static_cast<std::mt19937::result_type>(static_cast<quint32>(seedValue)));
    constexpr double pi = std::numbers::pi;
    int i = 0;
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < columns; ++k, ++i) {
            const int left = x0 + step * k, top = y0 + step * j;
            const int right = std::min(x1, left + step), bottom = std::min(y1, top + step);
            float *rect = &rects[std::size_t(i) * rectStride];
            rect[0] = float(left);
            rect[1] = float(top);
            rect[2] = float(right);
            rect[3] = float(bottom);
            home[std::size_t(i) * homeStride] = float((left + right) / 2.0 / pixelRatio);
            home[std::size_t(i) * homeStride + 1] = float((top + bottom) / 2.0 / pixelRatio);
            double r[8];
            for (double &each : r)
                each = uniform(generator);
            const double across = columns > 1 ? double(k) / (columns - 1) : 0;
            const double down = rows > 1 ? double(j) / (rows - 1) : 0;
            const double direction = r[2] * 1.25 - 0.3 - pi / 2; // up, tilted mostly to the right
            const double reach = std::pow(r[3], 0.8) * 56 + 24;
            float *move = &moves[std::size_t(i) * moveStride];
            move[0] = float(across * 0.3 + down * 0.04 + r[0] * 0.08);
            move[1] = float(r[1] * 0.3 + 0.4);
            move[2] = float(std::cos(direction) * reach + r[4] * 8);
            move[3] = float(std::sin(direction) * reach);
            move[4] = float((r[5] - 0.5) * 3);
            move[5] = float(r[6] * 2 * pi);
            move[6] = float(r[7] * 0.4 + 0.25);
        }
    }
}

bool DustCloud::pose(double t)
{
    bool visible = false;
    const double rest = 1 / pixelRatio;
    for (int i = 0; i < count; ++i) {
        const float *move = &moves[std::size_t(i) * moveStride];
        const float *rect = &rects[std::size_t(i) * rectStride];
        const double p = (t - move[0]) / move[1];
        double x = home[std::size_t(i) * homeStride], y = home[std::size_t(i) * homeStride + 1];
        double rotation = 0, scale = rest;
        quint32 alpha = 255;
        if (p >= 1) {
            alpha = 0;
        } else {
            visible = true;
            if (p > 0) {
                const double eased = (0.65 * p + 0.35) * p;
                x += move[2] * eased + std::sin(move[5] + 7 * p) * 1.8 * p;
                y += move[3] * eased;
                rotation = move[4] * p;
                scale = (1 - (1 - move[6]) * p) * rest;
                alpha = quint32(std::lround(255 * (1 - p) * std::sqrt(1 - p)));
            }
        }
        const double c = std::cos(rotation) * scale, s = std::sin(rotation) * scale;
        const double w = (rect[2] - rect[0]) / 2.0, h = (rect[3] - rect[1]) / 2.0;
        float *xform = &xforms[std::size_t(i) * xformStride];
        xform[0] = float(c);
        xform[1] = float(s);
        xform[2] = float(x - (c * w - s * h));
        xform[3] = float(y - (s * w + c * h));
        colors[std::size_t(i)] = (alpha << 24) | 0xFFFFFFu;
    }
    return visible;
}

const QPixmap &DustCloud::pixmap()
{
    if (m_pixmap.isNull() && !image.isNull()) {
        m_pixmap = QPixmap::fromImage(image);
        m_pixmap.setDevicePixelRatio(1); // sources are in image pixels; the scale has the ratio
    }
    return m_pixmap;
}

std::vector<int> dustBudgets(const std::vector<double> &areas)
{
    double total = 0;
    for (double area : areas)
        total += area;
    std::vector<int> out;
    out.reserve(areas.size());
    for (double area : areas) {
        if (!(total > 0)) {
            out.push_back(dust::totalBudget);
            continue;
        }
        const double share = std::round(area * dust::totalBudget / total);
        out.push_back(int(std::clamp(share, double(dust::minBudget), double(dust::totalBudget))));
    }
    return out;
}

void DustController::scatter(QImage image, const QRectF &rowRect, const QRectF &part, double pixelRatio)
{
    const QRectF clipped = part.intersected(QRectF(QPointF(0, 0), rowRect.size()));
    if (clipped.width() >= 1 && clipped.height() >= 1 && pixelRatio > 0) {
        auto cloud = std::make_shared<DustCloud>();
        cloud->image = std::move(image);
        cloud->rowRect = rowRect;
        cloud->pixelRatio = pixelRatio;
        cloud->part = clipped;
        m_clouds.push_back(std::move(cloud));
    }
    emit changed();
}

void DustController::removeOld(double now)
{
    const auto old = [now](const std::shared_ptr<DustCloud> &cloud) {
        return cloud->start && now - *cloud->start > dust::lifetime;
    };
    const auto from = std::remove_if(m_clouds.begin(), m_clouds.end(), old);
    if (from == m_clouds.end())
        return;
    m_clouds.erase(from, m_clouds.end());
    emit changed();
}

void DustPainter::seedNew(std::vector<std::shared_ptr<DustCloud>> &clouds)
{
    if (std::none_of(clouds.begin(), clouds.end(), [](const auto &cloud) { return cloud->count == 0; }))
        return;
    std::vector<double> areas;
    areas.reserve(clouds.size());
    for (const auto &cloud : clouds)
        areas.push_back(cloud->part.width() * cloud->part.height());
    const std::vector<int> budgets = dustBudgets(areas);
    for (std::size_t i = 0; i < clouds.size(); ++i)
        if (clouds[i]->count == 0)
            clouds[i]->seed(budgets[i]);
}

void DustPainter::draw(QPainter &painter, DustCloud &cloud)
{
    // The visible cells only: a finished or empty cell would draw nothing anyway.
    int n = 0;
    for (int i = 0; i < cloud.count; ++i) {
        const quint32 alpha = cloud.colors[std::size_t(i)] >> 24;
        const float *rect = &cloud.rects[std::size_t(i) * DustCloud::rectStride];
        const double width = rect[2] - rect[0], height = rect[3] - rect[1];
        if (alpha == 0 || width <= 0 || height <= 0)
            continue;
        const float *xform = &cloud.xforms[std::size_t(i) * DustCloud::xformStride];
        const double c = xform[0], s = xform[1];
        const double w = width / 2, h = height / 2;
        QPainter::PixmapFragment &fragment = cloud.fragments[std::size_t(n++)];
        fragment.x = xform[2] + c * w - s * h;
        fragment.y = xform[3] + s * w + c * h;
        fragment.sourceLeft = rect[0];
        fragment.sourceTop = rect[1];
        fragment.width = width;
        fragment.height = height;
        fragment.scaleX = fragment.scaleY = std::hypot(c, s);
        fragment.rotation = std::atan2(s, c) * 180 / std::numbers::pi;
        fragment.opacity = alpha / 255.0;
    }
    if (n == 0)
        return;
    painter.drawPixmapFragments(cloud.fragments.data(), n, cloud.pixmap());
}

void DustPainter::paint(QPainter &painter, const QSizeF &size)
{
    if (!m_controller || m_controller->isEmpty())
        return;
    std::vector<std::shared_ptr<DustCloud>> &clouds = m_controller->clouds();
    seedNew(clouds);
    const double now = m_clock ? m_clock() : 0;
    const QRectF canvas(QPointF(0, 0), size);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform); // bilinear sampling
    for (const std::shared_ptr<DustCloud> &cloud : clouds) {
        const double t = cloud->start ? now - *cloud->start : 0;
        const QRectF near = cloud->paintRect.adjusted(-dust::reach, -dust::reach, dust::reach, dust::reach);
        if (!near.intersects(canvas))
            continue;
        if (!cloud->pose(t))
            continue;
        painter.save();
        painter.translate(cloud->paintRect.topLeft());
        draw(painter, *cloud);
        painter.restore();
    }
    painter.restore();
}

} // namespace quillmar::chat
