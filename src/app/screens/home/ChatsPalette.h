#pragma once
// The chat list's fixed colour set lives in the theme (theme::ChatListColors).

#include "theme/Palettes.h"

namespace quillmar::home {
using ChatsPalette = theme::ChatListColors;
} // namespace quillmar::home
