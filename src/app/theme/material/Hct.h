#pragma once
// The HCT colour space (hue and chroma of CAM16, tone as CIE L*) and the sRGB, XYZ and L*a*b*
// conversions under it. Colours are 32-bit ARGB; linear RGB components run from 0 to 100.

#include <array>
#include <cstdint>

namespace quillmar::material {

using Argb = std::uint32_t;

// ---- sRGB, XYZ, L*a*b*, L*
namespace color {
Argb argbFromRgb(int red, int green, int blue);
int redOf(Argb argb);
int greenOf(Argb argb);
int blueOf(Argb argb);
// An sRGB channel (0..255) to linear (0..100), and back (rounded, clamped).
double linearized(int component);
int delinearized(double component);
Argb argbFromLinrgb(const std::array<double, 3> &linrgb);
std::array<double, 3> xyzFromArgb(Argb argb);
Argb argbFromXyz(double x, double y, double z);
std::array<double, 3> labFromArgb(Argb argb);
Argb argbFromLab(double l, double a, double b);
// L* of a colour, and the conversions between L* and relative luminance Y (0..100).
double lstarFromArgb(Argb argb);
double yFromLstar(double lstar);
double lstarFromY(double y);
// The grey of the given L*.
Argb argbFromLstar(double lstar);
} // namespace color

namespace math {
double sanitizeDegrees(double degrees);
double differenceDegrees(double a, double b);
double rotationDirection(double from, double to);
} // namespace math

// CAM16's viewing conditions. `standard()` is the sRGB default: D65 white, adapting luminance
// 200/π × Y(L* 50)/100, background L* 50, average surround, illuminant not discounted.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    std::array<double, 3> rgbD;
    static ViewingConditions make(std::array<double, 3> whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountingIlluminant);
    static const ViewingConditions &standard();
};

// A colour in CAM16.
struct Cam16 {
    double hue, chroma, j, q, m, s, jstar, astar, bstar;
    static Cam16 fromArgb(Argb argb, const ViewingConditions &vc = ViewingConditions::standard());
    static Cam16 fromJch(double j, double c, double h, const ViewingConditions &vc = ViewingConditions::standard());
    Argb toArgb(const ViewingConditions &vc = ViewingConditions::standard()) const;
    // Distance in CAM16-UCS.
    double distance(const Cam16 &other) const;
};

// Finds the sRGB colour closest to a hue, chroma and tone: the exact colour when it lies in
// gamut, else the colour of that hue and tone with the most chroma.
Argb solveHct(double hueDegrees, double chroma, double lstar);

class Hct {
public:
    static Hct from(double hue, double chroma, double tone);
    static Hct fromArgb(Argb argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    Argb toArgb() const { return m_argb; }

private:
    explicit Hct(Argb argb);
    double m_hue = 0, m_chroma = 0, m_tone = 0;
    Argb m_argb = 0;
};

} // namespace quillmar::material
