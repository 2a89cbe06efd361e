/*
 * Shows a short text as a child widget laid over the window, so it needs no window of its own. A
 * HoverWatch attached to a widget waits for the pointer to rest and then calls Tooltip::show();
 * code can also call show() or showOver() directly. Both convert to window coordinates and end in
 * showIn(), which replaces the current tooltip, places the new one, fades it in and starts its
 * life timer. The timer or dismiss() fades it out, and the end of that fade deletes it, so a
 * returned pointer must not be kept beyond that.
 */
#include "ui/Tooltip.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::ui {

namespace {
// Measuring and painting both take the style from here; with different styles the text would not
// fit the size from sizeHint().
theme::TextStyle tooltipStyle(const QWidget *widget)
{
    return lookOf(widget).textTheme.bodySmall;
}

// Shows the tooltip of a widget after the pointer has rested on it.
class HoverWatch : public QObject {
public:
    // The watched widget is the parent, so the watch is deleted with it and needs no owner
    // elsewhere.
    HoverWatch(QWidget *widget, QString text, std::chrono::milliseconds wait, Tooltip::Place place)
        : QObject(widget), m_widget(widget), m_text(std::move(text)), m_place(place)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(wait);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The pointer may have gone during the wait without a Leave event arriving, so its
            // place is checked once more.
            if (m_widget && m_widget->underMouse())
                Tooltip::show(m_widget, m_text, std::chrono::milliseconds(1500), m_place);
        });
        widget->installEventFilter(this);
    }
    void setText(QString text, Tooltip::Place place)
    {
        m_text = std::move(text);
        m_place = place;
    }
    const QString &text() const { return m_text; }

protected:
    // Returns false for events other than ToolTip, so the widget goes on handling its own mouse
    // and hide events.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            m_timer.start();
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            // Stops a wait still under way as well as a tooltip already on screen.
            m_timer.stop();
            if (auto *tip = Tooltip::current(m_widget->window()))
                tip->dismiss();
            break;
        case QEvent::ToolTip:
            return true; // ours replaces Qt's
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_widget;
    QString m_text;
    Tooltip::Place m_place;
    QTimer m_timer;
};
} // namespace

Tooltip::Tooltip(QWidget *window, QString text) : QWidget(window), m_text(std::move(text))
{
    // Without this a tooltip under the pointer would take the mouse from the widget, whose Leave
    // event would dismiss it at once.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(m_text);
    m_life = new QTimer(this);
    m_life->setSingleShot(true);
    connect(m_life, &QTimer::timeout, this, &Tooltip::dismiss);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(150);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        update();
    });
    // finished also fires after the fade in, when the opacity is 1; the test lets only a completed
    // fade out delete the tooltip.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_opacity <= 0)
            deleteLater();
    });
}

// A tooltip counts while its life timer runs or its fade leads to a visible end. One that is
// fading out has a stopped timer and an end value of 0, so it is passed over although it still
// exists.
Tooltip *Tooltip::current(const QWidget *window)
{
    if (!window)
        return nullptr;
    for (Tooltip *tip : window->findChildren<Tooltip *>(Qt::FindDirectChildrenOnly))
        if (tip->m_life->isActive() || tip->m_fade->endValue().toDouble() > 0)
            return tip;
    return nullptr;
}

Tooltip *Tooltip::show(QWidget *anchor, const QString &text, std::chrono::milliseconds duration, Place place)
{
    QWidget *window = anchor->window();
    return showIn(window, QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size()), text, duration, place);
}

// The box is in the coordinates of `within`, which suits a part of a widget such as one row of a
// list.
Tooltip *Tooltip::showOver(QWidget *within, const QRect &box, const QString &text, std::chrono::milliseconds duration,
                           Place place)
{
    QWidget *window = within->window();
    return showIn(window, box.translated(within->mapTo(window, QPoint(0, 0))), text, duration, place);
}

Tooltip *Tooltip::showIn(QWidget *window, const QRect &box, const QString &text, std::chrono::milliseconds duration,
                         Place place)
{
    // The old tooltip goes without a fade. Deletion is deferred, so this can be called from within
    // one of its own handlers.
    if (Tooltip *old = current(window))
        old->deleteLater();
    auto *tip = new Tooltip(window, text);
    tip->placeBy(box, place);
    // Qualified because the static show() of this class hides the one from QWidget.
    tip->QWidget::show();
    tip->raise();
    tip->m_fade->setStartValue(0.0);
    tip->m_fade->setEndValue(1.0);
    tip->m_fade->start();
    // The life includes the fade in: with 1500 ms the fade out begins at 1500 and ends at about
    // 1650.
    tip->m_life->start(duration);
    return tip;
}

