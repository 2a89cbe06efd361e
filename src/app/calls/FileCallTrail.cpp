/*
 * Keeps a small text log that outlives a crash of the process. init() picks the path and deals
 * with an earlier run's log; until it has done so, mark() and clear() do nothing. Each mark()
 * opens, appends and closes the file by itself, so no handle stays open between steps. File errors
 * are swallowed, so logging does not interrupt a call.
 */
#include "calls/FileCallTrail.h"

#include "api/ApiClient.h"
#include "calls/CallDetached.h"
#include "config/AppConfig.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSysInfo>
#include <QTime>

#include <unistd.h>

namespace quillmar {

FileCallTrail::FileCallTrail(QString folder) : m_folder(std::move(folder)) {}

std::optional<QString> FileCallTrail::leftoverSteps(const QStringList &lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    // 100 lines start at index 60 and give the last 40; for 25 lines the start would be -15 and is
    // raised to 0, which keeps them all.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join(QStringLiteral(" | "));
}

void FileCallTrail::init(ApiClient &api)
{
    if (!isDesktop() || m_file)
        return;
    try {
        const QString folder = m_folder.isEmpty() ? appSupportDir() : m_folder;
        if (folder.isEmpty())
            return;
        m_file = QDir(folder).filePath(QStringLiteral("call-trail.txt"));
        if (m_leftoverDone || !QFile::exists(*m_file))
            return;
        m_leftoverDone = true;
        QFile leftover(*m_file);
        QStringList lines;
        if (leftover.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(leftover.readAll());
            leftover.close();
            lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        // Removed before the sending starts, so the new run's steps go into a fresh file; mark()
        // creates it again.
        QFile::remove(*m_file);
        const std::optional<QString> steps = leftoverSteps(lines);
        if (!steps)
            return;
        const QJsonObject event{{QStringLiteral("ev"), QStringLiteral("call_crash_trail")},
                                {QStringLiteral("os"), QSysInfo::prettyProductName()},
                                {QStringLiteral("steps"), *steps}};
        // Sent once; a trail whose sending fails is lost.
        calls::detachQuietly(api.sendDebugLog(QList<QJsonObject>{event}));
    } catch (const std::exception &) {
    }
}

void FileCallTrail::mark(const QString &step)
{
    if (!m_file)
        return;
    QFile file(*m_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray line =
        (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + step + QLatin1Char('\n')).toUtf8();
    // flush() has to come first, as fsync only covers what has left QFile's own buffer.
    if (file.write(line) == line.size() && file.flush())
        ::fsync(file.handle()); // on disk before the next step, which may end the process
}

void FileCallTrail::clear()
{
    if (m_file && QFile::exists(*m_file))
        QFile::remove(*m_file);
}

} // namespace quillmar
