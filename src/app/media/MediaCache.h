#pragma once
// The media cache as the chat store uses it: the local files of media, their preview pictures,
// the set of media the service no longer has, and the diagnostics notes bound for the service's
// debug log. This base class is the inert cache (nothing is cached, nothing is downloaded, notes
// go nowhere); the media pipeline replaces it with the real one.

#include "models/MediaInfo.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class MediaCache : public QObject {
    Q_OBJECT
public:
    MediaCache() = default;
    ~MediaCache() override = default;

    // The local file of the media, downloading it when needed; none when it is gone or cannot
    // be had.
    virtual QCoro::Task<std::optional<QString>> get(MediaInfo media, bool preview = false, bool background = false);
    // Takes a copy of a local file as the file of that media id unless one is cached. Never fails.
    virtual QCoro::Task<> adopt(QString mediaId, QString path);
    // Starts the background download of a photo's or video's preview picture. Never fails.
    virtual void prefetch(const MediaInfo &media);
    virtual bool isGone(const MediaInfo &media) const;
    virtual void markGone(const QString &mediaId);
    // A diagnostics record for the service's debug log. Never fails.
    virtual void note(const QJsonObject &record);
    // Bytes used by the "media" and "outbox" folders.
    virtual QCoro::Task<qint64> sizeOnDisk();
    virtual QCoro::Task<> clear();

Q_SIGNALS:
    void changed();

protected:
    QSet<QString> m_gone;
};

} // namespace quillmar
