/*
 * Finds the file for one media, paints the best picture available at that moment and reports how
 * the load went. show(), setInputs(), retry() and the retry timer lead to resolve(), which tries
 * the local file, then the cache's memory, then waits for MediaCache::get. Its result lands in
 * m_file, m_gone or m_failed and changed() asks for a repaint; paint() starts no resolve and picks
 * what to draw from those fields. The generation number decides which waiting resolve may still
 * write them. m_reported is cleared by a resolve and set by the first "shown" or "decode_error"
 * event, so these two exclude each other until the next resolve.
 */
#include "screens/chat/parts/MediaImage.h"

#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTime>
#include <QJsonObject>
#include <QFontMetricsF>

#include <cmath>

namespace quillmar::chat {

namespace {

const QString kPlace = QStringLiteral("media image");

// The box in device pixels, rounded up so the decode is not smaller than what is drawn: 100.5 wide
// at a ratio of 1.5 is 150.75, so 151. An empty box still gives 1 x 1.
QSize pixelsOf(const QRectF &box, qreal ratio)
{
    return QSize(std::max(1, int(std::ceil(box.width() * ratio))), std::max(1, int(std::ceil(box.height() * ratio))));
}

// `picture` scaled to cover `box`, centred; the caller clips.
void drawCover(QPainter &painter, const QRectF &box, const QPixmap &picture)
{
    // Expanding makes the shorter side fit and lets the other overflow: a 400 x 300 picture in a
    // 200 x 200 box becomes about 267 x 200 and starts about 33 left of the box, which is why a
    // clip is needed.
    const QSizeF size = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
}

void drawCover(QPainter &painter, const QRectF &box, const QImage &picture)
{
    const QSizeF size = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.drawImage(target, picture, QRectF(picture.rect()));
}

// Keeps the folder out of the slow_image event: "a/b.jpg" gives "b.jpg", and a path without a
// slash comes back whole.
QString lastSegment(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

// Blurs along the rows and then along the columns, which equals a full two-dimensional Gaussian at
// far less cost: with sigma 8 a pixel takes 2 x 49 reads instead of 49 x 49. `sigma` must be above
// 0, since it is a divisor below. A null image, such as a thumbnail that did not decode, gives a
// null image.
QImage blurred(const QImage &image, double sigma)
{
    if (image.isNull())
        return {};
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // Beyond three sigmas the weights are close to nothing; sigma 8 gives a radius of 24 and so 49
    // weights.
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<double> kernel(std::size_t(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[std::size_t(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += kernel[std::size_t(i + radius)];
    }
    // With the weights summing to 1 a flat area keeps its colour and a channel cannot grow past
    // 255.
    for (double &k : kernel)
        k /= sum;
    const int w = source.width(), h = source.height();
    QImage pass(w, h, QImage::Format_ARGB32), out(w, h, QImage::Format_ARGB32);
    const auto run = [&](const QImage &from, QImage &to, bool across) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                for (int i = -radius; i <= radius; ++i) {
                    // Past the border the edge pixel is repeated: at x = 0 the offsets -24 to 0
                    // all read column 0. Without the clamp the read would leave the image.
                    const int sx = across ? std::clamp(x + i, 0, w - 1) : x;
                    const int sy = across ? y : std::clamp(y + i, 0, h - 1);
                    const QRgb p = from.pixel(sx, sy);
                    const double k = kernel[std::size_t(i + radius)];
                    a += qAlpha(p) * k;
                    r += qRed(p) * k;
                    g += qGreen(p) * k;
                    b += qBlue(p) * k;
                }
                // Adding 0.5 before the cut to int rounds to the nearest value, so 127.6 becomes
                // 128 and the two passes do not darken the picture.
                to.setPixel(x, y, qRgba(int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a + 0.5)));
            }
        }
    };
    // The second pass reads the first one's result. They need separate images, because writing in
    // place would feed already blurred pixels to their neighbours.
    run(source, pass, true);
    run(pass, out, false);
    return out;
}

// Wires the timers and signals but loads nothing; the first resolve waits for show(). The cache
// and the loader are kept by reference, so both must outlive this object.
MediaImage::MediaImage(MediaCache &cache, PhotoLoader &photos, QObject *parent)
    : QObject(parent), m_cache(cache), m_photos(photos)
{
    m_retryTimer.setSingleShot(true);
    m_slowTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MediaImage::startResolve);
    // Reports a picture that is still not on screen when the timer fires. m_reported stays
    // untouched here, so a "shown" event can still follow and tell how long the load took in the
    // end.
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        if (m_reported || !m_inputs.media)
            return;
        const MediaInfo &media = *m_inputs.media;
        QJsonObject event;
        event.insert(QStringLiteral("ev"), QStringLiteral("slow_image"));
        event.insert(QStringLiteral("id"), media.id);
        event.insert(QStringLiteral("preview"), m_inputs.preview);
        event.insert(QStringLiteral("has_file"), bool(m_file));
        event.insert(QStringLiteral("file"), m_file ? QJsonValue(lastSegment(*m_file)) : QJsonValue());
        event.insert(QStringLiteral("failed"), m_failed);
        event.insert(QStringLiteral("tries"), m_tries);
        event.insert(QStringLiteral("local"), bool(m_inputs.localPath));
        const std::optional<double> progress = m_cache.progressOf(media, m_inputs.preview);
        event.insert(QStringLiteral("progress"), progress ? QJsonValue(*progress) : QJsonValue());
        event.insert(QStringLiteral("ms"), m_clock.elapsed());
        event.insert(QStringLiteral("queue"), m_cache.debugState());
        m_cache.note(event);
    });
    // Progress and gone states come from the cache; decoded pictures from the loader.
    connect(&m_cache, &MediaCache::changed, this, &MediaImage::changed);
    // Two files matter to the painting: the resolved one and, while there is none, the cached
    // preview that drawPlaceholder() uses. Other paths belong to other users of the shared loader
    // and need no repaint.
    connect(&m_photos, &PhotoLoader::fileLoaded, this, [this](const QString &path) {
        if (m_file == path || (!m_file && m_cache.cachedPreviewOnly(m_inputs.media.value_or(MediaInfo())) == path))
            Q_EMIT changed();
    });
    connect(&m_photos, &PhotoLoader::fileFailed, this, [this](const QString &path, const QString &error) {
        if (m_file == path)
            noteDecodeError(error);
    });
}

