#pragma once
// The one store of downloaded message media. Each received photo, video, GIF, voice note, audio
// track or file is kept as a file in "<application support>/media", named by its media id (the
// preview variant by the id and ".p8"; a download in progress by the target's name and ".part").
// The folder's files are all that survives a restart. What is already known to be on disk is
// remembered in memory; what is missing is downloaded through ApiClient::download, at most four
// at a time, one download per file however many views ask. Foreground requests go before
// background ones; among waiting foreground requests the newest goes first, background ones go in
// the order asked. A media the service answered 410 for is never asked for again in this process.
//
// The same object batches diagnostic events for the service's debug log (`note`): at most 60
// wait, sent together six seconds after the first.
//
// Built without an ApiClient the cache never downloads and its notes go nowhere (test doubles
// and screens that need no network start from that).
//
// Listeners hear changed() when a download starts, advances (steps of 3 % and the end) or ends,
// when a media becomes gone, when the folder lookup started by isLost is done, and after clear.

#include "models/MediaInfo.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QTimer;

namespace quillmar {

class ApiClient;
class Gate;

class MediaCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRunning = 4;
    static constexpr int kMaxNotes = 60;
    // The wait between the first unsent note and the batch that carries it. Tests shorten it.
    static inline std::chrono::milliseconds noteWindow{6000};

    MediaCache();
    explicit MediaCache(ApiClient &api);
    ~MediaCache() override;

    // The local file of the media: memory, then disk, then a download. None when the media is
    // gone, its id is unusable, or it cannot be had; never throws. With `preview`, the preview
    // variant when the media has one (the whole file when that is on disk, unless the media is a
    // video: a video's preview is its still alone), else the whole file.
    virtual QCoro::Task<std::optional<QString>> get(MediaInfo media, bool preview = false, bool background = false);
    // From memory only: the file known for the id, or with `preview` the preview's.
    std::optional<QString> cached(const MediaInfo &media, bool preview = false) const;
    std::optional<QString> cachedPreviewOnly(const MediaInfo &media) const;
    // The last reported fraction of the running download of the key `get` would use.
    std::optional<double> progressOf(const MediaInfo &media, bool preview = false) const;
    // The decoded inline thumbnail, once per media id; none without one or when it is not valid
    // Base64.
    std::optional<QByteArray> thumb(const MediaInfo &media);
    // Takes a copy of a local file as the file of that media id unless one is cached. Never fails.
    virtual QCoro::Task<> adopt(QString mediaId, QString path);
    // Starts the background download of a photo's or video's preview picture. Never fails.
    virtual void prefetch(const MediaInfo &media);
    virtual bool isGone(const MediaInfo &media) const;
    virtual void markGone(const QString &mediaId);
    // Gone on the service and not on this computer. Answers at once: before the folder is known
    // it answers false and starts looking for it (listeners hear when that is done).
    bool isLost(const MediaInfo &media, bool preview = false);
    // A diagnostics record for the service's debug log. Never fails.
    virtual void note(const QJsonObject &record);
    // Bytes used by the "media" and "outbox" folders.
    virtual QCoro::Task<qint64> sizeOnDisk();
    // Deletes the folder and forgets the known files; running downloads end on their own.
    virtual QCoro::Task<> clear();
    // "running=1 high=0 low=2 inflight=a,b.p8 progress={a: 0.5}".
    QString debugState() const;

    // The cache folder, "<application support>/media".
    static QString folderPath();

Q_SIGNALS:
    void changed();

protected:
    QSet<QString> m_gone;

private:
    struct Pending;
    using Waiting = QList<std::pair<QString, std::shared_ptr<Gate>>>;

    static QString keyOf(const QString &id, bool preview);
    // The folder, found and created once; throws when it cannot be made.
    QString root();
    // The file of a key inside the folder; none when the key would leave it.
    static std::optional<QString> fileIn(const QString &folder, const QString &key);
    // A preview request that the whole file may not answer.
    static bool stillOnly(const MediaInfo &media);
    QCoro::Task<> runLoad(MediaInfo media, bool preview, bool background, QString key, std::shared_ptr<Pending> pending);
    QCoro::Task<std::optional<QString>> load(MediaInfo media, bool preview, bool background, QString key);
    QCoro::Task<> slot(QString key, bool background);
    void release();
    void promote(const QString &key);
    void flushNotes();

    ApiClient *m_api = nullptr;
    std::optional<QString> m_rootDir;
    bool m_rootAsked = false;
    QMap<QString, std::shared_ptr<Pending>> m_inflight;
    QHash<QString, QString> m_files;
    QHash<QString, std::optional<QByteArray>> m_thumbs;
    int m_running = 0;
    Waiting m_high;
    Waiting m_low;
    QList<QJsonObject> m_notes;
    QTimer *m_noteTimer = nullptr;
    QMap<QString, double> m_progress;
};

} // namespace quillmar
