/*
 * Converts between latitude and longitude, world pixels and tile numbers with functions that share
 * no state. Angles and zooms go through clampLatitude, wrapLongitude and worldSize, so project,
 * unproject and tileOf agree on one range; tileOf is project followed by a division into tiles.
 */
#include "util/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar::mercator {

namespace {
constexpr double kEarthRadius = 6378137.0;

double worldSize(double zoom)
{
    return kTileSize * std::exp2(std::clamp(zoom, double(kMinZoom), double(kMaxZoom)));
}
} // namespace

double clampLatitude(double latitude)
{
    // std::clamp would hand NaN back unchanged; infinities end at the limits.
    if (std::isnan(latitude))
        return 0;
    return std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
}

double wrapLongitude(double longitude)
{
    if (!std::isfinite(longitude))
        return 0;
    // fmod keeps the sign of its first argument: -190 gives -10, then 350, then 170. 180 itself
    // comes out as -180.
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

QPointF project(geo::LatLng point, double zoom)
{
    const double size = worldSize(zoom);
    const double lat = clampLatitude(point.latitude) * std::numbers::pi / 180.0;
    const double x = (wrapLongitude(point.longitude) + 180.0) / 360.0 * size;
    // The clamped latitude keeps the cosine above zero and the logarithm finite; at latitude 0 the
    // logarithm is 0 and y is half of size.
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * size;
    return {x, y};
}

geo::LatLng unproject(QPointF pixels, double zoom)
{
    const double size = worldSize(zoom);
    const double y = std::clamp(pixels.y(), 0.0, size);
    const double n = std::numbers::pi * (1.0 - 2.0 * y / size);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    const double longitude = wrapLongitude(pixels.x() / size * 360.0 - 180.0);
    return {clampLatitude(latitude), longitude};
}

TileId tileOf(geo::LatLng point, int z)
{
    z = std::clamp(z, kMinZoom, kMaxZoom);
    const QPointF pixels = project(point, z);
    const int count = 1 << z;
    // Floor, not truncation: west of Greenwich and south of the equator the pixel grows
    // towards the next tile, and the last pixel row (the clamped pole) stays inside.
    const int x = std::clamp(int(std::floor(pixels.x() / kTileSize)), 0, count - 1);
    const int y = std::clamp(int(std::floor(pixels.y() / kTileSize)), 0, count - 1);
    return {z, x, y};
}

std::optional<TileId> wrappedTile(int z, long long x, long long y)
{
    if (z < kMinZoom || z > kMaxZoom)
        return std::nullopt;
    const long long count = 1LL << z;
    if (y < 0 || y >= count)
        return std::nullopt;
    // The remainder keeps the sign of x: at zoom 2, x = -1 gives -1, then 3.
    long long wrapped = x % count;
    if (wrapped < 0)
        wrapped += count;
    return TileId{z, int(wrapped), int(y)};
}

double metresPerPixel(double latitude, double zoom)
{
    const double lat = clampLatitude(latitude) * std::numbers::pi / 180.0;
    // Mercator stretches by 1/cos(latitude), so a pixel at 60 degrees covers half the ground of
    // one at the equator.
    return std::cos(lat) * 2 * std::numbers::pi * kEarthRadius / worldSize(zoom);
}

} // namespace quillmar::mercator
