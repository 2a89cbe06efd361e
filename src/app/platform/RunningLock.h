#pragma once
// The single-copy lock over the application-support folder: "running.lock", held for the life
// of the process. A lock left behind by a copy that was killed does not count (the lock names
// its process, and a process that is gone holds nothing).

#include <QLockFile>
#include <QString>

#include <memory>

namespace quillmar {

class RunningLock {
public:
    static inline const QString kFileName = QStringLiteral("running.lock");

    enum class Outcome {
        Held,      // this process holds the lock now
        OtherCopy, // another running process holds it
        Failed,    // the folder or the file could not be used (see error())
    };

    // Tries once, without waiting.
    static std::unique_ptr<RunningLock> take(const QString &folder);

    Outcome outcome() const { return m_outcome; }
    // For Failed: what went wrong, for the user.
    const QString &error() const { return m_error; }
    QString path() const { return m_file.fileName(); }

    explicit RunningLock(const QString &path);

private:
    QLockFile m_file;
    Outcome m_outcome = Outcome::Failed;
    QString m_error;
};

} // namespace quillmar
