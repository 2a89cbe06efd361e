#include "platform/LinkHandOff.h"

#include "util/Log.h"

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QCoro/QCoroLocalSocket>

#include <memory>

namespace quillmar {

std::optional<QString> LinkHandOff::linkInArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QString trimmed = argument.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('-')))
            return trimmed;
    }
    return std::nullopt;
}

QString LinkHandOff::socketPath(const QString &folder)
{
    return QDir(folder).filePath(kSocketName);
}

LinkHandOff::LinkHandOff(QString folder, std::optional<QString> initial, QObject *parent)
    : LinkSource(parent), m_folder(std::move(folder)), m_initial(std::move(initial))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &LinkHandOff::accept);
}

bool LinkHandOff::listen()
{
    const QString path = socketPath(m_folder);
    QLocalServer::removeServer(path);
    if (m_server.listen(path))
        return true;
    logNote(QStringLiteral("links: links of other copies can't be received (%1)").arg(m_server.errorString()));
    return false;
}

void LinkHandOff::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        auto take = [this, socket, buffer, done] {
            if (*done)
                return;
            buffer->append(socket->read(kMaxLink + 1 - buffer->size()));
            const qsizetype end = buffer->indexOf('\n');
            const bool whole = end >= 0 || socket->state() != QLocalSocket::ConnectedState;
            if (!whole && buffer->size() <= kMaxLink)
                return;
            *done = true;
            if (buffer->size() <= kMaxLink || end >= 0) {
                const QString link = QString::fromUtf8(end >= 0 ? buffer->left(end) : *buffer).trimmed();
                Q_EMIT secondCopyStarted();
                if (!link.isEmpty()) {
                    logNote(QStringLiteral("links: a link came from another copy"));
                    Q_EMIT linkArrived(link);
                }
            }
            socket->disconnectFromServer();
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::readyRead, this, take);
        connect(socket, &QLocalSocket::disconnected, this, take);
        if (socket->bytesAvailable() > 0)
            take();
    }
}

QCoro::Task<bool> LinkHandOff::handOver(QString folder, QString link)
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
    const QByteArray line = link.toUtf8().left(kMaxLink) + '\n';
    socket.write(line);
    while (socket.bytesToWrite() > 0) {
        const std::optional<qint64> written = co_await qCoro(socket).waitForBytesWritten(kHandOverLimit);
        if (!written)
            co_return false;
    }
    socket.disconnectFromServer();
    co_return true;
}

} // namespace quillmar
