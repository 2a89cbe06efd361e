/*
 * Shows one picture at a time, taken from a sink's frameReady signal or from setFrame, and paints
 * it fitted, mirrored or rounded. Setters and arrivals store state and ask for a repaint;
 * paintEvent works the geometry out from the members. It takes one of three routes: a premasked
 * picture from m_round, a plain drawImage for square corners, or a cached scaled copy used as a
 * brush for rounded ones. A left press is remembered so that its release inside the widget becomes
 * clicked().
 */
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
    // Both links to the old sink go before the new one is stored, or its frames and mirroring
    // changes would still reach this view.
    disconnect(m_arrivals);
    if (m_sink)
        m_sink->disconnect(this);
    m_sink = sink;
    m_frame = QImage();
    if (m_sink) {
        m_arrivals = connect(m_sink, &FrameSink::frameReady, this, &FrameView::take);
        connect(m_sink, &FrameSink::mirroredChanged, this, qOverload<>(&QWidget::update));
        // The sink may hold a frame already; without this the view would stay empty until the next
        // frameReady.
        m_frame = m_sink->frame();
    }
    update();
}

void FrameView::take()
{
    if (!m_sink)
        return;
    m_frame = m_sink->frame();
    updateFrame();
}

void FrameView::setFrame(const QImage &frame)
{
    // Equal cache keys mean the same unchanged pixels, so a repaint would be wasted. A null frame
    // passes through, which lets a caller clear the view.
    if (!frame.isNull() && frame.cacheKey() == m_frame.cacheKey())
        return; // the frame shown already
    m_frame = frame;
    updateFrame();
}

void FrameView::updateFrame()
{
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

void FrameView::setPremasked(bool premasked)
{
    m_premasked = premasked;
    update();
}

void FrameView::setCornerRadius(double radius)
{
    m_radius = radius;
    update();
}

void FrameView::resizeEvent(QResizeEvent *)
{
    m_scaledKey = 0;
}

void FrameView::paintEvent(QPaintEvent *)
{
    ++m_paints;
    if (m_premasked && m_radius > 0) {
        paintPremasked();
        return;
    }
    if (m_frame.isNull())
        return;
    QPainter painter(this);
    // Video moves: speed over the finest filter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF box = rect();
    const QSizeF size =
        QSizeF(m_frame.size()).scaled(box.size(), m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // Centres the fitted size. A 640x480 frame in a 300x300 box becomes 400x300 when covering,
    // with its left edge at -50, and 300x225 when contained, with its top at 37.5.
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    if (isMirrored()) {
        // Flips about the box's vertical middle: in a 300 px wide box, x = 10 lands on 290.
        // Without the shift the picture would fall left of the widget.
        painter.translate(box.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    if (m_radius <= 0) {
        painter.drawImage(target, m_frame);
        return;
    }
    // Rounded: the frame scaled once to its place (kept until the next frame or size), then drawn
    // unscaled, so that clipping to the shape costs no second scaling.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (size * ratio).toSize().expandedTo(QSize(1, 1));
    if (m_scaledKey != m_frame.cacheKey() || m_scaled.size() != pixels) {
        m_scaled = m_frame.scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_scaledKey = m_frame.cacheKey();
    }
    QBrush brush(m_scaled);
    QTransform place;
    place.translate(target.left(), target.top());
    // The copy is in device pixels, so the brush shrinks it to logical units: at ratio 2, a 400
    // wide target has an 800 px copy drawn at half size.
    place.scale(1 / ratio, 1 / ratio);
    brush.setTransform(place);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    // The picture's own rectangle: a contained frame leaves the letterbox empty.
    painter.drawRoundedRect(box.intersected(target), m_radius, m_radius);
}

void FrameView::paintPremasked()
{
    const QImage &picture = m_round.picture(
        m_frame, {QSizeF(size()), devicePixelRatioF(), m_radius, m_cover, isMirrored()});
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture);
}

void FrameView::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button meanwhile clears the flag, so that press cannot end as a click.
    m_pressed = event->button() == Qt::LeftButton;
}

void FrameView::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the tests, so a release outside leaves no press behind for a later release to
    // complete.
    const bool was = m_pressed;
    m_pressed = false;
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace quillmar::widgets
