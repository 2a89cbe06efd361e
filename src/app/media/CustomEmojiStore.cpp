/*
 * Turns custom emoji ids into metadata, file bytes and decoded animations, sharing one pending
 * result among the callers of an id. info queues an id and arms a timer; when it fires, ask hands
 * the queue to askSlices, which settles the waiters. bytes starts a load for an id not held in
 * memory, and load tries the disk before the network. lottie gives bytes to LottieCache as its
 * source. Failed requests leave their table, so the next use asks again.
 */
#include "media/CustomEmojiStore.h"

#include "api/ApiClient.h"
#include "config/AppConfig.h"
#include "media/LottieAnimation.h"
#include "media/LottieCache.h"
#include "util/Detached.h"
#include "util/SafeId.h"

#include <rlottie.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace quillmar {

// info, bytes and lottie pass this gate before they store anything under an id or build a file
// name from it.
bool isUsableEmojiId(const QString &id)
{
    return isSafeId(id);
}

CustomEmojiStore &CustomEmojiStore::instance()
{
    static CustomEmojiStore *store = new CustomEmojiStore; // kept for the whole process
    return *store;
}

CustomEmojiStore::CustomEmojiStore()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kBatchDelay);
    connect(&m_timer, &QTimer::timeout, this, &CustomEmojiStore::ask);
}

void CustomEmojiStore::resetForTests()
{
    m_infos.clear();
    m_waiting.clear();
    m_timer.stop();
    m_client = nullptr;
    m_files.clear();
    m_fileOrder.clear();
    LottieCache::instance().resetForTests();
    m_dir.reset();
}

QCoro::Task<std::optional<CustomEmojiInfo>> CustomEmojiStore::info(ApiClient *client, QString id)
{
    if (!isUsableEmojiId(id))
        co_return std::nullopt;
    // The batch goes out through the client of the latest caller, whichever caller queued the id.
    m_client = client;
    auto found = m_infos.value(id);
    if (!found) {
        found = std::make_shared<Pending<std::optional<CustomEmojiInfo>>>();
        m_infos.insert(id, found);
        m_waiting.append(id);
        // A running timer is not restarted: the batch leaves 30 ms after its first id, however
        // many follow.
        if (!m_timer.isActive())
            m_timer.start();
    }
    co_return co_await awaitResult(found);
}

void CustomEmojiStore::ask()
{
    QList<QString> ids = std::exchange(m_waiting, {});
    if (ids.isEmpty())
        return;
    // Without a client the ids are taken out of the table as well as settled, so a later info call
    // queues them anew.
    if (!m_client) {
        for (const QString &id : ids)
            if (auto pending = m_infos.take(id))
                pending->finish(std::nullopt);
        return;
    }
    startDetached(askSlices(m_client, std::move(ids)), QStringLiteral("custom emoji lookup"));
}

QCoro::Task<> CustomEmojiStore::askSlices(ApiClient *client, QList<QString> ids)
{
    // With 250 ids the slices hold 100, 100 and 50; a failure settles only its own slice with none
    // and the loop goes on.
    for (qsizetype start = 0; start < ids.size(); start += kSlice) {
        const QList<QString> slice = ids.mid(start, kSlice);
        QHash<QString, CustomEmojiInfo> known;
        bool failed = false;
        try {
            const QList<QJsonObject> entries = co_await client->customEmoji(slice);
            for (const QJsonObject &entry : entries)
                if (std::optional<CustomEmojiInfo> info = CustomEmojiInfo::fromJson(entry))
                    known.insert(info->id, *info);
        } catch (const std::exception &) {
            failed = true; // service refusal, network, or an answer of another shape
        }
        for (const QString &id : slice) {
            // The entry can be gone if the table was cleared during the await.
            const auto pending = m_infos.value(id);
            if (!pending)
                continue;
            if (failed) {
                // Removed before finish, so a waiter that asks again at once starts a new lookup
                // instead of getting this failed one.
                m_infos.remove(id); // asked again at the next use
                pending->finish(std::nullopt);
            } else {
                // An id the service left out of a good answer finishes with none but keeps its
                // entry, so it is not asked for again.
                const auto it = known.constFind(id);
                // The answer's own id is what it was asked as, so the file name below is the
                // accepted id.
                pending->finish(it == known.constEnd() ? std::nullopt : std::optional(*it));
            }
        }
    }
}

