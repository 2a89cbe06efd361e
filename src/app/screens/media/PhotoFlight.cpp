/*
 * Fits a photo into an area and moves a picture from one rectangle to another across a window. The
 * constructor starts the run at once: each tick stores the eased progress and repaints, and rectAt
 * turns that progress into the box the picture is drawn in. The tile hidden through setCovering is
 * shown again by uncover, which landing, hiding, deletion and a new covering all go through.
 */
#include "screens/media/PhotoFlight.h"

#include "theme/Theme.h"

#include <QPainter>

namespace quillmar {

QRectF fittedPhotoBox(const QRectF &area, double aspect)
{
    // A 3:2 photo in 800 × 600 becomes 800 × 533.3 with its top at 33.3; without a usable aspect
    // the whole area serves.
    if (aspect <= 0 || area.isEmpty())
        return area;
    const QSizeF size = QSizeF(aspect, 1.0).scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(), size.height());
}

PhotoFlight::PhotoFlight(QPixmap picture, QRectF from, QRectF to, QWidget *window, int durationMs)
    : QWidget(window), m_picture(std::move(picture)), m_from(from), m_to(to)
{
    setObjectName(QStringLiteral("photo-flight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    m_run.setDuration(durationMs);
    m_run.setStartValue(0.0);
    m_run.setEndValue(1.0);
    m_run.setEasingCurve(theme::motion::easeOutCubic());
    connect(&m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_t = value.toDouble();
        update();
    });
    connect(&m_run, &QVariantAnimation::finished, this, [this] {
        // The tile returns before landed() goes out, and deleteLater waits for the event loop, so
        // receivers still find the flight alive.
        uncover();
        if (!m_kept)
            deleteLater();
        Q_EMIT landed();
    });
    show();
    raise();
    m_run.start();
}

PhotoFlight::~PhotoFlight()
{
    uncover();
}

void PhotoFlight::setCovering(std::function<void(bool)> hide)
{
    uncover();
    m_cover = std::move(hide);
    if (m_cover)
        m_cover(true);
}

void PhotoFlight::uncover()
{
    // Emptied before the call, so a second or nested uncover does nothing.
    if (std::function<void(bool)> cover = std::exchange(m_cover, {}))
        cover(false);
}

void PhotoFlight::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    uncover(); // given up before landing (or gone once landed): the tile shows again
}

QRectF PhotoFlight::rectAt(double t) const
{
    // The run has already eased t, so the blend itself is linear.
    t = std::clamp(t, 0.0, 1.0);
    return QRectF(m_from.left() + (m_to.left() - m_from.left()) * t, m_from.top() + (m_to.top() - m_from.top()) * t,
                  m_from.width() + (m_to.width() - m_from.width()) * t,
                  m_from.height() + (m_to.height() - m_from.height()) * t);
}

void PhotoFlight::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = currentRect();
    // The picture covers its box, cut to it: the tile's shape as it grows into the photo's box,
    // the photo's own as it shrinks into the tile.
    const QSizeF size = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    painter.setClipRect(box);
    painter.drawPixmap(QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                              size.height()),
                       m_picture, QRectF(m_picture.rect()));
}

} // namespace quillmar
