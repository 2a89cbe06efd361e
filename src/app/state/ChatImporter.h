#pragma once
// Sends a read chat export into one chat of the service: uploads the attached files the share
// holds, turns each message into an import record and hands the records over in batches of 100,
// the newest batch first and each batch oldest first, with retries. A stopped or failed run goes
// on where it stopped when run again; every record carries its message's stable id, so the
// service drops what it already has and nothing comes in twice.

#include "models/MediaInfo.h"
#include "state/ChatExportShare.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillmar {

class ApiClient;

class ChatImporter : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatch = 100;
    static constexpr int kAttempts = 4;
    static constexpr qsizetype kMaxName = 64;

    // Prepares a shared file for sending (path, name, media type): a copy in the outbox folder.
    using Prepare = std::function<QCoro::Task<LocalAttachment>(QString path, QString name, std::optional<QString> mime)>;
    // The wait after the failed attempt with this number (1, 2, 3); process-wide, tests shorten it.
    static std::function<std::chrono::milliseconds(int attempt)> retryWait;
    // The default preparation: the file copied into the outbox folder with its kind ("photo" for
    // pictures, "video", else "file") and media type, the type guessed from the name when absent.
    static QCoro::Task<LocalAttachment> copyForSending(QString path, QString name, std::optional<QString> mime);

    ChatImporter(ApiClient &api, QString me, std::shared_ptr<const ChatExportShare> share, QObject *parent = nullptr);
    ~ChatImporter() override;

    Prepare prepare = &ChatImporter::copyForSending;

    const ChatExportShare &share() const { return *m_share; }
    const QString &me() const { return m_me; }
    qint64 sent() const { return m_sent; }
    qint64 added() const { return m_added; }
    qint64 failedFiles() const { return m_failedFiles; }
    bool running() const { return m_running; }
    bool done() const { return m_done; }
    bool stopped() const { return m_stopped; }
    const std::optional<QString> &error() const { return m_error; }

    // One run into the chat; returns at once when one is under way. Never throws: the outcome is
    // in done, error and the counters.
    QCoro::Task<> run(qint64 chatId);
    // Stops the run before its next message; a request or upload under way finishes first, a
    // retry wait ends at once and the run ends quietly.
    void cancel();

    // The import record of one message (its file's media id when it was uploaded).
    QJsonObject record(const WaMessage &message, const QString &id, const std::optional<QString> &mediaId) const;

Q_SIGNALS:
    void changed();

private:
    struct Stopped {};
    QCoro::Task<std::optional<QString>> upload(SharedFile file);
    QCoro::Task<> sendBatch(qint64 chatId, QList<QJsonObject> &batch);
    // Waits the retry time of `attempt`; throws Stopped when cancelled meanwhile.
    QCoro::Task<> waitBeforeRetry(int attempt);
    // Runs `operation` up to kAttempts times: client errors (400-499 but 429) are passed on at
    // once, the last failure is passed on.
    template<typename T>
    QCoro::Task<T> withRetry(std::function<QCoro::Task<T>()> operation);

    ApiClient &m_api;
    QString m_me;
    std::shared_ptr<const ChatExportShare> m_share;
    qint64 m_sent = 0;
    qint64 m_added = 0;
    qint64 m_failedFiles = 0;
    bool m_running = false;
    bool m_done = false;
    bool m_stopped = false;
    std::optional<QString> m_error;
    QPointer<QTimer> m_wait;
};

} // namespace quillmar
