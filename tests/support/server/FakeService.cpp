/*
 * Plays scripted HTTP replies on a loopback port and hands WebSocket upgrades to a
 * QWebSocketServer. Bytes collect per connection in onReadable, which parses them step by step and
 * gives each finished request to serve; serve picks a reply and passes it through answer, which
 * may delay it, to writeReply. A connection's busy flag is set before serve and cleared once a
 * reply that keeps the connection open has been written, so requests sent back to back are
 * answered in order. Replies that end or cut the connection leave it set.
 */
#include "support/server/FakeService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace quillmar::test {

// ---- FakeRequest / FakeReply -----------------------------------------------------------------

QString FakeRequest::route() const
{
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    return query < 0 ? path : path.left(query);
}

// Compares names without regard to case and returns the first match, so a repeated header gives
// its earliest value.
std::optional<QByteArray> FakeRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Lower-cased and in order of arrival, with repeated headers listed as often as they came.
QList<QByteArray> FakeRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers)
        names.append(header.first.toLower());
    return names;
}

// The brackets let a bare value parse as a one-element array: 5 becomes [5] and gives 5. An empty
// body gives [] and "1,2" gives two elements, so both are Undefined, as is a body that was too
// long to keep.
QJsonValue FakeRequest::json() const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + body + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue::Undefined;
    return document.array().first();
}

FakeReply FakeReply::json(const QJsonValue &value, int status)
{
    // The same wrapping the other way round: a string x is written as ["x"], and cutting the first
    // and last byte leaves "x".
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return FakeReply{.status = status, .body = text.mid(1, text.size() - 2),
                     .headers = {{"Content-Type", "application/json"}}};
}

FakeReply FakeReply::error(int status, const QString &code, const std::optional<QString> &detail)
{
    QJsonObject body{{QStringLiteral("error"), code}};
    // An empty detail is still written; only an absent one leaves the key out.
    if (detail)
        body.insert(QStringLiteral("detail"), *detail);
    return json(body, status);
}

FakeReply FakeReply::raw(int status, QByteArray body, QByteArray contentType)
{
    return FakeReply{.status = status, .body = std::move(body), .headers = {{"Content-Type", std::move(contentType)}}};
}

// ---- connections -----------------------------------------------------------------------------

struct FakeService::Connection {
    // Bytes read but not yet parsed; they may already hold the start of the next request.
    QByteArray buffer;
    bool routed = false;   // decided between HTTP and WebSocket
    bool inBody = false;
    bool chunked = false;
    qint64 remaining = 0;  // body bytes still to come (of the current chunk when chunked)
    bool busy = false;     // a reply is being written; later requests wait
    FakeRequest request;
    std::unique_ptr<QCryptographicHash> hash;
    // Copied from the service at each request's head, so a changed limit applies from the next
    // request on.
    qint64 keptLimit = kKeptBodyLimit;

    // Hash and length cover the whole body even when its bytes are not kept. With a limit of 10
    // and two pieces of 6, the second brings the body to 12: it is emptied, bodyKept turns false
    // and bodyLength still says 12. A body of exactly the limit is kept.
    void takeBody(const QByteArray &bytes)
    {
        hash->addData(bytes);
        request.bodyLength += bytes.size();
        if (request.bodyKept) {
            request.body.append(bytes);
            if (request.body.size() > keptLimit) {
                request.body.clear();
                request.body.squeeze();
                request.bodyKept = false;
            }
        }
    }
};

FakeService::FakeService(QObject *parent) : FakeService(0, parent)
{
    // Without a fixed port a failure to listen ends the process; the constructor that takes a port
    // leaves that check to its caller.
    if (!m_server.isListening())
        qFatal("fake service: cannot listen on 127.0.0.1");
}

FakeService::FakeService(quint16 port, QObject *parent)
    : QObject(parent), m_wsServer(new QWebSocketServer(QStringLiteral("fake"), QWebSocketServer::NonSecureMode, this))
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeService::onNewConnection);
    connect(m_wsServer, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket *socket = m_wsServer->nextPendingConnection()) {
            socket->setParent(this);
            m_webSockets.append(socket);
            m_webSocketMessages.insert(socket, {});
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &message) {
                if (m_recording)
                    m_webSocketMessages[socket].append(message);
                Q_EMIT webSocketMessage(socket, message);
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                // While recording, a closed socket and its messages stay listed so that a test can
                // still read them; otherwise they go at once.
                if (m_recording)
                    return;
                m_webSockets.removeOne(socket);
                m_webSocketMessages.remove(socket);
                socket->deleteLater();
            });
            Q_EMIT webSocketConnected(socket);
        }
    });
    m_server.listen(QHostAddress::LocalHost, port);
}

