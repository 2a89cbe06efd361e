// The demo's media: uploads kept in memory and the media routes.
#include "DemoService.h"

#include "DemoPictures.h"
#include "DemoReplies.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>

namespace quillmar::demo {

using namespace replies;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

// ---- media -----------------------------------------------------------------------------------

namespace {

// A quick video's mirroring hint as sent ("0-2000,3000-5500"), kept only when it has that form.
QString spansOf(const QString &text)
{
    // One span and up to 63 more, so 64 at most, with one to seven digits on each side of the
    // dash. The pattern is static so that it is compiled once.
    static const QRegularExpression form(QStringLiteral("^\\d{1,7}-\\d{1,7}(,\\d{1,7}-\\d{1,7}){0,63}$"));
    const QString trimmed = text.trimmed();
    return form.match(trimmed).hasMatch() ? trimmed : QString();
}

} // namespace

// Stores the upload under a fresh id and returns a copy. A caller that sets more fields on the
// result, such as the waveform, has to insert it again under the same id, as mediaRoute and
// uploadRoute both do. Empty kind, mime and name get defaults, and long ones are cut to 32, 100
// and 200 characters.
Media DemoService::keepUpload(QString kind, QString mime, QString name, QByteArray bytes)
{
    Media media;
    media.id = QStringLiteral("upload-%1").arg(m_nextMedia++);
    media.kind = kind.isEmpty() ? QStringLiteral("file") : kind.left(32);
    media.mime = mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime.left(100);
    media.name = name.isEmpty() ? QStringLiteral("file") : name.left(200);
    media.bytes = std::move(bytes);
    if (media.kind == QLatin1String("note")) {
        // A round quick video: square, played in a circle.
        media.note = true;
        // A starting size for a note; if its bytes turn out to be a readable image, the real size
        // replaces it below.
        media.width = media.height = 480;
    }
    if (media.mime.startsWith(QLatin1String("image/"))) {
        const QImage image = QImage::fromData(media.bytes);
        // Bytes that claim to be an image but can't be decoded are still kept, without a preview.
        // A request for their preview then gets the full bytes.
        if (!image.isNull()) {
            media.width = image.width();
            media.height = image.height();
            media.preview = previewOf(image);
        }
    }
    m_world.media.insert(media.id, media);
    return media;
}

// Two parts with POST is an upload in one go, three parts with GET serves stored bytes, whole or
// from an offset. All else is not found.
FakeReply DemoService::mediaRoute(const FakeRequest &request, const QStringList &parts)
{
    const QUrlQuery query(QUrl(request.path).query());
    if (parts.size() == 2 && request.method == "POST") {
        if (!request.bodyKept)
            return FakeReply::error(413, QStringLiteral("too_large"));
        const std::optional<FilePart> file = filePartOf(request);
        if (!file)
            return badRequest(QStringLiteral("A multipart body with a \"file\" part is expected."));
        Media media = keepUpload(query.queryItemValue(QStringLiteral("kind")), file->mime, file->name, file->bytes);
        // A voice recording brings its length and levels along.
        media.waveform = levelsOf(textPartOf(request, "waveform"));
        // Text that is no number counts as 0, and the length is held between 0 and 86400000 ms,
        // one day. So 90000000 is kept as 86400000.
        media.durationMs = std::clamp<qint64>(textPartOf(request, "duration_ms").trimmed().toLongLong(), 0, 24 * 3600 * 1000);
        media.mirror = spansOf(textPartOf(request, "mirror"));
        // Replaces the entry keepUpload made, which lacks the three fields set since.
        m_world.media.insert(media.id, media);
        return FakeReply::json(m_world.mediaJson(media));
    }
    if (parts.size() != 3 || request.method != "GET")
        return notFound(request);
    const QString id = QUrl::fromPercentEncoding(parts[2].toUtf8());
    const auto found = m_world.media.constFind(id);
    if (found == m_world.media.cend())
        return FakeReply::error(404, QStringLiteral("not_found"));
    // The preview is used only when there is one; otherwise the full bytes go out with their own
    // type.
    const bool preview
        = query.queryItemValue(QStringLiteral("variant")) == QLatin1String("preview") && !found->preview.isEmpty();
    const QByteArray &bytes = preview ? found->preview : found->bytes;
    const QByteArray mime = preview ? QByteArray("image/jpeg") : found->mime.toLatin1();
    const QByteArray range = request.header("Range").value_or(QByteArray());
    // Only the open form "bytes=N-" is served as a part; other ranges fall through to the whole
    // file with status 200. For "bytes=100-", ten characters long, the middle taken is three
    // characters from position 6: "100".
    if (range.startsWith("bytes=") && range.endsWith('-')) {
        bool okay = false;
        const qint64 from = range.mid(6, range.size() - 7).toLongLong(&okay);
        // An offset equal to the size is refused too, as no byte is left to send. This makes each
        // range on an empty file a 416. The header tells the client the real size.
        if (!okay || from < 0 || from >= bytes.size()) {
            FakeReply refused = FakeReply::raw(416, QByteArray(), "text/plain");
            refused.headers.append(
                std::pair<QByteArray, QByteArray>("Content-Range", "bytes */" + QByteArray::number(bytes.size())));
            return refused;
        }
        FakeReply part = FakeReply::raw(206, bytes.mid(from), mime);
        // The last position is inclusive, hence the minus one: 1000 bytes asked from 100 give 900
        // bytes and "bytes 100-999/1000".
        const QByteArray span = "bytes " + QByteArray::number(from) + "-" + QByteArray::number(bytes.size() - 1) + "/"
            + QByteArray::number(bytes.size());
        part.headers.append(std::pair<QByteArray, QByteArray>("Content-Range", span));
        part.headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
        return part;
    }
    FakeReply whole = FakeReply::raw(200, bytes, mime);
    whole.headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
    return whole;
}

// An upload in pieces: the first POST declares the size and details and gets an id, each PUT
// appends at the offset reached so far, GET tells that offset, and "finish" turns the whole into
// media. Until then the bytes live in m_uploads and can't be fetched as media.
FakeReply DemoService::uploadRoute(const FakeRequest &request, const QStringList &parts)
{
    const QByteArray &method = request.method;
    if (parts.size() == 3 && method == "POST") {
        const std::optional<QJsonObject> body = bodyObject(request);
        const std::optional<qint64> size = body ? wholeNumber(body->value(QLatin1String("size"))) : std::nullopt;
        // The size is required up front because each later piece, and the finish, is measured
        // against it.
        if (!size || *size <= 0)
            return badRequest(QStringLiteral("\"size\" is expected."));
        if (*size > kLargestUpload)
            return FakeReply::error(413, QStringLiteral("too_large"));
        Upload upload;
        upload.size = *size;
        upload.media.kind = body->value(QLatin1String("kind")).toString();
        upload.media.mime = body->value(QLatin1String("mime")).toString();
        upload.media.name = body->value(QLatin1String("name")).toString();
        upload.media.waveform = levelsOf(body->value(QLatin1String("waveform")).toString());
        upload.media.mirror = spansOf(body->value(QLatin1String("mirror")).toString());
        if (const std::optional<qint64> length = wholeNumber(body->value(QLatin1String("duration_ms"))))
            upload.media.durationMs = std::clamp<qint64>(*length, 0, 24 * 3600 * 1000);
        const QString id = QStringLiteral("pieces-") + randomHex(8);
        m_uploads.insert(id, upload);
        return FakeReply::json(QJsonObject{{"id", id}, {"chunk", kPiece}});
    }
    // A path too short to hold an id gives an empty one here, which matches no upload, since the
    // ids made above start with "pieces-".
    auto it = m_uploads.find(parts.value(3));
    if (it == m_uploads.end())
        return FakeReply::error(404, QStringLiteral("not_found"));
    // Progress is the length of the bytes held, so no separate counter can drift from them.
    const qint64 received = it->media.bytes.size();
    if (parts.size() == 4 && method == "GET")
        return FakeReply::json(QJsonObject{{"size", it->size}, {"received", received}});
    if (parts.size() == 4 && method == "PUT") {
        const QUrlQuery query(QUrl(request.path).query());
        std::optional<qint64> offset;
        if (!queryNumber(query, QStringLiteral("offset"), offset) || !offset)
            return badRequest(QStringLiteral("\"offset\" is expected."));
        // Pieces must follow each other exactly. If 1000 bytes are held and a client repeats the
        // piece at 500, it gets 409 with "received" 1000 and can go on from there, and no bytes
        // are doubled.
        if (*offset != received)
            return FakeReply::json(QJsonObject{{"error", "offset_mismatch"}, {"received", received}}, 409);
        if (!request.bodyKept || received + request.body.size() > it->size)
            return badRequest(QStringLiteral("More bytes than the upload's size."));
        it->media.bytes.append(request.body);
        return FakeReply::json(QJsonObject{{"received", qint64(it->media.bytes.size())}});
    }
    if (parts.size() == 5 && parts[4] == QLatin1String("finish") && method == "POST") {
        // An early finish leaves the upload in place, so the missing pieces can still be sent.
        if (received != it->size)
            return FakeReply::json(QJsonObject{{"error", "offset_mismatch"}, {"received", received}}, 409);
        // Copied before the erase, because the iterator is invalid afterwards.
        const Upload done = *it;
        m_uploads.erase(it);
        Media media = keepUpload(done.media.kind, done.media.mime, done.media.name, done.media.bytes);
        // keepUpload knows nothing of these three fields, so they are carried over by hand and the
        // entry is stored once more.
        media.waveform = done.media.waveform;
        media.durationMs = done.media.durationMs;
        media.mirror = done.media.mirror;
        m_world.media.insert(media.id, media);
        return FakeReply::json(m_world.mediaJson(media));
    }
    return notFound(request);
}

} // namespace quillmar::demo
