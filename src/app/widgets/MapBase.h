#pragma once
// The map every location view draws: raster tiles of 256 px by "{z}/{x}/{y}.png" from the tile
// base (the setting QUILLMAR_TILE_BASE, by default the public OpenStreetMap server), fetched by
// the photo loader with a User-Agent naming our map component and never the token; light grey
// where a tile is missing or broken; then an accuracy circle in metres, markers anchored on their
// point, and the attribution. The camera (centre, zoom 0 … 19, rotation) maps points to pixels.
// Bubbles paint it straight into their row (paintMap); screens use MapView.

#include "util/WebMercator.h"

#include <QColor>
#include <QMetaType>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace quillmar {

class PhotoLoader;

QString mapTileBase();
QString tileAddress(const QString &base, const mercator::TileId &tile);
QByteArray mapUserAgent();
// Lets `photos` fetch tiles of `base` with our User-Agent and no token.
void prepareTileRequests(PhotoLoader &photos, const QString &base);

struct MapCamera {
    geo::LatLng centre;
    double zoom = 15;
    double rotation = 0; // degrees, clockwise
};

struct MapMarker {
    geo::LatLng point;
    bool dot = false; // a position dot; else a place pin
    double size = 40;
};

struct MapCircle {
    geo::LatLng centre;
    double metres = 5;
};

// The circle's radius for an accuracy: 5 … 500 m.
double accuracyRadius(double accuracy);

// Where `point` shows in `rect` under `camera`, and back.
QPointF screenPoint(const QRectF &rect, const MapCamera &camera, geo::LatLng point);
geo::LatLng pointAt(const QRectF &rect, const MapCamera &camera, QPointF screen);

namespace mapcolours {
inline const QColor missing{0xE0, 0xE0, 0xE0};
inline const QColor dot{0x0B, 0x8F, 0xD9};
inline const QColor pin{0xE5, 0x48, 0x4D};
inline const QColor live{0x34, 0xA8, 0x53};
} // namespace mapcolours

// A place pin with its tip on `point`, or a position dot centred on it.
void paintPlacePin(QPainter &painter, QPointF point, bool dot, double size);
// The pin's glyph outline for `size`, its tip at (0, 0).
QRectF placePinBounds(double size);

struct MapLayers {
    std::optional<MapCircle> circle;
    QList<MapMarker> markers;
};

// The map base and layers into `rect`; answers true when every tile it needed was there.
bool paintMap(QPainter &painter, const QRectF &rect, const MapCamera &camera, PhotoLoader &photos,
              const QString &base, const MapLayers &layers);

} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::MapCamera)
