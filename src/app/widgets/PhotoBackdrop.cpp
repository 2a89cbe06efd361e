/*
 * Turns a photo on disk into a scaled, blurred picture and paints it, cropped to its area, under a
 * veil. `set` rounds the blur to a step and calls `load` when the path or the step differs; `load`
 * answers at once from the shared cache or hands the decoding to a pool thread. The finished
 * handler then caches the result, swaps it into `m_image` and emits `changed`. Light is no part of
 * the cache key, since it is applied only while painting. A generation counter settles which of
 * several overlapping loads may set the image.
 */
#include "widgets/PhotoBackdrop.h"

#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmar {

namespace {

constexpr int kCacheSize = 3;
// A picture is decoded scaled down, but its stated size still bounds what the decoder may be
// asked to handle: anything above this many pixels counts as unreadable.
constexpr qint64 kMaxSourcePixels = 200'000'000;

// QImage copies share their pixels, so an entry and the `m_image` of a backdrop showing it cost
// one picture in memory.
struct Made {
    QString key;
    QImage image;
};

// Touched only on the UI thread.
std::vector<Made> &made()
{
    static std::vector<Made> cache;
    return cache;
}

// A hit leaves the cache; the caller stores it again to move it to the newest end. With A, B, C
// cached, a hit on A gives B, C, A, and storing D then drops B.
std::optional<QImage> takeFromCache(const QString &key)
{
    auto &cache = made();
    const auto it = std::find_if(cache.begin(), cache.end(), [&](const Made &m) { return m.key == key; });
    if (it == cache.end())
        return std::nullopt;
    QImage image = it->image;
    cache.erase(it);
    return image;
}

void storeInCache(const QString &key, const QImage &image)
{
    auto &cache = made();
    cache.push_back({key, image});
    while (cache.size() > size_t(kCacheSize))
        cache.erase(cache.begin());
}

std::vector<double> kernelOf(double sigma)
{
    // Three sigma each way holds nearly all of the curve: sigma 1.6 gives radius 5 and 11 weights.
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> k(size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2 * sigma * sigma));
        k[size_t(i + radius)] = w;
        sum += w;
    }
    // Weights summing to 1 keep a flat colour at its own value, neither brighter nor darker.
    for (double &w : k)
        w /= sum;
    return k;
}

// One pass along rows (horizontal) or columns, reading clamped past the edges.
QImage blurPass(const QImage &in, const std::vector<double> &kernel, bool horizontal)
{
    const int w = in.width(), h = in.height();
    const int radius = int(kernel.size() / 2);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<QRgb> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = horizontal ? reinterpret_cast<const QRgb *>(in.constScanLine(l))[i]
                                         : reinterpret_cast<const QRgb *>(in.constScanLine(i))[l];
        for (int i = 0; i < length; ++i) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int t = -radius; t <= radius; ++t) {
                // Past an end the border pixel repeats, so the weights still sum to 1 there and
                // edges do not fade.
                const QRgb px = line[size_t(std::clamp(i + t, 0, length - 1))];
                const double weight = kernel[size_t(t + radius)];
                a += qAlpha(px) * weight;
                r += qRed(px) * weight;
                g += qGreen(px) * weight;
                b += qBlue(px) * weight;
            }
            auto ch = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            const QRgb value = qRgba(ch(r), ch(g), ch(b), ch(a));
            if (horizontal)
                reinterpret_cast<QRgb *>(out.scanLine(l))[i] = value;
            else
                reinterpret_cast<QRgb *>(out.scanLine(i))[l] = value;
        }
    }
    return out;
}

} // namespace

QImage gaussianBlur(const QImage &image, double sigma)
{
    if (image.isNull() || sigma <= 0)
        return image;
    // `blurPass` reads raw 32-bit pixels, so the format must be fixed first. Premultiplied
    // channels also keep the colour of transparent pixels from bleeding into their neighbours.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<double> kernel = kernelOf(sigma);
    return blurPass(blurPass(source, kernel, true), kernel, false);
}

PhotoBackdrop::PhotoBackdrop(QObject *parent) : QObject(parent) {}

// Rounding to 13 steps lets nearby amounts share one decoded picture: 0.5 and 0.52 both give step
// 6.
int PhotoBackdrop::stepOf(double blur) { return int(std::lround(std::clamp(blur, 0.0, 1.0) * 12)); }

QString PhotoBackdrop::keyOf(const QString &path, int step) { return path + QLatin1Char('|') + QString::number(step); }

int PhotoBackdrop::decodeWidthOf(int step) { return step == 0 ? 1080 : 720 - 30 * step; }

// Scales with the decoded width so the blur looks equally strong on a small source: step 12 gives
// 9.6 at width 360 and 4.8 at width 180.
double PhotoBackdrop::sigmaOf(int step, int decodedWidth) { return step * 1.6 * decodedWidth / 720.0; }

