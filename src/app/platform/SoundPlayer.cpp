#include "platform/SoundPlayer.h"

#include "platform/MediaStack.h"

namespace quillmar {

std::unique_ptr<SoundPlayer> systemSoundPlayer()
{
    try {
        return mediaStack().soundPlayer();
    } catch (const MediaStackMissing &) {
        return nullptr; // sounds stay silent, as on a computer without an output
    }
}

} // namespace quillmar
