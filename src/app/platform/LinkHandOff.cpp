/*
 * Sorts the program's arguments into a link and files, and carries either from a second copy to
 * the running one over a local socket. On the sending side handOver and handOverFiles each build
 * one message and share send. On the receiving side listen opens the socket, and accept collects
 * the bytes of each connection, tells the two message forms apart and emits the signals. Paths
 * pass through checkedFiles at both ends, so the receiver doesn't rely on the sender's check.
 */
#include "platform/LinkHandOff.h"

#include "util/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QUrl>
#include <QPointer>
#include <QCoro/QCoroLocalSocket>

#include <memory>

namespace quillmar {

namespace {

// The absolute path of the file an argument names (a path or a "file:" URL), or none.
std::optional<QString> fileOf(const QString &argument)
{
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
        return std::nullopt;
    QString path = argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        path = url.toLocalFile();
    }
    // A relative path is resolved against this process's working directory, so it has to become
    // absolute before it goes to another copy.
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    return info.absoluteFilePath();
}

} // namespace

std::optional<QString> LinkHandOff::linkInArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QString trimmed = argument.trimmed();
        // Both forms are tried because a file's name may itself begin or end with a space. With
        // "--quiet", an existing "notes.txt" and " abc:1 ", the first two are skipped and "abc:1"
        // is returned.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('-')) || fileOf(argument) || fileOf(trimmed))
            continue;
        // A "file:" URL of nothing there is no link to open either.
        if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            continue;
        return trimmed;
    }
    return std::nullopt;
}

QStringList LinkHandOff::filesInArguments(const QStringList &arguments)
{
    QStringList files;
    for (const QString &argument : arguments)
        if (const std::optional<QString> path = fileOf(argument))
            files.append(*path);
    return checkedFiles(files);
}

QStringList LinkHandOff::checkedFiles(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths) {
        // Only accepted paths count towards the limit; refused ones and duplicates take no place.
        if (out.size() >= kMaxFiles)
            break;
        const QFileInfo info(path);
        // A line break separates paths in the files message, so a name containing one would arrive
        // as two paths.
        if (path.size() > kMaxPath || path.contains(u'\n') || !info.isAbsolute() || !info.isFile() || !info.isReadable())
            continue;
        // Duplicates are compared by absolute path without resolving symbolic links, so a file and
        // a link to it both stay.
        if (!out.contains(info.absoluteFilePath()))
            out.append(info.absoluteFilePath());
    }
    return out;
}

QString LinkHandOff::socketPath(const QString &folder)
{
    return QDir(folder).filePath(kSocketName);
}

LinkHandOff::LinkHandOff(QString folder, std::optional<QString> initial, QObject *parent)
    : LinkHandOff(std::move(folder), std::move(initial), QStringList(), parent)
{
}

LinkHandOff::LinkHandOff(QString folder, std::optional<QString> initial, QStringList initialFiles, QObject *parent)
    : LinkSource(parent), m_folder(std::move(folder)), m_initial(std::move(initial)),
      m_initialFiles(checkedFiles(initialFiles))
{
    // Must be set before listen(), because the access rights are applied when the socket is
    // created.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &LinkHandOff::accept);
}

bool LinkHandOff::listen()
{
    const QString path = socketPath(m_folder);
    // A socket file left behind would make listen() fail with an address-in-use error.
    QLocalServer::removeServer(path);
    if (m_server.listen(path))
        return true;
    logNote(QStringLiteral("links: links of other copies can't be received (%1)").arg(m_server.errorString()));
    return false;
}

