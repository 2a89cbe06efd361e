/*
 * Supplies small widgets drawn by code, and the options for a popup that fills its navigator.
 * PaintedBox hands its painting to a stored function; RoundIconButton builds its face from one and
 * wraps it in a press target, so a new icon or action shows after a repaint of the face. Spinner
 * turns an animation's value into the angle of an arc, and the animation runs only between show
 * and hide.
 */
#include "screens/media/EditorKit.h"

#include "ui/Paint.h"
#include "ui/Tooltip.h"
#include "widgets/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace quillmar {

PaintedBox::PaintedBox(QSize size, std::function<void(QPainter &, const QRectF &)> paint, QWidget *parent)
    : QWidget(parent), m_paint(std::move(paint))
{
    setFixedSize(size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaintedBox::setPaint(std::function<void(QPainter &, const QRectF &)> paint)
{
    m_paint = std::move(paint);
    update();
}

void PaintedBox::paintEvent(QPaintEvent *)
{
    if (!m_paint)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, QRectF(rect()));
}

widgets::Pressable *pressable(QWidget *child, std::function<void()> onTap, double scale)
{
    auto *target = new widgets::Pressable(child, std::move(onTap), scale);
    // The size is read once, here, so the child must have its final size before it is wrapped.
    target->setFixedSize(child->size());
    return target;
}

void setActive(widgets::Pressable *target, bool active)
{
    // An inert target lets mouse events through to whatever lies under it.
    target->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    target->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

RoundIconButton::RoundIconButton(QString icon, QString label, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon))
{
    setFixedSize(kSize, kSize);
    ui::Tooltip::attach(this, label);
    setAccessibleName(label);
    m_face = new PaintedBox(QSize(kSize, kSize), [this](QPainter &painter, const QRectF &r) {
        // The action is looked up at each paint, so setOnTap() only has to ask for a repaint to
        // switch the dimming.
        painter.setOpacity(m_onTap ? 1.0 : 0.35);
        ui::drawIconDisc(painter, r, m_icon, Qt::white, 0.16, 22);
    });
    // The tap target is what assistive technology reads: a push button with the label.
    m_face->setAccessibleName(label);
    m_press = pressable(m_face, [this] { tap(); }, 0.9);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_press);
    // Comes last because setOnTap() uses both m_face and m_press.
    setOnTap(std::move(onTap));
}

void RoundIconButton::setIcon(const QString &icon)
{
    m_icon = icon;
    m_face->update();
}

void RoundIconButton::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setEnabled(bool(m_onTap));
    setActive(m_press, bool(m_onTap));
    m_face->update();
}

void RoundIconButton::tap()
{
    if (m_onTap)
        m_onTap();
}

Spinner::Spinner(int size, double stroke, QColor colour, QWidget *parent)
    : QWidget(parent), m_stroke(stroke), m_colour(colour)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(1100);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toDouble();
        update();
    });
}

void Spinner::setColor(QColor colour)
{
    m_colour = colour;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_colour, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the arc, so half of it lies outside; a stroke of 3 needs 1.5, plus 0.5
    // for the smoothed edge, giving 2.
    const double inset = m_stroke / 2 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts arcs in sixteenths of a degree and anticlockwise, so the minus makes it turn
    // clockwise: a phase of 0.25 starts at -90 degrees, or -1440.
    painter.drawArc(r, int(-m_phase * 360 * 16), 270 * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    m_spin->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    m_spin->stop();
    QWidget::hideEvent(event);
}

ui::PopupOptions wholeWindow(QString name, ui::PopupMotion motion, std::chrono::milliseconds in,
                             std::chrono::milliseconds out)
{
    ui::PopupOptions options;
    options.name = std::move(name);
    options.motion = motion;
    options.barrierDismissible = false;
    options.popOnEscape = false;
    options.duration = in;
    options.reverseDuration = out;
    options.place = [](const QRect &area, QWidget *) { return area; };
    return options;
}

} // namespace quillmar
