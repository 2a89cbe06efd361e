/*
 * Guards and cleans the imports folder and hands archives to the codecs module for unpacking. A
 * missing module becomes an ordinary refusal, so callers of unpack() handle one result type.
 */
#include "state/ExportArchive.h"

#include "config/AppConfig.h"
#include "platform/Codecs.h"
#include "util/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillmar::exportarchive {

QString importsDir()
{
    return QDir(appSupportDir()).filePath(QStringLiteral("imports"));
}

bool isArchive(const SharedFile &file)
{
    const QString mime = file.mime.value_or(QString());
    return file.name.toLower().endsWith(QLatin1String(".zip")) || mime == QLatin1String("application/zip") ||
           mime == QLatin1String("application/x-zip-compressed");
}

Outcome unpack(const QString &path, const Limits &limits)
{
    try {
        return codecs().unpackArchive(path, limits);
    } catch (const CodecsMissing &missing) {
        // The module's own message goes to the log; the outcome carries a text fit to show.
        logNote(QString::fromStdString(missing.what()));
        return {std::nullopt, QStringLiteral("Archives can't be opened: a part of the app is missing.")};
    }
}

void removeFolder(const QString &folder)
{
    // Both paths are resolved first, so links and ".." can't disguise where the folder lies. A
    // path that doesn't exist resolves to empty and stops here.
    const QString root = QFileInfo(importsDir()).canonicalFilePath();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + u'/'))
        return;
    QDir(canonical).removeRecursively();
}

void removeLeftovers()
{
    QDir imports(importsDir());
    if (!imports.exists())
        return;
    for (const QString &name : imports.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // isDir() follows links, so a link to a folder is removed as a file and its target stays.
        const QFileInfo info(imports.filePath(name));
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

} // namespace quillmar::exportarchive
