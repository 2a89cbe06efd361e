#pragma once
// The media module's sound player: Qt Multimedia's sound effect on the default output.
#include "platform/SoundPlayer.h"

#include <memory>

namespace quillmar {

std::unique_ptr<SoundPlayer> makeQtSoundPlayer();

} // namespace quillmar
