// The colour science against values worked out from the published definitions (CIE L*,
// CAM16 under the sRGB standard viewing conditions, WCAG contrast) by a separate calculation.
#include "theme/material/Hct.h"
#include "theme/material/Palette.h"
#include "theme/material/Scheme.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmar::material;

namespace {

int channelDistance(Argb a, Argb b)
{
    return std::max({std::abs(color::redOf(a) - color::redOf(b)), std::abs(color::greenOf(a) - color::greenOf(b)),
                     std::abs(color::blueOf(a) - color::blueOf(b))});
}

double hueDistance(double a, double b) { return math::differenceDegrees(a, b); }

} // namespace

TEST(ColorScience, LstarAndLuminance)
{
    struct Case {
        double lstar, y;
    };
    // Y = 100 · f⁻¹((L* + 16) / 116), CIE 1976.
    const Case cases[] = {{0, 0}, {10, 1.1260}, {25, 4.4155}, {50, 18.4187}, {75, 48.2781}, {90, 76.3034}, {100, 100}};
    for (const auto &c : cases) {
        EXPECT_NEAR(color::yFromLstar(c.lstar), c.y, 1e-3) << c.lstar;
        EXPECT_NEAR(color::lstarFromY(c.y), c.lstar, 1e-3) << c.y;
    }
    // Greys: the sRGB grey of a tone has that tone within rounding of one channel step.
    for (double tone = 0; tone <= 100; tone += 5)
        EXPECT_NEAR(color::lstarFromArgb(color::argbFromLstar(tone)), tone, 0.5) << tone;
    EXPECT_NEAR(color::lstarFromArgb(0xFF777777), 50.03, 0.01);
}

TEST(ColorScience, HctOfKnownColours)
{
    struct Case {
        const char *name;
        Argb argb;
        double hue, chroma, tone;
    };
    const Case cases[] = {
        {"red", 0xFFFF0000, 27.408, 113.357, 53.233},   {"green", 0xFF00FF00, 142.139, 108.410, 87.737},
        {"blue", 0xFF0000FF, 282.788, 87.230, 32.302},  {"yellow", 0xFFFFFF00, 111.045, 75.499, 97.139},
        {"cyan", 0xFF00FFFF, 196.545, 58.970, 91.113},  {"magenta", 0xFFFF00FF, 334.637, 107.393, 60.324},
        {"seed", 0xFF1A9BE6, 245.935, 55.359, 61.109},  {"brown", 0xFF8B5A2B, 60.924, 31.671, 42.729},
        {"white", 0xFFFFFFFF, 209.492, 2.869, 100.0},
    };
    for (const auto &c : cases) {
        const Hct hct = Hct::fromArgb(c.argb);
        EXPECT_LT(hueDistance(hct.hue(), c.hue), 0.1) << c.name << " hue " << hct.hue();
        EXPECT_NEAR(hct.chroma(), c.chroma, 0.1) << c.name;
        EXPECT_NEAR(hct.tone(), c.tone, 0.1) << c.name;
    }
    const Hct black = Hct::fromArgb(0xFF000000);
    EXPECT_NEAR(black.chroma(), 0, 1e-6);
    EXPECT_NEAR(black.tone(), 0, 1e-6);
}

TEST(ColorScience, RoundTripsThroughHctAndCam16)
{
    // Every 17th step of each channel: a cube of 4096 colours, edges and greys included.
    for (int r = 0; r <= 255; r += 17)
        for (int g = 0; g <= 255; g += 17)
            for (int b = 0; b <= 255; b += 17) {
                const Argb argb = color::argbFromRgb(r, g, b);
                const Hct hct = Hct::fromArgb(argb);
                const Argb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb();
                ASSERT_LE(channelDistance(argb, back), 1) << std::hex << argb << " -> " << back;
                const Cam16 cam = Cam16::fromArgb(argb);
                ASSERT_LE(channelDistance(argb, Cam16::fromJch(cam.j, cam.chroma, cam.hue).toArgb()), 1) << std::hex << argb;
                const auto lab = color::labFromArgb(argb);
                ASSERT_LE(channelDistance(argb, color::argbFromLab(lab[0], lab[1], lab[2])), 1) << std::hex << argb;
            }
}

