#pragma once
// Pictures by address: avatars, chat photos and every later photo shown from an address. A
// picture is fetched through the API client's transfer rules (the token goes only to the
// service's own origin), kept as a file on disk (named by a hash of its address, written
// atomically, the least recently used files going once the folder passes its cap), decoded off
// the UI thread within limits on bytes and pixels, and kept decoded in memory by address and size
// (least recently used first out). One decoded picture is shared by everyone who shows that
// address at that size.
//
// Paint code asks photo(), which only reads the memory cache (and starts a load on a miss), and
// repaints on loaded(). A picture that fails is not asked for again until a while has passed.
//
// Only web addresses (http, https) are fetched. Any other address (a "file:" URL, a bare path)
// names a file of this machine and is read from disk as filePhoto reads it: a local path is
// never sent to the service, which would learn the user's folders from it.

#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace quillmar {

class ApiClient;

class PhotoLoader : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 16 * 1024 * 1024;        // one picture's file
        qint64 maxPixels = 24'000'000;             // width × height, as the picture's header states
        qint64 memoryBytes = 96 * 1024 * 1024;     // decoded pictures kept
        qint64 diskBytes = 256 * 1024 * 1024;      // files kept
        std::chrono::milliseconds retryAfter{std::chrono::minutes(2)}; // quiet time after a failure
    };

    // `folder` holds the files (made when missing); the client is not owned.
    PhotoLoader(ApiClient &api, QString folder, Limits limits);
    PhotoLoader(ApiClient &api, QString folder) : PhotoLoader(api, std::move(folder), Limits()) {}
    ~PhotoLoader() override;

    // The decoded picture of `address` covering `size` (device pixels, cropped by the painter),
    // or a null pixmap while it loads or after it failed. A miss starts the load unless one runs
    // for that address or the address failed less than `retryAfter` ago. Never decodes here.
    QPixmap photo(const QString &address, QSize size);
    // Lets the decoded picture of `address` at `size` go when nobody else holds a copy (the list
    // row that showed it went far off the screen); its file stays, so asking again decodes it.
    void release(const QString &address, QSize size);
    // Whether a load of `address` runs.
    bool loading(const QString &address) const { return m_loading.contains(address); }

    // The same for a local file (a media file of the media cache, a file being sent): its picture
    // covering `size`, decoded off the UI thread into the same memory cache, keyed by the file
    // and the size; a null pixmap while it decodes or after it failed. A file that cannot be
    // decoded is tried once (fileFailed tells why) until forgetFile.
    QPixmap filePhoto(const QString &path, QSize size);
    std::optional<QString> fileError(const QString &path) const;
    void forgetFile(const QString &path);

    // Addresses starting with `prefix` are fetched with these headers and never carry the token
    // (map tiles name the map component in their User-Agent). The last call for a prefix holds.
    void setRequestFor(const QString &prefix, QList<std::pair<QByteArray, QByteArray>> headers);

    // The file name an address is kept under: the hex SHA-256 of the address.
    static QString fileNameOf(const QString &address);
    const QString &folder() const { return m_folder; }
    // Bytes the kept files take.
    qint64 bytesOnDisk() const { return m_diskTotal; }

Q_SIGNALS:
    // A picture of `address` is in memory now (at one of the sizes asked for).
    void loaded(const QString &address);
    void fileLoaded(const QString &path);
    void fileFailed(const QString &path, const QString &error);

private:
    struct DiskEntry {
        qint64 size = 0;
        qint64 stamp = 0; // the last use, ms since the epoch
    };

    QCoro::Task<> load(QString address);
    QCoro::Task<> loadFile(QString path, QSize size);
    void scanFolder();
    void keep(const QString &name, qint64 size);
    void forget(const QString &name);

    ApiClient &m_api;
    const QString m_folder;
    const Limits m_limits;
    QCache<QString, QPixmap> m_memory; // by address and size; cost in KiB
    QHash<QString, QList<QSize>> m_loading; // address → sizes still to decode
    QHash<QString, qint64> m_failedAt;      // address → when it last failed (steady ms)
    QHash<QString, DiskEntry> m_disk;       // file name → entry
    qint64 m_diskTotal = 0;
    QSet<QString> m_fileLoading;            // "path|WxH" decoding now
    QHash<QString, QString> m_fileErrors;   // path → why it failed
    QHash<QString, QSet<QString>> m_fileAddresses; // "path|WxH" decoding → the addresses photo() was asked it by
    bool m_scanned = false;
    QList<std::pair<QString, QList<std::pair<QByteArray, QByteArray>>>> m_requestFor; // prefix → headers
};

} // namespace quillmar