MediaImage::~MediaImage() = default;

// Before show() the inputs are merely stored. Afterwards a change of media id, local path or
// preview flag resolves again with a fresh retry count; a change of showGone alone is kept for the
// next paint. The comparison has to come before the move, which overwrites the old inputs.
void MediaImage::setInputs(Inputs inputs)
{
    const auto idOf = [](const Inputs &i) { return i.media ? std::optional<QString>(i.media->id) : std::nullopt; };
    const bool same = idOf(inputs) == idOf(m_inputs) && inputs.localPath == m_inputs.localPath
                      && inputs.preview == m_inputs.preview;
    m_inputs = std::move(inputs);
    if (same || !m_resolved)
        return;
    m_tries = 0;
    startResolve();
}

// m_resolved means that a first resolve was asked for, not that a file was found. Repeated calls
// do nothing.
void MediaImage::show()
{
    if (m_resolved)
        return;
    m_resolved = true;
    startResolve();
}

void MediaImage::retry()
{
    m_tries = 0;
    startResolve();
}

void MediaImage::startResolve()
{
    startDetached(resolve(), kPlace);
}

// Starting a running QTimer restarts it, so a new resolve gets the full slowAfter span.
void MediaImage::watchSlow()
{
    m_slowTimer.start(slowAfter);
}

