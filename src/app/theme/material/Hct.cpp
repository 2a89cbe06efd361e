/*
 * Measures sRGB colours in the CAM16 perceptual model and, the other way round, finds the sRGB
 * colour nearest to a wanted hue, chroma and tone. Hct::from hands its three numbers to solveHct,
 * which tries an exact Newton solution and otherwise walks the surface of the RGB cube. The colour
 * found then goes through the Hct constructor, which measures it again, so an Hct holds what the
 * colour really has and not what was asked for. Linear RGB and XYZ run from 0 to 100 here, not 0
 * to 1. The standard viewing conditions and the solver's tables are built on first use and shared
 * from then on.
 */
#include "theme/material/Hct.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar::material {

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

constexpr double kPi = std::numbers::pi;

// sRGB (linear, 0..100) to CIE XYZ (D65, Y 0..100), and back.
constexpr Mat kSrgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
// Must stay the inverse of kSrgbToXyz: change one and colours no longer survive a round trip.
constexpr Mat kXyzToSrgb = {{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};
// Equals 100 times the row sums of kSrgbToXyz (0.41233895 + 0.35762064 + 0.18051042 gives 95.047),
// so sRGB white lands exactly here and greys come out with a and b near 0 in Lab.
constexpr Vec kWhitePointD65 = {95.047, 100.0, 108.883};

// CAM16's cone space from XYZ, and back.
constexpr Mat kXyzToCam16Rgb = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
// A rounded inverse, used by Cam16::toArgb; the solver inverts its own combined matrix instead.
constexpr Mat kCam16RgbToXyz = {{
    {1.8620678, -1.0112547, 0.14918678},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.0158415, -0.03412294, 1.0499644},
}};

// Treats v as a column to the right of m, although it is the first argument.
Vec multiply(const Vec &v, const Mat &m)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// With multiply(), the result applies b first and then a, so chains are written from the last step
// to the first.
Mat product(const Mat &a, const Mat &b)
{
    // Has to start at zero because the loops add into it.
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Cofactors divided by the determinant, which must not be zero.
Mat inverse(const Mat &m)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {{
        {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
        {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
        {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det},
    }};
}

double signum(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }
double lerp(double a, double b, double t) { return (1.0 - t) * a + t * b; }

// The two pieces meet at e: the cube root of 216/24389 is 6/29, and (kappa * e + 16) / 116 =
// 24/116 is the same number.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}

// Cubes first and tests the cube against e, so it switches pieces at the same point as labF. An
// input of 16/116, which is L* 0, takes the linear piece and gives exactly 0.
double labInvf(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

} // namespace

// ---- colour conversions

namespace color {

// Channels wrap and do not clamp: 256 becomes 0. Callers clamp beforehand, as delinearized does.
// Alpha is always opaque, so a colour built here is never the number 0, which findResultByJ relies
// on.
Argb argbFromRgb(int red, int green, int blue)
{
    return 0xFF000000u | (Argb(red & 255) << 16) | (Argb(green & 255) << 8) | Argb(blue & 255);
}
int redOf(Argb argb) { return int((argb >> 16) & 255); }
int greenOf(Argb argb) { return int((argb >> 8) & 255); }
int blueOf(Argb argb) { return int(argb & 255); }

double linearized(int component)
{
    const double normalized = component / 255.0;
    // The limit is 0.0031308 * 12.92, the point where delinearized changes formula, so both
    // directions agree on which piece a value belongs to.
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// A linear 50 becomes about 0.7354, or 187.5 of 255, and rounds to 188. Negative input takes the
// linear piece, so the root never sees it, and the clamp then turns it into 0.
int delinearized(double component)
{
    const double normalized = component / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(value * 255.0)), 0, 255);
}

// Each channel is clamped separately, so a colour outside sRGB may change hue here. The solver
// checks the range before it calls this.
Argb argbFromLinrgb(const std::array<double, 3> &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// Alpha plays no part.
std::array<double, 3> xyzFromArgb(Argb argb)
{
    return multiply({linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))}, kSrgbToXyz);
}

Argb argbFromXyz(double x, double y, double z) { return argbFromLinrgb(multiply({x, y, z}, kXyzToSrgb)); }

std::array<double, 3> labFromArgb(Argb argb)
{
    const Vec xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / kWhitePointD65[0]);
    const double fy = labF(xyz[1] / kWhitePointD65[1]);
    const double fz = labF(xyz[2] / kWhitePointD65[2]);
    return {116.0 * fy - 16, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Argb argbFromLab(double l, double a, double b)
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = a / 500.0 + fy;
    const double fz = fy - b / 200.0;
    return argbFromXyz(labInvf(fx) * kWhitePointD65[0], labInvf(fy) * kWhitePointD65[1],
                       labInvf(fz) * kWhitePointD65[2]);
}

// Tone depends on luminance alone. White has Y 100, labF(1) is 1, and 116 - 16 gives 100.
double lstarFromArgb(Argb argb) { return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0; }
double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }
double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

