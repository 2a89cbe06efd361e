#pragma once
// What the demo service's routes share: replies, reading request bodies and uploads, ids, and the
// limits of uploads, sign-in codes and long polls.

#include "DemoService.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <chrono>
#include <optional>

namespace quillmar::demo::replies {

using test::FakeReply;
using test::FakeRequest;

// The kind of a message that carries an uploaded media of this kind.
inline QString messageKindOf(const QString &mediaKind)
{
    static const QStringList kinds{"photo", "video", "voice", "audio", "file"};
    if (mediaKind == QLatin1String("note"))
        return QStringLiteral("video");
    return kinds.contains(mediaKind) ? mediaKind : QStringLiteral("file");
}

// The entity objects of a request, each with a text "type" and whole "offset" and "length".
inline QJsonArray entitiesOf(const QJsonValue &value)
{
    QJsonArray kept;
    for (const QJsonValue &entity : value.toArray()) {
        const QJsonObject object = entity.toObject();
        if (object.value(QLatin1String("type")).isString() && object.value(QLatin1String("offset")).isDouble()
            && object.value(QLatin1String("length")).isDouble() && kept.size() < 100)
            kept.append(object);
    }
    return kept;
}


constexpr qint64 kLargestUpload = 64 * 1024 * 1024;
constexpr qint64 kPiece = 512 * 1024;
constexpr int kQrLifeSeconds = 120;
constexpr int kCodeTries = 5;
constexpr std::chrono::seconds kLongPoll{25};

inline QByteArray compact(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

inline FakeReply ok()
{
    return FakeReply::json(QJsonObject{});
}

inline FakeReply badRequest(const QString &detail)
{
    return FakeReply::error(400, QStringLiteral("bad_request"), detail);
}

// The request's body as an object; none when it is not one.
inline std::optional<QJsonObject> bodyObject(const FakeRequest &request)
{
    const QJsonValue value = request.json();
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

inline std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

// A decimal number of the query, when given: none when absent, an error when not a number.
inline bool queryNumber(const QUrlQuery &query, const QString &key, std::optional<qint64> &out)
{
    if (!query.hasQueryItem(key))
        return true;
    bool okay = false;
    const qint64 value = query.queryItemValue(key).toLongLong(&okay);
    if (!okay)
        return false;
    out = value;
    return true;
}

inline QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toHex());
}

inline QByteArray previewOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.scaled(QSize(160, 160), Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "JPEG", 86);
    return bytes;
}

// The file part of a multipart/form-data body: its bytes, type and file name.
struct FilePart {
    QByteArray bytes;
    QString mime;
    QString name;
};

// The text of a named part of a multipart/form-data body ("waveform", "duration_ms"); empty
// when there is none.
inline QString textPartOf(const FakeRequest &request, const QByteArray &name)
{
    const QByteArray marker = "name=\"" + name + "\"";
    const qsizetype at = request.body.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = request.body.indexOf("\r\n\r\n", at);
    if (start < 0)
        return {};
    const qsizetype end = request.body.indexOf("\r\n--", start + 4);
    return QString::fromUtf8(request.body.mid(start + 4, end < 0 ? -1 : end - start - 4)).left(2000);
}

// A voice recording's levels as the client sends them ("3,17,31"): whole numbers 0..31, at most
// 200; anything else is left out.
inline QList<qint64> levelsOf(const QString &text)
{
    QList<qint64> levels;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 level = piece.trimmed().toLongLong(&ok);
        if (ok && level >= 0 && level <= 31 && levels.size() < 200)
            levels.append(level);
    }
    return levels;
}

inline std::optional<FilePart> filePartOf(const FakeRequest &request)
{
    const QByteArray type = request.header("Content-Type").value_or(QByteArray());
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    QByteArray boundary = type.mid(at + 9).split(';').value(0).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    qsizetype from = body.indexOf(delimiter);
    while (from >= 0) {
        const qsizetype partStart = from + delimiter.size() + 2; // after the CRLF
        const qsizetype next = body.indexOf("\r\n" + delimiter, partStart);
        if (next < 0 || partStart > body.size())
            return std::nullopt;
        const QByteArray part = body.mid(partStart, next - partStart);
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            FilePart file;
            bool isFile = false;
            for (const QByteArray &line : part.left(headEnd).split('\n')) {
                const QByteArray header = line.trimmed();
                const QByteArray lower = header.toLower();
                if (lower.startsWith("content-disposition:")) {
                    isFile = lower.contains("name=\"file\"");
                    const qsizetype nameAt = header.indexOf("filename=\"");
                    if (nameAt >= 0) {
                        const qsizetype end = header.indexOf('"', nameAt + 10);
                        file.name = QString::fromUtf8(header.mid(nameAt + 10, end < 0 ? -1 : end - nameAt - 10));
                    }
                } else if (lower.startsWith("content-type:")) {
                    file.mime = QString::fromLatin1(header.mid(13).trimmed());
                }
            }
            if (isFile) {
                file.bytes = part.mid(headEnd + 4);
                return file;
            }
        }
        from = next + 2;
    }
    return std::nullopt;
}

// A frame or body as the log keeps it: passwords and tokens are hidden.
inline QJsonObject withoutSecrets(QJsonObject object)
{
    for (const char *key : {"token", "password", "new_password", "current_password", "login_token"})
        if (object.contains(QLatin1String(key)))
            object.insert(QLatin1String(key), QStringLiteral("(hidden)"));
    return object;
}

} // namespace quillmar::demo::replies
