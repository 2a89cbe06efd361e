/*
 * Talks to the desktop's notification server over D-Bus and turns its signals into the layer's Qt
 * signals. Outgoing requests are asynchronous calls whose replies are awaited, except closing,
 * which waits for nothing. Incoming signals are passed on only when their sender is the current
 * owner of the server's name. That owner is learned by ready() and then kept up to date by a
 * service watcher, so ready() has to succeed, or the watcher has to report an owner, before any
 * signal gets through.
 */
#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QUuid>
#include <QCoro/QCoroDBus>

#include <stdexcept>

namespace quillmar {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

class BusNotifications : public NotificationLayer {
    Q_OBJECT
public:
    // An empty address shares the process's session bus. Any other opens a connection of its own,
    // and the random suffix matters because Qt finds connections by name: a repeated name would
    // give back the existing one.
    explicit BusNotifications(const QString &address)
        : m_bus(address.isEmpty() ? QDBusConnection::sessionBus()
                                  : QDBusConnection::connectToBus(address, QStringLiteral("quillmar-notices-")
                                                                                + QUuid::createUuid().toString(QUuid::Id128)))
    {
        m_private = !address.isEmpty();
        if (!m_bus.isConnected())
            return;
        // Any sender reaches these slots; each checks that the signal comes from the owner.
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(QDBusMessage)));
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationReplied"), this,
                      SLOT(onReplied(QDBusMessage)));
        m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(QDBusMessage)));
        // When the server restarts, its owner may go from ":1.42" to none and then to ":1.57".
        // Following that here lets the new server's signals through without another ready().
        m_watcher = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) { m_owner = owner; });
    }
    ~BusNotifications() override
    {
        // Only the connection opened for this object is closed; the session bus is shared with
        // other users in the process.
        if (m_private)
            QDBusConnection::disconnectFromBus(m_bus.name());
    }

    // Asks the bus itself who owns the server's name. An error reply, which is also what a name
    // without an owner gives, counts as not ready.
    QCoro::Task<bool> ready() override
    {
        if (!m_bus.isConnected())
            co_return false;
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
        ask << kService;
        QDBusPendingReply<QString> reply = m_bus.asyncCall(ask);
        co_await reply;
        if (reply.isError())
            co_return false;
        m_owner = reply.value();
        co_return !m_owner.isEmpty();
    }

    QCoro::Task<QStringList> capabilities() override
    {
        QDBusPendingReply<QStringList> reply = m_bus.asyncCall(
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")));
        co_await reply;
        if (reply.isError())
            co_return QStringList{};
        co_return reply.value();
    }

    QCoro::Task<quint32> notify(Notification notification) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        // The order is the wire signature of Notify, so these arguments can't be rearranged.
        call << notification.appName << notification.replacesId << notification.appIcon << notification.summary
             << notification.body << notification.actions << notification.hints << notification.timeout;
        QDBusPendingReply<quint32> reply = m_bus.asyncCall(call);
        co_await reply;
        // Unlike the capabilities query, which falls back to an empty list, a failed Notify
        // throws, as there is no id to return.
        if (reply.isError())
            throw std::runtime_error(reply.error().message().toStdString());
        co_return reply.value();
    }

    void close(quint32 id) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << id;
        // The reply is dropped, so a failure to close goes unnoticed by the caller.
        m_bus.asyncCall(call);
    }

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage &message)
    {
        // The slots take the raw message instead of typed arguments because only the message
        // carries the sender. The argument count is checked before at() is used, which must not go
        // past the end.
        const QList<QVariant> args = message.arguments();
        if (fromOwner(message) && args.size() == 2)
            Q_EMIT actionInvoked(args.at(0).toUInt(), args.at(1).toString());
    }
    void onReplied(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        if (fromOwner(message) && args.size() == 2)
            Q_EMIT replied(args.at(0).toUInt(), args.at(1).toString());
    }
    void onClosed(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        if (fromOwner(message) && !args.isEmpty())
            Q_EMIT closed(args.at(0).toUInt());
    }

private:
    bool fromOwner(const QDBusMessage &message) const
    {
        // A received signal names its sender by unique name, such as ":1.42", so it is compared
        // with the stored owner and not with kService. While no owner is known, everything is
        // dropped.
        return !m_owner.isEmpty() && message.service() == m_owner;
    }

    QDBusConnection m_bus;
    bool m_private = false;
    QDBusServiceWatcher *m_watcher = nullptr;
    QString m_owner; // the unique name that owns the server's name now
};

} // namespace

std::unique_ptr<NotificationLayer> busNotifications(const QString &address)
{
    return std::make_unique<BusNotifications>(address);
}

} // namespace quillmar

#include "DBusNotifications.moc"
