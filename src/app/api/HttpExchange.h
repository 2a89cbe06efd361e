#pragma once
// One HTTP exchange with a limit on the wait for the answer's head. Every request the client
// makes of the service goes through here, so transport failures look the same everywhere.

#include <QByteArray>
#include <QNetworkRequest>
#include <QCoro/QCoroTask>

#include <chrono>

class QIODevice;
class QNetworkAccessManager;

namespace quillmar {

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// Sends `method` with `body` and waits at most `headLimit` for the answer's head, then reads
// the whole body without a limit of its own. No answer, the limit, or a connection broken while
// reading throws ApiException::network(networkDetail). An HTTP error status is an answer, not
// a failure.
QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &http, QByteArray method, QNetworkRequest request,
                                   QByteArray body, std::chrono::milliseconds headLimit,
                                   QString networkDetail = {});

} // namespace quillmar
