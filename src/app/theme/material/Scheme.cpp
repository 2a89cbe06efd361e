/*
 * Builds six tonal palettes from a seed colour and resolves each role to a tone, then to ARGB. A
 * table of rules gives a role its palette, its starting tone and, where needed, a background, a
 * contrast curve and a partner role. toneOf reads that table, resolves the background first by
 * calling itself, then moves the starting tone until the contrast asked for at the scheme's level
 * is met or cannot be reached. argbOf looks the resulting tone up in the role's palette. The table
 * is shared by all schemes, so its entries take the scheme as an argument and hold no colours of
 * their own.
 */
#include "theme/material/Scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace quillmar::material {

// ---- contrast

namespace contrast {

namespace {
// The order of the arguments does not matter. The 5 added to both sides keeps black from dividing
// by zero and caps the ratio at 21: Y 100 against 0 gives 105 / 5.
double ratioOfYs(double y1, double y2)
{
    const double lighterY = std::max(y1, y2);
    const double darkerY = lighterY == y2 ? y1 : y2;
    return (lighterY + 5.0) / (darkerY + 5.0);
}
} // namespace

double ratioOfTones(double toneA, double toneB)
{
    // Clamping keeps tones that have stepped outside 0 to 100 from giving ratios beyond black and
    // white.
    toneA = std::clamp(toneA, 0.0, 100.0);
    toneB = std::clamp(toneB, 0.0, 100.0);
    return ratioOfYs(color::yFromLstar(toneA), color::yFromLstar(toneB));
}

// Solves the ratio formula for the lighter luminance; -1 means no such tone exists. For tone 0 and
// ratio 4.5, Y is 4.5 × 5 - 5 = 17.5, about L* 48.9, returned as about 49.3.
double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = color::yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    // A small margin: the conversions round, and the result must meet the ratio.
    const double value = color::lstarFromY(lightY) + 0.4;
    if (value < 0 || value > 100)
        return -1;
    return value;
}

// The mirror of lighter, solved for the darker luminance, with the margin taken off instead of
// added. For tone 100 and ratio 4.5, Y is 105 / 4.5 - 5 = 18.3, about L* 49.9, returned as about
// 49.5.
double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = color::yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    const double value = color::lstarFromY(darkY) - 0.4;
    // A ratio out of reach shows up here: tone 50 at ratio 7 asks for a Y of about -1.7, which has
    // no tone.
    if (value < 0 || value > 100)
        return -1;
    return value;
}

