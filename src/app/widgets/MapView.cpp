/*
 * Holds a camera and layers and lets the user move the camera over the map that paintMap draws.
 * Setters and gestures build a changed copy of the camera and pass it to changeCamera, which
 * stores it, asks for a repaint and emits cameraChanged. Drags and anchored zooms go through
 * pointAt and screenPoint, so they follow the map's rotation too. Tiles that arrive later bring a
 * repaint through the loader's loaded signal.
 */
#include "widgets/MapView.h"

#include "media/PhotoLoader.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace quillmar {

namespace {
double clampZoom(double zoom)
{
    return std::clamp(zoom, double(mercator::kMinZoom), double(mercator::kMaxZoom));
}
} // namespace

MapView::MapView(PhotoLoader &photos, MapCamera camera, QWidget *parent)
    : QWidget(parent), m_photos(photos), m_base(mapTileBase()), m_camera(camera)
{
    // The starting camera does not pass through changeCamera, so it is brought into range here,
    // and no cameraChanged is emitted for it.
    m_camera.zoom = clampZoom(m_camera.zoom);
    m_camera.centre.latitude = mercator::clampLatitude(m_camera.centre.latitude);
    m_camera.centre.longitude = mercator::wrapLongitude(m_camera.centre.longitude);
    prepareTileRequests(photos, m_base);
    // Promises Qt that the whole area gets painted, which holds because paintMap fills grey where
    // a tile is missing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    connect(&photos, &PhotoLoader::loaded, this, [this](const QString &address) {
        if (address.startsWith(m_base))
            update();
    });
}

void MapView::moveTo(geo::LatLng centre, std::optional<double> zoom)
{
    MapCamera next = m_camera;
    next.centre = {mercator::clampLatitude(centre.latitude), mercator::wrapLongitude(centre.longitude)};
    if (zoom)
        next.zoom = clampZoom(*zoom);
    changeCamera(next);
}

void MapView::setRotation(double degrees)
{
    MapCamera next = m_camera;
    // fmod keeps the sign: 370 becomes 10 and -450 becomes -90.
    next.rotation = std::fmod(degrees, 360.0);
    changeCamera(next);
}

void MapView::setZoom(double zoom)
{
    MapCamera next = m_camera;
    next.zoom = clampZoom(zoom);
    changeCamera(next);
}

void MapView::setInteractive(bool on)
{
    m_interactive = on;
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

void MapView::setLayers(MapLayers layers)
{
    m_layers = std::move(layers);
    update();
}

void MapView::changeCamera(const MapCamera &camera)
{
    // An unchanged camera stops here, so a listener that sets the same camera again causes no
    // endless round of signals.
    if (camera.centre == m_camera.centre && camera.zoom == m_camera.zoom && camera.rotation == m_camera.rotation)
        return;
    m_camera = camera;
    update();
    Q_EMIT cameraChanged(m_camera);
}

void MapView::zoomAround(QPointF anchor, double steps)
{
    const QRectF area(rect());
    const geo::LatLng held = pointAt(area, m_camera, anchor);
    MapCamera next = m_camera;
    next.zoom = clampZoom(m_camera.zoom + steps);
    // Where the held point lands after the zoom, and the centre moved so it stays under `anchor`.
    const QPointF landed = screenPoint(area, next, held);
    // If the held point lands 30 px right of the anchor, the centre moves to what is now 30 px
    // right of it, which brings the point back.
    next.centre = pointAt(area, next, area.center() + (landed - anchor));
    changeCamera(next);
}

void MapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintMap(painter, QRectF(rect()), m_camera, m_photos, m_base, m_layers);
    if (!m_firstFrame) {
        // Set before the signal is queued, so a further paint cannot queue a second one. Missing
        // tiles do not hold it back.
        m_firstFrame = true;
        // After this frame, as a frame callback would run.
        QTimer::singleShot(0, this, [this] { Q_EMIT firstFrameDrawn(); });
    }
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    if (!m_interactive || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragFrom = event->position();
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return QWidget::mouseMoveEvent(event);
    const QRectF area(rect());
    const QPointF moved = event->position() - *m_dragFrom;
    // Measured from the previous move, since the camera has already followed that one; keeping the
    // press position would count the path again.
    m_dragFrom = event->position();
    MapCamera next = m_camera;
    // The map follows the pointer, so the centre goes the other way: dragging 20 px right centres
    // what was 20 px to the left.
    next.centre = pointAt(area, m_camera, area.center() - moved);
    changeCamera(next);
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return QWidget::mouseReleaseEvent(event);
    m_dragFrom.reset();
}

void MapView::wheelEvent(QWheelEvent *event)
{
    if (!m_interactive)
        return QWidget::wheelEvent(event);
    // A usual wheel notch is 120 units and zooms half a level, so a delta of 240 zooms a whole
    // one. A purely sideways turn zooms nothing but is still accepted, which keeps it from the
    // parent.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomAround(event->position(), steps * 0.5);
    event->accept();
}

bool MapView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture && m_interactive) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // value: the scale change since the last event; one doubling is one zoom level.
            zoomAround(gesture->position(), std::log2(1.0 + gesture->value()));
            return true;
        }
        if (gesture->gestureType() == Qt::RotateNativeGesture) {
            setRotation(m_camera.rotation + gesture->value());
            return true;
        }
    }
    // Other events must go on to QWidget, which hands them to the paint, mouse and wheel handlers
    // above.
    return QWidget::event(event);
}

} // namespace quillmar
