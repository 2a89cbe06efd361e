/*
 * Keeps the device token registered between registerPush and unregister. registerPush asks for
 * permission, subscribes to token changes, fetches the current token and hands it to send; an
 * exception while fetching or sending arms a single-shot timer that runs registerPush again.
 * m_wanted ties these together: send and scheduleRetry check it, so a late token or failure after
 * unregister starts nothing new. The coroutines that touch members after a wait hold a QPointer to
 * the service, which may be destroyed meanwhile.
 */
#include "state/PushService.h"

#include "api/ApiClient.h"
#include "platform/Platform.h"
#include "util/Detached.h"
#include "util/TimeLimit.h"

#include <QPointer>

namespace quillmar {

namespace {

// A decimal whole number, digits with an optional sign; none otherwise.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // toLongLong skips surrounding white space, so " 42" is refused here by comparing with the
    // trimmed text; "-42" passes.
    if (!ok || text.trimmed() != text)
        return std::nullopt;
    return value;
}

QCoro::Task<> removeWithin(ApiClient *api, QString token, std::chrono::milliseconds limit)
{
    co_await withTimeLimit(api->removeDevice(std::move(token)), limit);
}

} // namespace

PushService::PushService(ApiClient &api, PushPlatform *platform, QObject *parent)
    : QObject(parent), m_api(api), m_platform(platform)
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { startDetached(registerPush(), QStringLiteral("PushService.register")); });
}

bool PushService::active() const
{
    return !isDesktop() && m_platform;
}

void PushService::setOpenChat(std::optional<qint64> chatId)
{
    if (chatId == m_openChat)
        return;
    m_openChat = chatId;
    Q_EMIT openChatChanged();
}

std::optional<std::chrono::milliseconds> PushService::pendingRetry() const
{
    if (!m_retryTimer.isActive())
        return std::nullopt;
    // This is the whole interval, 30 s, not the time left.
    return m_retryTimer.intervalAsDuration();
}

void PushService::opened(const PushData &data)
{
    // Data without a whole-number chat_id leaves the open chat as it was.
    if (const std::optional<qint64> chatId = wholeNumber(data.value(QStringLiteral("chat_id"))))
        setOpenChat(chatId);
}

QCoro::Task<> PushService::init()
{
    if (!active())
        co_return;
    QPointer<PushService> self(this);
    connect(m_platform, &PushPlatform::notificationOpened, this, &PushService::opened, Qt::UniqueConnection);
    try {
        const std::optional<PushData> launch = co_await m_platform->launchMessage();
        if (self && launch)
            opened(*launch);
    } catch (const std::exception &) {
    }
}

QCoro::Task<> PushService::registerPush()
{
    if (!active())
        co_return;
    QPointer<PushService> self(this);
    // This run takes the place of a pending retry.
    m_retryTimer.stop();
    m_wanted = true;
    try {
        co_await m_platform->requestPermission();
    } catch (const std::exception &) {
        // Without permission the token is still registered; nothing is shown.
    }
    if (!self)
        co_return;
    // A retry finds the subscription already made; connecting again would send each new token
    // twice.
    if (!m_tokenSubscription) {
        m_tokenSubscription = connect(m_platform, &PushPlatform::tokenRefreshed, this, [this](const QString &token) {
            m_token = token;
            startDetached(send(token), QStringLiteral("PushService.send"));
        });
    }
    std::optional<QString> token;
    try {
        token = co_await m_platform->currentToken();
    } catch (const std::exception &) {
        if (self)
            scheduleRetry();
        co_return;
    }
    // A missing token is not a failure and arms no retry; tokenRefreshed can still deliver one
    // later.
    if (!self || !token)
        co_return;
    m_token = token;
    co_await send(*token);
}

QCoro::Task<> PushService::send(QString token)
{
    if (!m_wanted)
        co_return;
    QPointer<PushService> self(this);
    bool failed = false;
    try {
        co_await m_api.registerDevice(std::move(token));
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed && self)
        scheduleRetry();
}

void PushService::scheduleRetry()
{
    m_retryTimer.stop();
    if (m_wanted)
        m_retryTimer.start(kRetryWait);
}

QCoro::Task<> PushService::unregister(bool serverSide)
{
    if (!active())
        co_return;
    QPointer<PushService> self(this);
    // Cleared before the first wait, so a send that fails meanwhile cannot arm the timer again.
    m_wanted = false;
    m_retryTimer.stop();
    QObject::disconnect(m_tokenSubscription);
    m_tokenSubscription = {};
    // Taking the token out means a second call has none left to remove from the service.
    const std::optional<QString> token = std::exchange(m_token, std::nullopt);
    if (serverSide && token) {
        try {
            co_await removeWithin(&m_api, *token, kRemoveLimit);
        } catch (const std::exception &) {
            // Unregistering never fails: the service forgets stale tokens by itself.
        }
        if (!self)
            co_return;
    }
    try {
        co_await m_platform->deleteToken();
    } catch (const std::exception &) {
    }
    if (self)
        clearAll();
}

void PushService::clearChat(qint64 chatId)
{
    if (!m_platform)
        return;
    try {
        m_platform->cancelChat(chatId);
    } catch (const std::exception &) {
    }
}

void PushService::clearAll()
{
    if (!m_platform)
        return;
    try {
        m_platform->cancelAll();
    } catch (const std::exception &) {
    }
}

} // namespace quillmar
