/*
 * Paints a pressable control as one outline with its states, and builds the menu button and the
 * search pill on it. The path from shape() serves the fill, the state overlay, the ripple and the
 * focus ring alike, so they share one edge. The setters store a value and ask for a repaint.
 * Painting asks the virtual ink(), fill() and paintContent(), so a subclass changes its look by
 * overriding these and leaves paintEvent alone.
 */
#include "ui/Surface.h"

#include "theme/Palettes.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QPainter>

namespace quillmar::ui {

Surface::Surface(QWidget *parent) : Control(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void Surface::setShape(Shape shape, double radius)
{
    m_shape = shape;
    m_radius = radius;
    update();
}

void Surface::setShapeSize(QSizeF size)
{
    m_shapeSize = size;
    update();
}

void Surface::setFill(std::optional<QColor> fill)
{
    m_fill = std::move(fill);
    update();
}

void Surface::setInk(std::optional<QColor> ink)
{
    m_ink = std::move(ink);
    update();
}

QColor Surface::ink() const
{
    // Looked up at each call, so an unset ink takes the scheme's present colour.
    return m_ink ? *m_ink : schemeOf(this).onSurface;
}

// The radius counts for the rounded shape only. A circle takes the shorter side: a box of 60 by 40
// gives a circle 40 px across in its middle.
QPainterPath Surface::shape() const
{
    QRectF box(rect());
    if (!m_shapeSize.isEmpty())
        box = QRectF(QPointF(width() / 2.0 - m_shapeSize.width() / 2, height() / 2.0 - m_shapeSize.height() / 2),
                     m_shapeSize);
    QPainterPath path;
    switch (m_shape) {
    case Shape::circle: {
        const double side = std::min(box.width(), box.height());
        path.addEllipse(QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
        break;
    }
    case Shape::pill: path = roundedRect(box, box.height() / 2); break;
    case Shape::rounded: path = roundedRect(box, m_radius); break;
    }
    return path;
}

void Surface::paintContent(QPainter &, const QRectF &) {}

// The order sets the layers: fill, state overlay, ripple, content, then the focus ring on top.
// Content painted earlier would be tinted by the overlay and the ripple.
void Surface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape();
    if (const auto colour = fill())
        painter.fillPath(path, *colour);
    const QColor over = ink();
    if (isEnabled() && overlayOpacity() > 0)
        painter.fillPath(path, withOpacity(over, overlayOpacity()));
    // Qualified because Surface::ink() returns a colour and hides the base member of that name,
    // which paints the ripple.
    Control::ink().paint(painter, path, over, 0.14);
    paintContent(painter, path.boundingRect());
    if (hasVisibleFocus())
        drawFocusRing(painter, path, schemeOf(this).primary);
}

// ---- the shell's pieces

MenuButton::MenuButton(QWidget *parent) : Surface(parent)
{
    setShape(Shape::circle);
    // In a widget 56 px high this leaves 8 px clear above and below the circle.
    setShapeSize(QSizeF(40, 40));
    setFixedHeight(56);
    setAccessibleName(QStringLiteral("Menu"));
    // Beside the button: above the rail's top there is no room, and below it lies the first place.
    Tooltip::attach(this, QStringLiteral("Menu"), std::chrono::milliseconds(500), Tooltip::Place::Beside);
    // The overlay at the rail's hover strength, in its muted colour.
    setOverlayLevels(0.16, 0.14, 0.12);
}

// One colour for the icon, the overlay and the ripple. It does not read the stored ink, so setInk
// has no visible effect on this button.
QColor MenuButton::ink() const
{
    return theme::DesktopColors::of(this).muted;
}

void MenuButton::paintContent(QPainter &painter, const QRectF &box)
{
    drawIcon(painter, box, QStringLiteral("menu"), ink(), 24);
}

SearchField::SearchField(QWidget *parent) : Surface(parent)
{
    setShape(Shape::pill);
    setFixedHeight(36);
    setAccessibleName(m_placeholder);
}

// Replaces the stored fill, so setFill does not change the pill's colour.
std::optional<QColor> SearchField::fill() const
{
    return theme::DesktopColors::of(this).rail;
}

void SearchField::paintContent(QPainter &painter, const QRectF &box)
{
    const theme::DesktopColors &colours = theme::DesktopColors::of(this);
    drawIcon(painter, QRectF(box.left() + 12, box.top(), 19, box.height()), QStringLiteral("search"), colours.muted, 19);
    drawText(painter, QRectF(box.left() + 40, box.top(), box.width() - 110, box.height()),
             theme::DesktopType::searchHint(), m_placeholder, Qt::AlignLeft | Qt::AlignVCenter, 1, colours.muted);
    // The key hint is right-aligned and ends 14 px before the pill's right end.
    drawText(painter, QRectF(box.right() - 80, box.top(), 66, box.height()), theme::DesktopType::searchKeys(), m_keys,
             Qt::AlignRight | Qt::AlignVCenter, 1, schemeOf(this).outline);
}

} // namespace quillmar::ui
