/*
 * Copies a message's media into a folder under Downloads and tells the user how it went.
 * saveToPhone looks for a source, first the local file, then the cached one, then a download;
 * saveNameFor proposes a name, and copyIntoFolder cleans it, finds a free form of it and copies.
 * saveAllToPhone runs the same path quietly for one message after another and sums up the results.
 * The widget is held through QPointer because it can go during a download: a single save then
 * still finishes without notices, while a series stops before its next message.
 */
#include "screens/chat/menu/SaveMedia.h"

#include "api/FailureText.h"
#include "media/MediaCache.h"
#include "platform/UrlLauncher.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace quillmar {

namespace {

constexpr std::chrono::milliseconds kNoticeTime{4000};

// The extension of `name` from its last "." (lower-cased, with the dot), or empty when there is
// none or the "." opens the name.
QString extensionOf(const QString &name)
{
    // "IMG.1.JPG" gives ".jpg"; ".hidden" has its dot at 0 and gives nothing.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot).toLower() : QString();
}

// Opens the folder in the system's file browser.
QCoro::Task<> showFolder(QString folder)
{
    // The coroutine keeps its own copy of `folder`, since it can outlast the callback that started
    // it.
    co_await urlLauncher().open(QUrl::fromLocalFile(folder));
}

// Filter for saving several messages. It is narrower than saveKindOf, which maps round notes and
// unknown kinds to file: those can be saved singly but are skipped in a series.
bool savable(const MediaInfo &media)
{
    return media.kind == QLatin1String("photo") || media.kind == QLatin1String("file")
        || (media.kind == QLatin1String("video") && !media.note);
}

} // namespace

QString saveKindName(SaveKind kind)
{
    switch (kind) {
    case SaveKind::photo:
        return QStringLiteral("photo");
    case SaveKind::video:
        return QStringLiteral("video");
    // Leaves the switch for the shared return, which also answers for a value outside the
    // enumerators. Without a default case, compilers can warn when a new kind isn't handled.
    case SaveKind::file:
        break;
    }
    return QStringLiteral("file");
}

SaveKind saveKindOf(const std::optional<MediaInfo> &media)
{
    if (!media)
        return SaveKind::file;
    if (media->kind == QLatin1String("photo"))
        return SaveKind::photo;
    if (media->kind == QLatin1String("video") && !media->note)
        return SaveKind::video;
    return SaveKind::file;
}

QString saveLabel(SaveKind)
{
    return QStringLiteral("Save to Downloads");
}

QString saveNameFor(const std::optional<MediaInfo> &media, SaveKind kind, const QString &sourcePath, const QDateTime &now)
{
    const QString name = media ? media->name.trimmed() : QString();
    // Returned as it stands, folder parts included; copyIntoFolder makes it plain later.
    if (kind == SaveKind::file && !name.isEmpty())
        return name;
    // The media's own name comes first and serves only for its extension. A nameless photo from
    // "/cache/ab12.PNG" saved at 14:07:09 gets a name ending in "_140709.png".
    const QString base = !name.isEmpty() ? name : sourcePath.mid(sourcePath.lastIndexOf(QLatin1Char('/')) + 1);
    QString extension = extensionOf(base);
    if (extension.isEmpty())
        extension = kind == SaveKind::photo ? QStringLiteral(".jpg") : QStringLiteral(".mp4");
    return QStringLiteral("Quillmar_") + now.toString(QStringLiteral("yyyyMMdd_HHmmss")) + extension;
}

std::optional<QString> plainFileName(const QString &name)
{
    // Both separators count on every platform. With neither, cut is -1 and the whole name stays.
    // "..\a/b:c.txt" is cut to "b:c.txt" and becomes "b_c.txt".
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString plain = name.mid(cut + 1);
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    for (QChar &c : plain)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            c = QLatin1Char('_');
    // Tested after the cut, because the cut can produce these: "photos/" leaves "" and "a/.."
    // leaves "..".
    if (plain.isEmpty() || plain == QLatin1String(".") || plain == QLatin1String(".."))
        return std::nullopt;
    return plain;
}

QString saveFolder()
{
    QString downloads = qEnvironmentVariable("QUILLMAR_DOWNLOADS");
    // A variable set to nothing counts as unset. If the system has no Downloads folder either, the
    // result is empty, and copyIntoFolder refuses that.
    if (downloads.isEmpty())
        downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        return {};
    return QDir(downloads).filePath(QStringLiteral("Quillmar"));
}

