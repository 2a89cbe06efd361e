/*
 * Turns a hue and chroma into ARGB tones on demand, and finds a colour's counterpart by warmth. A
 * TemperatureCache samples the hue circle once, at the input's chroma and tone, and its later
 * queries read those samples by hue or by temperature. The dislike rule needs neither and judges a
 * single colour.
 */
#include "theme/material/Palette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar::material {

Argb TonalPalette::tone(double tone) const
{
    // The key is the exact double, so 40.0 and 40.1 are solved and stored apart. This const method
    // writes to the map, so threads sharing a palette must take turns.
    auto it = m_cache.find(tone);
    if (it != m_cache.end())
        return it->second;
    const Argb argb = Hct::from(m_hue, m_chroma, tone).toArgb();
    m_cache.emplace(tone, argb);
    return argb;
}

namespace dislike {

bool isDisliked(const Hct &hct)
{
    // Rounding comes first: hue 89.5 counts as 90 and passes, while tone 64.5 counts as 65 and
    // does not.
    const double hue = std::round(hct.hue());
    const bool huePasses = hue >= 90.0 && hue <= 111.0;
    const bool chromaPasses = std::round(hct.chroma()) > 16.0;
    const bool tonePasses = std::round(hct.tone()) < 65.0;
    return huePasses && chromaPasses && tonePasses;
}

Hct fixIfDisliked(const Hct &hct)
{
    return isDisliked(hct) ? Hct::from(hct.hue(), hct.chroma(), 70.0) : hct;
}

} // namespace dislike

namespace {
bool isBetween(double angle, double a, double b)
{
    // When a exceeds b the arc wraps through 0: from 350 to 20, angle 5 passes by the second test.
    return a < b ? (a <= angle && angle <= b) : (a <= angle || angle <= b);
}
} // namespace

TemperatureCache::TemperatureCache(const Hct &input) : m_input(input)
{
    // The 361st entry is needed because a hue such as 359.7 rounds to index 360.
    m_byHue.reserve(361);
    for (int hue = 0; hue <= 360; ++hue)
        m_byHue.push_back(Hct::from(hue, input.chroma(), input.tone()));
    m_byTemp = m_byHue;
    m_byTemp.push_back(input);
    std::stable_sort(m_byTemp.begin(), m_byTemp.end(),
                     [](const Hct &a, const Hct &b) { return rawTemperature(a) < rawTemperature(b); });
}

double TemperatureCache::rawTemperature(const Hct &color)
{
    const auto lab = color::labFromArgb(color.toArgb());
    const double hue = math::sanitizeDegrees(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
    const double chroma = std::hypot(lab[1], lab[2]);
    return -0.5 + 0.02 * std::pow(chroma, 1.07) *
                      std::cos(math::sanitizeDegrees(hue - 50.0) * std::numbers::pi / 180.0);
}

double TemperatureCache::relativeTemperature(const Hct &hct) const
{
    const double coldest = rawTemperature(m_byTemp.front());
    const double range = rawTemperature(m_byTemp.back()) - coldest;
    if (range == 0)
        return 0.5;
    return (rawTemperature(hct) - coldest) / range;
}

Hct TemperatureCache::complement() const
{
    const Hct &coldest = m_byTemp.front();
    const Hct &warmest = m_byTemp.back();
    const double coldestHue = coldest.hue();
    const double coldestTemp = rawTemperature(coldest);
    const double range = rawTemperature(warmest) - coldestTemp;
    const bool startIsColdestToWarmest = isBetween(m_input.hue(), coldestHue, warmest.hue());
    // The walk runs upward in hue between the two extremes, along the arc that leaves out the
    // input's hue.
    const double startHue = startIsColdestToWarmest ? warmest.hue() : coldestHue;
    const double endHue = startIsColdestToWarmest ? coldestHue : warmest.hue();
    double smallestError = 1000.0;
    Hct answer = m_byHue[size_t(std::lround(m_input.hue()))];
    const double complementRelativeTemp = 1.0 - relativeTemperature(m_input);
    for (double addend = 0.0; addend <= 360.0; addend += 1.0) {
        const double hue = math::sanitizeDegrees(startHue + addend);
        if (!isBetween(hue, startHue, endHue))
            continue;
        const Hct &candidate = m_byHue[size_t(std::lround(hue))];
        const double relative = range == 0 ? 0.5 : (rawTemperature(candidate) - coldestTemp) / range;
        // An input at relative temperature 0.8 seeks the candidate nearest 0.2; on a tie the first
        // one met stays.
        const double error = std::abs(complementRelativeTemp - relative);
        if (error < smallestError) {
            smallestError = error;
            answer = candidate;
        }
    }
    return answer;
}

} // namespace quillmar::material
