#pragma once
// The fake service: one HTTP/1.1 server on 127.0.0.1 (a random port) that also accepts the
// WebSocket upgrade at "/v1/ws". Tests script the answers per method and path and read back
// every request it received. It runs in the test's own event loop.
//
// It is a library of its own (Qt only, no test framework), so the demo service in
// tools/demo-service serves its sample data through the same server core.

#include <QByteArray>
#include <QJsonValue>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace quillmar::test {

struct FakeRequest {
    QByteArray method;
    QString path;   // with its query, as sent
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order sent, names as sent
    QByteArray body;                 // empty when the body was over 1 MB
    qint64 bodyLength = 0;
    QByteArray bodySha256;           // hex, of every body
    bool bodyKept = true;
    QHostAddress peer;               // the address the request came from

    // The path without its query.
    QString route() const;
    std::optional<QByteArray> header(const QByteArray &name) const; // case-insensitive
    // Lower-cased header names.
    QList<QByteArray> headerNames() const;
    QJsonValue json() const;
};

struct FakeReply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers; // "Content-Length" is added
    std::chrono::milliseconds headDelay{0};          // wait before the head is sent
    std::chrono::milliseconds chunkDelay{0};         // with chunkSize: a slow body
    int chunkSize = 0;
    bool dropBeforeHead = false;                     // close the connection without an answer
    bool dropMidBody = false;                        // send the head and half the body, then close
    // A big body made up here: `generatedLength` bytes of `generatedPattern` repeated, written
    // as the socket drains, so it is never held whole. `body` is then not sent.
    qint64 generatedLength = 0;
    QByteArray generatedPattern = "0123456789abcdef";
    bool noContentLength = false; // no "Content-Length": the body ends when the connection closes

    static FakeReply json(const QJsonValue &value, int status = 200);
    static FakeReply error(int status, const QString &code, const std::optional<QString> &detail = std::nullopt);
    static FakeReply raw(int status, QByteArray body, QByteArray contentType = "text/plain");
};

class FakeService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;
    // Hands the reply over when it is ready, now or later (a long poll); called once. A reply
    // handed over after the connection closed goes nowhere.
    using Answer = std::function<void(FakeReply)>;
    using LaterHandler = std::function<void(const FakeRequest &, Answer)>;

    // Bodies up to this size are kept in FakeRequest::body (see setKeptBodyLimit).
    static constexpr qint64 kKeptBodyLimit = 1024 * 1024;
    // A request head longer than this is refused with 431 and the connection closed.
    static constexpr qint64 kHeadLimit = 64 * 1024;

    // Listens on a free port; ends the process when it cannot.
    explicit FakeService(QObject *parent = nullptr);
    // Listens on `port` (0: a free one); isListening() tells whether that worked.
    FakeService(quint16 port, QObject *parent);
    ~FakeService() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // The standing answer of a method and route (path without query).
    void on(const QByteArray &method, const QString &route, Handler handler);
    void on(const QByteArray &method, const QString &route, FakeReply reply);
    // One-shot answers, used in order before the standing one.
    void once(const QByteArray &method, const QString &route, FakeReply reply);
    // Answers every request no on/once answer takes; without one, unscripted routes answer
    // 404 {"error": "not_found"}.
    void otherwise(LaterHandler handler) { m_otherwise = std::move(handler); }

    // Off: requests and WebSocket messages are not kept (a long-running service), and closed
    // sockets leave webSockets().
    void setRecording(bool recording) { m_recording = recording; }
    // Requests that begin after this keep bodies up to `limit` bytes.
    void setKeptBodyLimit(qint64 limit) { m_keptBodyLimit = limit; }

    const QList<FakeRequest> &requests() const { return m_requests; }
    QList<FakeRequest> requestsTo(const QString &route) const;
    void clearRequests() { m_requests.clear(); }
    // Processes events until `count` requests have arrived (or the limit passes).
    bool waitForRequests(qsizetype count, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Whether a request's route names a file of this machine: a file that exists, or any path
    // in the temporary folder or the application-support folder ($QUILLMAR_HOME), where a client
    // keeps its own files (a copy may be gone by the time its request arrives). No route of the
    // service looks like that.
    static bool namesLocalFile(const QString &route);
    // Called, in every service of the process, for each request whose route names a local file:
    // a client reads its own files from disk and never tells the service its folders. The tests'
    // main turns it into a failure of the running test. None by default.
    static void setLocalFileWatch(std::function<void(const FakeRequest &)> watch);

    // WebSocket connections accepted at "/v1/ws", oldest first (closed ones stay listed).
    const QList<QWebSocket *> &webSockets() const { return m_webSockets; }
    QWebSocketServer &webSocketServer() const { return *m_wsServer; }
    // Every text message a socket of webSockets() received, in order (recorded from the moment
    // it was accepted, so nothing is missed before a test connects to it).
    QStringList webSocketMessages(const QWebSocket *socket) const { return m_webSocketMessages.value(socket); }
    // With false, "/v1/ws" is no longer upgraded: it is answered like any other route (a scripted
    // on/once reply for GET "/v1/ws", otherwise 404). True again restores the upgrade.
    void setWebSocketUpgrade(bool upgrade) { m_upgradeWebSockets = upgrade; }

Q_SIGNALS:
    void requestReceived(const quillmar::test::FakeRequest &request);
    void webSocketConnected(QWebSocket *socket);
    void webSocketMessage(QWebSocket *socket, const QString &message);

private:
    struct Connection;
    void onNewConnection();
    void onReadable(QTcpSocket *socket);
    void serve(QTcpSocket *socket, FakeRequest request);
    void answer(QTcpSocket *socket, FakeReply reply);
    void writeReply(QTcpSocket *socket, FakeReply reply);

    QTcpServer m_server;
    QWebSocketServer *m_wsServer;
    std::map<std::pair<QByteArray, QString>, Handler> m_handlers;
    std::map<std::pair<QByteArray, QString>, std::deque<FakeReply>> m_once;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
    QList<FakeRequest> m_requests;
    QList<QWebSocket *> m_webSockets;
    QHash<const QWebSocket *, QStringList> m_webSocketMessages;
    LaterHandler m_otherwise;
    bool m_upgradeWebSockets = true;
    bool m_recording = true;
    qint64 m_keptBodyLimit = kKeptBodyLimit;
};

} // namespace quillmar::test
