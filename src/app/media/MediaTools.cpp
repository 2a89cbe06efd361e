/*
 * Turns picked, shared, captured or pasted files into LocalAttachment values backed by copies in
 * the outbox folder. The pickers wait for filePicker(), then pass the path to preparePhoto, which
 * re-encodes it as JPEG or else copies it, or to keepFile, which copies the bytes as they are.
 * outboxPath names each copy, and cleanOutbox removes files again but only inside that folder. A
 * cancelled pick gives an empty result, while a copy that cannot be made throws
 * std::runtime_error.
 */
#include "media/MediaTools.h"

#include "config/AppConfig.h"
#include "platform/FilePicker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrent>
#include <QCoro/QCoroFuture>

#include <cmath>
#include <stdexcept>

namespace quillmar {

namespace {

// Keys are lower case with the dot, the form ext returns. The table is built at the first call and
// shared afterwards.
const QHash<QString, QString> &mimeTable()
{
    static const QHash<QString, QString> table = {
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".mp4", "video/mp4"},
        {".mov", "video/quicktime"},
        {".3gp", "video/3gpp"},
        {".mkv", "video/x-matroska"},
        {".webm", "video/webm"},
        {".m4a", "audio/mp4"},
        {".mp3", "audio/mpeg"},
        {".ogg", "audio/ogg"},
        {".wav", "audio/wav"},
        {".aac", "audio/aac"},
        {".pdf", "application/pdf"},
        {".txt", "text/plain"},
        {".zip", "application/zip"},
        {".apk", "application/vnd.android.package-archive"},
        {".doc", "application/msword"},
        {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {".xls", "application/vnd.ms-excel"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".ppt", "application/vnd.ms-powerpoint"},
        {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {".csv", "text/csv"},
    };
    return table;
}

// Copies `source` to `target` through a ".part" name, so no half-written copy sits under it.
void copyInto(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("the file could not be read");
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a throw before
    // that leaves nothing new under `target`.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("the outbox could not be written");
    QByteArray chunk;
    // One mebibyte at a time, so a long video is not held in memory whole.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            throw std::runtime_error("the outbox could not be written");
    }
    // read() returns an empty array at the end and on an error alike; only error() tells them
    // apart, and it must be asked before the commit.
    if (in.error() != QFileDevice::NoError || !out.commit())
        throw std::runtime_error("the copy could not be finished");
}

// Leaves width and height unset when no size can be read; pickGalleryPhotos and
// pickBackgroundPhoto take that as the sign of an unreadable picture.
void applySize(LocalAttachment &attachment)
{
    if (const std::optional<QSize> size = imageSize(attachment.path)) {
        attachment.width = size->width();
        attachment.height = size->height();
    }
}

QString lastSegment(const QString &path)
{
    // Either separator counts, whichever comes last. Without one both searches give -1, and mid(0)
    // is the whole name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Why a picked file is refused as a picture, by its name.
std::string notAPicture(const QString &path)
{
    return (lastSegment(path) + QStringLiteral(" is not a picture")).toStdString();
}

} // namespace

QString outboxDir()
{
    return QDir(appSupportDir()).filePath(QStringLiteral("outbox"));
}

QString outboxPath(const QString &extension)
{
    // Done for each name, so a folder deleted in the meantime comes back. A failure is not
    // reported here; it shows when the caller opens the file.
    QDir().mkpath(outboxDir());
    // An extension comes from an outside name: one that could reach out of the folder is dropped.
    const bool safe = !extension.contains(QLatin1Char('/')) && !extension.contains(QLatin1Char('\\'))
                      && !extension.contains(QChar(0));
    // A fresh UUID per call keeps two copies of the same source apart.
    return outboxDir() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
           + (safe ? extension : QString());
}

QString newVoicePath() { return outboxPath(QStringLiteral(".m4a")); }

QString newQuickVideoPath() { return outboxPath(QStringLiteral(".mp4")); }

// Does nothing for an empty path, a missing file, a folder or a file outside the outbox, so
// callers can pass a path without knowing where it lies.
QCoro::Task<> cleanOutbox(std::optional<QString> path)
{
    if (!path || path->isEmpty())
        co_return;
    const QFileInfo file(*path);
    // The canonical form resolves links and "..", so a link in the outbox that points elsewhere is
    // judged by its destination and left alone.
    const QString canonical = file.canonicalFilePath(); // empty when it does not exist
    const QString folder = QFileInfo(outboxDir()).canonicalFilePath();
    if (canonical.isEmpty() || folder.isEmpty() || !file.isFile())
        co_return;
    // The added slash keeps a sibling such as "outbox2" from matching "outbox".
    if (!canonical.startsWith(folder + QLatin1Char('/')))
        co_return;
    QFile::remove(canonical);
}

QCoro::Task<> cleanAttachment(LocalAttachment attachment)
{
    co_await cleanOutbox(attachment.path);
    co_await cleanOutbox(attachment.overlayPath);
}

// A file of exactly kCompressAbove bytes is not above the limit, and a missing file needs nothing.
bool needsVideoCompression(const LocalAttachment &attachment)
{
    if (attachment.kind != QLatin1String("video") || attachment.path.endsWith(QLatin1String(".qm720.mp4")))
        return false;
    const QFileInfo file(attachment.path);
    if (!file.exists())
        return false;
    return file.size() > kCompressAbove;
}

QCoro::Task<LocalAttachment> compressVideo(LocalAttachment attachment, std::function<void(double)> progress)
{
    if (progress)
        progress(1.0);
    co_return attachment;
}

QString ext(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1) and a leading dot (0), so ".profile" has no extension. The dot counts
    // towards the 8: ".jpeg" is 5 long and passes, ".markdown" is 9 and is dropped.
    if (dot <= 0 || name.size() - dot > 8)
        return QString();
    return name.mid(dot).toLower();
}

// An unknown or missing extension gives `fallback`.
QString mimeFor(const QString &name, const QString &fallback)
{
    return mimeTable().value(ext(name), fallback);
}

// Zero stands for a missing file or a folder as well as for an empty file.
qint64 fileSize(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() ? file.size() : 0;
}

// The units are powers of 1024, and KB is rounded to a whole number: 1536 bytes give 1.5 and so "2
// KB", 1572864 bytes give "1.5 MB". The unit is chosen before rounding, so 1048575 bytes read
// "1024 KB".
QString formatBytes(qint64 bytes)
{
    // One decimal, an exact half rounded up, judged on the double quotient.
    const auto oneDecimal = [](double value) { return QString::number(std::floor(value * 10 + 0.5) / 10, 'f', 1); };
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(qint64(std::floor(double(bytes) / 1024 + 0.5))) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return oneDecimal(double(bytes) / 1048576) + QStringLiteral(" MB");
    return oneDecimal(double(bytes) / 1073741824) + QStringLiteral(" GB");
}

// Asks the reader for the size instead of decoding the pixels; a format that cannot tell gives
// nullopt. The Rotate90 bit is also part of the 270 degree and the mirrored quarter turns, so a
// stored 4000 x 3000 becomes 3000 x 4000 for each of them.
std::optional<QSize> imageSize(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    // The size a viewer shows: a quarter turn in the orientation tag swaps the sides.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        return size.transposed();
    return size;
}

// Reports failure by false and works on its arguments alone, which lets preparePhoto run it on a
// worker thread.
bool shrinkPhoto(const QString &source, const QString &target, int maxSide, int quality)
{
    QImageReader reader(source);
    reader.setAutoTransform(true); // the orientation tag applied to the pixels
    QImage image = reader.read();
    if (image.isNull())
        return false;
    // The longer side is brought down to maxSide and the ratio kept; smaller pictures are not
    // enlarged. With 1280, 4000 x 3000 becomes 1280 x 960 and 3000 x 4000 becomes 960 x 1280.
    if (std::max(image.width(), image.height()) > maxSide) {
        image = image.width() < image.height() ? image.scaledToHeight(maxSide, Qt::SmoothTransformation)
                                               : image.scaledToWidth(maxSide, Qt::SmoothTransformation);
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The format is named here, so it does not depend on the target's extension.
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(quality);
    // JPEG has no alpha channel, so a picture with one is converted first.
    if (!writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image))
        return false;
    return out.commit();
}

QCoro::Task<LocalAttachment> preparePhoto(QString path, int maxSide, int quality)
{
    const QString target = outboxPath(QStringLiteral(".jpg"));
    bool shrunk = false;
    try {
        // Any exception from the worker counts as not shrunk and leads to the plain copy below.
        shrunk = co_await QtConcurrent::run(shrinkPhoto, path, target, maxSide, quality);
    } catch (...) {
        shrunk = false;
    }
    // The fallback keeps the source bytes unchanged. Only a failure of this copy reaches the
    // caller as an exception.
    if (!shrunk || !QFileInfo::exists(target))
        copyInto(path, target);
    LocalAttachment attachment;
    attachment.path = target;
    attachment.kind = QStringLiteral("photo");
    attachment.name = QStringLiteral("photo.jpg");
    attachment.mime = QStringLiteral("image/jpeg");
    applySize(attachment);
    co_return attachment;
}

QCoro::Task<LocalAttachment> prepareShared(QString path, QString name, std::optional<QString> mime)
{
    // A given type wins over the name's extension; lower case makes the comparisons below hold for
    // "Image/PNG" too.
    QString type = (mime ? *mime : mimeFor(name, QString())).toLower();
    // A GIF would be reduced to a single frame by the re-encoding, and an SVG is a drawing without
    // pixels of its own; both are copied unchanged, the SVG as a "file".
    if (type.startsWith(QLatin1String("image/")) && type != QLatin1String("image/gif")
        && type != QLatin1String("image/svg+xml"))
        co_return co_await preparePhoto(path);
    // Audio also ends up as "file"; only GIF and video types get a kind of their own here.
    const QString kind = type == QLatin1String("image/gif") ? QStringLiteral("photo")
                         : type.startsWith(QLatin1String("video/")) ? QStringLiteral("video")
                                                                     : QStringLiteral("file");
    LocalAttachment attachment;
    attachment.path = outboxPath(ext(name));
    copyInto(path, attachment.path);
    attachment.kind = kind;
    attachment.name = name;
    if (kind == QLatin1String("photo"))
        applySize(attachment);
    // Empty when no type was given and the extension is unknown; mimeFor then supplies its
    // default.
    attachment.mime = type.isEmpty() ? mimeFor(name) : type;
    co_return attachment;
}

LocalAttachment keepFile(const QString &path, const QString &kind, const QString &name)
{
    LocalAttachment attachment;
    attachment.name = name.isEmpty() ? lastSegment(path) : name;
    // The extension comes from the shown name, not from the path: "/tmp/1" kept as "clip.mp4" gets
    // an outbox name ending in ".mp4".
    attachment.path = outboxPath(ext(attachment.name));
    copyInto(path, attachment.path);
    attachment.kind = kind;
    attachment.mime = mimeFor(attachment.name, kind == QLatin1String("video") ? QStringLiteral("video/mp4")
                                                                               : QStringLiteral("application/octet-stream"));
    return attachment;
}

// Writes the bytes as received, without re-encoding, so an animated picture keeps its frames.
LocalAttachment keepKeyboardImage(const QByteArray &bytes, const QString &mime)
{
    const QString extension = mime == QLatin1String("image/gif")    ? QStringLiteral(".gif")
                              : mime == QLatin1String("image/png")  ? QStringLiteral(".png")
                              : mime == QLatin1String("image/webp") ? QStringLiteral(".webp")
                                                                     : QStringLiteral(".jpg");
    LocalAttachment attachment;
    attachment.path = outboxPath(extension);
    QSaveFile out(attachment.path);
    // Checked in this order: a short write skips commit(), and QSaveFile then discards what was
    // written.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw std::runtime_error("the picture could not be written");
    attachment.kind = QStringLiteral("photo");
    attachment.name = QStringLiteral("keyboard") + extension;
    attachment.mime = mime;
    applySize(attachment);
    return attachment;
}

QCoro::Task<QList<LocalAttachment>> pickGalleryPhotos()
{
    const QStringList picked = co_await filePicker().pickImages(10);
    QList<LocalAttachment> attachments;
    // The limit is applied again, so a picker that returns more than asked for cannot exceed it.
    for (const QString &path : picked.mid(0, 10)) {
        LocalAttachment photo;
        // Copied rather than re-encoded, which would keep one frame of an animation.
        if (path.toLower().endsWith(QLatin1String(".gif"))) {
            photo = keepFile(path, QStringLiteral("photo"));
            applySize(photo);
        } else {
            photo = co_await preparePhoto(path);
        }
        // Appended before the check, so the clean-up below also removes the copy of the refused
        // file. One unreadable file refuses the whole selection.
        attachments.append(photo);
        if (!photo.width || !photo.height) {
            // A file no picture of which can be read would go out as a photo nobody can see.
            for (const LocalAttachment &copy : std::as_const(attachments))
                co_await cleanOutbox(copy.path);
            throw std::runtime_error(notAPicture(path));
        }
    }
    co_return attachments;
}

QCoro::Task<std::optional<LocalAttachment>> takePhoto()
{
    const std::optional<QString> shot = co_await filePicker().takePhoto(outboxPath(QStringLiteral(".jpg")));
    if (!shot)
        co_return std::nullopt;
    // The outbox copy must exist before the shot is deleted in the next step.
    const LocalAttachment prepared = co_await preparePhoto(*shot);
    co_await cleanOutbox(*shot); // the camera's own file, when it lies in the outbox
    co_return prepared;
}

QCoro::Task<std::optional<LocalAttachment>> pickVideo(bool camera)
{
    std::optional<QString> picked;
    if (camera)
        picked = co_await filePicker().recordVideo(outboxPath(QStringLiteral(".mp4")));
    else
        picked = co_await filePicker().pickVideo();
    if (!picked)
        co_return std::nullopt;
    const LocalAttachment kept = keepFile(*picked, QStringLiteral("video"));
    // Only a recording is removed; a video picked from the gallery is the user's own file.
    if (camera)
        co_await cleanOutbox(*picked);
    co_return kept;
}

QCoro::Task<std::optional<LocalAttachment>> pickDocument()
{
    const std::optional<QString> picked = co_await filePicker().pickFile();
    if (!picked)
        co_return std::nullopt;
    co_return keepFile(*picked, QStringLiteral("file"));
}

QCoro::Task<std::optional<LocalAttachment>> pickSong()
{
    const std::optional<QString> picked = co_await filePicker().pickAudio();
    if (!picked)
        co_return std::nullopt;
    LocalAttachment song = keepFile(*picked, QStringLiteral("file"));
    // An extension missing from the table, such as ".flac", comes back from keepFile as
    // "application/octet-stream"; the song still has to carry an audio type.
    if (!song.mime.startsWith(QLatin1String("audio/")))
        song.mime = QStringLiteral("audio/mpeg");
    co_return song;
}

// Returns only the path of the prepared copy, which stays in the outbox; removing it is left to
// the caller.
QCoro::Task<std::optional<QString>> pickAvatar(bool camera)
{
    std::optional<QString> picked;
    if (camera) {
        picked = co_await filePicker().takePhoto(outboxPath(QStringLiteral(".jpg")));
    } else {
        const QStringList images = co_await filePicker().pickImages(1);
        if (!images.isEmpty())
            picked = images.first();
    }
    if (!picked)
        co_return std::nullopt;
    const LocalAttachment prepared = co_await preparePhoto(*picked, 1280, 88);
    // The shot is no longer needed once the smaller copy exists; a picked image is left in place.
    if (camera)
        co_await cleanOutbox(*picked);
    co_return prepared.path;
}

QCoro::Task<std::optional<QString>> pickBackgroundPhoto()
{
    const QStringList images = co_await filePicker().pickImages(1);
    if (images.isEmpty())
        co_return std::nullopt;
    const LocalAttachment prepared = co_await preparePhoto(images.first(), 1920, 88);
    if (!prepared.width || !prepared.height) {
        // Not shrunk and not readable either: an unchanged copy the backdrop could not paint.
        co_await cleanOutbox(prepared.path);
        throw std::runtime_error(notAPicture(images.first()));
    }
    co_return prepared.path;
}

// Stickers are copied unchanged, without shrinking or a size check, so width and height stay
// unset.
QCoro::Task<QList<LocalAttachment>> pickStickerImages()
{
    const QStringList picked = co_await filePicker().pickImages(20);
    QList<LocalAttachment> stickers;
    for (const QString &path : picked.mid(0, 20))
        stickers.append(keepFile(path, QStringLiteral("sticker")));
    co_return stickers;
}

} // namespace quillmar
