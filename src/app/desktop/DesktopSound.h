#pragma once
// The desktop's sounds, played by the system's sound layer (platform/SoundOutput.h): the chat
// sounds once, the ring tones in a loop. While a loop plays, single sounds are skipped, so a
// message arriving during a ring does not cut it.

#include <QString>

namespace quillmar {

class DesktopSound {
public:
    // Plays the sound once, unless a loop plays. Never fails.
    static void play(const QString &name);
    // Plays the sound in a loop until stopLoop. Never fails.
    static void loop(const QString &name);
    // Ends the loop. Never fails.
    static void stopLoop();

    static bool looping();
};

} // namespace quillmar
