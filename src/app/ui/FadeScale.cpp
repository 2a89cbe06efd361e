/*
 * Fades and scales widgets in and out around a fixed corner. Appearing uses a graphics effect on
 * the live widget, removed once the animation ends; disappearing animates a snapshot laid over the
 * widget's place, so the real widget needn't stay for it. Both are driven by a progress from 0 to
 * 1 and are skipped when motion is reduced.
 */
#include "ui/FadeScale.h"

#include "platform/ReduceMotion.h"
#include "ui/Snapshot.h"

#include <QPainter>

#include <algorithm>
#include <QVariantAnimation>
#include <QWidget>

namespace quillmar::ui {

namespace {

QPointF cornerOf(const QRectF &box, Qt::Corner about)
{
    return about == Qt::TopRightCorner      ? box.topRight()
           : about == Qt::BottomLeftCorner  ? box.bottomLeft()
           : about == Qt::BottomRightCorner ? box.bottomRight()
                                            : box.topLeft();
}

// Holds its own pixmap and never refers back to the widget it pictures.
class LeavingPicture : public QWidget {
public:
    LeavingPicture(QPixmap picture, double endScale, Qt::Corner about, QWidget *parent)
        : QWidget(parent), m_picture(std::move(picture)), m_endScale(endScale), m_about(about)
    {
        // Clicks go through to whatever lies beneath while the picture fades.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setProgress(double t)
    {
        m_t = t;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        const QPointF corner = cornerOf(box, m_about);
        // Runs from 1 to the end scale: with 0.8 as the end, halfway gives 0.9 at half opacity.
        const double scale = 1 + (m_endScale - 1) * m_t;
        painter.setOpacity(1 - m_t);
        // Moving the corner to the origin, scaling and moving back keeps that corner still while
        // the rest shrinks toward it.
        painter.translate(corner);
        painter.scale(scale, scale);
        painter.translate(-corner);
        painter.drawPixmap(QPointF(0, 0), m_picture);
    }

private:
    QPixmap m_picture;
    double m_endScale;
    Qt::Corner m_about;
    double m_t = 0;
};

} // namespace

FadeScaleEffect::FadeScaleEffect(Qt::Corner about, double fromScale, QObject *parent)
    : QGraphicsEffect(parent), m_about(about), m_fromScale(fromScale)
{
}

void FadeScaleEffect::setProgress(double t)
{
    m_t = std::clamp(t, 0.0, 1.0);
    update();
}

void FadeScaleEffect::draw(QPainter *painter)
{
    // At full progress the source is drawn directly, with no pixmap or scaling in between.
    if (m_t >= 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QRectF box = boundingRectFor(sourceBoundingRect(Qt::LogicalCoordinates));
    const QPointF corner = cornerOf(box, m_about);
    // From 0.8, a quarter of the way gives 0.85.
    const double scale = m_fromScale + (1 - m_fromScale) * m_t;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied, so an opacity already set on the painter still counts.
    painter->setOpacity(painter->opacity() * m_t);
    painter->translate(corner);
    painter->scale(scale, scale);
    painter->translate(-corner);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

void fadeScaleIn(QWidget *widget, std::chrono::milliseconds duration, double fromScale, Qt::Corner about)
{
    if (!widget || motionReduced())
        return;
    auto *effect = new FadeScaleEffect(about, fromScale, widget);
    // Set before the effect is installed, so a paint ahead of the first animation frame doesn't
    // flash the widget at full strength.
    effect->setProgress(0);
    // The widget takes ownership and deletes any effect it had before.
    widget->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(effect);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant &value) { effect->setProgress(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, widget, [widget, effect] {
        // Another effect may have been installed meanwhile; only this one is removed.
        if (widget->graphicsEffect() == effect)
            widget->setGraphicsEffect(nullptr);
    });
    animation->start();
}

void fadeOutPicture(QWidget *widget, std::chrono::milliseconds duration, double endScale, Qt::Corner about)
{
    // Call this while the widget is still visible: once it is hidden there is no fade.
    if (!widget || !widget->parentWidget() || !widget->isVisible() || widget->size().isEmpty() || motionReduced())
        return;
    // A child of the widget's parent, not of the widget, so hiding or deleting the widget doesn't
    // cut the fade short.
    auto *leaving = new LeavingPicture(pictureOfWidget(widget, false), endScale, about, widget->parentWidget());
    leaving->setGeometry(widget->geometry());
    leaving->show();
    leaving->raise();
    auto *animation = new QVariantAnimation(leaving);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, leaving,
                     [leaving](const QVariant &value) { leaving->setProgress(value.toDouble()); });
    // The picture deletes itself at the end, and the animation goes with it as its child.
    QObject::connect(animation, &QVariantAnimation::finished, leaving, &QObject::deleteLater);
    animation->start();
}

} // namespace quillmar::ui
