#pragma once
// Material 3 dynamic colour: the fidelity scheme generated from a seed colour, its roles
// resolved with the contrast rules of dynamic colour.

#include "theme/material/Palette.h"

#include <string>

namespace quillmar::material {

// Contrast ratios between tones (WCAG, from relative luminance).
namespace contrast {
double ratioOfTones(double toneA, double toneB);
// A tone lighter (darker) than `tone` with at least `ratio` against it, or -1 when none exists.
double lighter(double tone, double ratio);
double darker(double tone, double ratio);
double lighterUnsafe(double tone, double ratio); // 100 when none exists
double darkerUnsafe(double tone, double ratio);  // 0 when none exists
} // namespace contrast

// The fidelity variant: the primary palette keeps the seed's own chroma, the containers keep
// its tone, and the tertiary palette is the seed's temperature complement.
struct FidelityScheme {
    FidelityScheme(Argb seed, bool isDark, double contrastLevel = 0.0);

    Hct source;
    bool isDark;
    double contrastLevel;
    TonalPalette primaryPalette, secondaryPalette, tertiaryPalette, neutralPalette, neutralVariantPalette,
        errorPalette;
};

enum class Role {
    Background, OnBackground, Surface, SurfaceDim, SurfaceBright, SurfaceContainerLowest,
    SurfaceContainerLow, SurfaceContainer, SurfaceContainerHigh, SurfaceContainerHighest, OnSurface,
    SurfaceVariant, OnSurfaceVariant, InverseSurface, InverseOnSurface, Outline, OutlineVariant, Shadow,
    Scrim, SurfaceTint, Primary, OnPrimary, PrimaryContainer, OnPrimaryContainer, InversePrimary,
    Secondary, OnSecondary, SecondaryContainer, OnSecondaryContainer, Tertiary, OnTertiary,
    TertiaryContainer, OnTertiaryContainer, Error, OnError, ErrorContainer, OnErrorContainer,
};

// The tone a role resolves to in the scheme, and its colour.
double toneOf(Role role, const FidelityScheme &scheme);
Argb argbOf(Role role, const FidelityScheme &scheme);

} // namespace quillmar::material
