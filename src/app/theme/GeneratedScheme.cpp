/*
 * Yields a complete ColorScheme for one brightness in either of two ways. generatedScheme computes
 * the roles from a seed colour, while seedScheme copies them out of two constant tables that hold
 * the results for one fixed seed. The tables carry no role names, so an entry belongs to a field
 * purely by its position in QUILLMAR_COLOR_ROLES. A change to that list, to the seed or to the
 * generator therefore means the tables have to be worked out again.
 */
#include "theme/Theme.h"
#include "theme/material/Scheme.h"

#include <iterator>

namespace quillmar::theme {

ColorScheme generatedScheme(QRgb seed, Brightness brightness)
{
    using material::Role;
    const material::FidelityScheme scheme(seed, brightness == Brightness::Dark);
    // fromRgba keeps the alpha byte of the ARGB value; the plain QColor(QRgb) constructor would
    // ignore it.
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
    // The two sides spell this role differently: onInverseSurface here, InverseOnSurface in the
    // generator.
    s.onInverseSurface = c(Role::InverseOnSurface);
    s.inversePrimary = c(Role::InversePrimary);
    s.shadow = c(Role::Shadow);
    s.scrim = c(Role::Scrim);
    s.surfaceTint = c(Role::SurfaceTint);
    return s;
}

namespace {

// generatedScheme(kSeedColor, ...) worked out once, in the order of QUILLMAR_COLOR_ROLES; a test
// checks them against the generator. Working them out costs about 3 ms of every start.
constexpr QRgb kSeedLight[] = {
    0xFF006397, 0xFFFFFFFF, 0xFF1A9BE6, 0xFF002F4B, 0xFF3F627F, 0xFFFFFFFF,
    0xFFB8DBFD, 0xFF3E607E, 0xFF895100, 0xFFFFFFFF, 0xFFD48000, 0xFF442500,
    0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF93000A, 0xFFF7F9FF, 0xFF171C21,
    0xFF3F4851, 0xFFD6DAE1, 0xFFF7F9FF, 0xFFFFFFFF, 0xFFF0F4FA, 0xFFEAEEF5,
    0xFFE5E8EF, 0xFFDFE3E9, 0xFF6F7882, 0xFFBEC7D2, 0xFF2C3136, 0xFFEDF1F7,
    0xFF93CCFF, 0xFF000000, 0xFF000000, 0xFF006397
};
constexpr QRgb kSeedDark[] = {
    0xFF93CCFF, 0xFF003351, 0xFF1A9BE6, 0xFF002F4B, 0xFFA8CAEC, 0xFF0A334E,
    0xFF264A66, 0xFF96B9DA, 0xFFFFB86C, 0xFF492900, 0xFFD48000, 0xFF442500,
    0xFFFFB4AB, 0xFF690005, 0xFF93000A, 0xFFFFDAD6, 0xFF0F1418, 0xFFDFE3E9,
    0xFFBEC7D2, 0xFF0F1418, 0xFF353A3F, 0xFF0A0F13, 0xFF171C21, 0xFF1B2025,
    0xFF262A2F, 0xFF31353A, 0xFF89929C, 0xFF3F4851, 0xFFDFE3E9, 0xFF2C3136,
    0xFF006397, 0xFF000000, 0xFF000000, 0xFF93CCFF
};
#define QUILLMAR_COUNT_ROLE(name) +1
// The list expands to 0 +1 +1 ..., one per role, and has to equal the 34 table entries. This
// checks the count and not the order: two swapped roles would still compile and trade their
// colours.
static_assert(std::size(kSeedLight) == 0 QUILLMAR_COLOR_ROLES(QUILLMAR_COUNT_ROLE));
static_assert(std::size(kSeedDark) == std::size(kSeedLight));
#undef QUILLMAR_COUNT_ROLE

} // namespace

ColorScheme seedScheme(Brightness brightness)
{
    const QRgb *colour = brightness == Brightness::Dark ? kSeedDark : kSeedLight;
    ColorScheme s;
    s.brightness = brightness;
// Reads one entry and steps on, once per role, so the fields fill in list order. The size checks
// above keep the pointer from running past the table.
#define QUILLMAR_BAKED_ROLE(name) s.name = QColor::fromRgba(*colour++);
    QUILLMAR_COLOR_ROLES(QUILLMAR_BAKED_ROLE)
#undef QUILLMAR_BAKED_ROLE
    return s;
}

} // namespace quillmar::theme