std::optional<QString> copyIntoFolder(const QString &source, const QString &folder, const QString &name)
{
    const std::optional<QString> plain = plainFileName(name);
    if (!plain || folder.isEmpty() || !QDir().mkpath(folder))
        return std::nullopt;
    const QDir target(folder);
    // The counter goes before the last extension only: "a.tar.gz" becomes "a.tar (2).gz". A
    // leading dot starts no extension, so ".env" becomes ".env (2)".
    const qsizetype dot = plain->lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? plain->left(dot) : *plain;
    const QString extension = dot > 0 ? plain->mid(dot) : QString();
    const auto taken = [](const QString &path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink(); // a dangling link is taken too
    };
    QString path = target.filePath(*plain);
    // Tries the plain name, then " (2)" up to " (9999)", and gives up when all are taken.
    for (int counter = 2; taken(path); ++counter) {
        if (counter > 9999)
            return std::nullopt;
        path = target.filePath(base + QStringLiteral(" (") + QString::number(counter) + QLatin1Char(')') + extension);
    }
    // Last check that the file lands directly in the folder, whatever the name turned into.
    if (QFileInfo(path).absoluteDir() != QDir(target.absolutePath()))
        return std::nullopt;
    // Through a temporary file renamed into place, and never onto a name that is taken.
    if (!QFile::copy(source, path))
        return std::nullopt;
    return path;
}

QCoro::Task<bool> saveToPhone(QWidget *context, MediaCache *cache, std::optional<QString> localPath,
                              std::optional<MediaInfo> media, std::optional<SaveKind> kind, bool quiet)
{
    QPointer<QWidget> place(context);
    // Silent in quiet mode or once the widget has gone. "Saving…" below bypasses it on purpose,
    // since a quiet save shows that one too.
    const auto say = [&place, quiet](const QString &text) {
        if (place && !quiet)
            widgets::say(place, text, kNoticeTime);
    };
    const SaveKind saveKind = kind ? *kind : saveKindOf(media);
    std::optional<QString> source;
    // A recorded path whose file has been removed falls through to the cache. A file that is
    // present is enough by itself, without media or cache.
    if (localPath && !localPath->isEmpty() && QFileInfo(*localPath).isFile())
        source = localPath;
    if (!source && media && cache) {
        // Asked before the cache lookup and the download, so lost media gets its own message and
        // no request.
        if (cache->isLost(*media)) {
            say(QStringLiteral("This ") + saveKindName(saveKind) + QStringLiteral(" is no longer available"));
            co_return false;
        }
        source = cache->cached(*media);
        if (!source) {
            if (place)
                widgets::say(place, QStringLiteral("Saving…"), kNoticeTime);
            const MediaInfo wanted = *media;
            try {
                source = co_await cache->get(wanted);
            } catch (const std::exception &) {
                source.reset(); // a failed download is no file
            }
        }
    }
    // Meeting point of all the source branches, failed downloads included. The file is checked
    // again because a path alone doesn't prove it is still there.
    if (!source || !QFileInfo(*source).isFile()) {
        say(unreachedFailureText(QStringLiteral("get it to save")));
        co_return false;
    }
    const QString folder = saveFolder();
    const std::optional<QString> saved = copyIntoFolder(*source, folder, saveNameFor(media, saveKind, *source));
    if (!saved) {
        say(QStringLiteral("Couldn't save it to Downloads"));
        co_return false;
    }
    if (place && !quiet) {
        // The button can be pressed after this coroutine has ended, so the callback carries its
        // own copy of the folder.
        widgets::NoticeAction show{QStringLiteral("Show"), [folder] {
                                       startDetached(showFolder(folder), QStringLiteral("saveToPhone.show"));
                                   }};
        // The name comes from the saved path, so the user sees the " (2)" form when one was
        // needed.
        widgets::say(place, QStringLiteral("Saved to Downloads › Quillmar › ") + QFileInfo(*saved).fileName(), kNoticeTime,
                     std::move(show));
    }
    co_return true;
}

QCoro::Task<> saveAllToPhone(QWidget *context, MediaCache *cache, QList<MessagePtr> messages)
{
    QPointer<QWidget> place(context);
    int saved = 0;
    for (const MessagePtr &message : messages) {
        if (!place)
            co_return;
        if (!message || !message->media || !savable(*message->media))
            continue;
        std::optional<QString> local;
        if (message->local)
            local = message->local->path;
        const std::optional<MediaInfo> media = message->media;
        // Waiting for each save lets the next see its file: two unnamed photos saved within the
        // same second get the same stamp, and the second takes " (2)".
        const bool ok = co_await saveToPhone(place, cache, local, media, std::nullopt, true);
        if (ok)
            ++saved;
    }
    if (!place)
        co_return;
    QString text;
    // The total is the number of messages passed in, skipped ones included: four files saved from
    // five messages, one of them plain text, read "Saved 4 of 5".
    if (saved == 0)
        text = QStringLiteral("Couldn't save them to Downloads");
    else if (saved < messages.size())
        text = QStringLiteral("Saved ") + QString::number(saved) + QStringLiteral(" of ") + QString::number(messages.size())
            + QStringLiteral(" to Downloads");
    else
        text = QStringLiteral("Saved ") + QString::number(saved) + QStringLiteral(" to Downloads");
    widgets::say(place, text, kNoticeTime);
}

} // namespace quillmar
