/*
 * Draws one photo as a square that can be zoomed and moved over a black page. The wheel and the
 * pinch go through zoomBy, a drag changes the offset directly, and both end in keepInside and a
 * repaint. Painting derives everything from the zoom and the offset, and asks the loader for the
 * picture again each time, so the loader's signal needs to do no more than repaint.
 */
#include "screens/profile/ProfilePhotoViewer.h"

#include "media/PhotoLoader.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Route.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

// The top bar: 38 % black under white icons, no shadow.
class PhotoBar : public QWidget {
public:
    // The route is looked up at the click, since the page is not yet pushed while its constructor
    // makes this bar. Without a navigator or route the click does nothing.
    explicit PhotoBar(QWidget *page) : QWidget(page)
    {
        auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
        back->setObjectName(QStringLiteral("photo-back"));
        back->setIconColour(Qt::white);
        back->move(8, 12);
        connect(back, &ui::Control::clicked, page, [page] {
            if (ui::Navigator *navigator = ui::Navigator::of(page))
                if (ui::Route *route = navigator->routeOf(page))
                    route->pop();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, int(0.38 * 255)));
    }
};

} // namespace

ProfilePhotoViewer::ProfilePhotoViewer(PhotoLoader &photos, QString address, QWidget *parent)
    : QWidget(parent), m_photos(&photos), m_address(std::move(address)), m_bar(new PhotoBar(this))
{
    setObjectName(QStringLiteral("profile-photo"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::OpenHandCursor);
    connect(&photos, &PhotoLoader::loaded, this, [this](const QString &loaded) {
        if (loaded == m_address)
            update();
    });
}

QSize ProfilePhotoViewer::pictureSize() const
{
    // The picture is fetched once at the page's longer side (device pixels) and scaled when zoomed.
    const int side = int(std::ceil(std::max(width(), height()) * devicePixelRatioF()));
    // At least 1, so a page with no size yet still asks for a valid picture. A 400 by 800 page at
    // pixel ratio 1.5 asks for 1200 by 1200.
    return {std::max(side, 1), std::max(side, 1)};
}

QRectF ProfilePhotoViewer::pictureRect() const
{
    const double side = std::min(width(), height()) * m_zoom;
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

void ProfilePhotoViewer::zoomBy(double factor, QPointF at)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0))
        return;
    const double next = std::clamp(m_zoom * factor, kMinZoom, kMaxZoom);
    if (next == m_zoom)
        return;
    // The point under `at` stays under it.
    const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
    const QPointF fromCentre = at - centre;
    // With the pointer 100 right of the centre and the zoom going from 1 to 2, the offset moves by
    // 100 - 200 = -100. keepInside may then shift the picture again near an edge.
    m_offset += fromCentre - fromCentre * (next / m_zoom);
    m_zoom = next;
    keepInside();
    update();
}

void ProfilePhotoViewer::keepInside()
{
    const double side = std::min(width(), height()) * m_zoom;
    // How far the square reaches past the page on one side. On a 400 by 800 page at zoom 3 the
    // side is 1200, which leaves 400 across and 200 down; an axis that fits has 0 and stays
    // centred.
    const double spareX = std::max(0.0, (side - width()) / 2);
    const double spareY = std::max(0.0, (side - height()) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -spareX, spareX));
    m_offset.setY(std::clamp(m_offset.y(), -spareY, spareY));
}

bool ProfilePhotoViewer::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture gives a change, not a factor: 0.1 zooms by 1.1.
            zoomBy(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void ProfilePhotoViewer::wheelEvent(QWheelEvent *event)
{
    // A wheel notch is 120, so a touchpad's 60 is half a step and zooms by about 1.12.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomBy(std::pow(1.25, steps), event->position());
    event->accept();
}

void ProfilePhotoViewer::mousePressEvent(QMouseEvent *event)
{
    m_dragFrom = event->position();
}

void ProfilePhotoViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_zoom <= kMinZoom)
        return;
    m_offset += event->position() - m_dragFrom;
    m_dragFrom = event->position();
    keepInside();
    update();
}

void ProfilePhotoViewer::resizeEvent(QResizeEvent *)
{
    // The bar is in no layout and is placed by hand. A new page size also changes how far the
    // picture may be moved.
    m_bar->setGeometry(0, 0, width(), ui::AppBar::barHeight);
    keepInside();
}

void ProfilePhotoViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_photos)
        return;
    // Null until the picture has arrived; the page stays black and the loaded signal paints it
    // again.
    const QPixmap photo = m_photos->photo(m_address, pictureSize());
    if (photo.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fitted inside the square without cropping: the whole picture shows at zoom 1.
    const QRectF box = pictureRect();
    // An 800 by 600 picture in a 400 box is drawn 400 by 300.
    QSizeF drawn = QSizeF(photo.size()).scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), photo,
                       QRectF(photo.rect()));
}

} // namespace quillmar
