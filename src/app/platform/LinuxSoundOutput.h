#pragma once
// The system's sounds: at the first sound the packaged wave files (":/assets/sounds/qm_<name>.wav")
// are copied to real files in the "sounds" folder of the application-support folder, each
// rewritten only when its length differs from the packaged one, and the player (Qt Multimedia's
// sound effect, from the media stack loaded then) is made. A failed step silences every later
// sound of this layer; the copies made before it stay.

#include "platform/SoundOutput.h"
#include "platform/SoundPlayer.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillmar {

class LinuxSoundOutput : public SoundOutput {
public:
    using MakePlayer = std::function<std::unique_ptr<SoundPlayer>()>;

    // The sounds in the order they are prepared.
    static const QStringList names;
    // The packaged file of a sound (a Qt resource path).
    static QString asset(const QString &name);

    // `folder` empty: the application-support folder's "sounds".
    explicit LinuxSoundOutput(QString folder = {}, MakePlayer makePlayer = &systemSoundPlayer);

    void play(const QString &name) override;
    void loop(const QString &name) override;
    void stopLoop() override;
    bool looping() const override { return m_looping; }

    // The copies ready so far, by name (after the first sound).
    const QMap<QString, QString> &files() const { return m_files; }
    // Whether the preparation went through (false before it).
    bool ready() const { return m_player != nullptr; }

private:
    void prepare();

    QString m_folder;
    MakePlayer m_makePlayer;
    bool m_prepared = false;
    bool m_looping = false;
    std::unique_ptr<SoundPlayer> m_player;
    QMap<QString, QString> m_files;
};

} // namespace quillmar
