#pragma once
// Spherical Web-Mercator (EPSG:3857) as map tiles use it: the world at zoom z is a square of
// 256·2^z pixels, split into 2^z × 2^z tiles of 256 pixels, x growing east from the antimeridian
// and y growing south from latitude +85.0511°. Latitudes beyond that, and huge or non-finite
// values, are clamped; longitudes wrap.

#include "util/Geodesy.h"

#include <QPointF>

#include <optional>

namespace quillmar::mercator {

constexpr int kTileSize = 256;
constexpr int kMinZoom = 0;
constexpr int kMaxZoom = 19;
constexpr double kMaxLatitude = 85.0511287798066;

struct TileId {
    int z = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileId &) const = default;
};

double clampLatitude(double latitude);
// Into -180 … 180.
double wrapLongitude(double longitude);
// The point in world pixels at `zoom` (fractional zooms allowed).
QPointF project(geo::LatLng point, double zoom);
geo::LatLng unproject(QPointF pixels, double zoom);
// The tile holding the point at the whole zoom `z` (clamped to 0 … 19).
TileId tileOf(geo::LatLng point, int z);
// The tile at (x, y) of zoom z with x wrapped around the world; nullopt when y lies past a pole.
std::optional<TileId> wrappedTile(int z, long long x, long long y);
// Metres on the ground one world pixel covers at that latitude and zoom.
double metresPerPixel(double latitude, double zoom);

} // namespace quillmar::mercator
