/*
 * Finds the local file of a media or downloads it, with one load shared by the callers of a key.
 * get answers from m_files, otherwise it joins or starts a Pending; runLoad wraps load, which
 * looks on disk, waits in slot, downloads and hands its slot on through release. The cache may be
 * destroyed while a load waits, so load and runLoad hold a QPointer and test it before touching
 * members again. The maps and queues are used without a lock; the worker tasks get copied paths
 * and touch no member.
 */
#include "media/MediaCache.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "config/AppConfig.h"
#include "media/MediaThumb.h"
#include "media/MediaTools.h"
#include "util/Detached.h"
#include "util/Gate.h"
#include "util/SafeId.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTime>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("media cache");
// Keeps the preview and the whole file of one id apart, both as map keys and as file names.
const QString kPreviewSuffix = QStringLiteral(".p8");

// Plain files under `folder`, links neither followed nor counted.
qint64 bytesUnder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return 0;
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && !info.isSymLink())
            total += info.size();
    }
    return total;
}

} // namespace

// The one running load of a key: every caller of that key waits on its gate and takes its result.
struct MediaCache::Pending {
    // Opened by runLoad once `result` is set. An empty result behind an open gate means the file
    // could not be had.
    std::shared_ptr<Gate> done = std::make_shared<Gate>();
    std::optional<QString> result;
};

MediaCache::MediaCache() = default;

MediaCache::MediaCache(ApiClient &api) : m_api(&api) {}

MediaCache::~MediaCache() = default;

QString MediaCache::folderPath()
{
    return QDir(appSupportDir()).filePath(QStringLiteral("media"));
}

QString MediaCache::keyOf(const QString &id, bool preview)
{
    return preview ? id + kPreviewSuffix : id;
}

std::optional<QString> MediaCache::fileIn(const QString &folder, const QString &key)
{
    // The key is a usable id (or one and ".p8"); the resulting path is still checked to be a
    // direct child of the folder, so no key can reach outside it.
    if (!isSafeId(key))
        return std::nullopt;
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + key);
    // cleanPath resolves ".." by text alone: with the folder "/a/media", a key ".." would give
    // "/a", whose parent "/" is not the folder, so it is refused. The file itself need not exist
    // for this test.
    if (QFileInfo(path).absolutePath() != QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        return std::nullopt;
    return path;
}

// A success is remembered, so later calls skip the disk until clear resets it. A failure is not
// remembered, and the next call tries again.
QString MediaCache::root()
{
    if (m_rootDir)
        return *m_rootDir;
    const QString folder = folderPath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("the media folder cannot be made");
    m_rootDir = folder;
    return folder;
}

bool MediaCache::stillOnly(const MediaInfo &media)
{
    // A video's whole file is no picture: the preview of a video is its still alone.
    return media.hasPreview && media.kind == QLatin1String("video");
}

// The whole file is looked up first and also answers a preview request, except for a video that
// has a still. With only "a.p8" known, a preview request for "a" finds it and a request for the
// whole file finds nothing.
std::optional<QString> MediaCache::cached(const MediaInfo &media, bool preview) const
{
    if (!media.hasUsableId())
        return std::nullopt;
    const auto whole = m_files.constFind(media.id);
    if (whole != m_files.constEnd() && !(preview && stillOnly(media)))
        return *whole;
    if (preview) {
        const auto small = m_files.constFind(keyOf(media.id, true));
        if (small != m_files.constEnd())
            return *small;
    }
    return std::nullopt;
}

std::optional<QString> MediaCache::cachedPreviewOnly(const MediaInfo &media) const
{
    if (!media.hasUsableId())
        return std::nullopt;
    const auto small = m_files.constFind(keyOf(media.id, true));
    if (small == m_files.constEnd())
        return std::nullopt;
    return *small;
}

std::optional<double> MediaCache::progressOf(const MediaInfo &media, bool preview) const
{
    // The same key choice as in get: a media without a preview is loaded under its plain id, so
    // its progress must be looked up there too.
    const auto it = m_progress.constFind(keyOf(media.id, preview && media.hasPreview));
    if (it == m_progress.constEnd())
        return std::nullopt;
    return *it;
}

