#include "theme/Theme.h"
#include "theme/material/Scheme.h"

namespace quillmar::theme {

ColorScheme generatedScheme(QRgb seed, Brightness brightness)
{
    using material::Role;
    const material::FidelityScheme scheme(seed, brightness == Brightness::Dark);
    auto c = [&](Role role) { return QColor::fromRgba(material::argbOf(role, scheme)); };
    ColorScheme s;
    s.brightness = brightness;
    s.primary = c(Role::Primary);
    s.onPrimary = c(Role::OnPrimary);
    s.primaryContainer = c(Role::PrimaryContainer);
    s.onPrimaryContainer = c(Role::OnPrimaryContainer);
    s.secondary = c(Role::Secondary);
    s.onSecondary = c(Role::OnSecondary);
    s.secondaryContainer = c(Role::SecondaryContainer);
    s.onSecondaryContainer = c(Role::OnSecondaryContainer);
    s.tertiary = c(Role::Tertiary);
    s.onTertiary = c(Role::OnTertiary);
    s.tertiaryContainer = c(Role::TertiaryContainer);
    s.onTertiaryContainer = c(Role::OnTertiaryContainer);
    s.error = c(Role::Error);
    s.onError = c(Role::OnError);
    s.errorContainer = c(Role::ErrorContainer);
    s.onErrorContainer = c(Role::OnErrorContainer);
    s.surface = c(Role::Surface);
    s.onSurface = c(Role::OnSurface);
    s.onSurfaceVariant = c(Role::OnSurfaceVariant);
    s.surfaceDim = c(Role::SurfaceDim);
    s.surfaceBright = c(Role::SurfaceBright);
    s.surfaceContainerLowest = c(Role::SurfaceContainerLowest);
    s.surfaceContainerLow = c(Role::SurfaceContainerLow);
    s.surfaceContainer = c(Role::SurfaceContainer);
    s.surfaceContainerHigh = c(Role::SurfaceContainerHigh);
    s.surfaceContainerHighest = c(Role::SurfaceContainerHighest);
    s.outline = c(Role::Outline);
    s.outlineVariant = c(Role::OutlineVariant);
    s.inverseSurface = c(Role::InverseSurface);
    s.onInverseSurface = c(Role::InverseOnSurface);
    s.inversePrimary = c(Role::InversePrimary);
    s.shadow = c(Role::Shadow);
    s.scrim = c(Role::Scrim);
    s.surfaceTint = c(Role::SurfaceTint);
    return s;
}

} // namespace quillmar::theme
