#include "platform/DesktopShareSource.h"

#include "platform/LinkHandOff.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace quillmar {

DesktopShareSource::DesktopShareSource(LinkHandOff &links, QObject *parent) : QObject(parent)
{
    connect(&links, &LinkHandOff::filesArrived, this, [](const QStringList &paths) { publish(paths); });
    if (!links.initialFiles().isEmpty())
        publish(links.initialFiles());
}

IncomingShare DesktopShareSource::shareOf(const QStringList &paths)
{
    IncomingShare share;
    const QMimeDatabase types;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        SharedFile file;
        file.path = info.absoluteFilePath();
        file.name = info.fileName();
        file.mime = types.mimeTypeForFile(info).name();
        file.size = info.size();
        share.files.append(file);
    }
    return share;
}

void DesktopShareSource::publish(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    ShareInbox::instance().pending.set(shareOf(paths));
}

} // namespace quillmar
