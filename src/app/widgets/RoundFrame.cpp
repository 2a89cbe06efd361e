#include "widgets/RoundFrame.h"

#include <QPainter>
#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace quillmar::widgets {

namespace {

// A premultiplied pixel times a / 255.
inline uint timesAlpha(uint pixel, uint a)
{
    uint t = (pixel & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    pixel = ((pixel >> 8) & 0xff00ff) * a;
    pixel = pixel + ((pixel >> 8) & 0xff00ff) + 0x800080;
    pixel &= 0xff00ff00;
    return pixel | t;
}

// The picture's pixel `v` (premultiplied) with coverage `a`, over `under` (null: nothing).
inline uint over(uint v, uint a, const uint *under)
{
    const uint m = a == 255 ? v : timesAlpha(v, a);
    const uint left = 255 - (m >> 24);
    return under && left ? m + timesAlpha(*under, left) : m;
}

// Where the picture's pixels come from: a frame of one of these formats read in place, or Qt's
// scaled copy of any other.
enum Source { Argb, Rgb, Rgba, Rgbx, Scaled };

template <int kind>
inline uint fetch(const uint *src, const int *columns, int x)
{
    if constexpr (kind == Scaled) {
        return src[x];
    } else {
        const uint p = src[columns[x]];
        if constexpr (kind == Argb)
            return p;
        if constexpr (kind == Rgb)
            return p | 0xff000000u; // the unused byte may hold anything
        // Bytes R, G, B, A in memory: red and blue trade places.
        const uint swapped = (p & 0xff00ff00u) | ((p & 0xffu) << 16) | ((p >> 16) & 0xffu);
        return kind == Rgbx ? swapped | 0xff000000u : swapped;
    }
}

// Nearest sampling: for each of `count` pixels from `start` (a pixel's centre at i + 0.5), the
// source pixel of a source `length` long laid over [start, start + span), clamped.
void nearest(std::vector<int> &out, int count, double start, double span, int length)
{
    out.resize(size_t(count));
    const double step = length / span;
    for (int i = 0; i < count; ++i)
        out[size_t(i)] = std::clamp(int(std::floor((i + 0.5 - start) * step)), 0, length - 1);
}

} // namespace

void RoundFrame::buildEdge(const QRect &shape, const QSize &pixels, double radius)
{
    m_shape = shape;
    m_radius = radius;
    m_frameKey = 0;
    m_coverage = QImage(pixels, QImage::Format_Alpha8);
    m_coverage.fill(0);
    if (!shape.isEmpty()) {
        QPainter edge(&m_coverage);
        edge.setRenderHint(QPainter::Antialiasing);
        edge.setPen(Qt::NoPen);
        edge.setBrush(Qt::black);
        edge.drawRoundedRect(QRectF(shape), radius, radius);
    }
    m_rows.resize(size_t(pixels.height()));
    const int w = pixels.width();
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *alpha = m_coverage.constScanLine(y);
        Row &row = m_rows[size_t(y)];
        row.first = 0;
        while (row.first < w && alpha[row.first] == 0)
            ++row.first;
        row.last = w;
        while (row.last > row.first && alpha[row.last - 1] == 0)
            --row.last;
        row.inside = row.first;
        while (row.inside < row.last && alpha[row.inside] != 255)
            ++row.inside;
        row.insideEnd = row.last;
        while (row.insideEnd > row.inside && alpha[row.insideEnd - 1] != 255)
            --row.insideEnd;
    }
}

template <int kind>
void RoundFrame::compose(const QImage &source, const QImage *under)
{
    constexpr bool opaque = kind == Rgb || kind == Rgbx;
    const int w = m_picture.width();
    const int *columns = m_columns.data();
    for (int y = 0; y < m_picture.height(); ++y) {
        const Row row = m_rows[size_t(y)];
        uint *__restrict out = reinterpret_cast<uint *>(m_picture.scanLine(y));
        const uint *beneath = under ? reinterpret_cast<const uint *>(under->constScanLine(y)) : nullptr;
        auto bare = [&](int from, int to) {
            if (beneath)
                std::copy(beneath + from, beneath + to, out + from);
            else
                std::fill(out + from, out + to, 0u);
        };
        bare(0, row.first);
        bare(row.last, w);
        if (row.first == row.last)
            continue;
        const uchar *alpha = m_coverage.constScanLine(y);
        const int line = kind == Scaled ? y : m_sourceRows[size_t(y)];
        const uint *__restrict src = reinterpret_cast<const uint *>(source.constScanLine(line));
        for (int x = row.first; x < row.inside; ++x)
            out[x] = over(fetch<kind>(src, columns, x), alpha[x], beneath ? beneath + x : nullptr);
        if constexpr (opaque) {
            // The bulk of the picture: a plain nearest-pixel copy.
            for (int x = row.inside, end = row.insideEnd; x < end; ++x)
                out[x] = fetch<kind>(src, columns, x);
        } else {
            for (int x = row.inside, end = row.insideEnd; x < end; ++x)
                out[x] = over(fetch<kind>(src, columns, x), 255, beneath ? beneath + x : nullptr);
        }
        for (int x = row.insideEnd; x < row.last; ++x)
            out[x] = over(fetch<kind>(src, columns, x), alpha[x], beneath ? beneath + x : nullptr);
    }
}

