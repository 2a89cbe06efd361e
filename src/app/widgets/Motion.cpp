#include "widgets/Motion.h"

#include "theme/Theme.h"

#include "ui/Accessible.h"
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillmar::widgets {

namespace {

// Draws its widget from one picture of it, moved, scaled about its centre and faded. The picture
// is taken on the first frame and kept while the widget moves (a new one only when its size
// changes): rendering the whole widget into a fresh picture on every frame of a fade costs more
// than the frame itself. The effect goes once the motion ends and the widget is drawn live again.
class MoveEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    QPointF translation;
    double scale = 1;
    double opacity = 1;
    int pictures = 0; // how many pictures were taken
    void changed() { update(); }

protected:
    void sourceChanged(ChangeFlags flags) override
    {
        if (flags & SourceBoundingRectChanged)
            m_picture = QPixmap();
    }
    void draw(QPainter *painter) override
    {
        if (opacity <= 0)
            return;
        if (m_picture.isNull()) {
            m_picture = sourcePixmap(Qt::LogicalCoordinates, &m_offset, QGraphicsEffect::PadToEffectiveBoundingRect);
            ++pictures;
        }
        const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(translation);
        if (scale != 1) {
            painter->translate(box.center());
            painter->scale(scale, scale);
            painter->translate(-box.center());
        }
        painter->drawPixmap(m_offset, m_picture);
        painter->restore();
    }

private:
    QPixmap m_picture;
    QPoint m_offset;
};

QVBoxLayout *holder(QWidget *widget, QWidget *child)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return layout;
}

} // namespace

RiseIn::RiseIn(QWidget *child, RiseInOptions options, QWidget *parent)
    : QWidget(parent), m_child(child), m_options(options)
{
    holder(this, child);
    auto *effect = new MoveEffect(child);
    effect->opacity = 0;
    child->setGraphicsEffect(effect);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(int(options.duration.count()));
    m_animation->setEasingCurve(theme::motion::easeOutCubic());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        if (auto *e = static_cast<MoveEffect *>(m_child->graphicsEffect())) {
            e->opacity = m_t;
            e->translation = QPointF(m_options.offset.x() * m_child->width(), m_options.offset.y() * m_child->height())
                             * (1 - m_t);
            e->scale = m_options.scale + (1 - m_options.scale) * m_t;
            e->changed();
        }
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_t = 1;
        m_child->setGraphicsEffect(nullptr); // at rest the child is drawn live
    });
    if (options.delay.count() > 0) {
        // The timer belongs to this view: a view removed before the delay never starts.
        QTimer::singleShot(options.delay, this, [this] {
            if (isVisible())
                start();
        });
    } else {
        start();
    }
}

void RiseIn::start()
{
    m_started = true;
    if (m_options.duration.count() <= 0) {
        m_t = 1;
        m_child->setGraphicsEffect(nullptr);
        return;
    }
    m_animation->start();
}

Pressable::Pressable(QWidget *child, std::function<void()> onTap, double scale, QWidget *parent)
    : QWidget(parent), m_child(child), m_onTap(std::move(onTap)), m_scale(scale)
{
    holder(this, child);
    // Read as the button it is, by what its content says.
    ui::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(child->accessibleName());
    m_animation = new QVariantAnimation(this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_current = v.toDouble();
        auto *effect = static_cast<MoveEffect *>(m_child->graphicsEffect());
        if (!effect) {
            effect = new MoveEffect(m_child);
            m_child->setGraphicsEffect(effect);
        }
        effect->scale = m_current;
        effect->changed();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_pressed && m_current == 1)
            m_child->setGraphicsEffect(nullptr);
    });
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    else
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void Pressable::setPressed(bool pressed)
{
    if (pressed == m_pressed || !isVisible())
        return;
    m_pressed = pressed;
    m_animation->stop();
    m_animation->setStartValue(m_current);
    m_animation->setEndValue(pressed ? m_scale : 1.0);
    m_animation->setDuration(pressed ? 90 : 220);
    m_animation->setEasingCurve(pressed ? theme::motion::easeOut() : theme::motion::easeOutBack());
    m_animation->start();
}

void Pressable::mousePressEvent(QMouseEvent *event)
{
    if (!m_onTap || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setPressed(true);
    event->accept();
}

void Pressable::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && !rect().contains(event->position().toPoint()))
        setPressed(false); // a cancelled tap
}

void Pressable::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_onTap || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    setPressed(false);
    event->accept();
    if (tapped)
        m_onTap();
}

void Pressable::hideEvent(QHideEvent *event)
{
    m_pressed = false;
    m_animation->stop();
    m_current = 1;
    m_child->setGraphicsEffect(nullptr);
    QWidget::hideEvent(event);
}

} // namespace quillmar::widgets
