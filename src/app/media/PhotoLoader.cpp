#include "media/PhotoLoader.h"

#include "api/ApiClient.h"
#include "util/Detached.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("photos");

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString keyOf(const QString &address, QSize size)
{
    return address + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x')
           + QString::number(size.height());
}

// A JPEG ends with the EOI marker (trailing padding aside). Qt decodes a cut-off JPEG into a
// picture whose lower part is grey, without an error, so the cut is found here.
bool jpegIsWhole(const QByteArray &bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\n' || bytes[end - 1] == '\r'))
        --end;
    return end >= 4 && uchar(bytes[end - 2]) == 0xFF && uchar(bytes[end - 1]) == 0xD9;
}

// Not an aggregate: it comes out of a co_await (see the g++ 12 rules).
class Decoded {
public:
    Decoded() = default;
    Decoded(QImage picture, bool usable) : image(std::move(picture)), fileUsable(usable) {}
    QImage image;
    bool fileUsable = true; // false: the file itself is bad and goes
};

// Runs on a worker thread: the file at `path` decoded to cover `size`, within the limits. The
// header's size is checked before anything is decoded.
Decoded decodeFile(const QString &path, QSize size, qint64 maxBytes, qint64 maxPixels)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QImage(), false};
    if (file.size() > maxBytes || file.size() == 0)
        return {QImage(), false};
    QByteArray bytes = file.readAll();
    file.close();
    // The last use, so the oldest files go first, also after a restart.
    QFile stamp(path);
    if (stamp.open(QIODevice::ReadWrite))
        stamp.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty() || qint64(full.width()) * qint64(full.height()) > maxPixels)
        return {QImage(), false};
    if (reader.format() == "jpeg" && !jpegIsWhole(bytes))
        return {QImage(), false};
    // No larger than needed: the smallest size that still covers the box.
    const QSize covering = full.scaled(size, Qt::KeepAspectRatioByExpanding);
    if (covering.width() < full.width() && !covering.isEmpty())
        reader.setScaledSize(covering);
    QImage image = reader.read();
    if (image.isNull())
        return {QImage(), false};
    return {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), true};
}

// Runs on a worker thread: a local file decoded to cover `size`, within the pixel limit; the
// file is only read. The error text says what went wrong.
Decoded decodeLocal(const QString &path, QSize size, qint64 maxPixels, QString *error)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty() || qint64(full.width()) * qint64(full.height()) > maxPixels) {
        *error = full.isValid() ? QStringLiteral("too many pixels") : reader.errorString();
        return {QImage(), false};
    }
    const QSize covering = full.scaled(size, Qt::KeepAspectRatioByExpanding);
    if (covering.width() < full.width() && !covering.isEmpty())
        reader.setScaledSize(covering);
    QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        return {QImage(), false};
    }
    return {image.convertToFormat(QImage::Format_ARGB32_Premultiplied), true};
}

// The file an address names when it is no web address: a "file:" URL or a bare path (a message
// being sent shows its outbox copy so). Only http and https addresses are ever fetched.
std::optional<QString> localFileOf(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return std::nullopt;
    if (url.isLocalFile())
        return url.toLocalFile();
    return address;
}

} // namespace

PhotoLoader::PhotoLoader(ApiClient &api, QString folder, Limits limits)
    : m_api(api), m_folder(std::move(folder)), m_limits(limits)
{
    m_memory.setMaxCost(int(std::clamp<qint64>(m_limits.memoryBytes / 1024, 1, INT_MAX)));
}

PhotoLoader::~PhotoLoader() = default;

