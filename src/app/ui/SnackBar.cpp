/*
 * Shows one message at a time on a bar that slides in from the bottom edge of the widget it
 * covers. The fraction m_shown drives everything: the animation changes it, and barRect turns it
 * into the position used by the mask, the action button and the painting. Both show and
 * hideCurrent restart the same animation from the current fraction, so an interrupted slide turns
 * round without a jump. The timer and the action button both end a message through hideCurrent,
 * and the layer itself is hidden only after the slide out.
 */
#include "ui/SnackBar.h"

#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::ui {

namespace {
constexpr char kHostProperty[] = "quillmarSnackBarHost";
constexpr int kMargin = 12;
constexpr int kMaxWidth = 560;
} // namespace

SnackBarHost::SnackBarHost(QWidget *over) : QWidget(over), m_over(over)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Lets of() find the host from a descendant of the widget. There is one property per widget,
    // so a later host over the same widget takes the earlier one's place there.
    over->setProperty(kHostProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    over->installEventFilter(this);
    setGeometry(over->rect());
    m_life = new QTimer(this);
    m_life->setSingleShot(true);
    connect(m_life, &QTimer::timeout, this, &SnackBarHost::hideCurrent);
    m_motion = new QVariantAnimation(this);
    m_motion->setEasingCurve(theme::motion::emphasizedDecelerate());
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toDouble();
        layOut();
        update();
    });
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        // The slide in finishes here too, so the layer is hidden only when no message is showing.
        if (!m_showing)
            QWidget::hide();
    });
    m_action = new Button(Button::Kind::Text, QString(), this);
    m_action->hide();
    connect(m_action, &Control::clicked, this, [this] {
        // The action is copied and the bar dismissed before it runs, because the action may show a
        // new message: that replaces m_request, and a later hideCurrent would dismiss the new
        // message.
        auto action = m_request.action;
        hideCurrent();
        if (action)
            action();
    });
    followTheme(this);
    QWidget::hide();
}

SnackBarHost *SnackBarHost::of(const QWidget *widget)
{
    // The search starts at the widget itself and goes up through its parents; a null widget gives
    // null.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *host = qobject_cast<SnackBarHost *>(w->property(kHostProperty).value<QObject *>()))
            return host;
    return nullptr;
}

void SnackBarHost::show(SnackBarRequest request)
{
    m_request = std::move(request);
    m_showing = true;
    setAccessibleName(m_request.text);
    if (!m_request.actionLabel.isEmpty()) {
        m_action->setLabel(m_request.actionLabel);
        auto style = m_action->style();
        style.foreground = schemeOf(this).inversePrimary;
        m_action->setStyle(style);
        m_action->show();
    } else {
        m_action->hide();
    }
    setGeometry(m_over ? m_over->rect() : rect());
    // Qualified because this class's own show hides the one in QWidget.
    QWidget::show();
    raise();
    m_motion->stop();
    m_motion->setDuration(300);
    // Over a message already in place this runs from 1 to 1, so the text changes without a new
    // slide.
    m_motion->setStartValue(m_shown);
    m_motion->setEndValue(1.0);
    m_motion->start();
    // Restarting the timer gives a replacement its full time, counted from the start of the slide
    // in.
    m_life->start(m_request.duration);
    layOut();
    update();
}

void SnackBarHost::hideCurrent()
{
    if (!m_showing)
        return;
    // m_request is kept, so the text is still drawn while the bar slides out.
    m_showing = false;
    m_life->stop();
    m_motion->stop();
    m_motion->setDuration(200);
    m_motion->setStartValue(m_shown);
    m_motion->setEndValue(0.0);
    m_motion->start();
}

// In a host of 800 by 600 with text 20 px high, the bar is 560 by 48 at x = 120. Fully shown its y
// is 600 - 12 - 48 = 540; at m_shown 0 another 60 is added, which puts it at 600, just below the
// edge.
QRect SnackBarHost::barRect() const
{
    const auto &look = lookOf(this);
    const int width = std::min(this->width() - 2 * kMargin, kMaxWidth);
    // The button does not count as visible while the host is hidden, so a label alone also
    // reserves its width.
    const int actionWidth = m_action->isVisible() || !m_request.actionLabel.isEmpty() ? m_action->sizeHint().width() + 8 : 0;
    const QSizeF text = textSize(look.snackBar.content, m_request.text, width - 32 - actionWidth, 2);
    const int height = std::max(48, int(std::ceil(text.height())) + 28);
    const double hidden = height + kMargin;
    const int y = int(std::lround(this->height() - kMargin - height + (1 - m_shown) * hidden));
    return {(this->width() - width) / 2, y, width, height};
}

void SnackBarHost::layOut()
{
    const QRect bar = barRect();
    setMask(QRegion(bar)); // the rest of the layer lets the pointer through
    if (m_action->isVisible()) {
        const QSize size = m_action->sizeHint();
        m_action->setGeometry(bar.right() - 8 - size.width(), bar.center().y() - 20, size.width(), 40);
    }
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_over && event->type() == QEvent::Resize) {
        setGeometry(m_over->rect());
        layOut();
    }
    // The event is only observed; the watched widget still handles its own resize.
    return false;
}

void SnackBarHost::resizeEvent(QResizeEvent *)
{
    layOut();
}

void SnackBarHost::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto scheme = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bar = barRect();
    painter.fillPath(roundedRect(QRectF(bar), 8), scheme.inverseSurface);
    const int actionWidth = m_action->isVisible() ? m_action->width() + 8 : 0;
    // The 16 px insets and the limit of two lines match what barRect measured with.
    drawText(painter, QRectF(bar).adjusted(16, 0, -16 - actionWidth, 0), look.snackBar.content, m_request.text,
             Qt::AlignLeft | Qt::AlignVCenter, 2, scheme.onInverseSurface);
}

} // namespace quillmar::ui
