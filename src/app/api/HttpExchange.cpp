#include "api/HttpExchange.h"

#include "api/ApiException.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>

namespace quillmar {

namespace {

// Failures of the connection itself (refused, closed, timed out, aborted, TLS) and of the
// protocol: no complete answer arrived. Qt reports HTTP error statuses as errors too (400 as
// ProtocolInvalidOperationError, 407 as a proxy error, 4xx/5xx as content and server errors):
// those are answers.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    const int code = error;
    return (code >= 1 && code <= 99) || error == QNetworkReply::ProtocolUnknownError
        || error == QNetworkReply::ProtocolFailure;
}

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &http, QByteArray method, QNetworkRequest request,
                                   QByteArray body, std::chrono::milliseconds headLimit, QString networkDetail)
{
    if (networkDetail.isEmpty())
        networkDetail = ApiException::kCantReach;

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(http.sendCustomRequest(request, method, body));

    // The limit covers the wait for the head only; a slow body after a timely head is read to the end.
    QTimer headTimer;
    headTimer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&headTimer, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        timedOut = true;
        r->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &headTimer, [&headTimer, r = reply.get()] {
        if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            headTimer.stop();
    });
    headTimer.start(headLimit);

    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();
    headTimer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut || !status.isValid() || isTransportFailure(reply->error()))
        throw ApiException::network(networkDetail);

    co_return HttpResponse{status.toInt(), reply->readAll()};
}

} // namespace quillmar
