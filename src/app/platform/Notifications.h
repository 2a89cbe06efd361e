#pragma once
// The desktop's notification server as the app drives it: whether it answers, what it can do,
// showing a notification (or putting one in the place of another), closing one, and what the
// person did with one. Only activations from the server itself reach the signals: a bus client
// that is not the server's current owner cannot act on our notifications.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <memory>

namespace quillmar {

struct Notification {
    QString appName;
    quint32 replacesId = 0; // the server's id of the notification this one takes the place of
    QString appIcon;        // a file path, or empty
    QString summary;
    QString body;
    QStringList actions; // key, label, key, label, ...
    QVariantMap hints;
    int timeout = -1; // the server's default
};

class NotificationLayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NotificationLayer() override = default;

    // Whether the server answers; also learns who owns it now.
    virtual QCoro::Task<bool> ready() = 0;
    virtual QCoro::Task<QStringList> capabilities() = 0;
    // Shows the notification; answers the server's id. Throws std::runtime_error when refused.
    virtual QCoro::Task<quint32> notify(Notification notification) = 0;
    // Takes the notification away; never fails.
    virtual void close(quint32 id) = 0;

Q_SIGNALS:
    // From the server's current owner only.
    void actionInvoked(quint32 id, const QString &action);
    void replied(quint32 id, const QString &text);
    void closed(quint32 id);
};

// The freedesktop.org notification server on a bus: the session bus, or the bus at `address`.
std::unique_ptr<NotificationLayer> busNotifications(const QString &address = {});

} // namespace quillmar
