/*
 * Paints three kinds of clickable control in the theme's colours and tells layouts how large they
 * want to be. Colours and text styles are looked up again on each paint, so a change of theme
 * needs no copying into the controls. The labelled button sends both its size and its painting
 * through one resolved style, which keeps the two in agreement. Hover, press and focus come from
 * the shared base, through its overlay opacity, ink and focus flag.
 */
#include "ui/Button.h"

#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QPainter>

#include <cmath>

namespace quillmar::ui {

Button::Button(Kind kind, QString label, QWidget *parent) : Control(parent), m_kind(kind), m_label(std::move(label))
{
    setAccessibleName(m_label);
    const auto s = style();
    setOverlayLevels(s.pressedOverlay, s.focusedOverlay, s.hoveredOverlay);
    // A negative minimum width in the style marks a button that fills the width on offer, so it
    // expands; the height stays at the hint in both cases.
    setSizePolicy(s.minimumSize.width() < 0 ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void Button::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void Button::setIcon(const QString &iconName)
{
    m_icon = iconName;
    updateGeometry();
    update();
}

// An empty optional brings the kind's own look back. Padding and minimum size are part of a style,
// so the layout is asked again as well as the paint.
void Button::setStyle(std::optional<theme::ButtonStyle> style)
{
    m_style = std::move(style);
    updateGeometry();
    update();
}

void Button::setForegroundRole(ColorRole role)
{
    m_foregroundRole = role;
    update();
}

// Resolves the look in order: a style set with setStyle() is returned untouched, so neither the
// foreground role nor the compact size applies to it. Otherwise the kind's style is built from the
// current scheme, then the role and the compact sizes are laid over it.
theme::ButtonStyle Button::style() const
{
    if (m_style)
        return *m_style;
    const auto &look = lookOf(this);
    const theme::ColorScheme scheme = schemeOf(this);
    theme::ButtonStyle kind;
    switch (m_kind) {
    case Kind::Filled:
        kind = theme::Buttons::filled(scheme, look.textTheme);
        break;
    case Kind::Tonal:
        kind = theme::Buttons::tonalStyle(scheme, look.textTheme);
        break;
    case Kind::Outlined:
        kind = theme::Buttons::outlined(scheme, look.textTheme);
        break;
    case Kind::Text:
        kind = theme::Buttons::text(scheme, look.textTheme);
        break;
    }
    // The role is a pointer to a member of the scheme, not a colour, so it is read from whichever
    // scheme is current. Null keeps the kind's foreground.
    if (m_foregroundRole)
        kind.foreground = scheme.*m_foregroundRole;
    if (m_compact) {
        kind.padding = QMarginsF(12, 0, 12, 0);
        kind.minimumSize = QSizeF(0, 32);
        kind.cornerRadius = 16;
    }
    return kind;
}

void Button::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

QSize Button::sizeHint() const
{
    const auto s = style();
    const QSizeF text = textSize(s.label, m_label);
    // A leading icon takes 18 plus a gap of 8, the same figures paintEvent() uses. A compact
    // button with an icon and a text 50 wide asks for 50 + 24 + 26 = 100.
    double width = text.width() + s.padding.left() + s.padding.right() + (m_icon.isEmpty() ? 0 : 18 + 8);
    double height = std::max(text.height() + s.padding.top() + s.padding.bottom(), s.minimumSize.height());
    if (s.minimumSize.width() > 0)
        width = std::max(width, s.minimumSize.width());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

// At least 48 wide even when the style's minimum is 0 or negative. The label is left out, so a
// tight layout may shrink the button below its text.
QSize Button::minimumSizeHint() const
{
    const auto s = style();
    return QSize(int(std::max(48.0, s.minimumSize.width())), int(s.minimumSize.height()));
}

void Button::paintEvent(QPaintEvent *)
{
    const auto s = style();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QPainterPath shape = roundedRect(box, s.cornerRadius);
    const bool enabled = isEnabled();
    if (s.fill) {
        painter.fillPath(shape, enabled ? *s.fill : s.disabledFill);
    }
    if (enabled && overlayOpacity() > 0)
        painter.fillPath(shape, withOpacity(s.foreground, overlayOpacity()));
    if (enabled)
        ink().paint(painter, shape, s.foreground, s.pressedOverlay);
    if (s.side) {
        const double w = s.sideWidth;
        painter.setPen(QPen(enabled ? *s.side : s.disabledSide, w));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so the path moves in by half the stroke to keep it
        // inside the widget, and the radius shrinks to match: width 1 and radius 20 give an inset
        // of 0.5 and a radius of 19.5.
        painter.drawPath(roundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), s.cornerRadius - w / 2));
    }
    const QColor fg = enabled ? s.foreground : s.disabledForeground;
    QRectF content = box.marginsRemoved(s.padding);
    const QSizeF text = textSize(s.label, m_label, content.width());
    const double iconSpace = m_icon.isEmpty() ? 0 : 18 + 8;
    // Icon and label are centred as one group, capped at the room inside the padding. With 100 of
    // room, a text of 90 and an icon, the group is 100 wide rather than 116 and the label gets 74.
    const double total = std::min(content.width(), text.width() + iconSpace);
    double x = content.center().x() - total / 2;
    if (!m_icon.isEmpty()) {
        drawIcon(painter, QRectF(x, content.center().y() - 9, 18, 18), m_icon, fg, 18);
        x += iconSpace;
    }
    drawText(painter, QRectF(x, content.top(), total - iconSpace, content.height()), s.label, m_label,
             Qt::AlignLeft | Qt::AlignVCenter, 1, fg);
    if (hasVisibleFocus())
        drawFocusRing(painter, roundedRect(box.adjusted(1, 1, -1, -1), s.cornerRadius), schemeOf(this).primary);
}

// With no visible text, the label serves as both accessible name and tooltip. setIconName()
// changes neither, so a caller whose new icon means something else must update both, as
// CleanField::setObscured() does.
IconButton::IconButton(QString iconName, QString accessibleLabel, QWidget *parent)
    : Control(parent), m_icon(std::move(iconName))
{
    setAccessibleName(accessibleLabel);
    Tooltip::attach(this, accessibleLabel); // plain text, in the kit's look
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void IconButton::setIconName(const QString &name)
{
    m_icon = name;
    update();
}

void IconButton::paintEvent(QPaintEvent *)
{
    const auto scheme = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The largest circle that fits, centred: in a 60 by 40 widget it is 40 across and starts at x
    // = 10.
    const double side = std::min(width(), height());
    const QRectF disc(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    QPainterPath shape;
    shape.addEllipse(disc);
    // The disabled colour wins over a colour set by the caller, and that one wins over the filled
    // and plain defaults. A default QColor is invalid, which here means that none was set.
    const QColor fg = !isEnabled() ? withOpacity(scheme.onSurface, 0.38)
                      : m_colour.isValid() ? m_colour
                      : m_filled ? scheme.onSecondaryContainer
                                 : scheme.onSurfaceVariant;
    if (m_filled)
        painter.fillPath(shape, isEnabled() ? scheme.secondaryContainer : withOpacity(scheme.onSurface, 0.12));
    if (isEnabled() && overlayOpacity() > 0)
        painter.fillPath(shape, withOpacity(fg, overlayOpacity()));
    ink().paint(painter, shape, fg, 0.14);
    drawIcon(painter, disc, m_icon, fg, 24);
    if (hasVisibleFocus())
        drawFocusRing(painter, shape, scheme.primary);
}

FloatingButton::FloatingButton(QString iconName, QString label, QWidget *parent)
    : Control(parent), m_icon(std::move(iconName)), m_label(std::move(label))
{
    setAccessibleName(m_label.isEmpty() ? m_icon : m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize FloatingButton::sizeHint() const
{
    if (m_label.isEmpty())
        return {56, 56};
    const auto &look = lookOf(this);
    const QSizeF text = textSize(look.textTheme.labelLarge, m_label);
    // Left margin 16, icon 24, gap 12, label, right margin 22. A label 60 wide gives 134, of which
    // paintEvent() leaves 62 for the text, a little more than it measured.
    return {int(std::ceil(16 + 24 + 12 + text.width() + 22)), 56};
}

void FloatingButton::paintEvent(QPaintEvent *)
{
    const auto scheme = schemeOf(this);
    const auto &look = lookOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margin at the bottom is larger to leave room for the shadow, which is shifted down by
    // 1.5 and so still ends half a pixel inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    const QPainterPath shape = roundedRect(box, 16);
    // A soft shadow under the button.
    painter.fillPath(roundedRect(box.translated(0, 1.5), 16), withOpacity(scheme.shadow, 0.18));
    painter.fillPath(shape, scheme.primaryContainer);
    if (overlayOpacity() > 0)
        painter.fillPath(shape, withOpacity(scheme.onPrimaryContainer, overlayOpacity()));
    ink().paint(painter, shape, scheme.onPrimaryContainer, 0.14);
    if (m_label.isEmpty()) {
        drawIcon(painter, box, m_icon, scheme.onPrimaryContainer, 24);
    } else {
        drawIcon(painter, QRectF(box.left() + 16, box.center().y() - 12, 24, 24), m_icon, scheme.onPrimaryContainer, 24);
        drawText(painter, QRectF(box.left() + 52, box.top(), box.right() - 18 - (box.left() + 52), box.height()),
                 look.textTheme.labelLarge,
                 m_label, Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onPrimaryContainer);
    }
    if (hasVisibleFocus())
        drawFocusRing(painter, shape, scheme.primary);
}

} // namespace quillmar::ui
