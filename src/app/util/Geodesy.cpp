/*
 * Computes the ellipsoidal distance by refining lambda, the longitude difference on an auxiliary
 * sphere, until it settles, and then turns the angle between the points into metres.
 */
#include "util/Geodesy.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace quillmar::geo {

namespace {
constexpr double kMajor = 6378137.0;             // a, metres
constexpr double kFlattening = 1 / 298.257223563; // f
constexpr double kMinor = kMajor * (1 - kFlattening);
constexpr int kMaxSteps = 200;
// At the Earth's radius this is about 6 micrometres.
constexpr double kSettled = 1e-12; // radians of lambda

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
} // namespace

double distanceMetres(LatLng a, LatLng b)
{
    // Turned away up front, since NaN would never satisfy the settling test and would run through
    // all the steps.
    if (!std::isfinite(a.latitude) || !std::isfinite(a.longitude) || !std::isfinite(b.latitude) ||
        !std::isfinite(b.longitude))
        return std::numeric_limits<double>::infinity();
    // Not wrapped to half a turn: lambda is used through its sine and cosine, so 179.9 to -179.9
    // degrees, a difference of -359.8, measures like 0.2.
    const double L = radians(b.longitude - a.longitude);
    // Reduced latitudes, which allow for the flattening: 45 degrees becomes about 44.904.
    const double U1 = std::atan((1 - kFlattening) * std::tan(radians(a.latitude)));
    const double U2 = std::atan((1 - kFlattening) * std::tan(radians(b.latitude)));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    for (int step = 0; step < kMaxSteps; ++step) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double sinSigma = std::sqrt(std::pow(cosU2 * sinLambda, 2) +
                                          std::pow(cosU1 * sinU2 - sinU1 * cosU2 * cosLambda, 2));
        // Also keeps the division for sinAlpha below from dividing by zero.
        if (sinSigma == 0)
            return 0; // the same point
        const double cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        const double sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        const double cosSqAlpha = 1 - sinAlpha * sinAlpha;
        // On the equator cos²α is 0 and the term drops out.
        const double cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;
        const double C = kFlattening / 16 * cosSqAlpha * (4 + kFlattening * (4 - 3 * cosSqAlpha));
        const double previous = lambda;
        lambda = L + (1 - C) * kFlattening * sinAlpha *
                         (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        if (std::abs(lambda - previous) < kSettled) {
            // Along the equator uSq is 0, so A is 1 and B is 0, and the result is the major radius
            // times the angle: one degree of longitude gives about 111319.5 metres.
            const double uSq = cosSqAlpha * (kMajor * kMajor - kMinor * kMinor) / (kMinor * kMinor);
            const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
            const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
            const double deltaSigma =
                B * sinSigma *
                (cos2SigmaM + B / 4 *
                                  (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                                   B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) *
                                       (-3 + 4 * cos2SigmaM * cos2SigmaM)));
            return kMinor * A * (sigma - deltaSigma);
        }
    }
    return std::numeric_limits<double>::infinity();
}

} // namespace quillmar::geo
