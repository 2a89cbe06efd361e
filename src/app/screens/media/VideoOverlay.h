#pragma once
// The picture drawn over a video in the editor, shown over the video wherever it plays: from the
// sender's local file while that exists, else from the media's "overlay" address, fetched through
// the media cache once per address (only a safe last segment names a media). It is drawn
// stretched over the video's box.

#include "models/MediaInfo.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QRectF>

#include <optional>

class QPainter;

namespace quillmar {

class MediaCache;
class PhotoLoader;

class VideoOverlay : public QObject {
    Q_OBJECT
public:
    VideoOverlay(MediaCache *cache, PhotoLoader *photos, QObject *parent = nullptr);

    // The video's media and its local overlay file, if any; a new address starts its fetch.
    void set(const std::optional<MediaInfo> &media, std::optional<QString> localPath);
    // The file shown now, if any.
    std::optional<QString> file() const;
    // The fetched file of the media's address, once it is in.
    const std::optional<QString> &fetched() const { return m_fetched; }
    void paint(QPainter &painter, const QRectF &box, qreal pixelRatio) const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load(QString reference, MediaInfo overlay);

    MediaCache *m_cache;
    PhotoLoader *m_photos;
    std::optional<QString> m_local;
    std::optional<QString> m_reference;
    std::optional<QString> m_fetched;
};

} // namespace quillmar
