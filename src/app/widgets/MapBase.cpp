/*
 * Paints a map for a camera and converts between places and pixels. screenPoint and pointAt undo
 * each other and limit the zoom as paintMap does, so markers, gestures and tiles share one
 * projection. paintMap draws the tiles through a moved, turned and scaled painter, then drops that
 * transform and places the circle, markers and attribution in plain rect coordinates, which keeps
 * them upright. A tile the photo loader does not have yet is painted grey and makes the result
 * false.
 */
#include "widgets/MapBase.h"

#include "media/PhotoLoader.h"
#include "ui/Paint.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace quillmar {

namespace {

const QString kDefaultBase = QStringLiteral("https://tile.openstreetmap.org");
const QString kAttribution = QStringLiteral("© OpenStreetMap");

// The tile zoom for a camera zoom, and how much its tiles are scaled.
int tileZoom(double zoom)
{
    // The tiny addend keeps a zoom that rounding left just below a whole number, such as
    // 14.9999999999, on level 15 instead of level 14 drawn at almost twice its size.
    return std::clamp(int(std::floor(zoom + 1e-9)), mercator::kMinZoom, mercator::kMaxZoom);
}

double clampZoom(double zoom)
{
    // NaN or infinity would spread through the projection, so either becomes 15, the default zoom
    // of MapCamera.
    return std::isfinite(zoom) ? std::clamp(zoom, double(mercator::kMinZoom), double(mercator::kMaxZoom)) : 15.0;
}

// The pin glyph's outline at `size`, moved so its lowest point (the tip) is at (0, 0).
const QPainterPath &pinPath(double size)
{
    static QHash<int, QPainterPath> paths;
    // Sizes are cached in quarter steps: 40 and 40.1 both give key 160 and share the outline built
    // first.
    const int key = int(std::lround(size * 4));
    auto found = paths.find(key);
    if (found != paths.end())
        return *found;
    QPainterPath path;
    path.addText(0, 0, ui::iconFont(size), QStringLiteral("location_on"));
    const QRectF bounds = path.boundingRect();
    path.translate(-bounds.center().x(), -bounds.bottom());
    // The reference points into the hash, and a later insert may move its entries, so finish with
    // it before asking for another size.
    return *paths.insert(key, path);
}

} // namespace