QString PhotoLoader::fileNameOf(const QString &address)
{
    return QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void PhotoLoader::release(const QString &address, QSize size)
{
    const std::optional<QString> file = localFileOf(address);
    const QString key = file ? keyOf(QStringLiteral("file:") + *file, size) : keyOf(address, size);
    if (const QPixmap *kept = m_memory.object(key); kept && kept->isDetached())
        m_memory.remove(key);
}

void PhotoLoader::setRequestFor(const QString &prefix, QList<std::pair<QByteArray, QByteArray>> headers)
{
    m_requestFor.removeIf([&](const auto &entry) { return entry.first == prefix; });
    m_requestFor.append({prefix, std::move(headers)});
}

QPixmap PhotoLoader::photo(const QString &address, QSize size)
{
    if (address.isEmpty() || size.isEmpty())
        return {};
    // A file of this machine is read from disk: its path never goes to the service.
    if (const std::optional<QString> file = localFileOf(address)) {
        const QPixmap picture = filePhoto(*file, size);
        if (!picture.isNull())
            return picture;
        const QString key = keyOf(QStringLiteral("file:") + *file, size);
        if (m_fileLoading.contains(key))
            m_fileAddresses[key].insert(address); // told by its address once decoded
        else if (const QPixmap *hit = m_memory.object(key))
            return *hit; // the decode ended at once
        return {};
    }
    if (const QPixmap *hit = m_memory.object(keyOf(address, size)))
        return *hit;
    const auto running = m_loading.find(address);
    if (running != m_loading.end()) {
        if (!running->contains(size))
            running->append(size);
        return {};
    }
    const auto failed = m_failedAt.constFind(address);
    if (failed != m_failedAt.constEnd() && steadyMs() - *failed < m_limits.retryAfter.count())
        return {};
    m_failedAt.remove(address);
    m_loading.insert(address, QList<QSize>{size});
    startDetached(load(address), kPlace);
    return {};
}

QPixmap PhotoLoader::filePhoto(const QString &path, QSize size)
{
    if (path.isEmpty() || size.isEmpty())
        return {};
    const QString key = keyOf(QStringLiteral("file:") + path, size);
    if (const QPixmap *hit = m_memory.object(key))
        return *hit;
    if (m_fileErrors.contains(path) || m_fileLoading.contains(key))
        return {};
    m_fileLoading.insert(key);
    startDetached(loadFile(path, size), kPlace);
    return {};
}

std::optional<QString> PhotoLoader::fileError(const QString &path) const
{
    const auto it = m_fileErrors.constFind(path);
    if (it == m_fileErrors.constEnd())
        return std::nullopt;
    return *it;
}

void PhotoLoader::forgetFile(const QString &path)
{
    m_fileErrors.remove(path);
}

QCoro::Task<> PhotoLoader::loadFile(QString path, QSize size)
{
    QPointer<PhotoLoader> self(this);
    const QString key = keyOf(QStringLiteral("file:") + path, size);
    const qint64 maxPixels = m_limits.maxPixels;
    auto error = std::make_shared<QString>();
    QFuture<Decoded> decoding =
        QtConcurrent::run([path, size, maxPixels, error] { return decodeLocal(path, size, maxPixels, error.get()); });
    const Decoded decoded = co_await decoding;
    if (!self)
        co_return;
    m_fileLoading.remove(key);
    const QSet<QString> addresses = m_fileAddresses.take(key);
    if (decoded.image.isNull()) {
        const QString why = error->isEmpty() ? QStringLiteral("the picture cannot be decoded") : *error;
        m_fileErrors.insert(path, why);
        Q_EMIT fileFailed(path, why);
        co_return;
    }
    auto *pixmap = new QPixmap(QPixmap::fromImage(decoded.image));
    const qint64 cost = std::max<qint64>(1, qint64(pixmap->width()) * pixmap->height() * 4 / 1024);
    if (!m_memory.insert(key, pixmap, int(std::min<qint64>(cost, INT_MAX)))) {
        m_fileErrors.insert(path, QStringLiteral("the picture is larger than the memory cache"));
        Q_EMIT fileFailed(path, m_fileErrors.value(path));
        co_return;
    }
    Q_EMIT fileLoaded(path);
    for (const QString &address : addresses)
        Q_EMIT loaded(address);
}

QCoro::Task<> PhotoLoader::load(QString address)
{
    QPointer<PhotoLoader> self(this);
    scanFolder();
    const QString name = fileNameOf(address);
    const QString path = m_folder + QLatin1Char('/') + name;
    bool ok = m_disk.contains(name) && QFileInfo::exists(path);
    if (!ok) {
        forget(name);
        try {
            // Through ".part" and a rename: a file under its name is always whole.
            ApiClient::DownloadExtra extra;
            for (const auto &[prefix, headers] : m_requestFor) {
                if (address.startsWith(prefix)) {
                    extra.headers = headers;
                    extra.anonymous = true;
                }
            }
            co_await m_api.downloadWith(address, path, {}, {}, true, m_limits.maxBytes, extra);
            ok = true;
        } catch (const std::exception &) {
            // Any failure of the fetch (refused, gone, too large, network): the initials stay,
            // and no piece of it is kept.
            QFile::remove(path + QStringLiteral(".part"));
        }
        if (!self)
            co_return;
        if (ok)
            keep(name, QFileInfo(path).size());
    }

    const qint64 maxBytes = m_limits.maxBytes;
    const qint64 maxPixels = m_limits.maxPixels;
    while (ok) {
        const QList<QSize> sizes = m_loading.value(address);
        if (sizes.isEmpty())
            break;
        m_loading.insert(address, {});
        bool any = false;
        for (const QSize size : sizes) {
            const Decoded decoded = co_await QtConcurrent::run(decodeFile, path, size, maxBytes, maxPixels);
            if (!self)
                co_return;
            if (decoded.image.isNull()) {
                ok = false;
                if (!decoded.fileUsable) {
                    forget(name);
                    QFile::remove(path);
                }
                break;
            }
            auto *pixmap = new QPixmap(QPixmap::fromImage(decoded.image));
            const qint64 cost = std::max<qint64>(1, qint64(pixmap->width()) * pixmap->height() * 4 / 1024);
            // A picture larger than the whole cache is not kept (QCache drops it at once); taken
            // as a failure, so painting does not load it again and again.
            if (!m_memory.insert(keyOf(address, size), pixmap, int(std::min<qint64>(cost, INT_MAX)))) {
                ok = false;
                break;
            }
            if (m_disk.contains(name))
                m_disk[name].stamp = QDateTime::currentMSecsSinceEpoch();
            any = true;
        }
        if (any)
            Q_EMIT loaded(address);
    }
    m_loading.remove(address);
    if (!ok)
        m_failedAt.insert(address, steadyMs());
}

void PhotoLoader::scanFolder()
{
    if (m_scanned)
        return;
    m_scanned = true;
    QDir().mkpath(m_folder);
    static const QRegularExpression hashName(QStringLiteral("^[0-9a-f]{64}(\\.part)?$"));
    const QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = hashName.match(file.fileName());
        if (!match.hasMatch())
            continue; // not ours: left alone
        if (!match.captured(1).isEmpty()) {
            QFile::remove(file.absoluteFilePath()); // a fetch that never ended
            continue;
        }
        m_disk.insert(file.fileName(), DiskEntry{file.size(), file.lastModified().toMSecsSinceEpoch()});
        m_diskTotal += file.size();
    }
    keep(QString(), 0); // evicts down to the cap
}

void PhotoLoader::keep(const QString &name, qint64 size)
{
    if (!name.isEmpty()) {
        forget(name);
        m_disk.insert(name, DiskEntry{size, QDateTime::currentMSecsSinceEpoch()});
        m_diskTotal += size;
    }
    // The least recently used files go until the rest fit; the file just kept goes last.
    while (m_diskTotal > m_limits.diskBytes && !m_disk.isEmpty()) {
        auto oldest = m_disk.end();
        for (auto it = m_disk.begin(); it != m_disk.end(); ++it) {
            if (it.key() != name && (oldest == m_disk.end() || it->stamp < oldest->stamp))
                oldest = it;
        }
        if (oldest == m_disk.end())
            break;
        QFile::remove(m_folder + QLatin1Char('/') + oldest.key());
        m_diskTotal -= oldest->size;
        m_disk.erase(oldest);
    }
}

void PhotoLoader::forget(const QString &name)
{
    const auto it = m_disk.find(name);
    if (it == m_disk.end())
        return;
    m_diskTotal -= it->size;
    m_disk.erase(it);
}

} // namespace quillmar
