#include "widgets/FrameView.h"

#include "platform/FrameSink.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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
    updateFrame();
}

void FrameView::setFrame(const QImage &frame)
{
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
    updateEdge();
    update();
}

void FrameView::setCornerRadius(double radius)
{
    m_radius = radius;
    updateEdge();
    update();
}

void FrameView::resizeEvent(QResizeEvent *)
{
    updateEdge();
}

void FrameView::updateEdge()
{
    m_rows.clear();
    m_coverage = QImage();
    m_edgeShape = QRect();
    m_scaledKey = 0;
    if (!m_premasked || m_radius <= 0 || width() < 1 || height() < 1)
        return;
    const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
    // The whole view until a frame says where its picture lies.
    buildEdge(QRect(QPoint(0, 0), pixels), pixels);
}

void FrameView::buildEdge(const QRect &shape, const QSize &pixels)
{
    const qreal ratio = devicePixelRatioF();
    m_edgeShape = shape;
    m_scaledKey = 0;
    m_coverage = QImage(pixels, QImage::Format_Alpha8);
    m_coverage.fill(0);
    {
        QPainter edge(&m_coverage);
        edge.setRenderHint(QPainter::Antialiasing);
        edge.setPen(Qt::NoPen);
        edge.setBrush(Qt::black);
        edge.drawRoundedRect(QRectF(shape), m_radius * ratio, m_radius * ratio);
    }
    m_rows.resize(size_t(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *alpha = m_coverage.constScanLine(y);
        Row &row = m_rows[size_t(y)];
        const int w = pixels.width();
        row.first = 0;
        while (row.first < w && alpha[row.first] == 0)
            ++row.first;
        row.last = w;
        while (row.last > row.first && alpha[row.last - 1] == 0)
            --row.last;
        row.inside = row.first;
        while (row.inside < row.last && alpha[row.inside] != 255)
            ++row.inside;
        row.insideEnd = row.last;
        while (row.insideEnd > row.inside && alpha[row.insideEnd - 1] != 255)
            --row.insideEnd;
    }
}

void FrameView::paintEvent(QPaintEvent *)
{
    ++m_paints;
    if (!m_rows.empty()) {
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
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    if (isMirrored()) {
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
    place.scale(1 / ratio, 1 / ratio);
    brush.setTransform(place);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    // The picture's own rectangle: a contained frame leaves the letterbox empty.
    painter.drawRoundedRect(box.intersected(target), m_radius, m_radius);
}

namespace {

// A premultiplied pixel times a / 255.
inline uint timesAlpha(uint pixel, uint a)
{
    uint t = (pixel & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    pixel = ((pixel >> 8) & 0xff00ff) * a;
    pixel = pixel + ((pixel >> 8) & 0xff00ff) + 0x800080;
    pixel &= 0xff00ff00;
    return pixel | t;
}

} // namespace

void FrameView::paintPremasked()
{
    if (m_frame.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    if (m_coverage.size() != (QSizeF(size()) * ratio).toSize())
        updateEdge(); // moved to a screen of another pixel ratio
    if (m_rows.empty())
        return;
    const QSize pixels = m_coverage.size();
    const bool mirrored = isMirrored();
    const QRectF box(QPointF(0, 0), QSizeF(pixels));
    const QSizeF size =
        QSizeF(m_frame.size()).scaled(box.size(), m_cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    const QRectF shown = box.intersected(target);
    // The corners belong to the picture itself: a letterboxed frame is rounded where it ends.
    if (const QRect shape = shown.toAlignedRect().intersected(box.toRect()); !shape.isEmpty() && shape != m_edgeShape)
        buildEdge(shape, pixels);
    if (m_scaledKey != m_frame.cacheKey() || m_scaled.size() != pixels || m_scaledMirrored != mirrored) {
        if (m_scaled.size() != pixels || m_scaled.format() != QImage::Format_ARGB32_Premultiplied)
            m_scaled = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_scaled.setDevicePixelRatio(1); // painted in its own pixels
        if (!m_cover || m_frame.hasAlphaChannel())
            m_scaled.fill(Qt::transparent); // the letterbox stays empty
        if (!shown.isEmpty()) {
            // Only the part of the frame that shows is scaled, drawn over what was there: Qt's
            // fast scaled copy serves only that.
            const double sx = m_frame.width() / target.width();
            const double sy = m_frame.height() / target.height();
            const QRectF source((shown.left() - target.left()) * sx, (shown.top() - target.top()) * sy,
                                shown.width() * sx, shown.height() * sy);
            QPainter scale(&m_scaled);
            if (mirrored) {
                scale.translate(pixels.width(), 0);
                scale.scale(-1, 1);
            }
            scale.drawImage(shown, m_frame, source);
        }
        // Cut to the shape: outside it nothing, on its edge the edge's coverage.
        for (int y = 0; y < pixels.height(); ++y) {
            const Row &row = m_rows[size_t(y)];
            uint *line = reinterpret_cast<uint *>(m_scaled.scanLine(y));
            const uchar *alpha = m_coverage.constScanLine(y);
            std::fill(line, line + row.first, 0u);
            for (int x = row.first; x < row.inside; ++x)
                line[x] = timesAlpha(line[x], alpha[x]);
            for (int x = row.insideEnd; x < row.last; ++x)
                line[x] = timesAlpha(line[x], alpha[x]);
            std::fill(line + row.last, line + pixels.width(), 0u);
        }
        m_scaledKey = m_frame.cacheKey();
        m_scaledMirrored = mirrored;
    }
    m_scaled.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_scaled);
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
