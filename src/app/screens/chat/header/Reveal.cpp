/*
 * Animates a widget's height to match that of its child. The child's own show and hide events and
 * layout requests sent to this widget end in follow(), which compares the wanted height from
 * target() with the current one and restarts the animation when they differ. Each step keeps the
 * height as a fraction and fixes the widget to the rounded value. Meanwhile place() holds the
 * child at its full target height from the top, so the widget's edge cuts it.
 */
#include "screens/chat/header/Reveal.h"

#include "theme/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::chat {

Reveal::Reveal(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_grow = new QVariantAnimation(this);
    m_grow->setDuration(kDuration);
    m_grow->setEasingCurve(theme::motion::easeOutCubic());
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_height = value.toDouble();
        setFixedHeight(int(std::lround(m_height)));
    });
    // A run cut short by follow() does not come here, so the picture stays through a restart and
    // goes only when a run reaches its end or the child is shown again.
    connect(m_grow, &QVariantAnimation::finished, this, [this] {
        m_last = {};
        update();
    });
    child->setParent(this);
    child->installEventFilter(this);
    m_height = target();
    setFixedHeight(int(std::lround(m_height)));
    place();
}

int Reveal::target() const
{
    if (!m_child || m_child->isHidden())
        return 0;
    if (m_child->minimumHeight() == m_child->maximumHeight())
        return m_child->minimumHeight();
    if (m_child->hasHeightForWidth())
        return m_child->heightForWidth(width());
    return m_child->sizeHint().height();
}

QSize Reveal::sizeHint() const
{
    return {m_child ? m_child->sizeHint().width() : 0, int(std::lround(m_height))};
}

void Reveal::follow()
{
    const int to = target();
    place();
    // While running, the end value is compared, because m_height is still on its way. A repeated
    // request for the same height therefore does not start the 180 ms again.
    if (m_grow->state() == QAbstractAnimation::Running ? m_grow->endValue().toDouble() == to : std::lround(m_height) == to)
        return;
    {
        // A stopped animation recomputes its value as its ends change: not a step of this one.
        const QSignalBlocker quiet(m_grow);
        m_grow->stop();
        // Starting from the height reached avoids a jump on reversal: a child hidden at 30 of 48
        // shrinks from 30.
        m_grow->setStartValue(m_height);
        m_grow->setEndValue(double(to));
    }
    m_grow->start();
}

void Reveal::place()
{
    if (!m_child || m_child->isHidden())
        return;
    const int height = target();
    if (m_child->geometry() != QRect(0, 0, width(), height))
        m_child->setGeometry(0, 0, width(), height);
}

bool Reveal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child) {
        // The child already counts as hidden here, so target() gives 0 in the follow() below. The
        // picture has to be taken before the slot starts to shrink.
        if (event->type() == QEvent::HideToParent && m_height > 0.5) {
            m_last = m_child->grab();
            update();
        }
        if (event->type() == QEvent::ShowToParent)
            m_last = {};
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            follow();
    }
    return QWidget::eventFilter(watched, event);
}

bool Reveal::event(QEvent *event)
{
    // The bar asked for a new size.
    if (event->type() == QEvent::LayoutRequest)
        follow();
    return QWidget::event(event);
}

void Reveal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void Reveal::paintEvent(QPaintEvent *)
{
    if (m_last.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_last);
}

} // namespace quillmar::chat
