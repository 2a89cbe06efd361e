#pragma once
// The one process-wide store of custom emoji, shared by every account: ids become metadata
// (asked of the service in batches collected for 30 ms, at most 100 ids a request, the slices of
// a batch one after another), metadata becomes file bytes (300 files in memory by least recent
// use, and a disk cache under appSupportDir()/"emoji" that is written once and kept), and
// animation bytes become one decoded animation per id (off the UI thread, through the
// process-wide LottieCache that animated stickers share).
//
// Ids come from other users' messages: an id that could not be a path segment or a file name is
// never asked for, fetched or written; its text stays the fallback.

#include "models/CustomEmojiInfo.h"
#include "util/SharedResult.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmar {

class ApiClient;
class LottieAnimation;

class CustomEmojiStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBatchDelay{30};
    static constexpr qsizetype kSlice = 100;
    static constexpr qsizetype kFilesInMemory = 300;
    static constexpr qsizetype kAnimationLimit = 524288;

    static CustomEmojiStore &instance();

    // The same pending lookup for repeated calls of one id, finished or not.
    QCoro::Task<std::optional<CustomEmojiInfo>> info(ApiClient *client, QString id);
    QCoro::Task<std::optional<QByteArray>> bytes(ApiClient *client, CustomEmojiInfo info);
    QCoro::Task<std::shared_ptr<LottieAnimation>> lottie(ApiClient *client, CustomEmojiInfo info);

    // Forgets everything held in memory (not the disk files), as a new process would start.
    void resetForTests();

    template<typename T>
    using Pending = SharedResult<T>;

private:
    CustomEmojiStore();
    void ask();
    QCoro::Task<> askSlices(ApiClient *client, QList<QString> ids);
    QCoro::Task<> load(ApiClient *client, CustomEmojiInfo info, std::shared_ptr<Pending<std::optional<QByteArray>>> pending);
    std::optional<QString> folder();

    QHash<QString, std::shared_ptr<Pending<std::optional<CustomEmojiInfo>>>> m_infos;
    QList<QString> m_waiting; // asked since the last batch, in the order first asked
    QTimer m_timer;
    ApiClient *m_client = nullptr;
    QHash<QString, std::shared_ptr<Pending<std::optional<QByteArray>>>> m_files;
    QList<QString> m_fileOrder; // least recently used first
    std::optional<QString> m_dir;
};

// Whether an emoji id may be asked for and name a cache file.
bool isUsableEmojiId(const QString &id);

} // namespace quillmar
