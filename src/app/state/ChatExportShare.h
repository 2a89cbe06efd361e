#pragma once
// A WhatsApp chat export found among shared files: the export read from its text file and the
// share's other files by lower-case name (the media the messages name).

#include "data/WaExport.h"
#include "state/ShareInbox.h"

#include <QHash>
#include <QCoro/QCoroTask>

#include <memory>

namespace quillmar {

class ChatExportShare {
public:
    ChatExportShare(WaExport chatExport, QHash<QString, SharedFile> files);
    virtual ~ChatExportShare() = default;

    // The first file of the share that is a readable export with at least one message, with
    // the share's other files; none when there is no such file. The files are read and parsed
    // off the UI thread.
    static QCoro::Task<std::shared_ptr<ChatExportShare>> from(IncomingShare share);
    // What `from` does with one file, on the calling thread: the export it holds, or none when
    // it is too large, unreadable, not an export or without messages.
    static std::optional<WaExport> readFile(const QString &path, const QString &name);

    const WaExport &chatExport() const { return m_export; }
    // Lower-case name to file; of two with one name the later in the share.
    const QHash<QString, SharedFile> &files() const { return m_files; }
    // Messages naming a file that the share does not hold.
    qint64 missingFiles() const { return m_missing; }
    // The shared file a message names, or none.
    std::optional<SharedFile> fileFor(const QString &name) const;

private:
    WaExport m_export;
    QHash<QString, SharedFile> m_files;
    qint64 m_missing = 0;
};

} // namespace quillmar
