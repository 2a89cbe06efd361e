#pragma once
// One HTTP exchange with a limit on the wait for the answer's head. Every request the client
// makes of the service goes through here, so transport failures look the same everywhere.

#include "api/ApiException.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class QHttpMultiPart;
class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace quillmar {

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// No usable answer arrived: the head limit passed ("TimeoutError"), or the transport failed
// (`reason` is the name of Qt's network error, such as "ConnectionRefusedError"). It is the
// ApiException of a network failure, so callers that only know ApiException treat it as one.
class TransportFailure : public ApiException {
public:
    TransportFailure(QString reason, const QString &detail);
    const QString reason;
};

// Sends `method` with `body` and waits at most `headLimit` for the answer's head, then reads
// the whole body without a limit of its own. No answer, the limit, or a connection broken while
// reading throws TransportFailure with `networkDetail` (by default "Can't reach the server…").
// An HTTP error status is an answer, not a failure.
//
// A request that carries "Authorization" follows a redirect only within its own origin
// (scheme, host and port): the token never travels to another host. A redirect elsewhere ends
// the exchange as a transport failure.
QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &http, QByteArray method, QNetworkRequest request,
                                   QByteArray body, std::chrono::milliseconds headLimit,
                                   QString networkDetail = {});
// The same with a body streamed from `body`, which must be open for reading. The exchange takes
// it over (it lives as long as the reply). The caller sets the content length when it knows it.
QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &http, QByteArray method, QNetworkRequest request,
                                   QIODevice *body, std::chrono::milliseconds headLimit,
                                   QString networkDetail = {});
// A "multipart/form-data" POST whose parts stream from their devices; takes `body` over.
QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &http, QNetworkRequest request, QHttpMultiPart *body,
                                   std::chrono::milliseconds headLimit, QString networkDetail = {});

// ---- the pieces, for answers whose body is read chunk by chunk -------------------------------

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const;
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// Sends a GET under the redirect rule above and caps the reply's read buffer at
// `readBufferSize` bytes, so a body is never gathered in memory faster than it is taken.
ReplyHandle sendGet(QNetworkAccessManager &http, const QNetworkRequest &request, qint64 readBufferSize);

// Waits at most `headLimit` for the head of `reply` and returns its status; throws
// TransportFailure as exchange does. The body may still be arriving.
QCoro::Task<int> awaitHead(QNetworkReply *reply, std::chrono::milliseconds headLimit, QString networkDetail = {});

// Waits until `reply` has bytes to read or has finished; false when `limit` passed first.
QCoro::Task<bool> awaitMoreBody(QNetworkReply *reply, std::chrono::milliseconds limit);

// Whether the reply ended without a complete answer (broken, refused, aborted, ...), as opposed
// to ending with an HTTP status, error statuses included.
bool endedInTransportFailure(const QNetworkReply &reply);
// The name of the reply's network error ("RemoteHostClosedError", ...).
QString networkErrorName(const QNetworkReply &reply);

// Whether two URLs share scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace quillmar