// An id absent from m_thumbs was not tried yet; an entry without a value is a decoding that
// failed. A media without a thumb leaves no entry, so the same id can still be decoded when it
// comes with one later.
std::optional<QByteArray> MediaCache::thumb(const MediaInfo &media)
{
    if (!media.thumb)
        return std::nullopt;
    const auto known = m_thumbs.constFind(media.id);
    if (known != m_thumbs.constEnd())
        return *known;
    std::optional<QByteArray> bytes;
    try {
        bytes = MediaThumb::decode(media);
    } catch (const std::exception &) {
        // Not valid Base64: no thumbnail, and the text is not decoded again.
    }
    m_thumbs.insert(media.id, bytes);
    return bytes;
}

QCoro::Task<std::optional<QString>> MediaCache::get(MediaInfo media, bool preview, bool background)
{
    // An id that could leave the folder or the URL's path segment names no file and is never
    // asked for.
    if (!media.hasUsableId())
        co_return std::nullopt;
    if (std::optional<QString> hit = cached(media, preview))
        co_return hit;
    // Without a preview variant the request turns into one for the whole file and shares that
    // key's load.
    const bool small = preview && media.hasPreview;
    const QString key = keyOf(media.id, small);
    std::shared_ptr<Pending> pending = m_inflight.value(key);
    if (pending) {
        // A foreground caller joining a background load would otherwise wait behind the other
        // background loads.
        if (!background)
            promote(key);
    } else {
        pending = std::make_shared<Pending>();
        // Must come before runLoad is called: a QCoro task runs at once up to its first wait, so a
        // file found on disk ends the load inside that call. An entry inserted afterwards would
        // not be removed again.
        m_inflight.insert(key, pending);
        startDetached(runLoad(media, small, background, key, pending), kPlace);
    }
    // From here only locals are used, so a waiting caller can still finish when the cache is gone.
    const std::shared_ptr<Gate> done = pending->done;
    co_await Gate::wait(done);
    // A copy: QCoro's co_return moves from what it is given, and every caller takes this result.
    std::optional<QString> result = pending->result;
    co_return result;
}

// Turns a load's exception into an empty result, so that the gate is opened on failure too and no
// caller is left waiting.
QCoro::Task<> MediaCache::runLoad(MediaInfo media, bool preview, bool background, QString key,
                                  std::shared_ptr<Pending> pending)
{
    QPointer<MediaCache> self(this);
    std::optional<QString> result;
    try {
        result = co_await load(media, preview, background, key);
    } catch (const std::exception &) {
        result.reset();
    }
    // The entry goes before the gate opens, so a resumed caller that asks again starts a new load
    // instead of joining this finished one.
    if (self && m_inflight.value(key) == pending)
        m_inflight.remove(key);
    // Set before open(), because the waiters read it as soon as they resume.
    pending->result = result;
    pending->done->open();
}