const QImage &RoundFrame::picture(const QImage &frame, const Look &look, const QImage *under)
{
    const QSize pixels = (look.size * look.ratio).toSize();
    if (frame.isNull() || pixels.isEmpty()) {
        m_picture = QImage();
        m_frameKey = 0;
        return m_picture;
    }
    if (under && (under->size() != pixels || under->format() != QImage::Format_ARGB32_Premultiplied))
        under = nullptr;
    const QRectF box(QPointF(0, 0), QSizeF(pixels));
    const QSizeF size =
        QSizeF(frame.size()).scaled(box.size(), look.cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    const QRectF shown = box.intersected(target);
    // The corners belong to the picture itself: a letterboxed frame is rounded where it ends.
    const QRect shape = shown.toAlignedRect().intersected(box.toRect());
    const double radius = look.radius * look.ratio;
    if (shape != m_shape || pixels != m_coverage.size() || radius != m_radius)
        buildEdge(shape, pixels, radius);
    const qint64 underKey = under ? under->cacheKey() : 0;
    if (m_frameKey == frame.cacheKey() && m_picture.size() == pixels && m_cover == look.cover &&
        m_mirrored == look.mirrored && m_underKey == underKey) {
        m_picture.setDevicePixelRatio(look.ratio);
        return m_picture;
    }
    if (m_picture.size() != pixels)
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(1); // written in its own pixels
    const int w = pixels.width();

    // Where each pixel of the view reads the frame: the frame's own pixels for the 32-bit formats
    // read in place, otherwise Qt's fast scaled copy of the part that shows, in a buffer.
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    int kind = Scaled;
    switch (frame.format()) {
    case QImage::Format_ARGB32_Premultiplied: kind = Argb; break;
    case QImage::Format_RGB32: kind = Rgb; break;
    case QImage::Format_RGBA8888_Premultiplied: kind = littleEndian ? Rgba : Scaled; break;
    case QImage::Format_RGBX8888: kind = littleEndian ? Rgbx : Scaled; break;
    default: break;
    }
    const bool direct = kind != Scaled;
    if (direct) {
        // Where each column and row reads the frame, kept while the frame's size and place stay.
        const Sampling sampling{frame.size(), pixels, target, look.mirrored};
        if (!(sampling == m_sampling)) {
            nearest(m_columns, w, target.left(), target.width(), frame.width());
            if (look.mirrored)
                std::reverse(m_columns.begin(), m_columns.end());
            nearest(m_sourceRows, pixels.height(), target.top(), target.height(), frame.height());
            m_sampling = sampling;
        }
    } else {
        if (m_scaled.size() != pixels)
            m_scaled = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_scaled.fill(Qt::transparent);
        if (!shown.isEmpty()) {
            const double sx = frame.width() / target.width();
            const double sy = frame.height() / target.height();
            const QRectF source((shown.left() - target.left()) * sx, (shown.top() - target.top()) * sy,
                                shown.width() * sx, shown.height() * sy);
            QPainter scale(&m_scaled);
            if (look.mirrored) {
                scale.translate(w, 0);
                scale.scale(-1, 1);
            }
            scale.drawImage(shown, frame, source);
        }
    }

    const QImage &source = direct ? frame : m_scaled;
    switch (kind) {
    case Argb: compose<Argb>(source, under); break;
    case Rgb: compose<Rgb>(source, under); break;
    case Rgba: compose<Rgba>(source, under); break;
    case Rgbx: compose<Rgbx>(source, under); break;
    default: compose<Scaled>(source, under); break;
    }
    m_frameKey = frame.cacheKey();
    m_underKey = underKey;
    m_cover = look.cover;
    m_mirrored = look.mirrored;
    m_picture.setDevicePixelRatio(look.ratio);
    return m_picture;
}

} // namespace quillmar::widgets
