#pragma once
// A person's photo full size on black: a top bar in translucent black with white icons, the
// picture centred, zoomed 1 to 5 times by the wheel or a touchpad pinch (around the pointer), and
// dragged about while zoomed. Back, Escape or the bar's arrow close it.

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNativeGestureEvent;

namespace quillmar {

class PhotoLoader;

class ProfilePhotoViewer : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 1, kMaxZoom = 5;

    ProfilePhotoViewer(PhotoLoader &photos, QString address, QWidget *parent = nullptr);

    QString address() const { return m_address; }
    double zoom() const { return m_zoom; }
    QPointF offset() const { return m_offset; }
    // Multiplies the zoom by `factor` (kept in 1..5) around `at` (the widget's coordinates).
    void zoomBy(double factor, QPointF at);
    // Where the picture is drawn now.
    QRectF pictureRect() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize pictureSize() const;
    void keepInside();

    QPointer<PhotoLoader> m_photos;
    QString m_address;
    double m_zoom = 1;
    QPointF m_offset; // of the picture's centre from the page's centre
    QPointF m_dragFrom;
    QWidget *m_bar;
};

} // namespace quillmar
