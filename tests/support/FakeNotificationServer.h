#pragma once
// A notification server on a test's private bus: it owns org.freedesktop.Notifications over a
// connection of its own, lists the capabilities a test gives it, records every Notify and
// CloseNotification it gets, and sends the signals a person's actions would (from itself, or
// from another connection on the same bus, as any client could).

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace quillmar::test {

struct ReceivedNotice {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0; // what the server answered
    // The label of an action key, or empty when it is not offered.
    QString action(const QString &key) const;
};

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotificationServer(const QString &address, QStringList capabilities, QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    bool ok() const { return m_ok; }
    const QList<ReceivedNotice> &received() const { return m_received; }
    const QList<uint> &closedIds() const { return m_closed; }
    // Refuse every Notify from now on.
    void refuse(bool refuse = true) { m_refuse = refuse; }

    // What a person does with a notification, sent from the server's connection.
    void invoke(uint id, const QString &action);
    void reply(uint id, const QString &text);
    void dismiss(uint id);
    // The same signal from a second client of the bus, not the server.
    void invokeFromStranger(uint id, const QString &action);

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

private:
    void emitFrom(QDBusConnection &connection, const QString &signal, const QList<QVariant> &args);

    QString m_name;
    QString m_strangerName;
    QDBusConnection m_bus;
    QDBusConnection m_stranger;
    QStringList m_capabilities;
    QList<ReceivedNotice> m_received;
    QList<uint> m_closed;
    uint m_next = 1;
    bool m_ok = false;
    bool m_refuse = false;
};

// The desktop's notices set up anew against the notification server on the bus at `address`,
// their files in `folder`; true when they are ready to show.
bool setUpNotices(const QString &address, const QString &folder);

} // namespace quillmar::test
