#include "theme/Theme.h"

namespace quillmar::theme {

// Placeholder until the colour science lands: fixed tones of a blue scheme.
ColorScheme generatedScheme(QRgb seed, Brightness brightness)
{
    Q_UNUSED(seed);
    ColorScheme s;
    s.brightness = brightness;
    const bool dark = brightness == Brightness::Dark;
    auto c = [](QRgb v) { return QColor::fromRgba(v); };
    s.primary = c(dark ? 0xFF8FCDFF : 0xFF00639B);
    s.onPrimary = c(dark ? 0xFF003354 : 0xFFFFFFFF);
    s.primaryContainer = c(dark ? 0xFF004B76 : 0xFFCDE5FF);
    s.onPrimaryContainer = c(dark ? 0xFFCDE5FF : 0xFF001D33);
    s.secondary = c(dark ? 0xFFB7C9D9 : 0xFF50606F);
    s.onSecondary = c(dark ? 0xFF22323F : 0xFFFFFFFF);
    s.secondaryContainer = c(dark ? 0xFF384956 : 0xFFD4E4F6);
    s.onSecondaryContainer = c(dark ? 0xFFD4E4F6 : 0xFF0D1D2A);
    s.tertiary = c(dark ? 0xFFD3BFE6 : 0xFF67587A);
    s.onTertiary = c(dark ? 0xFF382A49 : 0xFFFFFFFF);
    s.tertiaryContainer = c(dark ? 0xFF4F4160 : 0xFFEEDBFF);
    s.onTertiaryContainer = c(dark ? 0xFFEEDBFF : 0xFF221533);
    s.error = c(dark ? 0xFFFFB4AB : 0xFFBA1A1A);
    s.onError = c(dark ? 0xFF690005 : 0xFFFFFFFF);
    s.errorContainer = c(dark ? 0xFF93000A : 0xFFFFDAD6);
    s.onErrorContainer = c(dark ? 0xFFFFDAD6 : 0xFF410002);
    s.surface = c(dark ? 0xFF101418 : 0xFFF7F9FF);
    s.onSurface = c(dark ? 0xFFE0E2E8 : 0xFF181C20);
    s.onSurfaceVariant = c(dark ? 0xFFC1C7CE : 0xFF41474D);
    s.surfaceDim = c(dark ? 0xFF101418 : 0xFFD7DADF);
    s.surfaceBright = c(dark ? 0xFF36393E : 0xFFF7F9FF);
    s.surfaceContainerLowest = c(dark ? 0xFF0B0F12 : 0xFFFFFFFF);
    s.surfaceContainerLow = c(dark ? 0xFF181C20 : 0xFFF1F4F9);
    s.surfaceContainer = c(dark ? 0xFF1C2024 : 0xFFEBEEF3);
    s.surfaceContainerHigh = c(dark ? 0xFF272A2F : 0xFFE5E8ED);
    s.surfaceContainerHighest = c(dark ? 0xFF31353A : 0xFFE0E2E8);
    s.outline = c(dark ? 0xFF8B9198 : 0xFF71787E);
    s.outlineVariant = c(dark ? 0xFF41474D : 0xFFC1C7CE);
    s.inverseSurface = c(dark ? 0xFFE0E2E8 : 0xFF2D3135);
    s.onInverseSurface = c(dark ? 0xFF2D3135 : 0xFFEEF1F6);
    s.inversePrimary = c(dark ? 0xFF00639B : 0xFF8FCDFF);
    s.shadow = c(0xFF000000);
    s.scrim = c(0xFF000000);
    s.surfaceTint = s.primary;
    return s;
}

} // namespace quillmar::theme
