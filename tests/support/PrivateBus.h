#pragma once
// A message bus of the test's own: dbus-daemon started with tests/support/private-bus.conf (no
// service folders: nothing is activated behind the test's back), its address read from what it
// prints. The daemon ends with the fixture. Code under test connects by `address()`, never to
// the desktop's session bus.

#include <QProcess>
#include <QString>
#include <QStandardPaths>

#include <chrono>

namespace quillmar::test {

class PrivateBus {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            m_error = QStringLiteral("dbus-daemon is not installed (scripts/install-deps.sh installs it)");
            return;
        }
        m_daemon.setProgram(daemon);
        m_daemon.setArguments({QStringLiteral("--config-file=" QUILLMAR_PRIVATE_BUS_CONFIG), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000)) {
            m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
            return;
        }
        QByteArray line;
        while (!line.contains('\n') && m_daemon.waitForReadyRead(5000))
            line += m_daemon.readAllStandardOutput();
        m_address = QString::fromUtf8(line).section(u'\n', 0, 0).trimmed();
        if (m_address.isEmpty())
            m_error = QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(m_daemon.readAllStandardError());
    }
    ~PrivateBus()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(3000);
            }
        }
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool ok() const { return !m_address.isEmpty(); }
    const QString &address() const { return m_address; }
    const QString &error() const { return m_error; }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

} // namespace quillmar::test
