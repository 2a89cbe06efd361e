/*
 * Lets the user pick a picture and leaves a newly named copy of it in the outbox folder. A
 * cancelled pick ends before any file is touched; otherwise prepareAvatar tries to decode and
 * re-encode the picture, and falls back to copying its bytes.
 */
#include "media/AvatarPick.h"

#include "media/MediaTools.h"
#include "platform/PicturePicker.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <chrono>
#include <stdexcept>

namespace quillmar {

namespace {

constexpr int kLongestSide = 1280;
constexpr int kQuality = 88;

QString freshPath(const QString &folder, const QString &extension)
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return QDir(folder).filePath(QStringLiteral("avatar-") + QString::number(micros) + extension);
}

QString prepareAvatar(const QString &source, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("the outbox folder cannot be made");
    QImageReader reader(source);
    // Applies the orientation stored in the file to the pixels, since the re-encoded copy does not
    // carry that tag.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Checked before decoding, so a huge picture goes to the plain copy instead of filling memory.
    // The product needs 64 bits: 50000 × 50000 would overflow an int.
    if (full.isValid() && !full.isEmpty() && qint64(full.width()) * full.height() <= 100'000'000) {
        if (std::max(full.width(), full.height()) > kLongestSide)
            reader.setScaledSize(full.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull()) {
            const QString path = freshPath(folder, QStringLiteral(".jpg"));
            QSaveFile out(path);
            QImageWriter writer(&out, "jpeg");
            writer.setQuality(kQuality);
            // Nothing appears under the final name until the commit succeeds; a failure at any of
            // the three steps falls through to the copy below.
            if (out.open(QIODevice::WriteOnly) && writer.write(image) && out.commit())
                return path;
        }
    }
    const QString path = freshPath(folder, QStringLiteral(".jpg"));
    const QString part = path + QStringLiteral(".part");
    if (!QFile::copy(source, part) || !QFile::rename(part, path)) {
        QFile::remove(part);
        throw std::runtime_error("the picture cannot be read");
    }
    return path;
}

} // namespace

QCoro::Task<std::optional<QString>> pickAvatar(bool)
{
    const std::optional<QString> picked = co_await picturePicker().pickImage();
    if (!picked)
        co_return std::nullopt;
    const QString folder = outboxDir();
    // Decoding and encoding run on a pool thread, so the calling thread stays free meanwhile.
    const QString prepared = co_await QtConcurrent::run(prepareAvatar, *picked, folder);
    co_return prepared;
}

} // namespace quillmar