TEST(ColorScience, SolverKeepsToneAndHueWhenChromaIsOutOfGamut)
{
    // A request beyond the gamut keeps its tone and hue and gives up chroma.
    struct Case {
        double hue, chroma, tone;
    };
    const Case cases[] = {{27, 200, 50}, {142, 200, 30}, {282, 200, 70}, {90, 120, 40}, {245, 150, 95}, {0, 300, 10}};
    for (const auto &c : cases) {
        const Hct hct = Hct::from(c.hue, c.chroma, c.tone);
        EXPECT_NEAR(hct.tone(), c.tone, 0.6) << c.hue;
        EXPECT_LT(hueDistance(hct.hue(), c.hue), 2.5) << c.hue << " got " << hct.hue();
        EXPECT_LT(hct.chroma(), c.chroma);
        // Nothing of the same hue and tone has noticeably more chroma.
        EXPECT_LE(Hct::from(c.hue, hct.chroma() + 3, c.tone).chroma(), hct.chroma() + 1.5) << c.hue;
    }
    EXPECT_EQ(Hct::from(123, 50, 0).toArgb(), 0xFF000000u);
    EXPECT_EQ(Hct::from(123, 50, 100).toArgb(), 0xFFFFFFFFu);
}

TEST(ColorScience, TonalPaletteTonesAreLstar)
{
    const TonalPalette palette(245.9, 55.4);
    for (double tone : {0.0, 10.0, 20.0, 40.0, 61.0, 80.0, 90.0, 95.0, 99.0, 100.0}) {
        const Hct hct = Hct::fromArgb(palette.tone(tone));
        EXPECT_NEAR(hct.tone(), tone, 0.6) << tone;
        if (tone >= 20 && tone <= 90) {
            EXPECT_LT(hueDistance(hct.hue(), 245.9), 2.0) << tone;
        }
    }
}

TEST(ColorScience, ErrorPaletteMatchesTheMaterialBaseline)
{
    // The Material 3 baseline error tones (hue 25, chroma 84), as the design system publishes them.
    struct Case {
        double tone;
        Argb argb;
    };
    const Case cases[] = {{0, 0xFF000000}, {10, 0xFF410002}, {20, 0xFF690005}, {30, 0xFF93000A},
                          {40, 0xFFBA1A1A}, {80, 0xFFFFB4AB}, {90, 0xFFFFDAD6}, {100, 0xFFFFFFFF}};
    const TonalPalette error(25, 84);
    for (const auto &c : cases)
        EXPECT_EQ(error.tone(c.tone), c.argb) << c.tone << " " << std::hex << error.tone(c.tone);
}

TEST(ColorScience, BaselinePalettesWithinOneStep)
{
    // The Material 3 baseline palettes from 0xFF6750A4 (primary chroma 48, secondary 16,
    // neutral 4, neutral variant 8), as published; they were made with an earlier solver, so
    // each channel may differ by one.
    const Hct seed = Hct::fromArgb(0xFF6750A4);
    struct Case {
        double chroma, tone;
        Argb argb;
    };
    const Case cases[] = {{48, 10, 0xFF21005D}, {48, 20, 0xFF381E72}, {48, 30, 0xFF4F378B}, {48, 40, 0xFF6750A4},
                          {48, 80, 0xFFD0BCFF}, {48, 90, 0xFFEADDFF}, {16, 40, 0xFF625B71}, {16, 90, 0xFFE8DEF8},
                          {4, 10, 0xFF1C1B1F},  {4, 99, 0xFFFFFBFE},  {8, 30, 0xFF49454F}};
    for (const auto &c : cases) {
        const Argb got = TonalPalette(seed.hue(), c.chroma).tone(c.tone);
        EXPECT_LE(channelDistance(got, c.argb), 1) << c.chroma << "/" << c.tone << " " << std::hex << got;
    }
}

TEST(ColorScience, ContrastRatiosFollowWcag)
{
    EXPECT_NEAR(contrast::ratioOfTones(0, 100), 21.0, 1e-9);
    EXPECT_NEAR(contrast::ratioOfTones(50, 50), 1.0, 1e-9);
    // (Y(50)/100 + 0.05) / 0.05 with Y(50) = 18.4187.
    EXPECT_NEAR(contrast::ratioOfTones(50, 0), 4.6837, 1e-3);
    for (double tone : {10.0, 20.0, 30.0}) {
        const double up = contrast::lighter(tone, 4.5);
        ASSERT_GE(up, 0) << tone;
        EXPECT_GE(contrast::ratioOfTones(tone, up), 4.5) << tone;
    }
    EXPECT_EQ(contrast::lighter(50, 4.5), -1); // even white falls short of 4.5 over tone 50
    EXPECT_EQ(contrast::lighterUnsafe(50, 4.5), 100);
    EXPECT_EQ(contrast::darker(10, 4.5), -1);
}

TEST(ColorScience, DislikedColoursAreLifted)
{
    struct Case {
        double hue, chroma, tone;
        bool disliked;
    };
    // Dark yellow-green (hue 90..111, chroma over 16, tone under 65) is disliked.
    const Case cases[] = {{100, 50, 40, true}, {95, 30, 50, true}, {100, 10, 40, false},
                          {100, 50, 70, false}, {130, 50, 40, false}, {60, 50, 40, false}};
    for (const auto &c : cases) {
        const Hct hct = Hct::from(c.hue, c.chroma, c.tone);
        EXPECT_EQ(dislike::isDisliked(hct), c.disliked) << c.hue << " " << c.chroma << " " << c.tone;
        const Hct fixed = dislike::fixIfDisliked(hct);
        if (c.disliked) {
            EXPECT_NEAR(fixed.tone(), 70, 0.6);
        } else {
            EXPECT_EQ(fixed.toArgb(), hct.toArgb());
        }
    }
}

