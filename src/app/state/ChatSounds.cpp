#include "state/ChatSounds.h"

namespace quillmar::ChatSounds {

void play(const QString &) {}

} // namespace quillmar::ChatSounds
