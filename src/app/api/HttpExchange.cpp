#include "api/HttpExchange.h"

#include <QHttpMultiPart>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>

#include <coroutine>

namespace quillmar {

namespace {

using Clock = std::chrono::steady_clock;

// What is left until `deadline`, rounded up: a wait of the rounded-down value would end early.
std::chrono::milliseconds timeLeft(Clock::time_point deadline)
{
    return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
}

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

bool headKnown(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Resumes the awaiting coroutine at the first of the connected signals, or when the limit
// passes; `co_await wait.arrived()` then yields false. Used as a local. The timer is released
// with deleteLater because the coroutine may end, and the awaiter with it, inside the timer's
// own signal.
class FirstSignal {
public:
    explicit FirstSignal(std::chrono::milliseconds limit) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        // A coarse timer may fire up to 5 % early; a time limit must never end a wait too soon.
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(std::max<std::chrono::milliseconds>(limit, std::chrono::milliseconds(0)));
        m_connections.append(QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            m_timedOut = true;
            fire();
        }));
    }
    ~FirstSignal() { disconnectAll(); }
    FirstSignal(const FirstSignal &) = delete;
    FirstSignal &operator=(const FirstSignal &) = delete;

    template<typename Sender, typename Signal>
    void on(Sender *sender, Signal signal)
    {
        m_connections.append(QObject::connect(sender, signal, sender, [this] { fire(); }));
    }

    // Also wakes when `object` is destroyed. The wait resumes from the event loop, never inside
    // the destructor of whatever is tearing the object down.
    void untilDestroyed(QObject *object)
    {
        m_connections.append(QObject::connect(object, &QObject::destroyed, m_timer.get(), [this] {
            m_timer->stop();
            m_timer->setInterval(0);
            m_timer->start();
        }, Qt::DirectConnection));
    }

    // What the coroutine awaits: a copyable handle on this object.
    struct Awaiter {
        FirstSignal *wait;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            wait->m_handle = handle;
            wait->m_timer->start();
        }
        bool await_resume() const noexcept { return !wait->m_timedOut; }
    };
    Awaiter arrived() { return Awaiter{this}; }

private:
    void disconnectAll()
    {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        m_connections.clear();
    }
    void fire()
    {
        if (!m_handle)
            return;
        disconnectAll();
        m_timer->stop();
        std::exchange(m_handle, {}).resume();
    }

    std::unique_ptr<QTimer, DeleteLater> m_timer;
    QList<QMetaObject::Connection> m_connections;
    std::coroutine_handle<> m_handle;
    bool m_timedOut = false;
};

// A request that carries the bearer token follows redirects only when asked, and then only
// within its own origin.
void prepareRedirects(QNetworkRequest &request)
{
    if (request.hasRawHeader("Authorization"))
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

void guardRedirects(QNetworkReply *reply, const QNetworkRequest &request)
{
    if (!request.hasRawHeader("Authorization"))
        return;
    const QUrl origin = request.url();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl &target) {
        if (sameOrigin(origin, origin.resolved(target)))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
}

QCoro::Task<HttpResponse> complete(ReplyHandle reply, std::chrono::milliseconds headLimit, QString networkDetail)
{
    if (networkDetail.isEmpty())
        networkDetail = ApiException::kCantReach;
    const int status = co_await awaitHead(reply.get(), headLimit, networkDetail);
    // The limit covers the wait for the head only; a slow body after a timely head is read to the end.
    co_await awaitFinished(reply.get(), networkDetail);
    if (endedInTransportFailure(*reply))
        throw TransportFailure(networkErrorName(*reply), networkDetail);
    QByteArray body = reply->readAll();
    if (bodyIsShort(*reply, body.size()))
        throw TransportFailure(QStringLiteral("ShortBody"), networkDetail);
    co_return HttpResponse{status, std::move(body)};
}

} // namespace

bool bodyIsShort(const QNetworkReply &reply, qint64 received)
{
    if (!reply.rawHeader("Content-Encoding").isEmpty())
        return false; // Qt hands out the decoded body; the announced length is of the encoded one
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() && received < announced.toLongLong();
}

TransportFailure::TransportFailure(QString reason_, const QString &detail)
    : ApiException(0, kNetworkError, detail), reason(std::move(reason_))
{
}

ReplyHandle &ReplyHandle::operator=(ReplyHandle &&other) noexcept
{
    if (this != &other) {
        release();
        m_reply = std::exchange(other.m_reply, nullptr);
    }
    return *this;
}