std::optional<QString> CustomEmojiStore::folder()
{
    if (m_dir)
        return m_dir;
    const QString path = QDir(appSupportDir()).filePath(QStringLiteral("emoji"));
    if (!QDir().mkpath(path))
        return std::nullopt;
    // The canonical path has symbolic links resolved; load compares candidate paths with exactly
    // this string. A folder that could not be made is not remembered, so the next load tries
    // again.
    m_dir = QDir(path).canonicalPath();
    return m_dir;
}

QCoro::Task<std::optional<QByteArray>> CustomEmojiStore::bytes(ApiClient *client, CustomEmojiInfo info)
{
    if (!isUsableEmojiId(info.id))
        co_return std::nullopt;
    auto found = m_files.value(info.id);
    if (found) {
        // Moving the id to the end marks it as most recently used.
        m_fileOrder.removeOne(info.id);
        m_fileOrder.append(info.id);
    } else {
        // Table and order are filled before load starts, because load may finish at once from the
        // disk, and on failure it removes this very entry.
        found = std::make_shared<Pending<std::optional<QByteArray>>>();
        m_files.insert(info.id, found);
        m_fileOrder.append(info.id);
        startDetached(load(client, info, found), QStringLiteral("custom emoji file"));
    }
    // The id just used stands last, so it is never the one evicted: at 301 entries the first goes.
    while (m_fileOrder.size() > kFilesInMemory)
        m_files.remove(m_fileOrder.takeFirst()); // a running load goes on for whoever waits
    co_return co_await awaitResult(found);
}

QCoro::Task<> CustomEmojiStore::load(ApiClient *client, CustomEmojiInfo info,
                                     std::shared_ptr<Pending<std::optional<QByteArray>>> pending)
{
    std::optional<QString> path;
    if (const std::optional<QString> dir = folder()) {
        const QString format = info.animated() ? QStringLiteral("tgs") : QStringLiteral("webp");
        const QString candidate = QDir(*dir).filePath(info.id + u'.' + format);
        // The name is the accepted id: still, it must lie directly inside the folder.
        if (QFileInfo(candidate).absolutePath() == *dir)
            path = candidate;
    }
    if (path) {
        QFile file(*path);
        if (file.exists() && file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            // A short read does not count as a hit; the file is then downloaded and written again.
            if (file.error() == QFileDevice::NoError && data.size() == file.size()) {
                pending->finish(data);
                co_return;
            }
        }
    }
    std::optional<QByteArray> downloaded;
    if (client)
        downloaded = co_await client->customEmojiFile(info.url);
    if (!downloaded) {
        // The entry may have been evicted and replaced by a newer load while this one waited; only
        // its own entry may be removed.
        if (m_files.value(info.id) == pending) {
            m_files.remove(info.id);
            m_fileOrder.removeOne(info.id);
        }
        pending->finish(std::nullopt);
        co_return;
    }
    if (path) {
        // QSaveFile writes to a temporary file and renames it at commit, so no half-written file
        // appears under the cache name. A failed write costs only the disk copy: the waiters still
        // get the bytes.
        QSaveFile file(*path);
        if (file.open(QIODevice::WriteOnly)) {
            file.setDirectWriteFallback(false);
            if (file.write(*downloaded) == downloaded->size())
                file.commit();
            else
                file.cancelWriting();
        }
    }
    pending->finish(downloaded);
}

QCoro::Task<std::shared_ptr<LottieAnimation>> CustomEmojiStore::lottie(ApiClient *client, CustomEmojiInfo info)
{
    if (!isUsableEmojiId(info.id))
        co_return std::shared_ptr<LottieAnimation>();
    // A file that arrived but does not decode stays remembered for the process; a missing or
    // too large one is asked for again at the next use.
    LottieCache::Read read;
    // The prefix keeps emoji ids apart from the other keys in the shared cache.
    read.key = QStringLiteral("emoji:") + info.id;
    read.fetch = [this, client, info]() { return bytes(client, info); };
    read.maxBytes = kAnimationLimit;
    read.keepDecodeFailures = true;
    co_return co_await LottieCache::instance().animation(std::move(read));
}

} // namespace quillmar
