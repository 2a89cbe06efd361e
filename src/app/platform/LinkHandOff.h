#pragma once
// Links for the running copy of the program. The first copy takes the link from its command line
// and listens on a local socket in the application-support folder; a second copy, which may not
// run, hands its link over that socket and ends. Only the user's own processes can connect.
// A connection carries one link: its text up to the first line break, at most kMaxLink bytes;
// an empty line only asks the running copy to come to the front. Files the second copy was asked
// to open ("Open with") travel in a second form: the line kFilesHeader, then one absolute path a
// line, then an empty line; the running copy checks each path again.

#include "platform/LinkSource.h"

#include <QLocalServer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace quillmar {

class LinkHandOff : public LinkSource {
    Q_OBJECT
public:
    static inline const QString kSocketName = QStringLiteral("links.socket");
    static constexpr qint64 kMaxLink = 8192;
    static constexpr std::chrono::milliseconds kHandOverLimit{3000};
    static constexpr qsizetype kMaxFiles = 100;
    static constexpr qint64 kMaxPath = 4096;
    static inline const QByteArray kFilesHeader = QByteArrayLiteral("\x01files");

    // The link among the program's arguments (those after the program's name): the first that
    // is no option and names no file. None when there is none.
    static std::optional<QString> linkInArguments(const QStringList &arguments);
    // The files among the arguments: those naming an existing file, or "file:" URLs of one, as
    // absolute paths, at most kMaxFiles.
    static QStringList filesInArguments(const QStringList &arguments);
    // The paths that may be opened: absolute, a regular readable file, at most kMaxFiles.
    static QStringList checkedFiles(const QStringList &paths);
    static QString socketPath(const QString &folder);

    LinkHandOff(QString folder, std::optional<QString> initial, QObject *parent = nullptr);
    LinkHandOff(QString folder, std::optional<QString> initial, QStringList initialFiles, QObject *parent = nullptr);
    // Listens for links of later copies; the socket left by a copy that ended is replaced (the
    // caller holds the single-copy lock). False when the socket can't be made.
    bool listen();

    std::optional<QString> initialLink() const override { return m_initial; }
    // The files on this copy's command line, checked.
    const QStringList &initialFiles() const { return m_initialFiles; }

    // From a second copy: hands the link (or, with an empty one, only the wish to be seen) to
    // the running one. True when it was delivered.
    static QCoro::Task<bool> handOver(QString folder, QString link);
    // From a second copy: hands the files (absolute paths) to the running one.
    static QCoro::Task<bool> handOverFiles(QString folder, QStringList paths);

Q_SIGNALS:
    // A second copy was started: the running one should come to the front.
    void secondCopyStarted();
    // A second copy was asked to open these files (checked, at least one).
    void filesArrived(const QStringList &paths);

private:
    void accept();
    static QCoro::Task<bool> send(QString folder, QByteArray message);

    QString m_folder;
    std::optional<QString> m_initial;
    QStringList m_initialFiles;
    QLocalServer m_server;
};

} // namespace quillmar