// Falls back to white when the ratio is out of reach, so the result may miss it. A caller that
// depends on the ratio has to measure it again, as foregroundTone does.
double lighterUnsafe(double tone, double ratio)
{
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio)
{
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace contrast

// ---- the scheme

FidelityScheme::FidelityScheme(Argb seed, bool dark, double level)
    : source(Hct::fromArgb(seed)), isDark(dark), contrastLevel(level)
{
    const double hue = source.hue(), chroma = source.chroma();
    primaryPalette = TonalPalette(hue, chroma);
    // Halving wins below chroma 64 and subtracting above it: chroma 40 gives 20, chroma 80 gives
    // 48. The result therefore never goes negative.
    secondaryPalette = TonalPalette(hue, std::max(chroma - 32.0, chroma * 0.5));
    // The complement keeps the seed's chroma and tone, so a dark seed can land on a disliked
    // yellow-green; the fix is applied before hue and chroma are taken.
    tertiaryPalette = TonalPalette::fromHct(dislike::fixIfDisliked(TemperatureCache(source).complement()));
    // Both neutrals keep a trace of the seed's hue: chroma 48 gives 6 here and 10 for the variant.
    neutralPalette = TonalPalette(hue, chroma / 8.0);
    neutralVariantPalette = TonalPalette(hue, chroma / 8.0 + 4.0);
    // Fixed, so errors look alike whatever the seed.
    errorPalette = TonalPalette(25.0, 84.0);
}

namespace {

// Four values for contrast levels -1, 0, 0.5 and 1, joined by straight lines and held flat beyond
// the ends. With 3, 4.5, 7, 7, level -0.5 gives 3.75 and level 0.25 gives 5.75.
struct ContrastCurve {
    double low, normal, medium, high;
    double get(double level) const
    {
        auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
        if (level <= -1.0)
            return low;
        if (level < 0.0)
            return lerp(low, normal, level + 1.0);
        if (level < 0.5)
            return lerp(normal, medium, level / 0.5);
        if (level < 1.0)
            return lerp(medium, high, (level - 0.5) / 0.5);
        return high;
    }
};

enum class Polarity { Darker, Lighter, Nearer, Farther };

// Both roles carry the same pair, so resolving either one works out the same two tones. The delta
// is the least distance between them, and the farther role is the one pushed away from the
// background.
struct ToneDeltaPair {
    Role roleA, roleB;
    double delta;
    Polarity polarity;
    bool stayTogether;
};

using Scheme = FidelityScheme;

// A rule with a background must also have a curve, and a paired rule needs a background as well,
// because toneOf dereferences them unchecked. Backgrounds must not form a cycle, or toneOf would
// never return.
struct RoleRule {
    std::function<const TonalPalette &(const Scheme &)> palette;
    std::function<double(const Scheme &)> tone;
    bool isBackground = false;
    std::function<std::optional<Role>(const Scheme &)> background;
    std::optional<ContrastCurve> curve;
    std::optional<ToneDeltaPair> pair;
};

bool prefersLightForeground(double tone) { return std::round(tone) < 60.0; }

// A tone of at least `ratio` against the background tone, lighter where the background
// prefers a light foreground.
double foregroundTone(double bgTone, double ratio)
{
    // Both directions are tried and then measured, since either may have fallen back to white or
    // black. For background 6 and ratio 4.5, the lighter tone is about 52.8, while the darker one
    // falls to 0 and reaches only about 1.1.
    const double lighterTone = contrast::lighterUnsafe(bgTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(bgTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, bgTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, bgTone);
    if (prefersLightForeground(bgTone)) {
        // When both sides fall short by nearly the same amount, the light tone is kept even if the
        // dark one measures slightly better.
        const bool negligible = std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighterTone : darkerTone;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

// The tone nearest `tone` (moving darker or lighter) whose colour reaches the palette's
// chroma, or the tone where chroma stops growing.
double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone)
{
    // The sRGB gamut allows different chroma at different tones, so the search walks one tone at a
    // time. A request already met at the starting tone returns it unchanged.
    double answer = tone;
    Hct closest = Hct::from(hue, chroma, tone);
    if (closest.chroma() < chroma) {
        double chromaPeak = closest.chroma();
        while (closest.chroma() < chroma) {
            answer += byDecreasingTone ? -1.0 : 1.0;
            const Hct potential = Hct::from(hue, chroma, answer);
            // Falling chroma means the peak for this hue has been passed, so walking on would only
            // lose more. The tone just stepped to is the one returned.
            if (chromaPeak > potential.chroma())
                break;
            if (std::abs(potential.chroma() - chroma) < 0.4)
                break;
            if (std::abs(potential.chroma() - chroma) < std::abs(closest.chroma() - chroma))
                closest = potential;
            chromaPeak = std::max(chromaPeak, potential.chroma());
        }
    }
    return answer;
}

// Declared early for rawTone and the lambdas in buildRules. Those lambdas may call it only when
// evaluated later: a call while the table is being built would re-enter the initialisation of its
// static.
const RoleRule &rule(Role role);

// The starting tone, before any contrast or pairing. Pairs read their partner through this, since
// calling toneOf on it would recurse back and forth without end.
double rawTone(Role role, const Scheme &s) { return rule(role).tone(s); }

// The dark value comes first here and in curveTone; swapping the arguments still compiles.
auto fixedTone(double dark, double light)
{
    return [=](const Scheme &s) { return s.isDark ? dark : light; };
}
auto curveTone(ContrastCurve dark, ContrastCurve light)
{
    return [=](const Scheme &s) { return s.isDark ? dark.get(s.contrastLevel) : light.get(s.contrastLevel); };
}
// The hardest of the plain and container surfaces to stand out from: the lightest in a dark
// scheme, the darkest in a light one. Contrast met here is also met on the others in that group.
std::optional<Role> highestSurface(const Scheme &s) { return s.isDark ? Role::SurfaceBright : Role::SurfaceDim; }
auto on(Role role)
{
    return [=](const Scheme &) { return std::optional<Role>(role); };
}
// The explicit reference return type matters in all six: without it the lambda would return a
// copy, leaving the caller a dangling reference.
auto neutral = [](const Scheme &s) -> const TonalPalette & { return s.neutralPalette; };
auto neutralVariant = [](const Scheme &s) -> const TonalPalette & { return s.neutralVariantPalette; };
auto primaryP = [](const Scheme &s) -> const TonalPalette & { return s.primaryPalette; };
auto secondaryP = [](const Scheme &s) -> const TonalPalette & { return s.secondaryPalette; };
auto tertiaryP = [](const Scheme &s) -> const TonalPalette & { return s.tertiaryPalette; };
auto errorP = [](const Scheme &s) -> const TonalPalette & { return s.errorPalette; };

constexpr ContrastCurve kAccent{3, 4.5, 7, 7};
// At level 1 this asks for 21, which only black on white reaches, so the foreground usually ends
// at tone 0 or 100.
constexpr ContrastCurve kOnAccent{4.5, 7, 11, 21};
// A ratio of 1 is met by any tone, so up to level 0 contrast alone gives no reason to move a
// container.
constexpr ContrastCurve kContainer{1, 1, 3, 4.5};
constexpr ContrastCurve kOnContainer{3, 4.5, 7, 11};

std::map<Role, RoleRule> buildRules()
{
    std::map<Role, RoleRule> m;
    // Without a background or a curve, these tones are used as they stand and answer to the
    // contrast level only through their own curves.
    auto surfaceRole = [&](Role r, std::function<double(const Scheme &)> tone) {
        m[r] = RoleRule{neutral, std::move(tone), true, {}, {}, {}};
    };
    m[Role::Background] = RoleRule{neutral, fixedTone(6, 98), true, {}, {}, {}};
    m[Role::OnBackground] = RoleRule{neutral, fixedTone(90, 10), false, on(Role::Background), ContrastCurve{3, 3, 4.5, 7}, {}};
    surfaceRole(Role::Surface, fixedTone(6, 98));
    surfaceRole(Role::SurfaceDim, [](const Scheme &s) {
        return s.isDark ? 6.0 : ContrastCurve{87, 87, 80, 75}.get(s.contrastLevel);
    });
    surfaceRole(Role::SurfaceBright, [](const Scheme &s) {
        return s.isDark ? ContrastCurve{24, 24, 29, 34}.get(s.contrastLevel) : 98.0;
    });
    surfaceRole(Role::SurfaceContainerLowest, [](const Scheme &s) {
        return s.isDark ? ContrastCurve{4, 4, 2, 0}.get(s.contrastLevel) : 100.0;
    });
    surfaceRole(Role::SurfaceContainerLow, curveTone({10, 10, 11, 12}, {96, 96, 96, 95}));
    surfaceRole(Role::SurfaceContainer, curveTone({12, 12, 16, 20}, {94, 94, 92, 90}));
    surfaceRole(Role::SurfaceContainerHigh, curveTone({17, 17, 21, 25}, {92, 92, 88, 85}));
    surfaceRole(Role::SurfaceContainerHighest, curveTone({22, 22, 26, 30}, {90, 90, 84, 80}));
    // In a dark scheme at level 0, tone 90 on surface tone 24 gives about 8.9, above the 7
    // required, so it stays. At level 1 the surface is 34 and 21 is out of reach, so the text
    // turns white.
    m[Role::OnSurface] = RoleRule{neutral, fixedTone(90, 10), false, highestSurface, kOnAccent, {}};
    m[Role::SurfaceVariant] = RoleRule{neutralVariant, fixedTone(30, 90), true, {}, {}, {}};
    m[Role::OnSurfaceVariant] = RoleRule{neutralVariant, fixedTone(80, 30), false, highestSurface, kOnContainer, {}};
    m[Role::InverseSurface] = RoleRule{neutral, fixedTone(90, 20), false, {}, {}, {}};
    m[Role::InverseOnSurface] = RoleRule{neutral, fixedTone(20, 95), false, on(Role::InverseSurface), kOnAccent, {}};
    m[Role::Outline] = RoleRule{neutralVariant, fixedTone(60, 50), false, highestSurface, ContrastCurve{1.5, 3, 4.5, 7}, {}};
    m[Role::OutlineVariant] = RoleRule{neutralVariant, fixedTone(30, 80), false, highestSurface, kContainer, {}};
    m[Role::Shadow] = RoleRule{neutral, fixedTone(0, 0), false, {}, {}, {}};
    m[Role::Scrim] = RoleRule{neutral, fixedTone(0, 0), false, {}, {}, {}};
    m[Role::SurfaceTint] = RoleRule{primaryP, fixedTone(80, 40), true, {}, {}, {}};

    // The container is listed first and so counts as the nearer role; the accent is the one kept
    // at least 10 tones further out.
    const ToneDeltaPair primaryPair{Role::PrimaryContainer, Role::Primary, 10, Polarity::Nearer, false};
    m[Role::Primary] = RoleRule{primaryP, fixedTone(80, 40), true, highestSurface, kAccent, primaryPair};
    m[Role::OnPrimary] = RoleRule{primaryP, fixedTone(20, 100), false, on(Role::Primary), kOnAccent, {}};
    // Starts from the seed's own tone, so the container can show the seed colour itself unless
    // contrast or pairing moves it.
    m[Role::PrimaryContainer] = RoleRule{primaryP, [](const Scheme &s) { return s.source.tone(); }, true, highestSurface,
                                     kContainer, primaryPair};
    m[Role::OnPrimaryContainer] = RoleRule{
        primaryP, [](const Scheme &s) { return foregroundTone(rawTone(Role::PrimaryContainer, s), 4.5); }, false,
        on(Role::PrimaryContainer), kOnContainer, {}};
    m[Role::InversePrimary] = RoleRule{primaryP, fixedTone(40, 80), false, on(Role::InverseSurface), kAccent, {}};

    const ToneDeltaPair secondaryPair{Role::SecondaryContainer, Role::Secondary, 10, Polarity::Nearer, false};
    m[Role::Secondary] = RoleRule{secondaryP, fixedTone(80, 40), true, highestSurface, kAccent, secondaryPair};
    m[Role::OnSecondary] = RoleRule{secondaryP, fixedTone(20, 100), false, on(Role::Secondary), kOnAccent, {}};
    m[Role::SecondaryContainer] = RoleRule{secondaryP,
                                       [](const Scheme &s) {
                                           // Starts at 30 or 90 and walks towards the middle
                                           // tones, lighter in a dark scheme and darker in a light
                                           // one, until the palette's chroma fits.
                                           return findDesiredChromaByTone(s.secondaryPalette.hue(),
                                                                          s.secondaryPalette.chroma(),
                                                                          s.isDark ? 30.0 : 90.0, !s.isDark);
                                       },
                                       true, highestSurface, kContainer, secondaryPair};
    m[Role::OnSecondaryContainer] = RoleRule{
        secondaryP, [](const Scheme &s) { return foregroundTone(rawTone(Role::SecondaryContainer, s), 4.5); }, false,
        on(Role::SecondaryContainer), kOnContainer, {}};

    const ToneDeltaPair tertiaryPair{Role::TertiaryContainer, Role::Tertiary, 10, Polarity::Nearer, false};
    m[Role::Tertiary] = RoleRule{tertiaryP, fixedTone(80, 40), true, highestSurface, kAccent, tertiaryPair};
    m[Role::OnTertiary] = RoleRule{tertiaryP, fixedTone(20, 100), false, on(Role::Tertiary), kOnAccent, {}};
    m[Role::TertiaryContainer] = RoleRule{tertiaryP,
                                      [](const Scheme &s) {
                                          // The palette's colour is read back at the seed's tone
                                          // because the dislike rule needs its real chroma after
                                          // gamut limits; a disliked one moves to about tone 70.
                                          return dislike::fixIfDisliked(s.tertiaryPalette.hctAt(s.source.tone())).tone();
                                      },
                                      true, highestSurface, kContainer, tertiaryPair};
    m[Role::OnTertiaryContainer] = RoleRule{
        tertiaryP, [](const Scheme &s) { return foregroundTone(rawTone(Role::TertiaryContainer, s), 4.5); }, false,
        on(Role::TertiaryContainer), kOnContainer, {}};

    const ToneDeltaPair errorPair{Role::ErrorContainer, Role::Error, 10, Polarity::Nearer, false};
    m[Role::Error] = RoleRule{errorP, fixedTone(80, 40), true, highestSurface, kAccent, errorPair};
    m[Role::OnError] = RoleRule{errorP, fixedTone(20, 100), false, on(Role::Error), kOnAccent, {}};
    m[Role::ErrorContainer] = RoleRule{errorP, fixedTone(30, 90), true, highestSurface, kContainer, errorPair};
    m[Role::OnErrorContainer] = RoleRule{errorP, fixedTone(90, 30), false, on(Role::ErrorContainer), kOnContainer, {}};
    return m;
}

const RoleRule &rule(Role role)
{
    // Built once, on first use, and kept for the life of the program, so returned references stay
    // valid. A role missing from the table makes at() throw.
    static const std::map<Role, RoleRule> rules = buildRules();
    return rules.at(role);
}

} // namespace

double toneOf(Role role, const FidelityScheme &s)
{
    const RoleRule &me = rule(role);
    const bool decreasingContrast = s.contrastLevel < 0;

    if (me.pair) {
        // Two roles that must stay a tone distance apart, both with enough contrast against
        // their common background.
        const ToneDeltaPair &pair = *me.pair;
        const double bgTone = toneOf(*me.background(s), s);
        const bool aIsNearer = pair.polarity == Polarity::Nearer || (pair.polarity == Polarity::Lighter && !s.isDark)
                               || (pair.polarity == Polarity::Darker && s.isDark);
        const Role nearer = aIsNearer ? pair.roleA : pair.roleB;
        const Role farther = aIsNearer ? pair.roleB : pair.roleA;
        const bool amNearer = role == nearer;
        // The farther role moves away from the background: lighter in a dark scheme, darker in a
        // light one. Multiplying by this sign makes a correct gap positive in both.
        const double expansionDir = s.isDark ? 1 : -1;
        const double nContrast = rule(nearer).curve->get(s.contrastLevel);
        const double fContrast = rule(farther).curve->get(s.contrastLevel);
        const double nInitial = rawTone(nearer, s);
        double nTone = contrast::ratioOfTones(bgTone, nInitial) >= nContrast ? nInitial : foregroundTone(bgTone, nContrast);
        const double fInitial = rawTone(farther, s);
        double fTone = contrast::ratioOfTones(bgTone, fInitial) >= fContrast ? fInitial : foregroundTone(bgTone, fContrast);
        // Below level 0 the starting tones are dropped even if they pass, since they would hold
        // contrast higher than the curve asks.
        if (decreasingContrast) {
            nTone = foregroundTone(bgTone, nContrast);
            fTone = foregroundTone(bgTone, fContrast);
        }
        // The farther tone gives way first. In a light scheme, tones 45 and 40 become 45 and 35.
        // From 5, the farther one stops at 0, so the nearer one is moved back to 10.
        if ((fTone - nTone) * expansionDir < pair.delta) {
            fTone = std::clamp(nTone + pair.delta * expansionDir, 0.0, 100.0);
            if ((fTone - nTone) * expansionDir < pair.delta)
                nTone = std::clamp(fTone - pair.delta * expansionDir, 0.0, 100.0);
        }
        // Tones 50 to 59 give poor contrast against both black and white: step past them.
        if (50 <= nTone && nTone < 60) {
            // The delta is restored after the step: a dark scheme gives 60 and at least 70, a
            // light one 49 and at most 39.
            if (expansionDir > 0) {
                nTone = 60;
                fTone = std::max(fTone, nTone + pair.delta * expansionDir);
            } else {
                nTone = 49;
                fTone = std::min(fTone, nTone + pair.delta * expansionDir);
            }
        } else if (50 <= fTone && fTone < 60) {
            if (pair.stayTogether) {
                if (expansionDir > 0) {
                    nTone = 60;
                    fTone = std::max(fTone, nTone + pair.delta * expansionDir);
                } else {
                    nTone = 49;
                    fTone = std::min(fTone, nTone + pair.delta * expansionDir);
                }
            } else {
                // This step goes away from the nearer tone, so the gap can only widen: in a light
                // scheme, 66 and 55 become 66 and 49.
                fTone = expansionDir > 0 ? 60 : 49;
            }
        }
        return amNearer ? nTone : fTone;
    }

    double answer = me.tone(s);
    const std::optional<Role> background = me.background ? me.background(s) : std::nullopt;
    if (!background)
        return answer;
    const double bgTone = toneOf(*background, s);
    const double desired = me.curve->get(s.contrastLevel);
    if (contrast::ratioOfTones(bgTone, answer) < desired)
        answer = foregroundTone(bgTone, desired);
    // As with pairs, reduced contrast replaces even a passing tone. On background 6 at level -1,
    // OnBackground drops from 90 to about 41.6, which is just over ratio 3.
    if (decreasingContrast)
        answer = foregroundTone(bgTone, desired);
    if (me.isBackground && 50 <= answer && answer < 60)
        answer = contrast::ratioOfTones(49, bgTone) >= desired ? 49 : 60;
    return answer;
}

// The lookup may add to the palette's cache although the scheme is const, so threads sharing one
// scheme must not call this at the same time.
Argb argbOf(Role role, const FidelityScheme &s) { return rule(role).palette(s).tone(toneOf(role, s)); }

} // namespace quillmar::material
