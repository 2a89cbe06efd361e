// Media upload: one multipart request for small files, a resumable upload in pieces for files of
// 3 MiB and more. Files are streamed from disk, never read whole into memory.
#include "api/ApiClient.h"

#include "api/ClientInfo.h"
#include "api/HttpExchange.h"
#include "api/UploadResume.h"
#include "config/AppConfig.h"
#include "util/Json.h"
#include "util/SafeId.h"
#include "util/UrlParts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QCoro/QCoroTimer>

#include <algorithm>

namespace quillmar {

TransferLimits ApiClient::transferLimits;

namespace {

constexpr qint64 kPiecesFrom = 3145728;      // 3 MiB: files this large go up in pieces
constexpr qint64 kDefaultPiece = 4194304;    // 4 MiB, when the service names no piece size
constexpr int kMaxTries = 6;                 // retries in a row before giving up
constexpr int kMaxStalls = 6;                // answers in a row that bring no new progress
constexpr int kMaxFinishingWaits = 6;        // "finishing" answers in a row while the finish keeps failing
constexpr double kBeforeFinish = 0.99;       // progress stays below 1.0 until the finish succeeds

const QString kInterrupted = QStringLiteral("The upload was interrupted. It will start again.");

// A read-only window [from, to) of a file, handed to the HTTP client as a request body. It is
// random-access with a fixed size, so the client can send it with an exact content length and
// rewind it should it have to send again. `onSent` hears the number of bytes handed out so far
// (the furthest point read, relative to `from`). With a cancel token, raising it aborts the
// request that sends this range (the reply the exchange made this device's owner).
class FileRange : public QIODevice {
public:
    FileRange(const QString &path, qint64 from, qint64 to, std::function<void(qint64)> onSent,
              std::shared_ptr<UploadCancel> cancel = nullptr)
        : m_file(path), m_from(from), m_to(to), m_onSent(std::move(onSent)), m_cancel(std::move(cancel))
    {
        if (m_cancel)
            m_cancelHook = m_cancel->onCancel([this] { abortRequest(); });
    }
    ~FileRange() override
    {
        if (m_cancel)
            m_cancel->drop(m_cancelHook);
    }

    bool openRange()
    {
        if (!m_file.open(QIODevice::ReadOnly) || m_file.size() < m_to || !m_file.seek(m_from))
            return false;
        return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_to - m_from; }
    bool atEnd() const override { return pos() >= size(); }
    bool seek(qint64 position) override
    {
        if (position < 0 || position > size() || !QIODevice::seek(position))
            return false;
        return m_file.seek(m_from + position);
    }
    void close() override
    {
        m_file.close();
        QIODevice::close();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 left = m_to - m_file.pos();
        if (left <= 0)
            return 0;
        const qint64 count = m_file.read(data, std::min(maxSize, left));
        if (count > 0) {
            const qint64 handed = m_file.pos() - m_from;
            if (handed > m_handed) {
                m_handed = handed;
                if (m_onSent)
                    m_onSent(handed);
            }
        }
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // The abort runs from the event loop, never inside the caller of cancel.
    void abortRequest()
    {
        for (QObject *owner = parent(); owner; owner = owner->parent()) {
            if (auto *reply = qobject_cast<QNetworkReply *>(owner)) {
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
                return;
            }
        }
    }

    QFile m_file;
    const qint64 m_from;
    const qint64 m_to;
    const std::function<void(qint64)> m_onSent;
    const std::shared_ptr<UploadCancel> m_cancel;
    int m_cancelHook = 0;
    qint64 m_handed = 0;
};

void stopIfCancelled(const std::shared_ptr<UploadCancel> &cancel)
{
    if (cancel && cancel->cancelled())
        throw UploadCancelled();
}

// A pause between tries that a cancel cuts short.
QCoro::Task<> pause(std::chrono::milliseconds wait, std::shared_ptr<UploadCancel> cancel)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(wait);
    int hook = 0;
    if (cancel)
        hook = cancel->onCancel([&timer] { timer.start(0); });
    co_await timer;
    if (cancel)
        cancel->drop(hook);
    stopIfCancelled(cancel);
}

// A query value, form-encoded: UTF-8 percent-encoding over letters, digits and -._~, a blank as
// "+" (and a plus sign as "%2B"), so no value can add a parameter or end the query.
QString formValue(const QString &text)
{
    QByteArray encoded = QUrl::toPercentEncoding(text, " ");
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

// A name inside a quoted multipart header parameter: line breaks and quotes cannot end it.
QByteArray quotedName(const QString &name)
{
    QString text = name;
    text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("%0D%0A"));
    text.replace(QLatin1Char('"'), QStringLiteral("%22"));
    return text.toUtf8();
}

void addTextPart(QHttpMultiPart &multi, const char *name, const QString &value)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"") + name + "\"");
    part.setBody(value.toUtf8());
    multi.append(part);
}

