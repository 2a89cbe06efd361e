#include "platform/ShareCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace quillmar {

namespace {

// The types the share sheet is handed, in this order, with their extensions.
constexpr std::array<std::pair<const char *, const char *>, 11> kTypes{{
    {"image/jpeg", "jpg"},
    {"image/jpg", "jpg"},
    {"image/png", "png"},
    {"image/webp", "webp"},
    {"image/gif", "gif"},
    {"image/heic", "heic"},
    {"video/mp4", "mp4"},
    {"video/quicktime", "mov"},
    {"video/webm", "webm"},
    {"video/3gpp", "3gp"},
    {"video/x-matroska", "mkv"},
}};

QString extensionOf(const QString &name)
{
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? last.mid(dot + 1).toLower() : QString();
}

constexpr qint64 kKeep = 86400; // seconds a copy is kept

} // namespace

ShareType shareTypeFor(const QString &name, const QString &mime, bool video)
{
    const QString type = mime.toLower();
    for (const auto &[known, extension] : kTypes)
        if (type == QLatin1String(known))
            return {type, QString::fromLatin1(extension)};
    const QString extension = extensionOf(name);
    if (!extension.isEmpty())
        for (const auto &[known, ext] : kTypes)
            if (extension == QLatin1String(ext))
                return {QString::fromLatin1(known), extension};
    return video ? ShareType{QStringLiteral("video/mp4"), QStringLiteral("mp4")}
                 : ShareType{QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
}

QString shareFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString folder = QDir(cache).filePath(QStringLiteral("shared_out"));
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(folder); // a link is removed itself, never what it points at
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        return {};
    const QFileInfo made(folder);
    if (made.isSymLink() || !made.isDir())
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

void sweepShareFolder(const QString &folder, const QDateTime &now)
{
    const QFileInfo here(folder);
    if (folder.isEmpty() || here.isSymLink() || !here.isDir())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Checked again on the entry itself: a link is never followed, whatever the listing says.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (entry.lastModified().secsTo(now) > kKeep)
            QFile::remove(entry.filePath());
    }
}

std::optional<ShareableCopy> shareableCopy(const QString &file, const std::optional<MediaInfo> &media, bool video,
                                           const QDateTime &now)
{
    const QString name = media && !media->name.isEmpty() ? media->name : file;
    const ShareType type = shareTypeFor(name, media ? media->mime : QString(), video);
    const QString folder = shareFolder();
    if (folder.isEmpty())
        return std::nullopt;
    sweepShareFolder(folder, now);
    const QString target = folder + QStringLiteral("/Quillmar_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                           QLatin1Char('.') + type.extension;
    // A copy made in the same second is replaced; anything else in its place is left alone.
    const QFileInfo there(target);
    if (there.isSymLink() || (there.exists() && !there.isFile()))
        return std::nullopt;
    if (there.exists())
        QFile::remove(target);
    if (!QFile::copy(file, target))
        return std::nullopt;
    return ShareableCopy{type.mime, target};
}

} // namespace quillmar
