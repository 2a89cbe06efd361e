#pragma once
// The kit's motion comes from the theme: its named curves and durations.

#include "theme/Theme.h"

namespace quillmar::ui {

namespace motion = theme::motion;

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace quillmar::ui
