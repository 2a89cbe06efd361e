// Ranged media download: the body goes chunk by chunk into target + ".part", which becomes the
// target only once the whole body has arrived; an existing partial file is continued with a
// range request.
#include "api/ApiClient.h"

#include "api/HttpExchange.h"
#include "config/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quillmar {

namespace {

constexpr qint64 kReadBuffer = 256 * 1024; // what the HTTP client may hold before we take it
constexpr qint64 kChunk = 64 * 1024;       // what we take at a time

const QString kDownloadInterrupted = QStringLiteral("Download interrupted");

// Reads an unwanted body to its end, so the connection can serve the next request; gives up
// (the reply is then aborted) when the body goes silent.
QCoro::Task<> discardBody(QNetworkReply *reply)
{
    bool more = true;
    while (more) {
        while (reply->bytesAvailable() > 0)
            reply->read(kChunk);
        if (reply->isFinished())
            break;
        more = co_await awaitMoreBody(reply, ApiClient::transferLimits.downloadChunkGap);
    }
}

bool replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    return !error;
}

} // namespace

ApiClient::TokenUse ApiClient::tokenUseFor(const QUrl &url)
{
    if (sameOrigin(url, QUrl(apiBase())))
        return TokenUse::send;
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty())
        return TokenUse::omit;
    return TokenUse::refuse;
}

std::optional<qint64> ApiClient::_rangeStart(const std::optional<QString> &contentRange)
{
    static const QRegularExpression pattern(QStringLiteral("bytes (\\d+)-"));
    const QRegularExpressionMatch match = pattern.match(contentRange.value_or(QString()));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 start = match.captured(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return start;
}

QCoro::Task<> ApiClient::downloadWith(QString url, QString target, std::function<void(double)> onProgress,
                                  std::function<void(const QString &)> log, bool fromStart,
                                  std::optional<qint64> maxBytes, DownloadExtra extra)
{
    const auto note = [&log](const QString &text) {
        if (log)
            log(text);
    };
    const auto progress = [&onProgress](qint64 done, qint64 total) {
        if (onProgress && total > 0)
            onProgress(double(done) / double(total));
    };

    while (true) {
        const QString token = co_await idToken();
        note(QStringLiteral("token"));

        const QString partPath = target + QStringLiteral(".part");
        QDir().mkpath(QFileInfo(partPath).absolutePath());
        const qint64 offset = fromStart || !QFileInfo::exists(partPath) ? 0 : QFileInfo(partPath).size();

        const std::optional<QString> absolute = absoluteUrl(url);
        if (!absolute)
            throw std::invalid_argument("download: the media URL is empty");
        const QUrl address(*absolute);
        const TokenUse tokenUse = tokenUseFor(address);
        if (tokenUse == TokenUse::refuse) {
            // Plain http to another host: neither the token nor the media would be safe on the way.
            note(QStringLiteral("error InsecureUrl"));
            throw ApiException::network();
        }

        QNetworkRequest request(address);
        if (tokenUse == TokenUse::send && !extra.anonymous)
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        for (const auto &[name, value] : extra.headers)
            request.setRawHeader(name, value);
        if (offset > 0)
            request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + "-");

        ReplyHandle reply = sendGet(*m_http, request, kReadBuffer);
        int status = 0;
        try {
            status = co_await awaitHead(reply.get(), transferLimits.downloadHead);
        } catch (const TransportFailure &failure) {
            note(QStringLiteral("error ") + failure.reason);
            throw;
        }
        note(QStringLiteral("headers %1").arg(status)
             + (offset > 0 ? QStringLiteral(" from %1").arg(offset) : QString()));

        if (status == 416 && offset > 0) {
            // The partial file is as long as the media or longer: start over.
            co_await discardBody(reply.get());
            fromStart = true;
            continue;
        }
        if (status >= 400) {
            co_await discardBody(reply.get());
            throw ApiException(status, status == 404 ? QStringLiteral("not_found") : QStringLiteral("http_%1").arg(status));
        }
        if (status == 206) {
            const std::optional<qint64> rangeStart = _rangeStart(QString::fromLatin1(reply->rawHeader("content-range")));
            if (rangeStart != offset) {
                // Bytes from elsewhere cannot be appended to what is on disk.
                co_await discardBody(reply.get());
                if (offset > 0) {
                    fromStart = true;
                    continue;
                }
                throw ApiException::network(kDownloadInterrupted);
            }
        }

        const bool resumed = offset > 0 && status == 206;
        const qint64 start = resumed ? offset : 0;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 total = length.isValid() && length.toLongLong() >= 1 ? start + length.toLongLong() : 0;
        const auto tooLarge = [&](qint64 size) {
            if (!maxBytes || size <= *maxBytes)
                return false;
            note(QStringLiteral("error TooLarge"));
            return true;
        };
        if (tooLarge(total)) {
            reply->abort();
            QFile::remove(partPath);
            throw ApiException(status, QStringLiteral("too_large"));
        }

        QFile part(partPath);
        if (!part.open(resumed ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
            throw ApiException::network(kDownloadInterrupted);
        if (total > 0 && start > 0)
            progress(start, total);

        qint64 written = start;
        bool complete = true;
        while (complete) {
            while (reply->bytesAvailable() > 0) {
                const QByteArray chunk = reply->read(kChunk);
                if (chunk.isEmpty())
                    break;
                if (part.write(chunk) != chunk.size()) {
                    complete = false;
                    break;
                }
                written += chunk.size();
                if (tooLarge(written)) {
                    reply->abort();
                    part.close();
                    QFile::remove(partPath);
                    throw ApiException(status, QStringLiteral("too_large"));
                }
                progress(written, total);
            }
            if (!complete || (reply->isFinished() && reply->bytesAvailable() == 0))
                break;
            // Through a named local: g++ 12 miscompiles a co_await inside an if condition.
            complete = co_await awaitMoreBody(reply.get(), transferLimits.downloadChunkGap);
        }
        // A body that broke off, or that is shorter than announced, stays a partial file.
        if (complete && (endedInTransportFailure(*reply) || (total > 0 && written != total)))
            complete = false;
        if (!part.flush())
            complete = false;
        part.close();
        if (!complete || !replaceFile(partPath, target))
            throw ApiException::network(kDownloadInterrupted);
        co_return;
    }
}

} // namespace quillmar
