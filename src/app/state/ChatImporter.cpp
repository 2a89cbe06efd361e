/*
 * Brings the messages of an export into a chat, walking from the newest back to the oldest. For
 * each message run uploads its file if the share holds it, builds a record and passes full batches
 * to sendBatch; both network steps go through withRetry. m_sent grows only when a batch is
 * accepted and is kept between runs, so it marks where the next run begins. To stop, cancel and
 * the destructor set m_stopped and cut a retry wait short, and Stopped unwinds to run. The object
 * may be destroyed during an await, so a QPointer is checked before members are used again.
 */
#include "state/ChatImporter.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/MediaTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMimeDatabase>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <stdexcept>

namespace quillmar {

// Grows with the attempt: 2, 4 and 6 seconds, so 12 seconds of waiting before the fourth and last
// try.
std::function<std::chrono::milliseconds(int)> ChatImporter::retryWait = [](int attempt) {
    return std::chrono::milliseconds(attempt * 2000);
};

namespace {

// The copy keeps the file's extension only when it is a plain one; the name itself is never
// part of the path (it comes from the export).
QString outboxCopyPath(const QString &name)
{
    // "Photo.JPG" gives ".jpg". A missing suffix, or one that is longer than 8 or has other
    // characters, fails the pattern and the copy gets no extension.
    QString suffix = QFileInfo(name).suffix().toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    suffix = plain.match(suffix).hasMatch() ? QLatin1Char('.') + suffix : QString();
    return QDir(outboxDir()).filePath(QStringLiteral("import-") +
                                      QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix);
}

bool copyFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    // The rename comes last, so a file under the final name is a complete copy. QFile::copy does
    // not overwrite, which is why a leftover part is removed first.
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return false;
    if (!QFile::rename(part, to)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace

QCoro::Task<LocalAttachment> ChatImporter::copyForSending(QString path, QString name, std::optional<QString> mime)
{
    QString type = mime.value_or(QString());
    // MatchExtension goes by the name alone; the content is not read.
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    const QString copy = outboxCopyPath(name);
    const bool copied = co_await QtConcurrent::run(copyFile, path, copy);
    if (!copied)
        throw std::runtime_error("the shared file could not be copied for sending");
    LocalAttachment attachment;
    attachment.path = copy;
    attachment.name = name;
    attachment.mime = type;
    // SVG pictures go as plain files, not photos.
    if (type.startsWith(QLatin1String("image/")) && type != QLatin1String("image/svg+xml"))
        attachment.kind = QStringLiteral("photo");
    else if (type.startsWith(QLatin1String("video/")))
        attachment.kind = QStringLiteral("video");
    else
        attachment.kind = QStringLiteral("file");
    co_return attachment;
}

ChatImporter::ChatImporter(ApiClient &api, QString me, std::shared_ptr<const ChatExportShare> share, QObject *parent)
    : QObject(parent), m_api(api), m_me(std::move(me)), m_share(std::move(share))
{
}

ChatImporter::~ChatImporter()
{
    m_stopped = true;
    // The timer fires from the event loop, when this object is already gone; the waiting coroutine
    // then finds its QPointer null and throws Stopped.
    if (m_wait)
        m_wait->start(0);
}

void ChatImporter::cancel()
{
    m_stopped = true;
    if (m_wait)
        m_wait->start(0); // the wait ends now; the run then sees the stop
    Q_EMIT changed();
}

QJsonObject ChatImporter::record(const WaMessage &message, const QString &id, const std::optional<QString> &mediaId) const
{
    QString text = message.text;
    // Without an upload the file's name takes its place in the text: file "a.jpg" with text "Hi"
    // gives "📎 a.jpg", a line break, then "Hi".
    if (message.file && !mediaId)
        text = QStringLiteral("📎 ") + *message.file + (text.isEmpty() ? QString() : QStringLiteral("\n") + text);
    // The side is decided on the full name and only the stored name is cut to 64 characters, so a
    // longer own name still matches.
    QJsonObject out{
        {QStringLiteral("id"), id},
        {QStringLiteral("side"), message.name == m_me ? QStringLiteral("me") : QStringLiteral("them")},
        {QStringLiteral("name"), message.name.left(kMaxName)},
        {QStringLiteral("at"), message.at.toIso()},
        {QStringLiteral("text"), text},
    };
    if (mediaId)
        out.insert(QStringLiteral("media_id"), *mediaId);
    return out;
}

QCoro::Task<> ChatImporter::waitBeforeRetry(int attempt)
{
    QPointer<ChatImporter> self(this);
    // Not owned by the importer: an importer destroyed during the wait ends it early (see the
    // destructor), and the timer must still be there to fire.
    auto *timer = new QTimer();
    timer->setSingleShot(true);
    m_wait = timer;
    timer->start(retryWait(attempt));
    co_await qCoro(timer, &QTimer::timeout);
    timer->deleteLater();
    // self is tested first, because m_stopped cannot be read once the object is gone.
    if (!self || m_stopped)
        throw Stopped{};
}

template<typename T>
QCoro::Task<T> ChatImporter::withRetry(std::function<QCoro::Task<T>()> operation)
{
    QPointer<ChatImporter> self(this);
    for (int attempt = 1;; ++attempt) {
        try {
            // Stopped does not derive from std::exception, so the handlers below let it through
            // and a stop is not retried.
            T result = co_await operation();
            if (!self)
                throw Stopped{};
            co_return result;
        } catch (const ApiException &e) {
            if (!self)
                throw Stopped{};
            // A 404 is passed on at the first attempt, while a 429 or 503 gets up to four.
            if ((e.status >= 400 && e.status <= 499 && e.status != 429) || attempt >= kAttempts)
                throw;
        } catch (const std::exception &) {
            if (!self)
                throw Stopped{};
            if (attempt >= kAttempts)
                throw;
        }
        // Stands after the handlers, because co_await is not allowed inside a catch block.
        co_await waitBeforeRetry(attempt);
    }
}

QCoro::Task<std::optional<QString>> ChatImporter::upload(SharedFile file)
{
    QPointer<ChatImporter> self(this);
    std::optional<QString> prepared;
    std::optional<QString> mediaId;
    // A stop is noted here and thrown again at the end, since the copy has to be removed first and
    // a handler cannot await.
    bool stopped = false;
    try {
        const LocalAttachment attachment = co_await prepare(file.path, file.name, file.mime);
        prepared = attachment.path;
        if (!self)
            throw Stopped{};
        const QString kind = attachment.kind == QLatin1String("note") ? QStringLiteral("video") : attachment.kind;
        const UploadOptions options = UploadOptions().withDuration(attachment.durationMs);
        std::function<QCoro::Task<MediaInfo>()> send = [this, kind, attachment, options]() {
            return m_api.uploadMedia(kind, attachment.path, attachment.name, attachment.mime, options);
        };
        // withRetry takes the operation by value, so the captured path and options live through
        // all attempts.
        const MediaInfo media = co_await withRetry<MediaInfo>(std::move(send));
        mediaId = media.id;
    } catch (const Stopped &) {
        stopped = true;
    } catch (const std::exception &) {
        // A failed upload does not end the run: the message goes in without a media id and run
        // counts the file as failed.
        mediaId.reset();
    }
    // The copy made for sending is of no use once its upload has ended, worked or not.
    co_await cleanOutbox(prepared);
    if (stopped)
        throw Stopped{};
    co_return mediaId;
}

QCoro::Task<> ChatImporter::sendBatch(qint64 chatId, QList<QJsonObject> &batch)
{
    if (batch.isEmpty())
        co_return;
    QJsonArray records;
    // The batch was gathered newest first, so walking it backwards puts the oldest record first.
    for (auto it = batch.crbegin(); it != batch.crend(); ++it)
        records.append(*it);
    std::function<QCoro::Task<qint64>()> send = [this, chatId, records]() { return m_api.importMessages(chatId, records); };
    const qint64 added = co_await withRetry<qint64>(std::move(send)); // throws Stopped when this is gone
    // Reached only once the service has taken the batch. A throw above leaves m_sent alone, so the
    // next run builds the same records again.
    m_added += added;
    m_sent += batch.size();
    batch.clear();
    Q_EMIT changed();
}

QCoro::Task<> ChatImporter::run(qint64 chatId)
{
    if (m_running)
        co_return;
    QPointer<ChatImporter> self(this);
    // Set before the first await, so a second call made during the run returns at the check above.
    m_running = true;
    m_done = false;
    m_stopped = false;
    m_error.reset();
    Q_EMIT changed();

    const std::shared_ptr<const ChatExportShare> share = m_share; // kept while the run lasts
    const QList<WaMessage> &messages = share->chatExport().messages();
    const QStringList ids = WaExport::idsFor(messages);
    const qint64 total = messages.size();
    QList<QJsonObject> batch;
    try {
        // With 250 messages and 100 already sent, the run starts at index 149. The batches of a
        // full run cover 249 to 150, 149 to 50 and 49 to 0.
        for (qint64 index = total - m_sent - 1; index >= 0 && !m_stopped; --index) {
            const WaMessage &message = messages.at(index);
            std::optional<QString> mediaId;
            if (message.file) {
                const std::optional<SharedFile> file = share->fileFor(*message.file);
                if (file) {
                    mediaId = co_await upload(*file);
                    if (!self)
                        co_return;
                    if (!mediaId)
                        ++m_failedFiles;
                }
            }
            if (m_stopped)
                break; // the upload finished after a stop: this message goes in with the next run
            batch.append(record(message, ids.at(index), mediaId));
            if (batch.size() >= kBatch) {
                co_await sendBatch(chatId, batch);
                if (!self)
                    co_return;
            }
        }
        // Sends the last, part-filled batch. After a stop it is dropped instead; m_sent does not
        // count it, so the next run starts with those messages.
        if (!m_stopped) {
            co_await sendBatch(chatId, batch);
            if (!self)
                co_return;
        }
        m_done = !m_stopped && m_sent >= total;
    } catch (const Stopped &) {
        // A stop leaves m_error empty, so it does not show as a failure.
        if (!self)
            co_return;
    } catch (const ApiException &e) {
        if (!self)
            co_return;
        m_error = failureText(e, QStringLiteral("bring the chat in"));
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_error = QStringLiteral("Couldn't bring the chat in. Check your connection and try again.");
    }
    m_running = false;
    Q_EMIT changed();
}

} // namespace quillmar