TEST(ColorScience, TemperatureComplementOfBlueIsWarm)
{
    const Hct blue = Hct::fromArgb(0xFF1A9BE6);
    TemperatureCache cache(blue);
    // Temperature: -0.5 + 0.02 · C*ab^1.07 · cos(h_ab − 50°) from L*a*b*.
    const auto lab = color::labFromArgb(0xFFFF0000);
    const double expectedRed = -0.5 + 0.02 * std::pow(std::hypot(lab[1], lab[2]), 1.07)
                                          * std::cos((std::atan2(lab[2], lab[1]) * 180 / M_PI - 50) * M_PI / 180);
    EXPECT_NEAR(TemperatureCache::rawTemperature(Hct::fromArgb(0xFFFF0000)), expectedRed, 1e-9);
    const Hct complement = cache.complement();
    EXPECT_GT(cache.relativeTemperature(complement), 0.5);
    EXPECT_LT(cache.relativeTemperature(blue), 0.5);
    EXPECT_NEAR(complement.tone(), blue.tone(), 0.6);
}

TEST(ColorScience, FidelitySchemeFromTheSeed)
{
    const Hct seed = Hct::fromArgb(0xFF1A9BE6);
    for (bool dark : {false, true}) {
        const FidelityScheme s(0xFF1A9BE6, dark);
        SCOPED_TRACE(dark ? "dark" : "light");
        // Palettes: primary keeps the seed's chroma; secondary max(C − 32, C / 2); neutrals C / 8
        // and C / 8 + 4; error hue 25, chroma 84.
        EXPECT_NEAR(s.primaryPalette.chroma(), seed.chroma(), 1e-9);
        EXPECT_NEAR(s.secondaryPalette.chroma(), std::max(seed.chroma() - 32, seed.chroma() / 2), 1e-9);
        EXPECT_NEAR(s.neutralPalette.chroma(), seed.chroma() / 8, 1e-9);
        EXPECT_NEAR(s.neutralVariantPalette.chroma(), seed.chroma() / 8 + 4, 1e-9);
        EXPECT_EQ(s.errorPalette.hue(), 25);
        // Fixed surface tones.
        EXPECT_NEAR(toneOf(Role::Surface, s), dark ? 6 : 98, 1e-9);
        EXPECT_NEAR(toneOf(Role::SurfaceContainerLowest, s), dark ? 4 : 100, 1e-9);
        EXPECT_NEAR(toneOf(Role::SurfaceContainerHighest, s), dark ? 22 : 90, 1e-9);
        // Contrast: each foreground reaches at least the ratio asked of it against its background
        // (4.5 for text on accents, which white over tone 40 only just passes).
        struct Pair {
            Role fg, bg;
            double ratio;
        };
        const Role highest = dark ? Role::SurfaceBright : Role::SurfaceDim;
        const Pair pairs[] = {{Role::OnPrimary, Role::Primary, 4.5},      {Role::OnSurface, highest, 7},
                              {Role::OnSurfaceVariant, highest, 4.5},     {Role::Primary, highest, 4.5},
                              {Role::OnPrimaryContainer, Role::PrimaryContainer, 4.5},
                              {Role::OnTertiaryContainer, Role::TertiaryContainer, 4.5},
                              {Role::OnError, Role::Error, 4.5},            {Role::Outline, highest, 3}};
        for (const auto &p : pairs)
            EXPECT_GE(contrast::ratioOfTones(toneOf(p.fg, s), toneOf(p.bg, s)), p.ratio - 0.05) << int(p.fg);
        // Accent and container stay at least 10 tones apart.
        EXPECT_GE(std::abs(toneOf(Role::Primary, s) - toneOf(Role::PrimaryContainer, s)), 10 - 1e-9);
        EXPECT_GE(std::abs(toneOf(Role::Secondary, s) - toneOf(Role::SecondaryContainer, s)), 10 - 1e-9);
        // The primary hue is the seed's.
        EXPECT_LT(hueDistance(Hct::fromArgb(argbOf(Role::Primary, s)).hue(), seed.hue()), 2.0);
        EXPECT_EQ(argbOf(Role::Shadow, s), 0xFF000000u);
    }
    // Fidelity keeps the seed's tone for the primary container where contrast allows it.
    EXPECT_NEAR(toneOf(Role::PrimaryContainer, FidelityScheme(0xFF1A9BE6, false)), seed.tone(), 1e-9);
}