void ReplyHandle::release()
{
    if (QNetworkReply *reply = m_reply.data()) {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
    m_reply.clear();
}

bool endedInTransportFailure(const QNetworkReply &reply)
{
    return isTransportFailure(reply.error());
}

QString networkErrorName(const QNetworkReply &reply)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply.error());
    return name ? QString::fromLatin1(name) : QStringLiteral("NetworkError");
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && !a.host().isEmpty()
        && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QCoro::Task<int> awaitHead(QNetworkReply *reply, std::chrono::milliseconds headLimit, QString networkDetail)
{
    if (networkDetail.isEmpty())
        networkDetail = ApiException::kCantReach;
    const QPointer<QNetworkReply> alive(reply);
    const Clock::time_point deadline = Clock::now() + headLimit;
    while (!headKnown(*reply) && !reply->isFinished()) {
        const std::chrono::milliseconds left = timeLeft(deadline);
        if (left.count() <= 0) {
            reply->abort();
            throw TransportFailure(QStringLiteral("TimeoutError"), networkDetail);
        }
        FirstSignal wait(left);
        wait.on(reply, &QNetworkReply::metaDataChanged);
        wait.on(reply, &QNetworkReply::finished);
        wait.untilDestroyed(reply);
        // Awaited into a named local: g++ 12 miscompiles a co_await inside an if condition (the
        // awaiting coroutine is resumed through a garbage handle). A timer that woke before the
        // deadline goes round again for the rest.
        const bool arrived = co_await wait.arrived();
        (void)arrived;
        if (!alive)
            throw TransportFailure(QStringLiteral("OperationCanceledError"), networkDetail);
    }
    if (!headKnown(*reply))
        throw TransportFailure(networkErrorName(*reply), networkDetail);
    co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QCoro::Task<> awaitFinished(QNetworkReply *reply, QString networkDetail)
{
    const QPointer<QNetworkReply> alive(reply);
    while (alive && !reply->isFinished()) {
        FirstSignal wait(std::chrono::hours(24));
        wait.on(reply, &QNetworkReply::finished);
        wait.untilDestroyed(reply);
        co_await wait.arrived();
    }
    if (!alive)
        throw TransportFailure(QStringLiteral("OperationCanceledError"),
                               networkDetail.isEmpty() ? ApiException::kCantReach : networkDetail);
}

QCoro::Task<bool> awaitMoreBody(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    const QPointer<QNetworkReply> alive(reply);
    const Clock::time_point deadline = Clock::now() + limit;
    while (reply->bytesAvailable() == 0 && !reply->isFinished()) {
        const std::chrono::milliseconds left = timeLeft(deadline);
        if (left.count() <= 0)
            co_return false;
        FirstSignal wait(left);
        wait.on(reply, &QNetworkReply::readyRead);
        wait.on(reply, &QNetworkReply::finished);
        wait.untilDestroyed(reply);
        const bool arrived = co_await wait.arrived();
        (void)arrived;
        if (!alive)
            throw TransportFailure(QStringLiteral("OperationCanceledError"), ApiException::kCantReach);
    }
    co_return true;
}

ReplyHandle sendGet(QNetworkAccessManager &http, const QNetworkRequest &request, qint64 readBufferSize)
{
    QNetworkRequest guarded = request;
    prepareRedirects(guarded);
    ReplyHandle reply(http.get(guarded));
    reply->setReadBufferSize(readBufferSize);
    guardRedirects(reply.get(), guarded);
    return reply;
}

QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &http, QByteArray method, QNetworkRequest request,
                                   QByteArray body, std::chrono::milliseconds headLimit, QString networkDetail)
{
    prepareRedirects(request);
    ReplyHandle reply(http.sendCustomRequest(request, method, body));
    guardRedirects(reply.get(), request);
    co_return co_await complete(std::move(reply), headLimit, std::move(networkDetail));
}

QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &http, QByteArray method, QNetworkRequest request,
                                   QIODevice *body, std::chrono::milliseconds headLimit, QString networkDetail)
{
    prepareRedirects(request);
    ReplyHandle reply(http.sendCustomRequest(request, method, body));
    body->setParent(reply.get());
    guardRedirects(reply.get(), request);
    co_return co_await complete(std::move(reply), headLimit, std::move(networkDetail));
}

QCoro::Task<HttpResponse> exchange(QNetworkAccessManager &http, QNetworkRequest request, QHttpMultiPart *body,
                                   std::chrono::milliseconds headLimit, QString networkDetail)
{
    prepareRedirects(request);
    ReplyHandle reply(http.post(request, body));
    body->setParent(reply.get());
    guardRedirects(reply.get(), request);
    co_return co_await complete(std::move(reply), headLimit, std::move(networkDetail));
}

} // namespace quillmar