FakeService::~FakeService()
{
    // The sockets are children and close after the members are gone: nothing of theirs may
    // reach this object then.
    for (QWebSocket *socket : std::as_const(m_webSockets))
        disconnect(socket, nullptr, this, nullptr);
    for (QTcpSocket *socket : m_connections.keys())
        disconnect(socket, nullptr, this, nullptr);
}

quint16 FakeService::port() const
{
    return m_server.serverPort();
}

QString FakeService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// A second call for the same method and route replaces the first. The route is matched without its
// query, because serve looks it up by FakeRequest::route().
void FakeService::on(const QByteArray &method, const QString &route, Handler handler)
{
    m_handlers[{method, route}] = std::move(handler);
}

void FakeService::on(const QByteArray &method, const QString &route, FakeReply reply)
{
    on(method, route, [reply](const FakeRequest &) { return reply; });
}

// Queues a reply that is used up by one request. Queued replies go out in order and before the one
// set by on(): once with 500 and on with 200 gives 500, then 200 from there on.
void FakeService::once(const QByteArray &method, const QString &route, FakeReply reply)
{
    m_once[{method, route}].push_back(std::move(reply));
}

QList<FakeRequest> FakeService::requestsTo(const QString &route) const
{
    QList<FakeRequest> found;
    for (const FakeRequest &request : m_requests) {
        if (request.route() == route)
            found.append(request);
    }
    return found;
}