// The luminance weights add up to 1, so a grey whose three linear channels all equal Y has
// luminance Y. For L* 50, Y is about 18.42 and each channel becomes 119.
Argb argbFromLstar(double lstar)
{
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

} // namespace color

namespace math {
double sanitizeDegrees(double degrees)
{
    // fmod keeps the sign of its input, so -30 stays -30 and needs the turn added below to become
    // 330.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}
// The shorter way round the circle, for angles already within 0..360: for 350 and 10 it is 180 -
// |340 - 180| = 20.
double differenceDegrees(double a, double b) { return 180.0 - std::abs(std::abs(a - b) - 180.0); }
// 1 means towards growing angles. From 350 to 10 the difference -340 becomes 20, hence 1; an exact
// half turn also counts as 1.
double rotationDirection(double from, double to)
{
    return sanitizeDegrees(to - from) <= 180.0 ? 1.0 : -1.0;
}
} // namespace math

// ---- viewing conditions

ViewingConditions ViewingConditions::make(std::array<double, 3> whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discountingIlluminant)
{
    // A background of 0 would make n zero, and nbb divides by a power of n.
    backgroundLstar = std::max(0.1, backgroundLstar);
    const Vec rgbW = multiply(whitePoint, kXyzToCam16Rgb);
    const double f = 0.8 + surround / 10.0;
    // Interpolates between the settings for surround 0, 1 and 2: surround 2 gives f = 1.0 and c =
    // 0.69, surround 0 gives f = 0.8 and c = 0.525.
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant ? 1.0 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // With d = 1 the white point is scaled to 100 in each cone channel; with d = 0 the factors are
    // 1 and nothing is adapted.
    const Vec rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                      d * (100.0 / rgbW[2]) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = color::yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    Vec rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    // The same sum that Cam16::fromArgb forms as p2 * nbb. Applied to white, it makes ac equal aw
    // there, so white gets J = 100. Change both together.
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // The values are positional and must follow the order of the struct's members.
    return ViewingConditions{n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
}

// Mid-grey surroundings: L* 50 gives an adapting luminance of about 11.7. The solver's matrices
// and its Newton search are tied to these conditions, not to ones a caller picks.
const ViewingConditions &ViewingConditions::standard()
{
    static const ViewingConditions vc =
        make(kWhitePointD65, 200.0 / kPi * color::yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
    return vc;
}

// ---- CAM16

Cam16 Cam16::fromArgb(Argb argb, const ViewingConditions &vc)
{
    const Vec xyz = color::xyzFromArgb(argb);
    const Vec rgbC = multiply(xyz, kXyzToCam16Rgb);
    Vec rgbA{};
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * rgbC[i];
        // The power is taken of the absolute value, since a fractional power of a negative number
        // is NaN; signum puts the sign back. The compressed response stays below 400 in size.
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        rgbA[i] = signum(d) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
    const double atanDegrees = std::atan2(b, a) * 180.0 / kPi;
    // atan2 returns -180..180, while hue is kept as a positive angle.
    const double hue = atanDegrees < 0 ? atanDegrees + 360.0 : (atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees);
    const double hueRadians = hue * kPi / 180.0;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    // A whole turn leaves the cosine in eHue unchanged, which is why toArgb can use the plain hue.
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // For black u is 0; the 0.305 keeps the division defined, and t becomes 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    // Chroma before lightness is applied. toArgb and fromJch get it back by dividing chroma by
    // sqrt(j / 100).
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double c = alpha * std::sqrt(j / 100.0);
    const double m = c * vc.flRoot;
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    // A compressed lightness that still maps 0 to 0 and 100 to 100. Together with the two values
    // made from mstar it gives the coordinates that distance() compares.
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16{hue, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

// Fills in the other measures from J, chroma and hue with the formulas of fromArgb. J must be
// above 0, because alpha divides by its square root.
Cam16 Cam16::fromJch(double j, double c, double h, const ViewingConditions &vc)
{
    const double q = (4.0 / vc.c) * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    const double m = c * vc.flRoot;
    const double alpha = c / std::sqrt(j / 100.0);
    const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    const double hueRadians = h * kPi / 180.0;
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return Cam16{h, c, j, q, m, s, jstar, mstar * std::cos(hueRadians), mstar * std::sin(hueRadians)};
}

// Runs fromArgb backwards: chroma to t, J to the achromatic response, both to the cone responses,
// then to XYZ. The last step clamps, so a colour outside sRGB comes back as one that measures
// differently.
Argb Cam16::toArgb(const ViewingConditions &vc) const
{
    // Black would otherwise divide 0 by 0; an alpha of 0 leads to t = 0 and so to a grey.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad), hCos = std::cos(hRad);
    // Hue fixes the direction of (a, b), so only its length is unknown. Gamma is that length,
    // solved from the definition of t; it is 0 when t is 0.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos, b = gamma * hSin;
    // Solves the three equations for p2, a and b in fromArgb for the cone responses.
    const Vec rgbA = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                      (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec rgbF{};
    for (int i = 0; i < 3; ++i) {
        // Undoes the compression af / (af + 27.13); responses must stay below 400 in size for the
        // denominator to be positive.
        const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
        const double cone = signum(rgbA[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
        rgbF[i] = cone / vc.rgbD[i];
    }
    const Vec xyz = multiply(rgbF, kCam16RgbToXyz);
    return color::argbFromXyz(xyz[0], xyz[1], xyz[2]);
}

// Straight-line distance in the compressed coordinates, itself compressed: 1 becomes 1.41, but 10
// only about 6.0. Both colours should be measured under the same viewing conditions.
double Cam16::distance(const Cam16 &other) const
{
    const double dJ = jstar - other.jstar, dA = astar - other.astar, dB = bstar - other.bstar;
    const double dEPrime = std::sqrt(dJ * dJ + dA * dA + dB * dB);
    return 1.41 * std::pow(dEPrime, 0.63);
}

// ---- solving for a hue, chroma and tone

namespace {

// The middle row of kSrgbToXyz; the two must agree, or the solver aims at a different luminance
// from the one lstarFromArgb measures.
constexpr Vec kYFromLinrgb = {0.2126, 0.7152, 0.0722};

// Linear RGB (0..100) straight to the standard conditions' discounted, F_L-scaled cone
// responses, and back.
const Mat &scaledDiscountFromLinrgb()
{
    static const Mat m = [] {
        const ViewingConditions &vc = ViewingConditions::standard();
        Mat scale{};
        for (int i = 0; i < 3; ++i)
            scale[i][i] = vc.fl * vc.rgbD[i] / 100.0;
        // Read from the right: linear RGB to XYZ, to cones, then scaled. The scale already holds
        // F_L, the discount and the division by 100, so chromaticAdaptation must not apply them
        // again.
        return product(scale, product(kXyzToCam16Rgb, kSrgbToXyz));
    }();
    return m;
}

const Mat &linrgbFromScaledDiscount()
{
    // Inverted numerically, so that it matches the forward matrix more closely than the rounded
    // constants would.
    static const Mat m = inverse(scaledDiscountFromLinrgb());
    return m;
}

// The linear values (0..100) where a delinearized channel crosses a half step: between them a
// channel rounds to one whole sRGB value.
const std::array<double, 255> &criticalPlanes()
{
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            // Plane i lies between the channel values i and i + 1, so 256 values have 255 planes.
            // Plane 0 is at 0.5/255, which is about 0.0152 in linear terms.
            const double v = (i + 0.5) / 255.0;
            p[i] = 100.0 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return p;
    }();
    return planes;
}

// Four extra turns make the angle positive before fmod. The differences passed in here are at most
// a turn and a half either way.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

// delinearized without rounding or clamping: the fraction tells which critical planes lie on
// either side.
double trueDelinearized(double component)
{
    const double normalized = component / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return value * 255.0;
}

double chromaticAdaptation(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

// The hue steps of Cam16::fromArgb alone, in radians from -pi to pi.
double hueOf(const Vec &linrgb)
{
    const Vec scaled = multiply(linrgb, scaledDiscountFromLinrgb());
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when, turning from a towards growing angles, b comes before c. With a at 350 degrees and c
// at 30, b at 10 passes (20 < 40) and b at 40 does not (50 < 40).
bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// Source and target must differ; bisectToLimit skips the axes where they are equal.
double intercept(double source, double mid, double target) { return (mid - source) / (target - source); }

Vec lerpPoint(const Vec &source, double t, const Vec &target)
{
    return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
            source[2] + (target[2] - source[2]) * t};
}

// The point on the line through source and target whose given axis has this coordinate.
Vec setCoordinate(const Vec &source, double coordinate, const Vec &target, int axis)
{
    return lerpPoint(source, intercept(source[axis], coordinate, target[axis]), target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The nth of the twelve edges of the RGB cube crossed by the plane of luminance y, or a
// negative point when that edge does not meet it.
Vec nthVertex(double y, int n)
{
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    // n / 4 picks the channel that is solved for, and n % 4 runs through the four corners of the
    // other two. For y = 50 and n = 5, b is 0, r is 100 and g is (50 - 21.26) / 0.7152 = 40.2, a
    // valid vertex; n = 1 would need r = 201 and is rejected.
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = coordA, b = coordB, r = (y - g * kG - b * kB) / kR;
        return isBounded(r) ? Vec{r, g, b} : Vec{-1, -1, -1};
    }
    if (n < 8) {
        const double b = coordA, r = coordB, g = (y - r * kR - b * kB) / kG;
        return isBounded(g) ? Vec{r, g, b} : Vec{-1, -1, -1};
    }
    const double r = coordA, g = coordB, b = (y - r * kR - g * kG) / kB;
    return isBounded(b) ? Vec{r, g, b} : Vec{-1, -1, -1};
}

// The plane of luminance y cuts the cube in a polygon. The two vertices returned are the ends of
// the side whose hues enclose the target. Vertices arrive in no hue order, so each one inside the
// current arc cuts it, and the part with the target is kept.
std::array<Vec, 2> bisectToSegment(double y, double targetHue)
{
    Vec left = {-1, -1, -1}, right = left;
    double leftHue = 0, rightHue = 0;
    bool initialized = false, uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec mid = nthVertex(y, n);
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            // The first vertex is both ends of the arc, which then means the full circle.
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // While both ends are the same vertex, the order test would reject everything; uncut lets
        // the second vertex through.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

// Plane i sits at i + 0.5, so a channel value of 10.3 lies between planes 9 (9.5) and 10 (10.5).
// At the ends of the range these give -1 and 255, which are not valid indices.
int criticalPlaneBelow(double x) { return int(std::floor(x - 0.5)); }
int criticalPlaneAbove(double x) { return int(std::ceil(x - 0.5)); }

// On the surface of the gamut at luminance y, the point of the target hue.
Vec bisectToLimit(double y, double targetHue)
{
    auto [left, right] = bisectToSegment(y, targetHue);
    double leftHue = hueOf(left);
    // Narrows the segment channel by channel. Later cuts stay inside what is left, so a channel
    // already narrowed stays narrow.
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane, rPlane;
        // Both planes are chosen on the outer side of the segment, whichever way the channel runs,
        // so that the search covers all of it.
        if (left[axis] < right[axis]) {
            lPlane = criticalPlaneBelow(trueDelinearized(left[axis]));
            rPlane = criticalPlaneAbove(trueDelinearized(right[axis]));
        } else {
            lPlane = criticalPlaneAbove(trueDelinearized(left[axis]));
            rPlane = criticalPlaneBelow(trueDelinearized(right[axis]));
        }
        // At most 256 steps separate -1 and 255, and eight halvings bring that down to 1.
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1)
                break;
            const int mPlane = int(std::floor((lPlane + rPlane) / 2.0));
            // The plane numbers may lie one outside the table, hence the clamp.
            const Vec mid = setCoordinate(left, criticalPlanes()[std::clamp(mPlane, 0, 254)], right, axis);
            const double midHue = hueOf(mid);
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                // leftHue has to move along with left, as the next order test starts from it.
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    // By now the ends are about one channel step apart, so their midpoint is close enough.
    return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Newton's method on J for the exact colour of a hue and chroma at luminance y; 0 when that
// colour lies outside sRGB.
Argb findResultByJ(double hueRadians, double chroma, double y)
{
    // Only a first guess: for y = 18.42 it starts at about 47.
    double j = std::sqrt(y) * 11.0;
    const ViewingConditions &vc = ViewingConditions::standard();
    const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians), hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos, b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                            inverseChromaticAdaptation(bA)};
        const Vec linrgb = multiply(scaled, linrgbFromScaledDiscount());
        // A negative channel means that this hue and chroma cannot be had in sRGB at this J, so
        // the caller takes the fallback.
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0)
            return 0;
        // The fifth round accepts its result even if the luminance is not yet within 0.002.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            // The small margin forgives rounding at full channels; argbFromLinrgb clamps what is
            // left over.
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return color::argbFromLinrgb(linrgb);
        }
        // J grows as the square root of Y, near enough for a Newton step.
        j = j - (fnj - y) * j / (2 * fnj);
    }
    return 0;
}

} // namespace

Argb solveHct(double hueDegrees, double chroma, double lstar)
{
    // Without chroma the hue has no meaning, and at either end of the tone range only black or
    // white remains, so a grey is the answer. It also keeps y above 0 for the search.
    if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999)
        return color::argbFromLstar(lstar);
    hueDegrees = math::sanitizeDegrees(hueDegrees);
    const double hueRadians = hueDegrees / 180.0 * kPi;
    const double y = color::yFromLstar(lstar);
    if (const Argb exact = findResultByJ(hueRadians, chroma, y))
        return exact;
    // Gives up the wanted chroma but keeps hue and tone: the result is the point on the gamut's
    // surface for them.
    return color::argbFromLinrgb(bisectToLimit(y, hueRadians));
}

// ---- HCT

Hct::Hct(Argb argb) : m_argb(argb)
{
    // Measured under the default viewing conditions of fromArgb. The stored colour keeps the alpha
    // it came with, though the measures ignore it.
    const Cam16 cam = Cam16::fromArgb(argb);
    m_hue = cam.hue;
    m_chroma = cam.chroma;
    m_tone = color::lstarFromArgb(argb);
}

// A chroma beyond sRGB is read back as the lower one reached, and rounding to whole channels may
// shift hue and tone slightly.
Hct Hct::from(double hue, double chroma, double tone) { return Hct(solveHct(hue, chroma, tone)); }
Hct Hct::fromArgb(Argb argb) { return Hct(argb); }

} // namespace quillmar::material
