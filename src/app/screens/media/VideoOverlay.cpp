/*
 * Keeps the picture that belongs to one video and paints it centred over the video's box. set()
 * takes the local path and starts load() on a new address; load() stores the cache's file and
 * emits changed() for a repaint. paint() asks file() anew each time.
 */
#include "screens/media/VideoOverlay.h"

#include "media/MediaCache.h"
#include "media/PhotoLoader.h"
#include "util/Detached.h"

#include <QFileInfo>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace quillmar {

VideoOverlay::VideoOverlay(MediaCache *cache, PhotoLoader *photos, QObject *parent)
    : QObject(parent), m_cache(cache), m_photos(photos)
{
}

void VideoOverlay::set(const std::optional<MediaInfo> &media, std::optional<QString> localPath)
{
    // Stored before the early returns, so a new local path counts even when the address stays the
    // same.
    m_local = std::move(localPath);
    if (!media || !media->overlay || !m_cache)
        return;
    const QString reference = *media->overlay;
    if (m_reference == reference)
        return;
    m_reference = reference;
    m_fetched.reset();
    const std::optional<QString> id = media->overlayId();
    if (!id)
        return;
    MediaInfo overlay;
    overlay.id = *id;
    overlay.kind = QStringLiteral("overlay");
    overlay.mime = QStringLiteral("image/webp");
    overlay.size = 0;
    overlay.name = QStringLiteral("overlay.webp");
    startDetached(load(reference, overlay), QStringLiteral("video overlay"));
}

QCoro::Task<> VideoOverlay::load(QString reference, MediaInfo overlay)
{
    QPointer<VideoOverlay> self(this);
    const std::optional<QString> file = co_await m_cache->get(overlay);
    // The await can outlast this object or a change of address: a late answer for A is dropped
    // once m_reference is B.
    if (!self || m_reference != reference || !file)
        co_return;
    m_fetched = file;
    Q_EMIT changed();
}

std::optional<QString> VideoOverlay::file() const
{
    if (m_local && QFileInfo(*m_local).isFile())
        return m_local;
    return m_fetched;
}

void VideoOverlay::paint(QPainter &painter, const QRectF &box, qreal pixelRatio) const
{
    const std::optional<QString> path = file();
    if (!path || !m_photos || box.isEmpty())
        return;
    const QSize pixels(std::max(1, int(std::ceil(box.width() * pixelRatio))),
                       std::max(1, int(std::ceil(box.height() * pixelRatio))));
    const QPixmap picture = m_photos->filePhoto(*path, pixels);
    if (picture.isNull())
        return;
    // Scales to cover the box and keeps the proportions: a 100x100 picture in a 200x100 box
    // becomes 200x200 and reaches 50 past the top and the bottom.
    const QSizeF size = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawPixmap(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                              size.height()),
                       picture, QRectF(picture.rect()));
}

} // namespace quillmar
