#include "widgets/FrameView.h"

#include "platform/FrameSink.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quillmar::widgets {

FrameView::FrameView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void FrameView::setSink(FrameSink *sink)
{
    if (sink == m_sink)
        return;
    disconnect(m_arrivals);
    if (m_sink)
        m_sink->disconnect(this);
    m_sink = sink;
    m_frame = QImage();
    if (m_sink) {
        m_arrivals = connect(m_sink, &FrameSink::frameReady, this, &FrameView::take);
        connect(m_sink, &FrameSink::mirroredChanged, this, qOverload<>(&QWidget::update));
        m_frame = m_sink->frame();
    }
    update();
}

void FrameView::take()
{
    if (!m_sink)
        return;
    m_frame = m_sink->frame();
    update();
}

void FrameView::setFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

void FrameView::setMirrored(std::optional<bool> mirrored)
{
    m_mirrored = mirrored;
    update();
}

bool FrameView::isMirrored() const
{
    if (m_mirrored)
        return *m_mirrored;
    return m_sink && m_sink->mirrored();
}

void FrameView::setCover(bool cover)
{
    m_cover = cover;
    update();
}

void FrameView::setHardEdge(bool hard)
{
    m_hardEdge = hard;
    update();
}

void FrameView::setCornerRadius(double radius)
{
    m_radius = radius;
    update();
}

void FrameView::paintEvent(QPaintEvent *)
{
    ++m_paints;
    if (m_frame.isNull())
        return;
    QPainter painter(this);
    // Video moves: speed over the finest filter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF box = rect();
    const QSizeF size =
        QSizeF(m_frame.size()).scaled(box.size(), m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    if (isMirrored()) {
        painter.translate(box.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    if (m_radius <= 0) {
        painter.drawImage(target, m_frame);
        return;
    }
    if (m_hardEdge) {
        // Clipped to the shape's whole pixels (the owner smooths the edge).
        if (m_edgeSize != QWidget::size() || m_edgeRadius != m_radius) {
            QPainterPath shape;
            shape.addRoundedRect(box, m_radius, m_radius);
            m_edge = QRegion(shape.toFillPolygon().toPolygon());
            m_edgeSize = QWidget::size();
            m_edgeRadius = m_radius;
        }
    }
    // Rounded: the frame scaled once to its place (kept until the next frame or size), then drawn
    // unscaled, so that clipping to the shape costs no second scaling.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (size * ratio).toSize().expandedTo(QSize(1, 1));
    if (m_scaledKey != m_frame.cacheKey() || m_scaled.size() != pixels) {
        m_scaled = m_frame.scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_scaledKey = m_frame.cacheKey();
    }
    if (m_hardEdge) {
        painter.setClipRegion(m_edge);
        painter.drawImage(QRectF(target.topLeft(), size), m_scaled); // one device pixel a pixel
        return;
    }
    QBrush brush(m_scaled);
    QTransform place;
    place.translate(target.left(), target.top());
    place.scale(1 / ratio, 1 / ratio);
    brush.setTransform(place);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    // The picture's own rectangle: a contained frame leaves the letterbox empty.
    painter.drawRoundedRect(box.intersected(target), m_radius, m_radius);
}

void FrameView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void FrameView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool was = m_pressed;
    m_pressed = false;
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace quillmar::widgets
