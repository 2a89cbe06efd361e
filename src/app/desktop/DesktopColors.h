#pragma once
// The desktop layout's colour set lives in the theme (theme::DesktopColors).

#include "theme/Palettes.h"

namespace quillmar::desktop {
using DesktopColors = theme::DesktopColors;
} // namespace quillmar::desktop
