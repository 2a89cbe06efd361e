// Sticker packs (list, open, install, create, add and remove stickers, delete), sending a
// sticker, saved GIFs and the service's GIF search and import, custom emoji metadata and the
// custom emoji file download.
#include "api/ApiClient.h"
#include "api/HttpMethods.h"
#include "api/HttpExchange.h"

#include "config/AppConfig.h"
#include "util/Json.h"
#include "util/UrlParts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace quillmar {

// Handles sticker packs, GIFs and custom emoji, mostly as JSON calls through _request whose
// answers become typed objects. The emoji file download is the exception: it uses the network
// manager directly, checks the target and each redirect with mayFetch, and enforces a size and a
// time limit. It also reports failures differently, as an empty optional where the JSON calls let
// exceptions through. The time limit is a shared static that starts at kCustomEmojiFileLimit and
// is read at the start of each download, so a change affects later downloads only.
std::chrono::milliseconds ApiClient::customEmojiFileLimit = ApiClient::kCustomEmojiFileLimit;

namespace {


// Base for the calls that know a pack by number; they append their own tail, so pack 7 gives
// "/v1/stickers/sets/7" and then "/installed" or "/stickers".
QString setPath(qint64 setId)
{
    return QStringLiteral("/v1/stickers/sets/") + QString::number(setId);
}

StickerSetInfo setFrom(const QJsonValue &answer)
{
    return StickerSetInfo::fromJson(json::asObject(answer, "the sticker pack"));
}

// The service's own origin may be reached over whatever scheme its base uses; anywhere else
// only over https, so a file from another host is never read off an unprotected connection.
bool mayFetch(const QUrl &target)
{
    // A text that is no valid URL, or one without a host such as a file path, is refused before
    // its scheme is looked at.
    if (!target.isValid() || target.host().isEmpty())
        return false;
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // Plain http therefore passes only for the service's own origin, while https passes for any
    // host.
    return sameOrigin(target, QUrl(apiBase())) || scheme == QLatin1String("https");
}

} // namespace

QCoro::Task<QList<StickerSetInfo>> ApiClient::stickerSets()
{
    const QJsonValue answer = co_await _request(kGet, QStringLiteral("/v1/stickers/sets"));
    QList<StickerSetInfo> sets;
    for (const QJsonValue &entry : json::asArray(answer))
        sets.append(StickerSetInfo::fromJson(json::asObject(entry, "a sticker pack")));
    co_return sets;
}

QCoro::Task<StickerSetInfo> ApiClient::stickerSet(QString reference)
{
    // The reference is free text, not a number, so it is encoded as one path segment instead of
    // going through setPath.
    co_return setFrom(co_await _request(kGet, QStringLiteral("/v1/stickers/sets/") + url::segment(reference)));
}

QCoro::Task<> ApiClient::installStickerSet(qint64 setId, bool install)
{
    // Installing and uninstalling differ only in the method; the path is the same.
    co_await _request(install ? QStringLiteral("PUT") : kDelete, setPath(setId) + QStringLiteral("/installed"));
}

