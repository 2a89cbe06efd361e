#pragma once
// A movable map over the map base (MapBase.h): drag to pan, the wheel or a pinch to zoom, a
// two-finger turn to rotate, each when its gesture is on. Reports every camera change and its
// first drawn frame; repaints as tiles arrive.

#include "widgets/MapBase.h"

#include <QPointer>
#include <QWidget>

namespace quillmar {

class MapView : public QWidget {
    Q_OBJECT
public:
    MapView(PhotoLoader &photos, MapCamera camera, QWidget *parent = nullptr);

    const MapCamera &camera() const { return m_camera; }
    // Moves without animation; a zoom of nullopt keeps the current one.
    void moveTo(geo::LatLng centre, std::optional<double> zoom = std::nullopt);
    void setRotation(double degrees);
    void setZoom(double zoom);
    // Every gesture on or off; off, pointer events pass through to the parent.
    void setInteractive(bool on);
    bool interactive() const { return m_interactive; }
    void setLayers(MapLayers layers);
    bool firstFrameDone() const { return m_firstFrame; }
    QString base() const { return m_base; }

    QSize sizeHint() const override { return {320, 240}; }

Q_SIGNALS:
    void cameraChanged(const quillmar::MapCamera &camera);
    void firstFrameDrawn();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void changeCamera(const MapCamera &camera);
    // Zooms by `steps` keeping the point under `anchor` where it is.
    void zoomAround(QPointF anchor, double steps);

    PhotoLoader &m_photos;
    const QString m_base;
    MapCamera m_camera;
    MapLayers m_layers;
    bool m_interactive = true;
    bool m_firstFrame = false;
    std::optional<QPointF> m_dragFrom;
};

} // namespace quillmar
