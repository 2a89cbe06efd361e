#pragma once
// Tonal palettes, the dislike rule and colour temperature over HCT.

#include "theme/material/Hct.h"

#include <map>
#include <vector>

namespace quillmar::material {

// The colours of one hue and chroma at every tone.
class TonalPalette {
public:
    TonalPalette() = default;
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    static TonalPalette fromHct(const Hct &hct) { return TonalPalette(hct.hue(), hct.chroma()); }

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    Argb tone(double tone) const;
    Hct hctAt(double tone) const { return Hct::fromArgb(this->tone(tone)); }

private:
    double m_hue = 0, m_chroma = 0;
    mutable std::map<double, Argb> m_cache;
};

// Dark yellow-greens (hue about 90 to 111, some chroma, tone under 65) read as unpleasant;
// such a colour is lifted to tone 70.
namespace dislike {
bool isDisliked(const Hct &hct);
Hct fixIfDisliked(const Hct &hct);
} // namespace dislike

// Warm and cool colours of the same chroma and tone as an input colour.
class TemperatureCache {
public:
    explicit TemperatureCache(const Hct &input);

    // The colour of the opposite temperature, at the input's chroma and tone.
    Hct complement() const;
    // 0 for the coldest hue at the input's chroma and tone, 1 for the warmest.
    double relativeTemperature(const Hct &hct) const;
    // Warmth of a colour from its L*a*b* values: -0.5 (cool) to about 3 (warm).
    static double rawTemperature(const Hct &color);

private:
    Hct m_input;
    std::vector<Hct> m_byHue;  // hue 0..360, one a degree
    std::vector<Hct> m_byTemp; // the same and the input, coldest first
};

} // namespace quillmar::material