QString waveformText(const QList<qint64> &values)
{
    QStringList texts;
    for (qint64 value : values)
        texts.append(QString::number(value));
    return texts.join(QLatin1Char(','));
}

// The same file sent again with the same options finds its earlier upload; a changed file
// (size or modification time) does not.
QString resumeKey(const QString &kind, const QString &path, qint64 size, const UploadOptions &options)
{
    const qint64 modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    return QStringList{kind, path, QString::number(size), QString::number(modified), options.mirror.value_or(QString()),
                       options.overlayId.value_or(QString())}
        .join(QLatin1Char('|'));
}

// The service's count of bytes it holds. A count outside 0..size cannot be continued from: the
// upload is forgotten and ends, to start afresh next time.
qint64 receivedOf(const QJsonObject &answer, qint64 size, const QString &key)
{
    const qint64 received = json::toInteger(json::get(answer, "received"), "received");
    if (received < 0 || received > size) {
        UploadResume::forget(key);
        throw ApiException::network(kInterrupted);
    }
    return received;
}

std::chrono::milliseconds asWait(std::chrono::seconds wait)
{
    // retryWait may be replaced; a day is more than any wait it is meant to give.
    const std::chrono::seconds day = std::chrono::hours(24);
    return std::chrono::milliseconds(std::clamp(wait, std::chrono::seconds(0), day));
}

} // namespace

QString ApiClient::_mediaType(const std::optional<QString> &mime)
{
    static const QString token = QStringLiteral("[!#$%&'*+.^_`|~0-9A-Za-z-]+");
    static const QRegularExpression whole(QStringLiteral("^(%1)/(%1)((?:\\s*;\\s*%1=(?:%1|\"(?:[^\"\\\\\\r\\n]|\\\\.)*\"))*)\\s*$")
                                              .arg(token));
    static const QRegularExpression parameter(QStringLiteral("\\s*;\\s*(%1)=(%1|\"(?:[^\"\\\\\\r\\n]|\\\\.)*\")").arg(token));
    const QString fallback = QStringLiteral("application/octet-stream");
    if (!mime)
        return fallback;
    const QRegularExpressionMatch match = whole.match(mime->trimmed());
    if (!match.hasMatch())
        return fallback;
    QString type = match.captured(1).toLower() + QLatin1Char('/') + match.captured(2).toLower();
    auto parameters = parameter.globalMatch(match.captured(3));
    while (parameters.hasNext()) {
        const QRegularExpressionMatch p = parameters.next();
        type += QStringLiteral("; ") + p.captured(1).toLower() + QLatin1Char('=') + p.captured(2);
    }
    return type;
}

QCoro::Task<MediaInfo> ApiClient::uploadMedia(QString kind, QString path, std::optional<QString> name,
                                              std::optional<QString> mime, UploadOptions options)
{
    const std::shared_ptr<UploadCancel> cancel = options.cancel;
    stopIfCancelled(cancel);
    std::optional<MediaInfo> media;
    try {
        const qint64 size = QFileInfo(path).size();
        if (size >= kPiecesFrom)
            media = co_await _uploadInPieces(kind, path, name, mime, options, size);
        if (!media)
            media = co_await _uploadWhole(std::move(kind), std::move(path), std::move(name), std::move(mime),
                                          std::move(options), false);
    } catch (...) {
        // Whatever a cancelled upload ran into (an aborted request, most often), it ends as
        // cancelled.
        stopIfCancelled(cancel);
        throw;
    }
    stopIfCancelled(cancel);
    co_return std::move(*media);
}

