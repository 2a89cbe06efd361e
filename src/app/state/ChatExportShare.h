#pragma once
// A WhatsApp chat export found among shared files: the export read from its text file and the
// share's other files by lower-case name (the media the messages name).

#include "data/WaExport.h"
#include "state/ShareInbox.h"

#include <QHash>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace quillmar {

class ChatExportShare {
public:
    // `folder`: the folder an archive was unpacked into, which goes with this share.
    ChatExportShare(WaExport chatExport, QHash<QString, SharedFile> files, std::optional<QString> folder = std::nullopt);
    ChatExportShare(const ChatExportShare &) = delete;
    ChatExportShare &operator=(const ChatExportShare &) = delete;
    virtual ~ChatExportShare();

    // The first file of the share that is a readable export with at least one message, with
    // the share's other files; none when there is no such file. A zip archive is unpacked and
    // searched the same way (its files are then the share's); one refused for a cap is passed
    // over and `notice` gets the text to show. Files are read, unpacked and parsed off the UI
    // thread.
    static QCoro::Task<std::shared_ptr<ChatExportShare>> from(IncomingShare share,
                                                              std::function<void(const QString &)> notice = {});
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
    // The folder of the unpacked archive, deleted with this share.
    const std::optional<QString> &folder() const { return m_folder; }

private:
    WaExport m_export;
    QHash<QString, SharedFile> m_files;
    qint64 m_missing = 0;
    std::optional<QString> m_folder;
};

} // namespace quillmar
