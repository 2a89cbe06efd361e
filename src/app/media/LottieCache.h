#pragma once
// The one process-wide table of decoded Lottie animations, shared by custom emoji (keyed by their
// id) and animated stickers (keyed by their full address): each key is fetched and decoded once,
// every caller of a key waits on the same pending read and gets the same renderer. Bytes over the
// caller's limit give no animation; inflating and parsing run off the UI thread. A read that gave
// no animation is dropped from the table so that a later caller tries again; with
// `keepDecodeFailures` a file that arrived but did not decode stays remembered instead.

#include "util/SharedResult.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class LottieAnimation;

class LottieCache : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>()>;

    struct Read {
        QString key;
        Fetch fetch;             // the file's bytes, or none when they could not be had
        qsizetype maxBytes = 0;  // a larger file gives no animation
        bool keepDecodeFailures = false;
    };

    static LottieCache &instance();

    // The animation of `read.key`: the one pending or finished read of it, else a new one.
    QCoro::Task<std::shared_ptr<LottieAnimation>> animation(Read read);
    // Whether a read of `key` is held (pending or finished with an animation).
    bool holds(const QString &key) const { return m_reads.contains(key); }
    // The finished animation of `key` without waiting; none while pending or when not held.
    std::shared_ptr<LottieAnimation> ready(const QString &key) const;

    void resetForTests() { m_reads.clear(); }

    using Pending = SharedResult<std::shared_ptr<LottieAnimation>>;

private:
    LottieCache() = default;
    QCoro::Task<> run(Read read, std::shared_ptr<Pending> pending);

    QHash<QString, std::shared_ptr<Pending>> m_reads;
};

} // namespace quillmar