QCoro::Task<std::optional<QString>> MediaCache::load(MediaInfo media, bool preview, bool background, QString key)
{
    QPointer<MediaCache> self(this);
    std::optional<QString> target;
    try {
        const QString folder = root();
        target = fileIn(folder, key);
        if (!target)
            co_return std::nullopt;
        // Files left by an earlier run become known to memory here.
        if (QFileInfo::exists(*target)) {
            m_files.insert(key, *target);
            co_return target;
        }
        if (preview && !stillOnly(media)) {
            // A whole picture serves as its preview.
            const std::optional<QString> whole = fileIn(folder, media.id);
            if (whole && QFileInfo::exists(*whole)) {
                // Stored under the plain id, not under `key`, so cached finds it for both kinds of
                // request.
                m_files.insert(media.id, *whole);
                co_return whole;
            }
        }
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    // Tested only after the disk, so a gone media whose file is here is still returned.
    if (isGone(media) || !m_api)
        co_return std::nullopt;

    QElapsedTimer clock;
    clock.start();
    QList<std::pair<QString, qint64>> timing;
    // This entry is the count of taken slots at the time of asking; the later ones are
    // milliseconds on `clock`.
    timing.append({QStringLiteral("queued"), m_running});
    co_await slot(key, background);
    if (!self)
        co_return std::nullopt;
    timing.append({QStringLiteral("slot"), clock.elapsed()});
    // An entry at zero lets progressOf report the download before its first bytes arrive.
    m_progress.insert(key, 0.0);
    Q_EMIT changed();

    double last = 0.0;
    const auto onProgress = [self, key, &last](double fraction) {
        // After a report at 0.50, 0.52 is dropped and 0.54 is passed on; 1.0 passes whatever the
        // step. `last` lives in the coroutine's frame, which outlasts the awaited download.
        if (!self || (fraction - last < 0.03 && fraction < 1.0))
            return;
        last = fraction;
        self->m_progress.insert(key, fraction);
        Q_EMIT self->changed();
    };
    const auto onMark = [&timing, &clock](const QString &label) { timing.append({label, clock.elapsed()}); };

    bool ok = false;
    try {
        const QString address = preview ? media.previewUrl() : media.url();
        co_await m_api->download(address, *target, onProgress, onMark);
        ok = true;
    } catch (const ApiException &error) {
        // Marked by media id, not by key, so a 410 for the preview also stops requests for the
        // whole file.
        if (error.status == 410 && self)
            m_gone.insert(media.id);
    } catch (const std::exception &) {
        // Reported in the event only; the partial file stays for the next attempt.
    }
    if (!self)
        co_return std::nullopt;
    if (ok)
        m_files.insert(key, *target);

    QJsonObject event;
    event.insert(QStringLiteral("ev"), QStringLiteral("download"));
    event.insert(QStringLiteral("id"), media.id);
    event.insert(QStringLiteral("kind"), media.kind);
    event.insert(QStringLiteral("preview"), preview);
    event.insert(QStringLiteral("bg"), background);
    event.insert(QStringLiteral("ok"), ok);
    event.insert(QStringLiteral("kb"), media.size / 1024);
    // The labels become keys of the event, so a label reported twice keeps its last time.
    for (const auto &[label, ms] : timing)
        event.insert(label, ms);
    event.insert(QStringLiteral("total"), clock.elapsed());
    note(event);
    // Pairs with the slot taken above, after failed downloads too; without it the next waiter
    // would not be woken.
    release();
    // Removed before changed(), so listeners find the file or nothing, but no stale progress. The
    // key is still in m_inflight then: a get made by a listener after a failure joins this load
    // and takes its empty result.
    m_progress.remove(key);
    Q_EMIT changed();
    if (!ok)
        co_return std::nullopt;
    co_return target;
}

// Returns once the caller holds one of the kMaxRunning slots. The direct way counts itself in; a
// waiter does not, since release leaves the finished load's count for it. With four running, a
// fifth waits, and when one ends m_running stays 4.
QCoro::Task<> MediaCache::slot(QString key, bool background)
{
    if (m_running < kMaxRunning) {
        ++m_running;
        co_return;
    }
    auto waiter = std::make_shared<Gate>();
    (background ? m_low : m_high).append({key, waiter});
    co_await Gate::wait(waiter);
}

void MediaCache::release()
{
    // The woken load takes over the finished load's slot: the count does not change.
    if (!m_high.isEmpty()) {
        m_high.takeLast().second->open();
    } else if (!m_low.isEmpty()) {
        m_low.takeFirst().second->open();
    } else if (m_running > 0) {
        --m_running;
    }
}

// The end of m_high is where release takes from, so the moved load is the next one woken unless
// newer ones follow. A key that is already running or in m_high is left as it is.
void MediaCache::promote(const QString &key)
{
    for (qsizetype i = 0; i < m_low.size(); ++i) {
        if (m_low[i].first == key) {
            m_high.append(m_low.takeAt(i));
            return;
        }
    }
}

void MediaCache::prefetch(const MediaInfo &media)
{
    // A photo without a preview variant is wanted as well; get then loads its whole file.
    const bool wanted = media.kind == QLatin1String("photo") || (media.kind == QLatin1String("video") && media.hasPreview);
    if (!wanted || cached(media, true))
        return;
    // The lambda captures nothing: the closure is gone after this statement, while its parameters
    // are kept in the coroutine's frame.
    startDetached([](QPointer<MediaCache> self, MediaInfo media) -> QCoro::Task<> {
        if (self)
            co_await self->get(media, true, true);
    }(QPointer<MediaCache>(this), media), kPlace);
}

QCoro::Task<> MediaCache::adopt(QString mediaId, QString path)
{
    if (!isSafeId(mediaId))
        co_return;
    try {
        const std::optional<QString> target = fileIn(root(), mediaId);
        if (!target)
            co_return;
        if (!QFileInfo::exists(*target)) {
            // Through a temporary name, so the id's name only ever holds a whole copy.
            const QString copy = *target + QStringLiteral(".adopt");
            // QFile::copy does not overwrite, so a leftover of an interrupted copy would make it
            // fail.
            QFile::remove(copy);
            if (!QFile::copy(path, copy))
                co_return;
            if (!QFile::rename(copy, *target)) {
                QFile::remove(copy);
                co_return;
            }
        }
        // Reached as well when the file was already on disk; that one is kept and `path` is not
        // read.
        m_files.insert(mediaId, *target);
    } catch (const std::exception &) {
        // The cache simply does not know the file.
    }
}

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

// Once the folder is known the disk is checked directly, and a file found is remembered so that
// the next call ends at cached.
bool MediaCache::isLost(const MediaInfo &media, bool preview)
{
    if (!isGone(media) || cached(media, preview))
        return false;
    if (!media.hasUsableId())
        return true; // names no file: nothing of it can be here
    if (m_rootDir) {
        QStringList keys{media.id};
        if (preview)
            keys.append(keyOf(media.id, true));
        for (const QString &key : keys) {
            const std::optional<QString> file = fileIn(*m_rootDir, key);
            if (file && QFileInfo::exists(*file)) {
                m_files.insert(key, *file);
                return false;
            }
        }
        return true;
    }
    // One lookup is enough for many callers. The flag stays set after a failure, or changed() and
    // the listeners' next isLost would keep starting lookups.
    if (!m_rootAsked) {
        m_rootAsked = true;
        QTimer::singleShot(0, this, [this] {
            try {
                root();
            } catch (const std::exception &) {
            }
            Q_EMIT changed();
        });
    }
    return false;
}

QCoro::Task<qint64> MediaCache::sizeOnDisk()
{
    const QString media = folderPath();
    const QString outbox = outboxDir();
    // The count runs on a worker; the future is named first (see the g++ 12 rules).
    QFuture<qint64> counting = QtConcurrent::run([media, outbox] { return bytesUnder(media) + bytesUnder(outbox); });
    const qint64 total = co_await counting;
    co_return total;
}

QCoro::Task<> MediaCache::clear()
{
    // A throw here happens before anything is forgotten.
    const QString folder = root();
    // The deletion runs on a worker; the future is named first (see the g++ 12 rules).
    QFuture<bool> deleting = QtConcurrent::run([folder] { return !QFileInfo(folder).isDir() || QDir(folder).removeRecursively(); });
    const bool deleted = co_await deleting;
    // Forgotten either way: a deletion that stopped half-way may have taken any of them.
    m_rootDir.reset();
    // Lets isLost start a new folder lookup. m_gone is kept: what the service no longer has stays
    // gone.
    m_rootAsked = false;
    m_files.clear();
    m_thumbs.clear();
    Q_EMIT changed();
    // Thrown last, so memory is reset and listeners are told even when the deletion failed.
    if (!deleted)
        throw std::runtime_error("the media folder cannot be deleted");
}

void MediaCache::note(const QJsonObject &record)
{
    // When the list is full the new record is dropped and the earlier ones are kept.
    if (m_notes.size() >= kMaxNotes)
        return;
    QJsonObject event = record;
    // Stamped when noted, since the batch leaves later.
    event.insert(QStringLiteral("at"), QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    m_notes.append(event);
    // The timer is not restarted by later notes: with the default window, notes at 0 and 4 seconds
    // both leave at 6.
    if (m_noteTimer)
        return;
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    connect(m_noteTimer, &QTimer::timeout, this, &MediaCache::flushNotes);
    m_noteTimer->start(noteWindow);
}

void MediaCache::flushNotes()
{
    if (m_noteTimer) {
        // Not a plain delete, because this runs inside the timer's own timeout signal.
        m_noteTimer->deleteLater();
        m_noteTimer = nullptr;
    }
    // Empties the list first, so notes made while the batch is being sent start a new one.
    const QList<QJsonObject> batch = std::exchange(m_notes, {});
    if (!m_api || batch.isEmpty())
        return;
    startDetached([](ApiClient *api, QList<QJsonObject> events) -> QCoro::Task<> {
        try {
            co_await api->sendDebugLog(std::move(events));
        } catch (const std::exception &) {
            // Lost: diagnostics never trouble the user.
        }
    }(m_api, batch), kPlace);
}

// "inflight" also lists loads still waiting for a slot, so it can be longer than "running". QMap
// keeps its keys sorted, which gives the text a stable order.
QString MediaCache::debugState() const
{
    QStringList progress;
    for (auto it = m_progress.constBegin(); it != m_progress.constEnd(); ++it)
        progress.append(it.key() + QStringLiteral(": ") + QString::number(it.value()));
    return QStringLiteral("running=%1 high=%2 low=%3 inflight=%4 progress={%5}")
        .arg(m_running)
        .arg(m_high.size())
        .arg(m_low.size())
        .arg(QStringList(m_inflight.keys()).join(QLatin1Char(',')))
        .arg(progress.join(QStringLiteral(", ")));
}

} // namespace quillmar
