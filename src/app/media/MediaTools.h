#pragma once
// Media tools of the outbox: every file handed on to be sent (picked, dropped, pasted, recorded)
// is first copied into the outbox folder under a fresh name, photos shrunk to JPEG on the way;
// the copies are deleted through cleanOutbox once their owner is done with them. Also the MIME
// guess by file name, the byte-count text and the decision on shrinking big videos.

#include "models/MediaInfo.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {

// "<application support>/outbox": where copies made for sending live.
QString outboxDir();

// A fresh outbox file name: the folder (made when missing), a random UUID and `extension`
// (".jpg", or empty for none). Nothing is written.
QString outboxPath(const QString &extension);

// Deletes the file when its canonical path lies inside the outbox folder (a copy made for
// sending). A user's own file elsewhere is never touched, whatever its path looks like. Errors
// are ignored.
QCoro::Task<> cleanOutbox(std::optional<QString> path);
// cleanOutbox of an attachment's file and its overlay picture.
QCoro::Task<> cleanAttachment(LocalAttachment attachment);

// A video larger than 3 MiB that is not already a shrunk copy (".qm720.mp4"); false when the
// size cannot be read.
bool needsVideoCompression(const LocalAttachment &attachment);
inline constexpr qint64 kCompressAbove = 3145728;

// The attachment to send. The desktop has no video encoder of its own, so it is the given
// attachment, reported as done.
QCoro::Task<LocalAttachment> compressVideo(LocalAttachment attachment, std::function<void(double)> progress);

// The extension of a file name with its dot, lower-cased: empty when the name has no dot, only a
// leading one, or an extension of more than 8 characters with its dot.
QString ext(const QString &name);
// The MIME type for a file name's extension, `fallback` for one the table does not know.
QString mimeFor(const QString &name, const QString &fallback = QStringLiteral("application/octet-stream"));
// The file's length in bytes; 0 when it cannot be read.
qint64 fileSize(const QString &path);
// "1023 B", "2 KB", "5.3 MB", "1.5 GB".
QString formatBytes(qint64 bytes);
// The pixel size from the image file's header, without decoding it; none when unreadable.
std::optional<QSize> imageSize(const QString &path);

// Decodes `source` (by content), turns it upright by its orientation tag, shrinks it so that its
// longer side is at most `maxSide` and writes it to `target` as JPEG at `quality`. False when the
// source does not decode or the target cannot be written. Pure: safe on any thread.
bool shrinkPhoto(const QString &source, const QString &target, int maxSide, int quality);

// A photo prepared for sending: a JPEG in the outbox, shrunk in a background worker; a source
// that does not decode goes as an unchanged copy (still named "photo.jpg"). Throws when no copy
// can be written.
QCoro::Task<LocalAttachment> preparePhoto(QString path, int maxSide = 1600, int quality = 80);
// A file from outside (dropped, pasted, shared): images other than GIF and SVG become prepared
// photos, GIFs photos as they are, "video/" types videos, everything else files; always a copy
// in the outbox, the source left where it is. Throws when the copy fails.
QCoro::Task<LocalAttachment> prepareShared(QString path, QString name, std::optional<QString> mime = std::nullopt);
// An unchanged copy of a picked file in the outbox, as `kind`, under `name` (the file's own name
// when empty). Throws when the copy fails.
LocalAttachment keepFile(const QString &path, const QString &kind, const QString &name = {});
// Pasted image bytes as a photo in the outbox: ".gif", ".png", ".webp" or else ".jpg" by the
// MIME type, named "keyboard" and that extension. Throws when the file cannot be written.
LocalAttachment keepKeyboardImage(const QByteArray &bytes, const QString &mime);

// The pickers, over the platform's file picker and camera (platform/FilePicker.h). Cancelled
// picks give nothing; failures of the picker or of the copy are thrown.
//
// Up to 10 pictures, prepared (GIFs kept as they are). A file that is no picture this computer
// can read refuses the whole pick (the copies made so far deleted) with a failure naming it.
QCoro::Task<QList<LocalAttachment>> pickGalleryPhotos();
QCoro::Task<std::optional<LocalAttachment>> takePhoto();
QCoro::Task<std::optional<LocalAttachment>> pickVideo(bool camera = false);
QCoro::Task<std::optional<LocalAttachment>> pickDocument();
// An audio file as a file; one whose name gives no audio type goes as "audio/mpeg".
QCoro::Task<std::optional<LocalAttachment>> pickSong();
// A profile picture (from the camera or the pictures): prepared at 1280 px and quality 88; the
// prepared file's path.
QCoro::Task<std::optional<QString>> pickAvatar(bool camera = false);
// One picture for a chat background: prepared at 1920 px and quality 88; the prepared file's
// path. A file that is no picture this computer can read is refused (its copy deleted) with a
// failure naming it.
QCoro::Task<std::optional<QString>> pickBackgroundPhoto();
// Up to 20 pictures, unchanged, as stickers.
QCoro::Task<QList<LocalAttachment>> pickStickerImages();
// Fresh outbox names for a voice note (".m4a") and a round video note (".mp4").
QString newVoicePath();
QString newQuickVideoPath();

} // namespace quillmar
