/*
 * Sorts chat messages by whether the voice player can take them and turns a playable one into a
 * path on disk. playKindOf settles the kind, asking isPlayableAudio about plain files, and
 * playablePath uses that answer again to choose the extension of a copy. Nothing here keeps state
 * between calls except the copies left on disk, which later calls find by name and reuse.
 */
#include "media/PlayQueue.h"

#include "media/MediaCache.h"

#include <QFile>
#include <QFileInfo>

namespace quillmar {

QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name ending in its dot counts as having no extension: in "song." the dot is at 4 and the
    // size is 5. ".mp3" does give "mp3".
    if (dot < 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1).toLower();
}

bool isPlayableAudio(const QString &mime, const QString &fileName)
{
    const QString extension = extensionOf(fileName);
    // Tested before the "audio/" prefix, which "audio/x-ms-wma" would pass. Either sign is enough,
    // so "a.wma" sent as "audio/mpeg" is refused too.
    if (extension == QLatin1String("wma") || mime == QLatin1String("audio/x-ms-wma"))
        return false;
    if (mime.startsWith(QLatin1String("audio/")))
        return true;
    return kPlayableExtensions.contains(extension);
}

std::optional<PlayKind> playKindOf(const ChatMessage &message)
{
    if (message.deleted || (!message.media && !message.local) || message.isQuickVideo())
        return std::nullopt;
    // The media's kind wins, then the local attachment's, and the message's own kind stands only
    // when both are absent or empty.
    QString kind = message.kind;
    if (message.media && !message.media->kind.isEmpty())
        kind = message.media->kind;
    else if (message.local && !message.local->kind.isEmpty())
        kind = message.local->kind;
    if (kind == QLatin1String("voice"))
        return PlayKind::voice;
    if (kind != QLatin1String("file"))
        return std::nullopt;
    // Unlike the kind, type and name come from the media whenever there is one, even if they are
    // empty there.
    const QString mime = message.media ? message.media->mime : message.local ? message.local->mime : QString();
    const QString name = message.media ? message.media->name : message.local ? message.local->name : QString();
    if (isPlayableAudio(mime, name))
        return PlayKind::audio;
    return std::nullopt;
}

QString playKeyOf(const ChatMessage &message)
{
    if (message.media)
        return message.media->id;
    if (message.local)
        return message.local->path;
    return message.clientMsgId;
}

QCoro::Task<std::optional<QString>> playablePath(ChatMessage message, MediaCache &cache)
{
    QString path;
    if (message.local && !message.local->path.isEmpty() && QFileInfo(message.local->path).isFile()) {
        path = message.local->path;
    } else if (message.media) {
        const std::optional<QString> file = co_await cache.get(*message.media);
        if (!file)
            co_return std::nullopt;
        path = *file;
    } else {
        co_return std::nullopt;
    }

    // Only the last path segment is looked at, so a dot in a folder name does not pass for an
    // extension: "/a.b/clip" goes on to the copy step.
    if (path.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')))
        co_return path;
    QString extension;
    if (playKindOf(message) == PlayKind::voice) {
        extension = QStringLiteral("m4a");
    } else {
        const QString name = message.media ? message.media->name : message.local ? message.local->name : QString();
        // Only an extension the player knows: a name from a message never picks what the copy
        // is called beyond that.
        if (kPlayableExtensions.contains(extensionOf(name)))
            extension = extensionOf(name);
    }
    if (extension.isEmpty())
        co_return path;
    const QString copy = path + QLatin1Char('.') + extension;
    // A copy from an earlier call is handed out as it is, without comparing it with the source.
    if (QFileInfo::exists(copy))
        co_return copy;
    // Through a temporary name, so the copy's name only ever holds a whole file.
    const QString part = copy + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a part left by an interrupted call would make each
    // later copy fail.
    QFile::remove(part);
    if (!QFile::copy(path, part))
        co_return path;
    if (!QFile::rename(part, copy)) {
        QFile::remove(part);
        co_return path;
    }
    co_return copy;
}

} // namespace quillmar