QCoro::Task<MediaInfo> ApiClient::_uploadWhole(QString kind, QString path, std::optional<QString> name,
                                               std::optional<QString> mime, UploadOptions options, bool refresh)
{
    while (true) {
        const QString token = co_await idToken(refresh);
        stopIfCancelled(options.cancel);

        const qint64 total = QFileInfo(path).size();
        const auto onProgress = options.onProgress;
        auto *file = new FileRange(
            path, 0, total,
            [onProgress, total](qint64 sent) {
                if (onProgress)
                    onProgress(total > 0 ? double(sent) / double(total) : 1.0);
            },
            options.cancel);
        if (!file->openRange()) {
            delete file;
            throw ApiException::network();
        }

        QString url = apiBase() + QStringLiteral("/v1/media?kind=") + formValue(kind);
        if (options.overlayId)
            url += QStringLiteral("&overlay=") + formValue(*options.overlayId);
        QNetworkRequest request{QUrl(url)};
        // Only the token: the client headers do not go with the single upload.
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        if (options.waveform && !options.waveform->isEmpty())
            addTextPart(*multi, "waveform", waveformText(*options.waveform));
        if (options.durationMs)
            addTextPart(*multi, "duration_ms", QString::number(*options.durationMs));
        if (options.mirror && !options.mirror->isEmpty())
            addTextPart(*multi, "mirror", *options.mirror);
        QHttpPart filePart;
        QByteArray disposition = "form-data; name=\"file\"";
        if (name)
            disposition += "; filename=\"" + quotedName(*name) + "\"";
        filePart.setRawHeader("Content-Disposition", disposition);
        filePart.setRawHeader("Content-Type", _mediaType(mime).toLatin1());
        filePart.setBodyDevice(file);
        file->setParent(multi);
        multi->append(filePart);

        const HttpResponse response = co_await exchange(*m_http, request, multi, transferLimits.wholeUploadHead);
        const QJsonValue value = _decode(response.body);
        if (response.status < 400)
            co_return MediaInfo::fromJson(json::asObject(value));

        const QJsonObject obj = value.isObject() ? value.toObject() : QJsonObject();
        const auto serviceCode = json::optString(obj, "error");
        const QString code = serviceCode ? *serviceCode : QStringLiteral("http_%1").arg(response.status);
        if (!refresh && code == QLatin1String("invalid_token")) {
            // Once more with a fresh token; the file is read again from its start.
            refresh = true;
            continue;
        }
        throw ApiException(response.status, code, json::optString(obj, "detail"));
    }
}

QCoro::Task<std::pair<int, QJsonValue>> ApiClient::_piecesCall(QString method, QString path, PiecesCallOptions options)
{
    // Taken over whatever happens below.
    std::unique_ptr<QIODevice> body(options.body);
    options.body = nullptr;

    const QString token = co_await idToken(options.refreshToken);
    QNetworkRequest request(QUrl(apiBase() + path));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    for (const auto &[header, value] : ClientInfo::headers())
        request.setRawHeader(header, value.toUtf8());

    const bool streamed = body != nullptr;
    HttpResponse response;
    try {
        if (streamed) {
            request.setRawHeader("Content-Type", "application/octet-stream");
            request.setHeader(QNetworkRequest::ContentLengthHeader, options.bodyLength);
            response = co_await exchange(*m_http, QByteArray("PUT"), request, body.release(),
                                         options.timeout.value_or(transferLimits.pieceHead));
        } else {
            QByteArray payload;
            if (options.json) {
                request.setRawHeader("Content-Type", "application/json; charset=utf-8");
                payload = json::serialize(*options.json);
            }
            response = co_await exchange(*m_http, method.toLatin1(), request, payload,
                                         options.timeout.value_or(transferLimits.callHead));
        }
    } catch (const TransportFailure &) {
        if (options.network)
            throw;
        response = HttpResponse{};
    }
    if (response.status == 0)
        co_return std::pair<int, QJsonValue>(0, QJsonValue(QJsonValue::Null));

    const QJsonValue value = _decode(response.body);
    if (response.status == 401 && !options.refreshToken && value.isObject()
        && value.toObject().value(QLatin1String("error")) == QLatin1String("invalid_token")) {
        if (!streamed) {
            PiecesCallOptions repeat = options.withFreshToken();
            co_return co_await _piecesCall(std::move(method), std::move(path), repeat);
        }
        // A stream cannot be sent twice: fetch the fresh token for the next try and let the
        // upload treat this as a failure worth retrying.
        co_await idToken(true);
        co_return std::pair<int, QJsonValue>(503, value);
    }
    co_return std::pair<int, QJsonValue>(response.status, value);
}

