#pragma once
// The desktop's sounds: each a wave file in the "sounds" folder of the application-support
// folder, played once or in a loop by the system's player. The files are made once per process
// at the first sound (rewritten only when their length differs from what belongs there). While a
// loop plays, single sounds are skipped, so a message arriving during a ring does not cut it.
//
// This holds the ring tones; the chat sounds join them here.

#include "platform/SoundPlayer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillmar {

class DesktopSound {
public:
    static inline const QString kFolder = QStringLiteral("sounds");
    // The sounds in the order they are prepared.
    static const QStringList names;

    // Plays the sound once, unless a loop plays. Never fails.
    static void play(const QString &name);
    // Plays the sound in a loop until stopLoop. Never fails.
    static void loop(const QString &name);
    // Ends the loop. Never fails.
    static void stopLoop();

    static bool looping();
    // The prepared files by name (after the first sound).
    static const QMap<QString, QString> &files();

    // The player the preparation takes (the system's by default), and the folder the files go
    // to (the application-support folder's "sounds" when empty).
    static std::function<std::unique_ptr<SoundPlayer>()> makePlayer;
    static inline QString folder;
    // Forgets the preparation, the player and the loop (a new process as far as sounds go).
    static void reset();

    // The wave file of a sound that is made here; empty for one that is not.
    static QByteArray generated(const QString &name);
};

} // namespace quillmar
