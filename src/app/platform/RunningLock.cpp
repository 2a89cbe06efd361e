#include "platform/RunningLock.h"

#include <QDir>
#include <QFileInfo>

namespace quillmar {

RunningLock::RunningLock(const QString &path) : m_file(path)
{
    // A lock is taken from its holder only when that process is gone, never by age.
    m_file.setStaleLockTime(0);
}

std::unique_ptr<RunningLock> RunningLock::take(const QString &folder)
{
    auto lock = std::make_unique<RunningLock>(QDir(folder).filePath(kFileName));
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        lock->m_error = QStringLiteral("The folder %1 can't be created.").arg(QDir::toNativeSeparators(folder));
        return lock;
    }
    if (lock->m_file.tryLock(0)) {
        lock->m_outcome = Outcome::Held;
        return lock;
    }
    switch (lock->m_file.error()) {
    case QLockFile::LockFailedError:
        lock->m_outcome = Outcome::OtherCopy;
        break;
    case QLockFile::PermissionError:
        lock->m_error = QStringLiteral("The folder %1 is not writable.").arg(QDir::toNativeSeparators(folder));
        break;
    default:
        lock->m_error = QStringLiteral("The file %1 can't be written (is the disk full?).")
                            .arg(QDir::toNativeSeparators(lock->path()));
        break;
    }
    return lock;
}

} // namespace quillmar