// Runs without a pause up to the co_await, so a local or memory hit is in m_file before
// startResolve() returns. After the wait it ends in one of four ways: dropped, file found, gone
// for good, or failed with perhaps a retry timer set.
QCoro::Task<> MediaImage::resolve()
{
    // If resolve 4 is waiting when a retry starts resolve 5, then 4 finds m_generation at 5 when
    // it wakes and leaves the state alone.
    const int number = ++m_generation;
    m_reported = false;
    m_shownQueued = false;
    m_clock.restart();
    watchSlow();
    // A click on retry may come while an automatic retry is pending; without the stop that timer
    // would start yet another resolve.
    m_retryTimer.stop();

    // The inline thumbnail, decoded and blurred once for this media.
    const QString mediaId = m_inputs.media ? m_inputs.media->id : QString();
    // The id is remembered even when there is no thumbnail or it does not decode, so retries of
    // the same media skip the blur. A new media drops the old thumbnail at once, so it cannot
    // stand in for the wrong picture.
    if (mediaId != m_thumbOf) {
        m_thumbOf = mediaId;
        m_blurredThumb = QImage();
        if (m_inputs.media) {
            if (const std::optional<QByteArray> bytes = m_cache.thumb(*m_inputs.media))
                m_blurredThumb = blurred(QImage::fromData(*bytes), 8);
        }
    }

    // A path whose file has been removed falls through to the media's own sources.
    if (m_inputs.localPath && QFileInfo(*m_inputs.localPath).isFile()) {
        m_source = QStringLiteral("local");
        m_file = *m_inputs.localPath;
        Q_EMIT changed();
        co_return;
    }
    if (!m_inputs.media)
        co_return;
    // A copy, because setInputs() may replace m_inputs during the wait below.
    const MediaInfo media = *m_inputs.media;
    if (const std::optional<QString> hit = m_cache.cached(media, m_inputs.preview)) {
        m_source = QStringLiteral("memory");
        m_file = hit;
        Q_EMIT changed();
        co_return;
    }
    // The old outcome is cleared before the wait, so the retry button or gone badge disappears
    // while the new attempt runs.
    if (m_failed || m_gone) {
        m_failed = false;
        m_gone = false;
        Q_EMIT changed();
    }
    // The task is not tied to this object's life, so the object may be deleted during the wait.
    // `self` must be tested before m_generation, which is a member.
    QPointer<MediaImage> self(this);
    const std::optional<QString> file = co_await m_cache.get(media, m_inputs.preview);
    // Gone, or overtaken by a newer resolve: the late result is dropped.
    if (!self || number != m_generation)
        co_return;
    if (file) {
        m_source = QStringLiteral("disk/net");
        m_file = file;
        Q_EMIT changed();
        co_return;
    }
    // Gone is final for this resolve: no retry is set, and the slow report is called off because
    // nothing more is awaited.
    if (m_cache.isGone(media)) {
        m_slowTimer.stop();
        m_gone = true;
        Q_EMIT changed();
        co_return;
    }
    ++m_tries;
    m_failed = true;
    Q_EMIT changed();
    // The first failure makes m_tries 1 and waits retryDelays[0], 2 s; the second waits 5 s and
    // the third 10 s. The fourth sets no timer, which also keeps the index within the three
    // entries.
    if (m_tries <= 3)
        m_retryTimer.start(retryDelays[m_tries - 1]);
}

// Runs from the event loop after the paint that queued it, so m_reported is tested again: a decode
// error may have been reported in between. The "ms" value counts from the start of the latest
// resolve.
void MediaImage::noteShown()
{
    if (m_reported || !m_inputs.media)
        return;
    m_reported = true;
    QJsonObject event;
    event.insert(QStringLiteral("ev"), QStringLiteral("shown"));
    event.insert(QStringLiteral("id"), m_inputs.media->id);
    event.insert(QStringLiteral("preview"), m_inputs.preview);
    event.insert(QStringLiteral("source"), m_source);
    event.insert(QStringLiteral("ms"), m_clock.elapsed());
    event.insert(QStringLiteral("tries"), m_tries);
    m_cache.note(event);
}

void MediaImage::noteDecodeError(const QString &error)
{
    if (m_reported || !m_inputs.media)
        return;
    m_reported = true;
    QJsonObject event;
    event.insert(QStringLiteral("ev"), QStringLiteral("decode_error"));
    event.insert(QStringLiteral("id"), m_inputs.media->id);
    event.insert(QStringLiteral("err"), error.left(120));
    m_cache.note(event);
    Q_EMIT changed();
}

// False means the loader has no picture to give yet, and the caller then draws something else;
// fileLoaded brings the repaint. A preview drawn as a placeholder also becomes m_lastPicture, so
// it stays up while the whole file decodes.
bool MediaImage::drawPicture(QPainter &painter, const QRectF &box, qreal pixelRatio, const QString &path)
{
    const QPixmap picture = m_photos.filePhoto(path, pixelsOf(box, pixelRatio));
    if (picture.isNull())
        return false;
    drawCover(painter, box, picture);
    m_lastPicture = picture;
    return true;
}

void MediaImage::drawPlaceholder(QPainter &painter, const QRectF &box, qreal pixelRatio)
{
    // When the preview is itself the wanted file there is no smaller one to fall back on, so this
    // step is skipped.
    if (!m_inputs.preview && m_inputs.media && m_inputs.media->hasPreview) {
        if (const std::optional<QString> small = m_cache.cachedPreviewOnly(*m_inputs.media)) {
            if (drawPicture(painter, box, pixelRatio, *small))
                return;
        }
    }
    if (!m_blurredThumb.isNull()) {
        drawCover(painter, box, m_blurredThumb);
        return;
    }
    painter.fillRect(box, QColor(0, 0, 0, int(255 * 0.12)));
}

