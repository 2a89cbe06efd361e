/*
 * Plays named sounds through a player that is set up on first use. Both play and loop run prepare
 * first and then look the name up in the map it filled. A null player marks a failed setup and
 * turns later calls into no-ops, while a running loop holds back single sounds until stopLoop.
 */
#include "platform/LinuxSoundOutput.h"

#include "config/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quillmar {

const QStringList LinuxSoundOutput::names{
    QStringLiteral("in"),    QStringLiteral("out"),    QStringLiteral("bot"),  QStringLiteral("edit"),
    QStringLiteral("other"), QStringLiteral("notice"), QStringLiteral("ring"), QStringLiteral("ringback"),
};

QString LinuxSoundOutput::asset(const QString &name)
{
    return QStringLiteral(":/assets/sounds/qm_") + name + QStringLiteral(".wav");
}

LinuxSoundOutput::LinuxSoundOutput(QString folder, MakePlayer makePlayer)
    : m_folder(std::move(folder)), m_makePlayer(std::move(makePlayer))
{
}

void LinuxSoundOutput::prepare()
{
    if (m_prepared)
        return;
    // Set before the work starts, so a failed setup is not tried again.
    m_prepared = true;
    m_player = m_makePlayer ? m_makePlayer() : nullptr;
    if (!m_player)
        return;
    const QString base = m_folder.isEmpty() ? QDir(appSupportDir()).filePath(QStringLiteral("sounds")) : m_folder;
    if (!QDir().mkpath(base)) {
        m_player.reset();
        return;
    }
    for (const QString &name : names) {
        QFile packaged(asset(name));
        if (!packaged.open(QIODevice::ReadOnly)) {
            m_player.reset();
            return;
        }
        const QByteArray bytes = packaged.readAll();
        const QString path = QDir(base).filePath(QStringLiteral("qm_") + name + QStringLiteral(".wav"));
        const QFileInfo copy(path);
        if (!copy.isFile() || copy.size() != bytes.size()) {
            // QSaveFile replaces the target only on commit, so a failed write leaves no
            // half-written sound under the final name.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
                m_player.reset();
                return;
            }
        }
        m_files.insert(name, path);
    }
}

void LinuxSoundOutput::play(const QString &name)
{
    prepare();
    // The player is tested as well as the map, because entries made before a failed step stay in
    // the map.
    if (m_player && !m_looping && m_files.contains(name))
        m_player->play(m_files.value(name));
}

void LinuxSoundOutput::loop(const QString &name)
{
    prepare();
    // An unknown name leaves a loop that is already running untouched.
    if (m_player && m_files.contains(name)) {
        m_looping = true;
        m_player->loop(m_files.value(name));
    }
}

void LinuxSoundOutput::stopLoop()
{
    // Without a loop the player isn't stopped, so a single sound plays to its end.
    if (!m_looping)
        return;
    m_looping = false;
    if (m_player)
        m_player->stop();
}

} // namespace quillmar
