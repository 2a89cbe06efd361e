#include "media/MediaTools.h"

#include "config/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillmar {

QString outboxDir()
{
    return QDir(appSupportDir()).filePath(QStringLiteral("outbox"));
}

QCoro::Task<> cleanOutbox(std::optional<QString> path)
{
    if (!path || path->isEmpty())
        co_return;
    const QFileInfo file(*path);
    const QString canonical = file.canonicalFilePath(); // empty when it does not exist
    const QString folder = QFileInfo(outboxDir()).canonicalFilePath();
    if (canonical.isEmpty() || folder.isEmpty() || !file.isFile())
        co_return;
    if (!canonical.startsWith(folder + QLatin1Char('/')))
        co_return;
    QFile::remove(canonical);
}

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

} // namespace quillmar
