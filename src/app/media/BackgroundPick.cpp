/*
 * Lets the user pick one picture and prepares a copy of it in the outbox folder for use as a
 * background. The work runs on a pool thread in prepareBackgroundPhoto, which re-encodes the
 * picture when it can be decoded and otherwise copies the file under its own extension.
 */
#include "media/BackgroundPick.h"

#include "media/MediaTools.h"
#include "platform/FilePicker.h"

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

constexpr int kLongestSide = 1920;
constexpr int kQuality = 88;

QString freshName(const QString &extension)
{
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return QStringLiteral("pick-") + QString::number(micros) + extension;
}

} // namespace

QString prepareBackgroundPhoto(const QString &source, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("the outbox folder cannot be made");
    QImageReader reader(source);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty() && qint64(full.width()) * full.height() <= 100'000'000) {
        // Smaller pictures are not enlarged. A picture of 4000 × 3000 is read at 1920 × 1440, and
        // the limit works the same for upright ones because it applies to the longer side.
        if (std::max(full.width(), full.height()) > kLongestSide)
            reader.setScaledSize(full.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull()) {
            const QString path = QDir(folder).filePath(freshName(QStringLiteral(".jpg")));
            QSaveFile out(path);
            QImageWriter writer(&out, "jpeg");
            writer.setQuality(kQuality);
            if (out.open(QIODevice::WriteOnly) && writer.write(image) && out.commit())
                return path;
        }
    }
    // Not shrunk: the file as it is, under a name of its own.
    QString extension = QStringLiteral(".jpg");
    const qsizetype dot = source.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash: "/a.b/photo" keeps the default ".jpg", while
    // "/a/Photo.PNG" gives ".png".
    if (dot >= 0 && dot > source.lastIndexOf(QLatin1Char('/')))
        extension = source.mid(dot).toLower();
    const QString path = QDir(folder).filePath(freshName(extension));
    const QString part = path + QStringLiteral(".part");
    // Copying to a side name first means a half-written file never stands under the final name; on
    // failure the partial copy is removed before throwing.
    if (!QFile::copy(source, part) || !QFile::rename(part, path)) {
        QFile::remove(part);
        throw std::runtime_error("the picture cannot be read");
    }
    return path;
}

QCoro::Task<std::optional<QString>> pickBackgroundPhoto()
{
    const QStringList picked = co_await filePicker().pickImages(1);
    // An empty list means nothing was chosen, and it must be caught here because first() below
    // needs an element.
    if (picked.isEmpty())
        co_return std::nullopt;
    const QString folder = outboxDir();
    const QString prepared = co_await QtConcurrent::run(prepareBackgroundPhoto, picked.first(), folder);
    co_return prepared;
}

} // namespace quillmar
