#pragma once
// quillmar-demo-service run as a process for a test: started on a free port of 127.0.0.1, its
// address read from its first line, its output kept, and ended with the test.

#include "support/RunTask.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

namespace quillmar::test {

class DemoProcess {
public:
    explicit DemoProcess(QStringList arguments = {})
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
            [this] { out += QString::fromUtf8(process.readAllStandardOutput()); });
        QObject::connect(&process, &QProcess::readyReadStandardError,
            [this] { err += QString::fromUtf8(process.readAllStandardError()); });
        // Sign-ins are approved at once unless the test says otherwise (the last value counts).
        process.start(QStringLiteral(QUILLMAR_DEMO_SERVICE),
            QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--approve-after"),
                QStringLiteral("0.05")}
                + arguments);
        if (!process.waitForStarted(10000))
            return;
        waitUntil([this] { return out.contains(QLatin1Char('\n')) || process.state() != QProcess::Running; },
            std::chrono::seconds(20));
        const QString first = out.section(QLatin1Char('\n'), 0, 0);
        if (first.startsWith(QLatin1String("http://127.0.0.1:")))
            baseUrl = first;
    }
    ~DemoProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }

    bool running() const { return process.state() == QProcess::Running; }
    quint16 port() const { return quint16(baseUrl.section(QLatin1Char(':'), -1).toUInt()); }
    // Processes events until the output (stdout or stderr) holds `text`.
    bool waitForOutput(const QString &text, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return waitUntil([&] { return out.contains(text) || err.contains(text); }, limit);
    }

    QProcess process;
    QString baseUrl; // empty when it did not start
    QString out;
    QString err;
};

} // namespace quillmar::test
