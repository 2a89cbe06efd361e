#include "screens/chat/header/ChatHeaderFade.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QSignalBlocker>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

namespace {

// The bar's last picture at the fade's opacity; the pointer goes through to the header.
class Ghost : public QWidget {
public:
    explicit Ghost(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("selection-bar-ghost"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    QPixmap picture;
    double opacity = 1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(opacity);
        painter.drawPixmap(0, 0, picture);
    }
};

} // namespace

ChatHeaderFade::ChatHeaderFade(QWidget &bar, QWidget *screen) : QObject(screen), m_bar(bar)
{
    m_ghost = new Ghost(screen);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kDurationMs);
    m_fade->setEasingCurve(QEasingCurve::Linear);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { apply(value.toDouble()); });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        apply(m_fade->endValue().toDouble());
        // A still bar paints itself: the effect would draw it through a picture on every frame.
        if (m_value >= 1 && m_effect)
            m_bar.setGraphicsEffect(nullptr);
        if (m_value <= 0)
            m_ghost->hide();
    });
    m_barUp = !bar.isHidden();
    m_value = m_barUp ? 1 : 0;
    bar.installEventFilter(this);
}

bool ChatHeaderFade::running() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

bool ChatHeaderFade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_bar)
        return false;
    // Only the bar's own showing and hiding count, not the screen's.
    if (event->type() == QEvent::Show && !m_barUp) {
        m_barUp = true;
        m_ghost->hide();
        if (!m_effect) {
            m_effect = new QGraphicsOpacityEffect(&m_bar);
            m_bar.setGraphicsEffect(m_effect);
        }
        m_effect->setOpacity(m_value);
        fadeTo(1);
    } else if (event->type() == QEvent::Hide && m_barUp && m_bar.isHidden()) {
        m_barUp = false;
        if (m_effect)
            m_bar.setGraphicsEffect(nullptr); // the picture is taken whole
        static_cast<Ghost *>(m_ghost)->picture = m_bar.grab();
        static_cast<Ghost *>(m_ghost)->opacity = m_value;
        m_ghost->setGeometry(m_bar.geometry());
        m_ghost->show();
        m_ghost->raise();
        fadeTo(0);
    }
    return false;
}

void ChatHeaderFade::fadeTo(double target)
{
    const double from = m_value;
    {
        // A stopped animation recomputes its value as its ends change: not a step of this fade.
        const QSignalBlocker quiet(m_fade);
        m_fade->stop();
        // From where a fade that was cut short stood: the rest of the way takes its share of the time.
        m_fade->setDuration(std::max(1, int(std::lround(kDurationMs * std::abs(target - from)))));
        m_fade->setStartValue(from);
        m_fade->setEndValue(target);
    }
    m_fade->start();
}

void ChatHeaderFade::apply(double value)
{
    m_value = value;
    if (m_barUp && m_effect)
        m_effect->setOpacity(value);
    if (!m_barUp) {
        static_cast<Ghost *>(m_ghost)->opacity = value;
        m_ghost->update();
    }
}

} // namespace quillmar::chat