// A resolved file takes precedence over the gone and failed states. Without one, the placeholder
// comes first and the badge, ring or button goes on top.
void MediaImage::paint(QPainter &painter, const QRectF &box, qreal pixelRatio)
{
    painter.save();
    // Intersecting keeps a clip the caller has set, such as a tile's rounded corners; replacing it
    // would paint over them.
    painter.setClipRect(box, Qt::IntersectClip);
    if (m_file) {
        if (drawPicture(painter, box, pixelRatio, *m_file)) {
            // m_shownQueued stops further frames from queueing the same report before the first
            // one has run.
            if (!m_reported && !m_shownQueued) {
                // Right after this frame: the picture is on screen.
                m_shownQueued = true;
                QTimer::singleShot(0, this, &MediaImage::noteShown);
            }
        } else if (!m_lastPicture.isNull() && !m_photos.fileError(*m_file)) {
            drawCover(painter, box, m_lastPicture); // the previous picture until the new one is in
        } else {
            drawPlaceholder(painter, box, pixelRatio);
        }
        painter.restore();
        return;
    }
    drawPlaceholder(painter, box, pixelRatio);
    if (!m_inputs.media) {
        painter.restore();
        return;
    }
    if (m_gone) {
        // A cached preview is already on screen as the placeholder, so the badge would cover a
        // usable picture.
        const bool previewShown =
            !m_inputs.preview && m_inputs.media->hasPreview && m_cache.cachedPreviewOnly(*m_inputs.media);
        if (m_inputs.showGone && !previewShown)
            paintGoneBadge(painter, box);
        painter.restore();
        return;
    }
    drawLoadState(painter, box);
    painter.restore();
}

// The same 44 px circle that drawLoadState() paints, so the click area matches what is seen; the
// two must change together. In a 200 x 100 box at the origin it starts at (78, 28). A running
// download hides the button, as its ring takes the place.
std::optional<QRectF> MediaImage::retryButton(const QRectF &box) const
{
    if (m_file || m_gone || !m_failed || !m_inputs.media || m_cache.progressOf(*m_inputs.media, m_inputs.preview))
        return std::nullopt;
    return QRectF(box.center().x() - 22, box.center().y() - 22, 44, 44);
}

// Needs m_inputs.media, which paint() has checked before calling. Progress wins over an earlier
// failure, so a new download shows its ring and not the button.
void MediaImage::drawLoadState(QPainter &painter, const QRectF &box)
{
    const std::optional<double> progress = m_cache.progressOf(*m_inputs.media, m_inputs.preview);
    if (!progress && !m_failed)
        return; // waiting for a slot: the placeholder alone
    const QRectF circle(box.center().x() - 22, box.center().y() - 22, 44, 44);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
    painter.drawEllipse(circle);
    if (!progress) {
        ui::drawIcon(painter, circle, QStringLiteral("refresh"), Qt::white, 24);
        return;
    }
    paintProgressRing(painter, circle.adjusted(10, 10, -10, -10), *progress, 2.5);
}

void paintProgressRing(QPainter &painter, const QRectF &rect, double fraction, double stroke)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (fraction <= 0) {
        // Indeterminate: a quarter arc that turns with the clock.
        const int start = int((QTime::currentTime().msecsSinceStartOfDay() % 1000) * 360 / 1000);
        painter.drawArc(rect, -start * 16, 90 * 16);
    } else {
        // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting
        // at 90 * 16 is the top, and a negative span runs clockwise: 0.25 gives -1440, a quarter
        // turn. Fractions above 1 stop at a full ring.
        painter.drawArc(rect, 90 * 16, -int(std::min(fraction, 1.0) * 360 * 16));
    }
    painter.restore();
}

void paintGoneBadge(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = QStringLiteral("No longer available");
    QFont font = painter.font();
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    // What is left for the words after 16 of outer margin, 24 of padding, the 18 px icon and its 7
    // px gap: a box 140 wide leaves 75. A narrow box gives 0, not a negative width.
    const double available = std::max(0.0, box.width() - 16 - 24 - 18 - 7);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, available);
    const double width = std::min(box.width() - 16, 12 + 18 + 7 + metrics.horizontalAdvance(shown) + 12);
    const double height = 7 + std::max(18.0, metrics.height()) + 7;
    const QRectF pill(box.center().x() - width / 2, box.center().y() - height / 2, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.54)));
    painter.drawRoundedRect(pill, 18, 18);
    ui::drawIcon(painter, QRectF(pill.left() + 12, pill.center().y() - 9, 18, 18), QStringLiteral("cloud_off"), Qt::white, 18);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(pill.left() + 12 + 18 + 7, pill.top(), width - 12 - 18 - 7 - 12, height),
                     Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter.restore();
}

} // namespace quillmar::chat