void Tooltip::attach(QWidget *widget, const QString &text, std::chrono::milliseconds wait, Place place)
{
    // The words stand as the accessible description too, unless the widget has its own.
    const QString description = widget->accessibleDescription();
    // A description equal to the old tooltip text was set here earlier and may be replaced. The
    // comparison has to come before setText() below, which changes what textOf() returns.
    if (description.isEmpty() || description == textOf(widget))
        widget->setAccessibleDescription(text);
    // An existing watch is reused, so repeated calls do not stack up timers and filters.
    // HoverWatch has no Q_OBJECT, so dynamic_cast finds it where qobject_cast could not.
    for (QObject *child : widget->children())
        if (auto *watch = dynamic_cast<HoverWatch *>(child)) {
            watch->setText(text, place);
            return;
        }
    new HoverWatch(widget, text, wait, place);
}

QString Tooltip::textOf(const QWidget *widget)
{
    for (QObject *child : widget->children())
        if (auto *watch = dynamic_cast<HoverWatch *>(child))
            return watch->text();
    return {};
}

void Tooltip::dismiss()
{
    m_life->stop();
    // Already fading out: starting again would prolong the fade.
    if (m_fade->state() == QAbstractAnimation::Running && m_fade->endValue().toDouble() == 0)
        return;
    m_fade->stop();
    // Starts from the present opacity, so a dismissal during the fade in does not flash to full
    // strength first.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

// The text wraps at 280; the added 16 and 8 are the margins of 8 and 4 on each side that
// paintEvent() takes off again. A text of 100.3 by 16 gives 117 by 24, rounded up so that a
// fraction of a pixel does not force a wrap.
QSize Tooltip::sizeHint() const
{
    const QSizeF text = textSize(tooltipStyle(this), m_text, 280, 0);
    return {int(std::ceil(text.width())) + 16, int(std::ceil(text.height())) + 8};
}

void Tooltip::placeBy(const QRect &box, Place place)
{
    QWidget *window = parentWidget();
    const QSize size = sizeHint();
    int x = 0, y = 0;
    if (place == Place::Beside) {
        // QRect::right() is the last pixel inside, hence the + 1: a box at 10 and 40 wide ends at
        // 49, and the tooltip starts at 56, 6 clear of it. If that would come within 4 of the
        // window's edge, it goes to the left side.
        x = box.right() + 1 + 6;
        if (x + size.width() > window->width() - 4)
            x = box.left() - 6 - size.width();
        y = box.center().y() - size.height() / 2;
        // In a window too small for the tooltip the upper bound would fall below 4, and std::clamp
        // is undefined for crossed bounds; std::max keeps them in order.
        y = std::clamp(y, 4, std::max(4, window->height() - size.height() - 4));
    } else {
        x = box.center().x() - size.width() / 2;
        y = box.top() - size.height() - 6;
        // Without room above, it goes below: a box at y 20 and a tooltip 24 high give 20 - 24 - 6
        // = -10. bottom() is the last pixel inside too, so + 7 leaves the same gap of 6.
        if (y < 4)
            y = box.bottom() + 7;
    }
    x = std::clamp(x, 4, std::max(4, window->width() - size.width() - 4));
    setGeometry(QRect(QPoint(x, y), size));
}

void Tooltip::paintEvent(QPaintEvent *)
{
    const auto scheme = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set on the painter, so surface, edge and text fade together.
    painter.setOpacity(m_opacity);
    // The dark theme's inverse surface is light: a glare over dark pages. There the tooltip is a
    // raised dark surface, edged so that it still stands off the page.
    const QPainterPath shape = roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
    if (scheme.isDark()) {
        painter.fillPath(shape, scheme.surfaceContainerHighest);
        painter.strokePath(shape, QPen(scheme.outlineVariant, 1));
    } else {
        painter.fillPath(shape, scheme.inverseSurface);
    }
    drawText(painter, QRectF(rect()).adjusted(8, 4, -8, -4), tooltipStyle(this), m_text,
             Qt::AlignLeft | Qt::AlignVCenter, 0, scheme.isDark() ? scheme.onSurface : scheme.onInverseSurface);
}

} // namespace quillmar::ui
