/*
 * Forwards each call to the platform's sound output and keeps no state here, so play() itself does
 * not check for a running loop.
 */
#include "desktop/DesktopSound.h"

#include "platform/SoundOutput.h"

namespace quillmar {

void DesktopSound::play(const QString &name)
{
    soundOutput().play(name);
}

void DesktopSound::loop(const QString &name)
{
    soundOutput().loop(name);
}

void DesktopSound::stopLoop()
{
    soundOutput().stopLoop();
}

bool DesktopSound::looping()
{
    return soundOutput().looping();
}

} // namespace quillmar
