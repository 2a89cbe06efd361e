#include "media/MediaCache.h"

namespace quillmar {

QCoro::Task<std::optional<QString>> MediaCache::get(MediaInfo, bool, bool)
{
    co_return std::nullopt;
}

QCoro::Task<> MediaCache::adopt(QString, QString)
{
    co_return;
}

void MediaCache::prefetch(const MediaInfo &) {}

bool MediaCache::isGone(const MediaInfo &media) const
{
    return media.expired || m_gone.contains(media.id);
}

void MediaCache::markGone(const QString &mediaId)
{
    if (m_gone.contains(mediaId))
        return;
    m_gone.insert(mediaId);
    Q_EMIT changed();
}

void MediaCache::note(const QJsonObject &) {}

QCoro::Task<qint64> MediaCache::sizeOnDisk()
{
    co_return 0;
}

QCoro::Task<> MediaCache::clear()
{
    co_return;
}

} // namespace quillmar
