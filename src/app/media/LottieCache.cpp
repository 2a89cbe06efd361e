/*
 * Runs one fetch and decode per key and shares the outcome. animation registers a pending entry
 * and starts run, which fetches, decodes in a worker, and settles the entry for all its waiters.
 */
#include "media/LottieCache.h"

#include "media/LottieAnimation.h"
#include "util/Detached.h"

#include <rlottie.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace quillmar {

LottieCache &LottieCache::instance()
{
    static LottieCache *cache = new LottieCache; // kept for the whole process
    return *cache;
}

std::shared_ptr<LottieAnimation> LottieCache::ready(const QString &key) const
{
    const auto pending = m_reads.value(key);
    // A read that finished without an animation gives null here too.
    return pending && pending->done ? pending->value : nullptr;
}

QCoro::Task<std::shared_ptr<LottieAnimation>> LottieCache::animation(Read read)
{
    auto found = m_reads.value(read.key);
    if (!found) {
        found = std::make_shared<Pending>();
        // Registered before run starts, since run may finish at once and then looks for its own
        // entry.
        m_reads.insert(read.key, found);
        startDetached(run(std::move(read), found), QStringLiteral("Lottie read"));
    }
    co_return co_await awaitResult(found);
}

QCoro::Task<> LottieCache::run(Read read, std::shared_ptr<Pending> pending)
{
    std::optional<QByteArray> data;
    if (read.fetch)
        data = co_await read.fetch();
    std::unique_ptr<rlottie::Animation> decoded;
    if (data && !data->isEmpty() && data->size() <= read.maxBytes) {
        QFuture<rlottie::Animation *> future =
            QtConcurrent::run([bytes = *data] { return LottieAnimation::decode(bytes).release(); });
        // Takes ownership of the pointer the worker released.
        decoded.reset(co_await future);
    }
    const bool arrived = data && !data->isEmpty() && data->size() <= read.maxBytes;
    // An oversized file counts as not arrived, so it is dropped even with keepDecodeFailures. The
    // comparison spares a newer read that replaced this one.
    if (!decoded && !(arrived && read.keepDecodeFailures) && m_reads.value(read.key) == pending)
        m_reads.remove(read.key); // the next caller tries again
    // The renderer is built here and not in the worker, because its timer belongs to the thread
    // that creates it.
    pending->finish(decoded ? std::make_shared<LottieAnimation>(std::move(decoded)) : nullptr);
}

} // namespace quillmar