QCoro::Task<StickerSetInfo> ApiClient::createStickerSet(QString title)
{
    const QJsonObject body{{QStringLiteral("title"), title}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return setFrom(co_await _request(kPost, QStringLiteral("/v1/stickers/sets"), options));
}

QCoro::Task<StickerSetInfo> ApiClient::addSticker(qint64 setId, QString mediaId, QString emoji)
{
    const QJsonObject body{{QStringLiteral("media_id"), mediaId}, {QStringLiteral("emoji"), emoji}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_return setFrom(co_await _request(kPost, setPath(setId) + QStringLiteral("/stickers"), options));
}

QCoro::Task<> ApiClient::removeSticker(qint64 setId, qint64 stickerId)
{
    co_await _request(kDelete, setPath(setId) + QStringLiteral("/stickers/") + QString::number(stickerId));
}

QCoro::Task<> ApiClient::deleteStickerSet(qint64 setId)
{
    co_await _request(kDelete, setPath(setId));
}

QCoro::Task<ChatMessage> ApiClient::sendSticker(qint64 chatId, QString clientMsgId, qint64 stickerId,
                                                std::optional<qint64> replyToSeq)
{
    QJsonObject body{{QStringLiteral("client_msg_id"), clientMsgId}, {QStringLiteral("sticker_id"), stickerId}};
    // The key is added only for a reply. Presence is tested, so a sequence number of 0 would still
    // be sent.
    if (replyToSeq)
        body.insert(QStringLiteral("reply_to_seq"), *replyToSeq);
    const RequestOptions options = RequestOptions().withBody(body);
    const QString path = QStringLiteral("/v1/chats/") + QString::number(chatId) + QStringLiteral("/messages");
    const QJsonValue answer = co_await _request(kPost, path, options);
    co_return ChatMessage::fromServiceJson(json::asObject(answer, "the message"));
}

QCoro::Task<> ApiClient::saveGif(QString mediaId)
{
    const QJsonObject body{{QStringLiteral("media_id"), mediaId}};
    const RequestOptions options = RequestOptions().withBody(body);
    co_await _request(kPost, QStringLiteral("/v1/gifs"), options);
}

QCoro::Task<GifLists> ApiClient::gifs()
{
    co_return GifLists::fromJson(json::asObject(co_await _request(kGet, QStringLiteral("/v1/gifs"))));
}

QCoro::Task<GifSearchResults> ApiClient::gifSearch(QString query)
{
    const QString path = QStringLiteral("/v1/gifs/search?q=") + url::formValue(query);
    co_return GifSearchResults::fromJson(json::asObject(co_await _request(kGet, path)));
}

QCoro::Task<MediaInfo> ApiClient::gifImport(QString url)
{
    const QJsonObject body{{QStringLiteral("url"), url}};
    const RequestOptions options = RequestOptions().withBody(body);
    const QJsonValue answer = co_await _request(kPost, QStringLiteral("/v1/gifs/import"), options);
    co_return MediaInfo::fromJson(json::asObject(answer, "the imported GIF"));
}

QCoro::Task<> ApiClient::removeGif(QString mediaId)
{
    co_await _request(kDelete, QStringLiteral("/v1/gifs/") + url::segment(mediaId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::customEmoji(QList<QString> ids)
{
    // The commas separate the ids; each id is one query value, so none can add a separator or a key.
    QStringList encoded;
    for (const QString &id : ids)
        encoded.append(url::formValue(id));
    const QString path = QStringLiteral("/v1/emoji?ids=") + encoded.join(QLatin1Char(','));
    const QJsonValue answer = co_await _request(kGet, path);
    QList<QJsonObject> entries;
    // The entries are handed on as raw JSON objects, so reading their keys is left to the caller.
    for (const QJsonValue &entry : json::asArray(answer))
        entries.append(json::asObject(entry, "a custom emoji"));
    co_return entries;
}

// Downloads one emoji file from a full address or a path on the service. Every failure that is
// handled here ends as nullopt, so a caller cannot tell a refused address from a timeout or a bad
// status.
QCoro::Task<std::optional<QByteArray>> ApiClient::customEmojiFile(QString address)
{
    try {
        QString text = address;
        if (!address.startsWith(QLatin1String("http"))) {
            // A path on the service. Joined with a slash, so the path can never run on into the
            // base's host or port ("evil.example/x", "@evil.example/x").
            text = apiBase() + (address.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + address;
        }
        const QUrl target(text);
        if (!mayFetch(target))
            co_return std::nullopt;

        // A plain GET: no token and none of the client headers.
        QNetworkRequest request(target);
        // With this policy Qt holds each redirect until redirectAllowed is emitted, which gives
        // the handler below the chance to check the target first.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        // The handle owns the reply for the whole coroutine; r only borrows it. The handlers use r
        // as their context, so they are disconnected when the reply is destroyed.
        ReplyHandle reply(m_http->get(request));
        QNetworkReply *const r = reply.get();

        bool failed = false; // too long, sent elsewhere, or out of time
        QByteArray bytes;
        // The flag is set before abort because abort emits finished, and the code that wakes up on
        // it must already see the failure.
        const auto give_up = [&failed, r] {
            failed = true;
            r->abort();
        };
        // A redirect is followed only to where the address itself could have pointed.
        QObject::connect(r, &QNetworkReply::redirected, r, [r, give_up](const QUrl &next) {
            // A redirect target may be relative, so it is resolved against the current URL before
            // the check.
            if (mayFetch(r->url().resolved(next)))
                Q_EMIT r->redirectAllowed();
            else
                give_up();
        });
        QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, give_up] {
            // This stops an oversized file before its body is read. The header can be missing, so
            // the count kept while reading is still needed.
            const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > kCustomEmojiFileMaxBytes)
                give_up();
        });
        QObject::connect(r, &QIODevice::readyRead, r, [r, &bytes, give_up] {
            // Reads at most one byte past the limit, which is enough to detect an overflow without
            // holding more. With a limit of 10 and 8 bytes held, up to 3 are read, and a total of
            // 11 means too long.
            bytes += r->read(kCustomEmojiFileMaxBytes + 1 - bytes.size());
            if (bytes.size() > kCustomEmojiFileMaxBytes)
                give_up();
        });
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&limit, &QTimer::timeout, r, give_up);
        // Started once and not restarted by progress, so it bounds the whole download including
        // redirects, not just the pauses.
        limit.start(customEmojiFileLimit);

        // A reply that has already finished will not emit finished again, so it must not be waited
        // for.
        if (!r->isFinished())
            co_await awaitFinished(r);
        limit.stop();
        // Picks up bytes that arrived with no further readyRead, under the same cap. An aborted
        // reply is closed, so nothing is read from it.
        if (!failed)
            bytes += r->read(kCustomEmojiFileMaxBytes + 1 - bytes.size());

        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Only a status of exactly 200 counts; other successes such as 204 or 206 are refused too.
        // The size is checked again because the last read may have crossed the limit.
        if (failed || r->error() != QNetworkReply::NoError || status.toInt() != 200
            || bytes.size() > kCustomEmojiFileMaxBytes || bodyIsShort(*r, bytes.size()))
            co_return std::nullopt;
        co_return bytes;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace quillmar