QString mapTileBase()
{
    const QString set = qEnvironmentVariable("QUILLMAR_TILE_BASE").trimmed();
    QString base = set.isEmpty() ? kDefaultBase : set;
    // Trailing slashes go because tileAddress and prepareTileRequests add their own; a doubled one
    // would change the address.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString tileAddress(const QString &base, const mercator::TileId &tile)
{
    return QStringLiteral("%1/%2/%3/%4.png").arg(base).arg(tile.z).arg(tile.x).arg(tile.y);
}

QByteArray mapUserAgent()
{
    return QByteArrayLiteral("QuillmarMapView/1.0 (com.quillmar.desktop)");
}

void prepareTileRequests(PhotoLoader &photos, const QString &base)
{
    photos.setRequestFor(base + QLatin1Char('/'), {{QByteArrayLiteral("User-Agent"), mapUserAgent()}});
}

double accuracyRadius(double accuracy)
{
    // 3 becomes 5, 1200 becomes 500, and a value that is no finite number counts as 5.
    return std::isfinite(accuracy) ? std::clamp(accuracy, 5.0, 500.0) : 5.0;
}

QPointF screenPoint(const QRectF &rect, const MapCamera &camera, geo::LatLng point)
{
    const double zoom = clampZoom(camera.zoom);
    const QPointF centre = mercator::project(camera.centre, zoom);
    QPointF offset = mercator::project(point, zoom) - centre;
    // The nearer copy of the world, so a point across the antimeridian shows beside the centre.
    const double world = mercator::kTileSize * std::exp2(zoom);
    // At zoom 0 the world is 256 px wide: seen from a centre at longitude 170, a point at -170
    // lies about 242 px to the left, which becomes about 14 px to the right.
    if (offset.x() > world / 2)
        offset.rx() -= world;
    else if (offset.x() < -world / 2)
        offset.rx() += world;
    const double angle = camera.rotation * std::numbers::pi / 180.0;
    // With y pointing down this turns clockwise, as painter.rotate does in paintMap; the opposite
    // sign would part the markers from the tiles.
    const QPointF turned(offset.x() * std::cos(angle) - offset.y() * std::sin(angle),
                         offset.x() * std::sin(angle) + offset.y() * std::cos(angle));
    return rect.center() + turned;
}

geo::LatLng pointAt(const QRectF &rect, const MapCamera &camera, QPointF screen)
{
    const double zoom = clampZoom(camera.zoom);
    const QPointF turned = screen - rect.center();
    // The steps of screenPoint in reverse, so the angle is negated and the turn is undone before
    // the offset is added to the projected centre.
    const double angle = -camera.rotation * std::numbers::pi / 180.0;
    const QPointF offset(turned.x() * std::cos(angle) - turned.y() * std::sin(angle),
                         turned.x() * std::sin(angle) + turned.y() * std::cos(angle));
    return mercator::unproject(mercator::project(camera.centre, zoom) + offset, zoom);
}

QRectF placePinBounds(double size)
{
    return pinPath(size).boundingRect();
}

void paintPlacePin(QPainter &painter, QPointF point, bool dot, double size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor shadow(0, 0, 0, 0x55);
    if (dot) {
        // For size 40 the dot's radius is 10. The 3 px white pen straddles the edge and reaches
        // 11.5, so the 12.5 shadow still shows around it.
        const double radius = size / 4;
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawEllipse(point + QPointF(0, 1), radius + 2.5, radius + 2.5);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(mapcolours::dot);
        painter.drawEllipse(point, radius, radius);
    } else {
        const QPainterPath &path = pinPath(size);
        painter.translate(point);
        painter.fillPath(path.translated(0, 2), shadow);
        painter.fillPath(path, mapcolours::pin);
    }
    painter.restore();
}

bool paintMap(QPainter &painter, const QRectF &rect, const MapCamera &camera, PhotoLoader &photos,
              const QString &base, const MapLayers &layers)
{
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    const double zoom = clampZoom(camera.zoom);
    const int z = tileZoom(zoom);
    // Tiles exist for whole levels; the rest is scaling. Zoom 15.5 draws level 15 tiles about 1.41
    // times larger, and the tile positions below are in pixels of level z, not of the screen.
    const double scale = std::exp2(zoom - z);
    const bool turned = camera.rotation != 0;
    const QPointF centre = mercator::project(camera.centre, z);
    // The tiles that may show: those under the rect, or under its circumscribed circle when the
    // map is turned. Grey goes only where a tile is missing (or under everything when turned).
    const double reachX = (turned ? std::hypot(rect.width(), rect.height()) : rect.width()) / 2 / scale;
    // Half the extent, divided by the scale to get level pixels: a 300 px high rect at scale 1.5
    // reaches 100 up and down from the centre.
    const double reachY = (turned ? std::hypot(rect.width(), rect.height()) : rect.height()) / 2 / scale;
    // floor, since a plain cast rounds toward zero and would put -10 into column 0 instead of -1,
    // losing the tiles left of or above the world's origin.
    const auto first = [](double v) { return (long long)std::floor(v / mercator::kTileSize); };
    const long long x0 = first(centre.x() - reachX), x1 = first(centre.x() + reachX);
    const long long y0 = first(centre.y() - reachY), y1 = first(centre.y() + reachY);
    if (turned)
        painter.fillRect(rect, mapcolours::missing);
    bool complete = true;
    // The origin moves to the rect's centre because tile positions are relative to the camera's
    // centre; turning and scaling then happen about that point.
    painter.translate(rect.center());
    painter.rotate(camera.rotation);
    painter.scale(scale, scale);
    const bool plain = scale == 1.0 && !turned;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !plain);
    for (long long y = y0; y <= y1; ++y) {
        for (long long x = x0; x <= x1; ++x) {
            const QRectF target(double(x) * mercator::kTileSize - centre.x(), double(y) * mercator::kTileSize - centre.y(),
                                mercator::kTileSize, mercator::kTileSize);
            const std::optional<mercator::TileId> tile = mercator::wrappedTile(z, x, y);
            // A null picture is not final: MapView repaints when the loader reports a tile, and
            // this lookup runs again.
            const QPixmap picture = tile ? photos.photo(tileAddress(base, *tile), QSize(256, 256)) : QPixmap();
            if (picture.isNull()) {
                complete = complete && !tile; // past a pole is grey for good
                if (!turned)
                    painter.fillRect(target, mapcolours::missing);
                continue;
            }
            // A picture of another size is stretched over the tile's square instead of being drawn
            // at its own size.
            if (plain && picture.size() == QSize(256, 256))
                painter.drawPixmap(target.topLeft(), picture);
            else
                painter.drawPixmap(target, picture, QRectF(picture.rect()));
        }
    }
    painter.resetTransform();
    painter.restore();
    // The restore above removed the clip along with the transform, so it is set again; otherwise a
    // wide circle or a marker near the edge would spill out of the rect.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);

    if (layers.circle) {
        const QPointF middle = screenPoint(rect, camera, layers.circle->centre);
        // Mercator stretches with latitude, so the scale is taken at the circle's own latitude,
        // and at the real zoom, not the tile level: 500 m at 2 m per pixel gives a radius of 250.
        const double radius = layers.circle->metres / mercator::metresPerPixel(layers.circle->centre.latitude, zoom);
        QColor fill = mapcolours::dot;
        fill.setAlphaF(0.14);
        QColor line = mapcolours::dot;
        line.setAlphaF(0.5);
        painter.setPen(QPen(line, 1));
        painter.setBrush(fill);
        painter.drawEllipse(middle, radius, radius);
    }
    for (const MapMarker &marker : layers.markers)
        paintPlacePin(painter, screenPoint(rect, camera, marker.point), marker.dot, marker.size);

    // The attribution is painted last, so that no marker covers it.
    QFont font = painter.font();
    font.setPixelSize(9);
    const QFontMetricsF metrics(font);
    const QSizeF label(metrics.horizontalAdvance(kAttribution) + 10, metrics.height() + 2);
    const QRectF box(rect.right() - 4 - label.width(), rect.bottom() - 4 - label.height(), label.width(),
                     label.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 191));
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 222));
    painter.drawText(box, Qt::AlignCenter, kAttribution);
    painter.restore();
    return complete;
}

} // namespace quillmar
