/*
 * Plays the notification service on a test's bus and can start the app's notices against it. Calls
 * from a client arrive in the exported slots, which append to the received and closed lists;
 * signals go out through emitFrom. Two connections are held, so a signal can come from the owner
 * of the service name or from an unrelated sender.
 */
#include "support/FakeNotificationServer.h"

#include "desktop/DesktopNotices.h"
#include "platform/Notifications.h"
#include "support/RunTask.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUuid>

namespace quillmar::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Qt keeps bus connections by name across the process and hands back the existing one for a
// repeated name, so each server needs fresh names.
QString uniqueName(const char *what)
{
    return QString::fromLatin1(what) + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

QString ReceivedNotice::action(const QString &key) const
{
    // The list is flat, key then label. A trailing key without a label is skipped: with {"open",
    // "Open", "reply"}, "reply" gives an empty string.
    for (qsizetype i = 0; i + 1 < actions.size(); i += 2)
        if (actions.at(i) == key)
            return actions.at(i + 1);
    return {};
}

FakeNotificationServer::FakeNotificationServer(const QString &address, QStringList capabilities, QObject *parent)
    : QObject(parent), m_name(uniqueName("fake-notices-")), m_strangerName(uniqueName("stranger-")),
      m_bus(QDBusConnection::connectToBus(address, m_name)),
      m_stranger(QDBusConnection::connectToBus(address, m_strangerName)), m_capabilities(std::move(capabilities))
{
    // The object is registered before the service name, so a client that sees the name appear
    // finds the object already there.
    m_ok = m_bus.isConnected() && m_stranger.isConnected()
           && m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
           && m_bus.registerService(kService);
}

FakeNotificationServer::~FakeNotificationServer()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(m_name);
    QDBusConnection::disconnectFromBus(m_strangerName);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int timeout)
{
    // The error reply replaces the normal one, so the 0 never reaches the caller. A refused call
    // is not recorded and uses up no id.
    if (m_refuse) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
        return 0;
    }
    ReceivedNotice notice{appName, replacesId, appIcon, summary, body, actions, hints, timeout, 0};
    bool known = false;
    // An id is reused only if it was handed out before. After a first notice with id 1, replacing
    // 1 answers 1 again, while replacing an unknown 7 answers 2. A replacement is a further entry
    // in the list; the earlier one stays.
    for (const ReceivedNotice &earlier : m_received)
        known = known || earlier.id == replacesId;
    notice.id = replacesId && known ? replacesId : m_next++;
    m_received.append(notice);
    return notice.id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    // Only recorded: no NotificationClosed is sent in answer, and dismiss() in turn adds nothing
    // to this list.
    m_closed.append(id);
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("Quillmar tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationServer::emitFrom(QDBusConnection &connection, const QString &signal, const QList<QVariant> &args)
{
    QDBusMessage message = QDBusMessage::createSignal(kPath, kService, signal);
    message.setArguments(args);
    connection.send(message);
}

void FakeNotificationServer::invoke(uint id, const QString &action)
{
    emitFrom(m_bus, QStringLiteral("ActionInvoked"), {id, action});
}

void FakeNotificationServer::reply(uint id, const QString &text)
{
    emitFrom(m_bus, QStringLiteral("NotificationReplied"), {id, text});
}

void FakeNotificationServer::dismiss(uint id)
{
    // The u suffix keeps the argument unsigned on the bus; a plain 2 would change the signal's
    // signature.
    emitFrom(m_bus, QStringLiteral("NotificationClosed"), {id, 2u});
}

void FakeNotificationServer::invokeFromStranger(uint id, const QString &action)
{
    emitFrom(m_stranger, QStringLiteral("ActionInvoked"), {id, action});
}

bool setUpNotices(const QString &address, const QString &folder)
{
    DesktopNotices::reset();
    // Captured by value, because the stored function can outlive this call's reference.
    DesktopNotices::makeLayer = [address] { return busNotifications(address); };
    run(DesktopNotices::setup(folder));
    return DesktopNotices::ready();
}

} // namespace quillmar::test
