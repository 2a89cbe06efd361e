#pragma once
// The chat sounds ("in", "bot", "out", "edit", "other", "notice"). Until the sound player is
// built, playing is silent.

#include <QString>

namespace quillmar::ChatSounds {

void play(const QString &name);

} // namespace quillmar::ChatSounds