std::optional<QColor> PhotoBackdrop::veilOf(double light)
{
    if (std::abs(light) < 0.01)
        return std::nullopt;
    QColor veil = light > 0 ? QColor(Qt::white) : QColor(Qt::black);
    // A light of 0.4 gives white at alpha 0.3, and -0.5 gives black at 0.4; the caps keep some of
    // the photo visible.
    veil.setAlphaF(float(light > 0 ? std::min(light * 0.75, 0.75) : std::min(-light * 0.8, 0.8)));
    return veil;
}

QRectF PhotoBackdrop::sourceOf(const QSizeF &image, const QSizeF &area)
{
    // The larger ratio makes the image cover both sides. For 1000 × 500 over 400 × 400, s is 0.8
    // and the part is 500 × 500 starting at x = 250.
    const double s = std::max(area.width() / image.width(), area.height() / image.height());
    const QSizeF part(area.width() / s, area.height() / s);
    return {QPointF((image.width() - part.width()) / 2, (image.height() - part.height()) / 2), part};
}

void PhotoBackdrop::paint(QPainter &painter, const QSizeF &area, const QImage &image, double light)
{
    if (area.width() <= 0 || area.height() <= 0 || image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), area), image, sourceOf(image.size(), area));
    if (const auto veil = veilOf(light))
        painter.fillRect(QRectF(QPointF(0, 0), area), *veil);
    painter.restore();
}

QImage PhotoBackdrop::decode(const QString &path, int step)
{
    // Read-only, and through the decoder's own reads: a huge file is never held in memory whole.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    // Checked before any pixels are decoded; the 64-bit product cannot overflow as an int would.
    if (!full.isValid() || full.isEmpty() || qint64(full.width()) * full.height() > kMaxSourcePixels)
        return {};
    // `size()` is the stored size, before rotation. A 4000 × 3000 photo to be turned counts as
    // 3000 × 4000, so step 0 aims at 1080 × 1440 and asks the reader for 1440 × 1080.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        full.transpose();
    // Never at full size: the target width, the height following the aspect ratio.
    const int width = std::min(decodeWidthOf(step), full.width());
    const int height = std::max(1, int(std::lround(double(full.height()) * width / full.width())));
    QSize scaled(width, height);
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        scaled.transpose(); // the reader scales before it turns the picture
    reader.setScaledSize(scaled);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (step == 0)
        return image;

    // Blurred over a copy drawn 2.5 sigma larger on every side, so the soft border falls
    // outside the picture and its edges stay opaque.
    const double sigma = sigmaOf(step, image.width());
    // At step 12 and width 360, sigma is 9.6 and the margin 24, all of it cropped off again below.
    const int margin = int(std::ceil(2.5 * sigma));
    QImage enlarged(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&enlarged);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(enlarged.rect()), image);
    }
    const QImage blurred = gaussianBlur(enlarged, sigma);
    return blurred.copy(margin, margin, image.width(), image.height());
}

// Returns the routine itself, so assigning to it changes what later loads run. A replacement is
// called on a worker thread too.
std::function<QImage(const QString &, int)> &PhotoBackdrop::decoder()
{
    static std::function<QImage(const QString &, int)> routine = &PhotoBackdrop::decode;
    return routine;
}

QStringList PhotoBackdrop::cachedKeys()
{
    QStringList keys;
    for (const Made &m : made())
        keys.append(m.key);
    return keys;
}

void PhotoBackdrop::clearCache() { made().clear(); }

void PhotoBackdrop::set(const QString &path, double light, double blur)
{
    const int step = stepOf(blur);
    // `m_step` starts at -1, which `stepOf` never returns, so the first call loads whatever the
    // path.
    const bool reload = path != m_path || step != m_step;
    const bool relight = light != m_light;
    m_path = path;
    m_step = step;
    m_light = light;
    if (reload)
        load();
    else if (relight)
        Q_EMIT changed();
}

void PhotoBackdrop::load()
{
    const QString key = keyOf(m_path, m_step);
    if (const auto hit = takeFromCache(key)) {
        storeInCache(key, *hit); // now the most recent entry
        // A hit also advances the generation, so a decode still running for an earlier setting
        // cannot replace this picture.
        ++m_generation;
        if (hit->cacheKey() != m_image.cacheKey()) {
            m_image = *hit;
            Q_EMIT changed();
        }
        return;
    }
    const int generation = ++m_generation;
    // Owned by the backdrop, so destroying it drops the pending answer. The handler is connected
    // before `setFuture`, so a quick finish is not missed.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, key] {
        watcher->deleteLater();
        --m_inFlight;
        // A newer load started meanwhile: its result is the one that counts.
        if (generation != m_generation)
            return;
        const QImage result = watcher->result();
        // A failure is not cached, so a later load of the same key tries the file again; the
        // previous photo is cleared.
        if (result.isNull()) {
            if (!m_image.isNull()) {
                m_image = QImage();
                Q_EMIT changed();
            }
            return;
        }
        storeInCache(key, result);
        m_image = result;
        Q_EMIT changed();
    });
    ++m_inFlight;
    watcher->setFuture(QtConcurrent::run(decoder(), m_path, m_step));
}

} // namespace quillmar
