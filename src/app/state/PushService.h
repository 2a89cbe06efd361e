#pragma once
// Push registration of phone builds: keeps the device's push token registered with the service
// while the signed-in root wants it (retrying every 30 s on failure), removes it at sign-out, tells
// which chat a tapped notification belongs to, and clears the host's chat notifications.
// On the desktop (and wherever no messaging platform is given) every operation does nothing.

#include "platform/PushPlatform.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace quillmar {

class ApiClient;

class PushService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryWait{30000};
    static constexpr std::chrono::milliseconds kRemoveLimit{5000};

    // `platform` is not owned; none on the desktop.
    explicit PushService(ApiClient &api, PushPlatform *platform = nullptr, QObject *parent = nullptr);

    // Phones register their background message handler here; no phone platform runs in this build.
    static void setUpBackgroundHandler() {}

    // The chat whose notification the user tapped; the signed-in root opens it.
    std::optional<qint64> openChat() const { return m_openChat; }
    void setOpenChat(std::optional<qint64> chatId);

    QCoro::Task<> init();
    // Registers the push token for the signed-in account ("register" in the push platform's terms).
    QCoro::Task<> registerPush();
    QCoro::Task<> unregister(bool serverSide = true);
    // Errors of the bridge are ignored (the desktop host has no such channel).
    void clearChat(qint64 chatId);
    void clearAll();

    bool wanted() const { return m_wanted; }
    std::optional<std::chrono::milliseconds> pendingRetry() const;

Q_SIGNALS:
    void openChatChanged();

private:
    bool active() const;
    void opened(const PushData &data);
    QCoro::Task<> send(QString token);
    void scheduleRetry();

    ApiClient &m_api;
    PushPlatform *m_platform;
    std::optional<qint64> m_openChat;
    std::optional<QString> m_token;
    QMetaObject::Connection m_tokenSubscription;
    QTimer m_retryTimer;
    bool m_wanted = false;
};

} // namespace quillmar