QCoro::Task<std::optional<MediaInfo>> ApiClient::_uploadInPieces(QString kind, QString path,
                                                                 std::optional<QString> name,
                                                                 std::optional<QString> mime, UploadOptions options,
                                                                 qint64 size)
{
    const auto progress = [&options](double fraction) {
        if (options.onProgress)
            options.onProgress(fraction);
    };
    const QString key = resumeKey(kind, path, size, options);
    std::optional<QString> id;
    qint64 piece = kDefaultPiece;
    qint64 received = 0;

    if (const std::optional<UploadResume::Entry> entry = UploadResume::find(key)) {
        const std::pair<int, QJsonValue> status = co_await _piecesCall(
            QStringLiteral("GET"), QStringLiteral("/v1/media/uploads/") + url::encodeSegment(entry->id));
        stopIfCancelled(options.cancel);
        const QJsonObject obj = status.second.toObject();
        if (status.first == 200 && status.second.isObject() && json::get(obj, "size").isDouble()
            && json::toInteger(json::get(obj, "size"), "size") == size) {
            received = receivedOf(obj, size, key);
            id = entry->id;
            piece = entry->chunk.value_or(kDefaultPiece);
        } else {
            UploadResume::forget(key);
        }
    }

    if (!id) {
        QJsonObject body{{QStringLiteral("kind"), kind},
                         {QStringLiteral("size"), size},
                         {QStringLiteral("name"), json::orNull(name)},
                         {QStringLiteral("mime"), json::orNull(mime)}};
        if (options.waveform && !options.waveform->isEmpty())
            body.insert(QStringLiteral("waveform"), waveformText(*options.waveform));
        if (options.durationMs)
            body.insert(QStringLiteral("duration_ms"), *options.durationMs);
        if (options.mirror && !options.mirror->isEmpty())
            body.insert(QStringLiteral("mirror"), *options.mirror);
        if (options.overlayId)
            body.insert(QStringLiteral("overlay"), *options.overlayId);
        const PiecesCallOptions create = PiecesCallOptions().withJson(body);
        const std::pair<int, QJsonValue> answer =
            co_await _piecesCall(QStringLiteral("POST"), QStringLiteral("/v1/media/uploads"), create);
        stopIfCancelled(options.cancel);
        const int status = answer.first;
        if (status == 404 || status == 405 || status == 503)
            co_return std::nullopt; // no uploads in pieces here: the caller sends the file whole
        if (status != 200 || !answer.second.isObject())
            throw _apiError(status, answer.second);
        const QJsonObject obj = answer.second.toObject();
        const QString created = json::requireString(obj, "id");
        if (!isSafeId(created))
            throw json::TypeError("upload id cannot name a path segment");
        if (const std::optional<double> chunk = json::optNumber(obj, "chunk"); chunk && *chunk >= 1)
            piece = qint64(*chunk);
        id = created;
        UploadResume::remember(key, created, piece);
    }

    const QString base = QStringLiteral("/v1/media/uploads/") + url::encodeSegment(*id);
    progress(std::min(kBeforeFinish, double(received) / double(size)));

    int tries = 0;
    // Each "finishing" answer starts the retries afresh; a service that keeps saying so while
    // every finish request fails would hold the upload forever, so those waits are counted too.
    int finishingWaits = 0;
    // Offset mismatches and accepted pieces that bring no count above the best so far: a
    // service that keeps doing that would hold the upload in a loop.
    int stalls = 0;
    qint64 best = received;
    const auto noteCount = [&](qint64 count) {
        if (count > best) {
            best = count;
            stalls = 0;
            return;
        }
        if (++stalls > kMaxStalls) {
            UploadResume::forget(key);
            throw ApiException::network(kInterrupted);
        }
    };

    while (true) {
        std::pair<int, QJsonValue> answer(0, QJsonValue(QJsonValue::Null));
        if (received < size) {
            const qint64 end = std::min(received + piece, size);
            const auto onProgress = options.onProgress;
            const qint64 from = received;
            auto *stream = new FileRange(
                path, from, end,
                [onProgress, from, size](qint64 sent) {
                    if (onProgress)
                        onProgress(std::min(kBeforeFinish, double(from + sent) / double(size)));
                },
                options.cancel);
            if (stream->openRange()) {
                const PiecesCallOptions put = PiecesCallOptions().withBody(stream, end - from).failuresAsAnswers();
                answer = co_await _piecesCall(QStringLiteral("PUT"),
                                              base + QStringLiteral("?offset=") + QString::number(from), put);
            } else {
                delete stream; // the file cannot be read now: a failure worth retrying
            }
            stopIfCancelled(options.cancel);
            if (answer.first == 200 && answer.second.isObject()) {
                const qint64 count = receivedOf(answer.second.toObject(), size, key);
                noteCount(count);
                received = count;
                UploadResume::touch(key);
                tries = 0;
                finishingWaits = 0;
                continue;
            }
        } else {
            const PiecesCallOptions finish =
                PiecesCallOptions().failuresAsAnswers().withTimeout(transferLimits.finishHead);
            answer = co_await _piecesCall(QStringLiteral("POST"), base + QStringLiteral("/finish"), finish);
            stopIfCancelled(options.cancel);
            if (answer.first == 200 && answer.second.isObject()) {
                UploadResume::forget(key);
                MediaInfo media = MediaInfo::fromJson(answer.second.toObject());
                progress(1.0);
                co_return media;
            }
        }

        const int status = answer.first;
        const QJsonObject obj = answer.second.isObject() ? answer.second.toObject() : QJsonObject();
        const QJsonValue error = obj.value(QLatin1String("error"));
        if (status == 409 && error == QLatin1String("offset_mismatch")) {
            received = receivedOf(obj, size, key);
            noteCount(received);
            continue;
        }
        const bool retryable = status == 0 || status >= 500 || (status == 409 && error == QLatin1String("busy"));
        if (!retryable) {
            // After 401 the entry stays: signed in again, the same file continues.
            if (status != 401)
                UploadResume::forget(key);
            throw _apiError(status, answer.second);
        }

        while (true) {
            if (++tries > kMaxTries)
                throw ApiException::network(); // the entry stays: the next attempt resumes
            co_await pause(asWait(retryWait(tries)), options.cancel);
            const std::pair<int, QJsonValue> state =
                co_await _piecesCall(QStringLiteral("GET"), base, PiecesCallOptions().failuresAsAnswers());
            stopIfCancelled(options.cancel);
            if (state.first == 200 && state.second.isObject()) {
                const QJsonObject current = state.second.toObject();
                received = receivedOf(current, size, key);
                if (json::boolOr(current, "finishing", false)) {
                    if (++finishingWaits > kMaxFinishingWaits)
                        throw ApiException::network(); // the entry stays: the next attempt finishes
                    co_await pause(transferLimits.finishingWait, options.cancel);
                    tries = 0;
                }
                break;
            }
            if (state.first == 404) {
                UploadResume::forget(key);
                throw ApiException::network(kInterrupted);
            }
        }
    }
}

} // namespace quillmar
