#pragma once
// Light or dark: the brightness of a theme, shared by the theme, the settings and the
// backgrounds.

namespace quillmar {

enum class Brightness { Light, Dark };

} // namespace quillmar