void LinkHandOff::accept()
{
    // The longest files message: the header, kMaxFiles paths and the empty line.
    constexpr qint64 maxFilesMessage = 16 + kMaxFiles * (kMaxPath * 4 + 1) + 1;
    // Takes every waiting connection, each with its own buffer and flag.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // Shared pointers, because the lambda is copied into two connections and all copies must
        // see the same bytes and the same flag.
        auto buffer = std::make_shared<QByteArray>();
        // Keeps a message from being handled twice: the disconnect at the end of take can call
        // take again.
        auto done = std::make_shared<bool>(false);
        auto take = [this, socket, buffer, done] {
            if (*done)
                return;
            // Reads at most one byte past the limit, which bounds the memory used and still lets
            // the size checks below notice a message that is too long.
            buffer->append(socket->read(maxFilesMessage + 1 - buffer->size()));
            const bool closed = socket->state() != QLocalSocket::ConnectedState;
            const QByteArray header = kFilesHeader + '\n';
            const bool files = buffer->startsWith(header);
            // An empty buffer or one holding "\x01fi" could still become the header, so it waits;
            // "ab" can't and is read as a link.
            if (!files && !closed && header.startsWith(*buffer))
                return; // too little yet to tell the two forms apart
            if (files) {
                // The search starts at the header's own line break, so a message without paths is
                // recognised as complete too. For the single path "/a", end is 9 and the body is 9
                // - 7 + 1 = 3 bytes, "/a" and its line break.
                const qsizetype end = buffer->indexOf("\n\n", header.size() - 1);
                if (end < 0 && !closed && buffer->size() <= maxFilesMessage)
                    return;
                *done = true;
                // An overlong message without its empty line is dropped with no signal. If the
                // sender closed early, what did arrive is used.
                if (end >= 0 || buffer->size() <= maxFilesMessage) {
                    const QByteArray body = buffer->mid(header.size(), end >= 0 ? end - header.size() + 1 : -1);
                    QStringList paths;
                    for (const QByteArray &line : body.split('\n'))
                        if (!line.isEmpty())
                            paths.append(QString::fromUtf8(line));
                    // Cutting the list before the check bounds the file system lookups one message
                    // can cause.
                    const QStringList checked = checkedFiles(paths.mid(0, kMaxFiles));
                    // Emitted even when no path passes the check, so the running copy still learns
                    // of the second start.
                    Q_EMIT secondCopyStarted();
                    if (!checked.isEmpty()) {
                        logNote(QStringLiteral("links: %1 file(s) came from another copy").arg(checked.size()));
                        Q_EMIT filesArrived(checked);
                    }
                }
            } else {
                const qsizetype end = buffer->indexOf('\n');
                const bool whole = end >= 0 || closed;
                if (!whole && buffer->size() <= kMaxLink)
                    return;
                *done = true;
                // The limit leaves out the line break: one at index 8192 is accepted, one at 8193
                // is not. A connection closed without a byte counts as an empty link.
                if (end >= 0 ? end <= kMaxLink : buffer->size() <= kMaxLink) {
                    const QString link = QString::fromUtf8(end >= 0 ? buffer->left(end) : *buffer).trimmed();
                    Q_EMIT secondCopyStarted();
                    if (!link.isEmpty()) {
                        logNote(QStringLiteral("links: a link came from another copy"));
                        Q_EMIT linkArrived(link);
                    }
                }
            }
            socket->disconnectFromServer();
            // Deleted later because take may be running inside a signal of this very socket.
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        connect(socket, &QLocalSocket::disconnected, this, take);
        // Bytes that came before the connections above were made may bring no further readyRead.
        if (socket->bytesAvailable() > 0)
            take();
    }
}

// The parameters are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<bool> LinkHandOff::send(QString folder, QByteArray message)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(folder));
    // A socket nobody listens on fails at once.
    if (socket.state() == QLocalSocket::UnconnectedState)
        co_return false;
    if (socket.state() != QLocalSocket::ConnectedState) {
        const bool connected = co_await qCoro(socket).waitForConnected(kHandOverLimit);
        if (!connected)
            co_return false;
    }
    socket.write(message);
    // write() only queues the bytes, so they are waited for before the socket goes. The time limit
    // applies to each wait, not to the whole transfer.
    while (socket.bytesToWrite() > 0) {
        const std::optional<qint64> written = co_await qCoro(socket).waitForBytesWritten(kHandOverLimit);
        if (!written)
            co_return false;
    }
    socket.disconnectFromServer();
    // The receiver sends no answer: true means the bytes were written, not that the link or files
    // were accepted.
    co_return true;
}

QCoro::Task<bool> LinkHandOff::handOver(QString folder, QString link)
{
    // The cut at kMaxLink bytes puts the line break at index 8192 at the latest, the last place
    // accept takes it.
    co_return co_await send(std::move(folder), link.toUtf8().left(kMaxLink) + '\n');
}

QCoro::Task<bool> LinkHandOff::handOverFiles(QString folder, QStringList paths)
{
    QByteArray message = kFilesHeader + '\n';
    for (const QString &path : checkedFiles(paths))
        message += path.toUtf8() + '\n';
    // With no valid path the message is just the header and this empty line, which still brings
    // the running copy a secondCopyStarted.
    message += '\n';
    co_return co_await send(std::move(folder), std::move(message));
}

} // namespace quillmar