// Waits until count requests have been recorded in total, whatever their route, and not count new
// ones. It runs the event loop itself, because this service reads its sockets in the same loop.
// Requests are added only while recording, so with that off the wait can run into its limit.
bool FakeService::waitForRequests(qsizetype count, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (m_requests.size() < count) {
        if (clock.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void FakeService::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_connections.insert(socket, std::make_shared<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

// Runs again whenever bytes arrive and goes on from the state kept in Connection; a return in the
// middle means that more bytes are needed.
void FakeService::onReadable(QTcpSocket *socket)
{
    // Held here: answering may close the socket, which drops the connection from the table.
    const std::shared_ptr<Connection> c = m_connections.value(socket);
    // A socket that was handed over or has disconnected is no longer in the table.
    if (!c)
        return;
    if (!c->routed) {
        // Peek at the request line: the WebSocket server must read the upgrade request itself.
        const QByteArray start = socket->peek(256);
        const qsizetype lineEnd = start.indexOf("\r\n");
        // The decision waits for a whole first line, but for no more than 256 bytes. It is made
        // once per connection, so a later request on the same one is not considered for an
        // upgrade.
        if (lineEnd < 0 && start.size() < 256)
            return;
        c->routed = true;
        const QByteArray line = start.left(lineEnd);
        const QList<QByteArray> parts = line.split(' ');
        // QUrl cuts off the query, so "/v1/ws?x=1" matches too. With upgrades turned off, the
        // request is handled as plain HTTP.
        if (m_upgradeWebSockets && parts.size() >= 2 && parts[0] == "GET" && QUrl(QString::fromLatin1(parts[1])).path() == QLatin1String("/v1/ws")) {
            // Let go of completely before the handover: a readyRead still connected here would
            // take bytes meant for the WebSocket server.
            disconnect(socket, nullptr, this, nullptr);
            m_connections.remove(socket);
            socket->setParent(nullptr);
            m_wsServer->handleConnection(socket);
            return;
        }
    }
    // Read even while a reply is being written; the bytes wait in the buffer until writeReply's
    // finish calls this method again.
    c->buffer.append(socket->readAll());

    while (!c->busy) {
        if (!c->inBody) {
            const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
            if (headEnd < 0 && c->buffer.size() > kHeadLimit) {
                // A head that never ends: refused, and nothing more is read from this peer.
                c->busy = true;
                c->buffer.clear();
                FakeReply refused = FakeReply::error(431, QStringLiteral("bad_request"));
                refused.noContentLength = true;
                writeReply(socket, refused);
                return;
            }
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = c->buffer.left(headEnd).split('\n');
            // The four bytes of the blank line go as well, so the buffer now starts with the body.
            c->buffer.remove(0, headEnd + 4);
            c->request = FakeRequest{};
            c->request.peer = socket->peerAddress();
            c->hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
            c->keptLimit = m_keptBodyLimit;
            // value() gives an empty string for a missing part, so a broken request line leaves
            // method or path empty.
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            c->request.method = requestLine.value(0);
            c->request.path = QString::fromLatin1(requestLine.value(1));
            c->remaining = 0;
            c->chunked = false;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray header = lines[i].trimmed();
                const qsizetype colon = header.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = header.left(colon).trimmed();
                const QByteArray value = header.mid(colon + 1).trimmed();
                c->request.headers.append({name, value});
                // Without this header remaining stays 0, and the request is complete as soon as
                // its head is.
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    c->remaining = value.toLongLong();
                if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
                    c->chunked = true;
            }
            c->inBody = true;
            // Overrides a Content-Length that was sent as well.
            if (c->chunked)
                c->remaining = -1; // a chunk-size line comes next
        }
        if (c->chunked) {
            while (true) {
                // Below 0 a size line is due, above 0 chunk bytes are still to come, and 0 means
                // that only the CRLF after the chunk is missing. "5\r\nhello\r\n" takes it from -1
                // to 5, to 0 and back to -1. A return at any of these points resumes correctly.
                if (c->remaining < 0) {
                    const qsizetype lineEnd = c->buffer.indexOf("\r\n");
                    if (lineEnd < 0)
                        return;
                    bool ok = false;
                    // The size is hexadecimal, so 1a means 26 bytes; anything after a semicolon is
                    // an extension and is ignored.
                    c->remaining = c->buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
                    c->buffer.remove(0, lineEnd + 2);
                    if (c->remaining == 0) {
                        const qsizetype trailerEnd = c->buffer.indexOf("\r\n");
                        if (trailerEnd >= 0)
                            c->buffer.remove(0, trailerEnd + 2);
                        break;
                    }
                }
                const qint64 take = std::min<qint64>(c->remaining, c->buffer.size());
                c->takeBody(c->buffer.left(take));
                c->buffer.remove(0, take);
                c->remaining -= take;
                if (c->remaining > 0)
                    return;
                if (c->buffer.size() < 2)
                    return; // wait for the CRLF after the chunk
                c->buffer.remove(0, 2);
                c->remaining = -1;
            }
        } else {
            // Takes no more than this body needs; what is left in the buffer belongs to the next
            // request.
            const qint64 take = std::min<qint64>(c->remaining, c->buffer.size());
            if (take > 0) {
                c->takeBody(c->buffer.left(take));
                c->buffer.remove(0, take);
                c->remaining -= take;
            }
            if (c->remaining > 0)
                return;
        }
        c->inBody = false;
        c->request.bodySha256 = c->hash->result().toHex();
        // Set before serve, because a short reply may be written within the call and clear it
        // again. The loop then goes straight on to the next buffered request.
        c->busy = true;
        serve(socket, std::move(c->request));
    }
}

namespace {

// One watch for the whole process, shared by all services; it is empty until set.
std::function<void(const FakeRequest &)> &localFileWatch()
{
    static std::function<void(const FakeRequest &)> watch;
    return watch;
}

} // namespace

// Tells whether a request path looks like a path on this machine: an existing file, or anything
// below the temporary folder or QUILLMAR_HOME. Percent escapes are decoded first.
bool FakeService::namesLocalFile(const QString &route)
{
    const QString path = QUrl::fromPercentEncoding(route.toUtf8());
    if (!path.startsWith(QLatin1Char('/')) || path == QLatin1String("/"))
        return false;
    const auto inside = [&path](const QString &folder) {
        // The added slash keeps "/tmp" from matching "/tmpx/a". An empty folder, as when
        // QUILLMAR_HOME is unset, and the root are ruled out, since every path would lie below
        // them.
        return !folder.isEmpty() && folder != QLatin1String("/") && path.startsWith(folder + QLatin1Char('/'));
    };
    const QString home = QString::fromLocal8Bit(qgetenv("QUILLMAR_HOME"));
    return QFileInfo(path).isFile() || inside(QDir::tempPath()) || inside(QDir::cleanPath(home));
}

void FakeService::setLocalFileWatch(std::function<void(const FakeRequest &)> watch)
{
    localFileWatch() = std::move(watch);
}

void FakeService::serve(QTcpSocket *socket, FakeRequest request)
{
    if (localFileWatch() && namesLocalFile(request.route()))
        localFileWatch()(request);
    // Recorded and signalled before a reply is chosen, so a handler already finds its own request
    // in the list, and a slot can still script the reply.
    if (m_recording)
        m_requests.append(request);
    Q_EMIT requestReceived(request);

    const std::pair<QByteArray, QString> key{request.method, request.route()};
    FakeReply reply;
    // A queued reply comes first, then the handler for the route, then m_otherwise, and last a
    // 404.
    if (auto once = m_once.find(key); once != m_once.end() && !once->second.empty()) {
        reply = std::move(once->second.front());
        once->second.pop_front();
    } else if (auto handler = m_handlers.find(key); handler != m_handlers.end()) {
        reply = handler->second(request);
    } else if (m_otherwise) {
        QPointer<QTcpSocket> guard(socket);
        // Shared between copies of the callback, so only the first answer counts however often it
        // is called. Until then the connection stays busy.
        auto answered = std::make_shared<bool>(false);
        m_otherwise(request, [this, guard, answered](FakeReply later) {
            if (std::exchange(*answered, true))
                return;
            if (guard)
                answer(guard, std::move(later));
        });
        return;
    } else {
        reply = FakeReply::error(404, QStringLiteral("not_found"));
    }
    answer(socket, std::move(reply));
}

void FakeService::answer(QTcpSocket *socket, FakeReply reply)
{
    // The socket may close during the delay and be deleted; the guard is then null and nothing is
    // written.
    QPointer<QTcpSocket> guard(socket);
    auto send = [this, guard, reply]() {
        if (guard)
            writeReply(guard, reply);
    };
    if (reply.headDelay.count() > 0)
        QTimer::singleShot(reply.headDelay, this, send);
    else
        send();
}

void FakeService::writeReply(QTcpSocket *socket, FakeReply reply)
{
    if (reply.dropBeforeHead) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // A generated length takes precedence over the size of body.
    const qint64 bodyLength = reply.generatedLength > 0 ? reply.generatedLength : reply.body.size();
    if (reply.noContentLength)
        head += "Connection: close\r\n\r\n";
    else
        head += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n\r\n";
    socket->write(head);

    // The head announces the full body unless noContentLength is set, but only half follows: 5
    // bytes of 10. The flush and the 50 ms let them leave first, as abort() discards what is still
    // unsent.
    if (reply.dropMidBody) {
        socket->write(reply.body.left(reply.body.size() / 2));
        socket->flush();
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(50, this, [guard] {
            if (guard)
                guard->abort();
        });
        return;
    }

    // Frees the connection for its next request. Waiting bytes are taken up from the event loop,
    // as readyRead will not fire again for bytes already read into the buffer.
    const auto finish = [this](QTcpSocket *s) {
        if (const std::shared_ptr<Connection> c = m_connections.value(s)) {
            c->busy = false;
            if (!c->buffer.isEmpty() || s->bytesAvailable() > 0)
                QTimer::singleShot(0, s, [this, s] { onReadable(s); });
        }
    };

    if (reply.noContentLength) {
        // The end of the body is the end of the connection.
        socket->write(reply.body);
        socket->disconnectFromHost();
        return;
    }
    if (reply.generatedLength > 0 && !reply.generatedPattern.isEmpty()) {
        // Refilled whenever the socket has taken most of what was written, a block at a time.
        static constexpr qint64 kBlock = 256 * 1024;
        QByteArray source;
        // One period longer than a block, so a full block can be copied from any offset within the
        // pattern. With a 3-byte pattern the second block starts at 262144 % 3 = 1, just where the
        // first one stopped.
        while (source.size() < kBlock + reply.generatedPattern.size())
            source += reply.generatedPattern;
        // connect() stores a copy of pump, so progress and connection are shared between that copy
        // and the direct call below.
        auto sent = std::make_shared<qint64>(0);
        auto connection = std::make_shared<QMetaObject::Connection>();
        const qint64 total = reply.generatedLength;
        const qsizetype period = reply.generatedPattern.size();
        auto pump = [socket, sent, connection, source, total, period, finish]() {
            // Stops refilling at 1 MiB unsent, so a long body does not pile up in memory.
            while (*sent < total && socket->bytesToWrite() < 4 * kBlock) {
                const qint64 count = std::min(kBlock, total - *sent);
                socket->write(source.constData() + *sent % period, count);
                *sent += count;
            }
            // The test of the connection makes finish run once, even if bytesWritten comes again
            // afterwards.
            if (*sent >= total && *connection) {
                QObject::disconnect(*connection);
                *connection = QMetaObject::Connection();
                finish(socket);
            }
        };
        *connection = connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        // The first call starts the cycle, because bytesWritten needs something written; it
        // follows connect so that a short body can already end it.
        pump();
        return;
    }
    if (reply.chunkSize <= 0 || reply.body.isEmpty()) {
        socket->write(reply.body);
        finish(socket);
        return;
    }
    // A slow body: one chunk per tick.
    auto offset = std::make_shared<qsizetype>(0);
    // A child of the socket, so it stops when the socket is deleted.
    auto timer = new QTimer(socket);
    timer->setInterval(reply.chunkDelay);
    connect(timer, &QTimer::timeout, socket, [socket, timer, offset, reply, finish] {
        socket->write(reply.body.mid(*offset, reply.chunkSize));
        *offset += reply.chunkSize;
        // A body of 10 with chunks of 4 goes out as 4, 4 and 2; the offset then stands at 12 and
        // ends it. The first chunk waits one chunkDelay too.
        if (*offset >= reply.body.size()) {
            timer->deleteLater();
            finish(socket);
        }
    });
    timer->start();
}

} // namespace quillmar::test
