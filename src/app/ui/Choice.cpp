/*
 * Draws and drives a row of options of which one is chosen, and a small chip that can be switched
 * on and off. In the row, mouse and keyboard both end in setSelected(), the one place that changes
 * the choice and emits its signal. The focused segment is kept apart from the chosen one, so the
 * keyboard can move without choosing. The row has a flat look and a raised one, picked in
 * paintEvent(); they share the options, icons and selection. The chip's size hint and painting
 * test the same conditions for a leading icon and must change together.
 */
#include "ui/Choice.h"
#include "ui/Accessible.h"
#include "ui/RowKeys.h"

#include "ui/Look.h"
#include "ui/Paint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace quillmar::ui {

SegmentedChoice::SegmentedChoice(QStringList options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    installAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followTheme(this);
    // Matches the initial selection of 0. value() gives an empty string for an empty list, where
    // indexing would be out of range.
    setAccessibleName(m_options.value(0));
}

QSize SegmentedChoice::sizeHint() const
{
    const auto &look = lookOf(this);
    double widest = 0;
    for (const QString &option : m_options)
        widest = std::max(widest, textSize(look.textTheme.labelLarge, option).width());
    // Segments are equally wide, so the widest label sets them all. Icon and gap (18 + 8) are
    // reserved whether or not an icon is shown, so choosing an option does not resize the row: a
    // widest label of 40 with three options gives 90 × 3 = 270. The lower bound of 1 keeps an
    // empty row from having no width.
    return {int(std::ceil((widest + 24 + 18 + 8) * std::max<qsizetype>(1, m_options.size()))), 40};
}

// The geometry shared by clicks, the flat painting and the accessible items. At 300 wide with
// three options, index 1 covers 100 to 200. With no options the full width is used, which avoids a
// division by zero.
QRectF SegmentedChoice::segmentRect(int index) const
{
    const double w = m_options.isEmpty() ? width() : double(width()) / m_options.size();
    return QRectF(index * w, 0, w, height());
}

// An index out of range or already chosen returns early, so the signal tells of real changes only.
// It is emitted last, when a slot can already read the new state.
void SegmentedChoice::setSelected(int index)
{
    if (index < 0 || index >= m_options.size() || index == m_selected)
        return;
    m_selected = index;
    m_focus = index;
    setAccessibleName(m_options.value(index));
    if (m_raised) {
        m_slide->stop();
        // The slide starts from where the card stands now, not from the old index. If it is at 1.3
        // on its way to 2 and 0 is chosen, it turns round at 1.3 without a jump.
        m_slide->setStartValue(m_liftedAt);
        m_slide->setEndValue(double(index));
        m_slide->start();
    }
    update();
    emit selectedChanged(index);
}

void SegmentedChoice::setRaised(QStringList icons)
{
    m_icons = std::move(icons);
    m_raised = true;
    m_liftedAt = m_selected;
    // The animation is made and connected once, so a second call just replaces the icons and puts
    // the card on the chosen segment. setSelected() relies on m_slide existing whenever m_raised
    // is true.
    if (!m_slide) {
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(200);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_liftedAt = value.toDouble();
            update();
        });
    }
    update();
}

void SegmentedChoice::paintRaised(QPainter &painter)
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    const bool dark = s.isDark();
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.fillPath(roundedRect(box, 12), dark ? s.surfaceContainerHighest : s.surfaceContainerHigh);
    const QRectF inner = box.adjusted(3, 3, -3, -3);
    const qsizetype count = std::max<qsizetype>(1, m_options.size());
    const double width = inner.width() / double(count);
    // Takes a fractional position, so the card can stand between segments. At 300 wide with three
    // options the inner segments are 98 wide, and position 1.5 begins at 3 + 147 = 150.
    auto place = [&](double at) { return QRectF(inner.left() + at * width, inner.top(), width, inner.height()); };

    // The lifted card with its soft shadow below it.
    const QRectF card = place(m_liftedAt);
    // Three faint shapes, each wider than the last, overlap into a shadow that fades outward.
    // Together they reach just under 0.1 opacity, and the card painted next covers their middle.
    for (int ring = 0; ring < 3; ++ring)
        painter.fillPath(roundedRect(card.translated(0, 1).adjusted(-ring, -ring + 1, ring, ring), 9 + ring),
                         withOpacity(Qt::black, 0.1 / 3));
    QColor lifted = dark ? s.surfaceBright : s.surfaceContainerLowest;
    if (!lifted.isValid())
        lifted = s.surface;
    painter.fillPath(roundedRect(card, 9), lifted);

    for (int i = 0; i < m_options.size(); ++i) {
        const QRectF segment = place(i);
        const bool chosen = i == m_selected;
        if (hasFocus() && i == m_focus)
            painter.fillPath(roundedRect(segment, 9), withOpacity(s.onSurface, 0.08));
        theme::TextStyle label = look.textTheme.labelLarge;
        label.weight = chosen ? 600 : 500;
        const QString icon = m_icons.value(i);
        const double iconSpace = icon.isEmpty() ? 0 : 16 + 6;
        // The label is measured in the weight it is drawn with, since the heavier chosen weight is
        // wider and would otherwise sit off centre.
        const QSizeF text = textSize(label, m_options[i], segment.width() - 12 - iconSpace);
        const double left = segment.center().x() - (text.width() + iconSpace) / 2;
        if (!icon.isEmpty())
            drawIcon(painter, QRectF(left, segment.center().y() - 8, 16, 16), icon,
                     chosen ? s.primary : s.onSurfaceVariant, 16);
        drawText(painter, QRectF(left + iconSpace, segment.top(), text.width() + 1, segment.height()), label,
                 m_options[i], Qt::AlignLeft | Qt::AlignVCenter, 1, chosen ? s.onSurface : s.onSurfaceVariant);
    }
}

// The choice is made on release, so letting go outside the segments changes nothing.
void SegmentedChoice::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_options.size(); ++i)
        if (segmentRect(i).contains(event->position()))
            setSelected(i);
}

void SegmentedChoice::keyPressEvent(QKeyEvent *event)
{
    if (!handleRowKeys(event, m_focus, int(m_options.size()), [this](int index) { setSelected(index); })) {
        // Keys the row does not use go to the base class, which lets them travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    // Moving the focus does not pass through setSelected(), so the repaint has to be asked for
    // here.
    update();
    event->accept();
}

void SegmentedChoice::setIcons(QStringList icons)
{
    m_icons = std::move(icons);
    update();
}

void SegmentedChoice::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_raised) {
        paintRaised(painter);
        return;
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = roundedRect(box, box.height() / 2);
    painter.save();
    // The segment fills are plain rectangles; the clip gives the outer ones their rounded ends. It
    // is lifted before the outline is drawn, or the outer half of that stroke would be cut away.
    painter.setClipPath(outline);
    for (int i = 0; i < m_options.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool chosen = i == m_selected;
        if (chosen)
            painter.fillRect(segment, s.secondaryContainer);
        if (hasFocus() && i == m_focus)
            painter.fillRect(segment, withOpacity(s.onSurface, 0.12));
        const QColor fg = chosen ? s.onSecondaryContainer : s.onSurface;
        const QSizeF text = textSize(look.textTheme.labelLarge, m_options[i], segment.width() - 16);
        const QString icon = chosen ? QStringLiteral("check") : m_icons.value(i);
        const double iconSpace = icon.isEmpty() ? 0 : 18 + 8;
        const double left = segment.center().x() - (text.width() + iconSpace) / 2;
        if (!icon.isEmpty())
            drawIcon(painter, QRectF(left, segment.center().y() - 9, 18, 18), icon, fg, 18);
        drawText(painter, QRectF(left + iconSpace, segment.top(), text.width() + 1, segment.height()),
                 look.textTheme.labelLarge, m_options[i], Qt::AlignLeft | Qt::AlignVCenter, 1, fg);
        // Drawn after the fills of both segments that meet here, so neither covers the divider.
        if (i > 0)
            painter.fillRect(QRectF(segment.left() - 0.5, 0, 1, height()), s.outline);
    }
    painter.restore();
    painter.setPen(QPen(s.outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

Chip::Chip(Kind kind, QString label, QWidget *parent) : Control(parent), m_kind(kind), m_label(std::move(label))
{
    setAccessibleName(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setOverlayLevels(0.12, 0.12, 0.08);
}

// A filter chip without an icon of its own gains a check mark when selected and grows, hence the
// new geometry. Returning early on an unchanged value keeps a slot that sets the same state again
// from looping.
void Chip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
    emit toggled(selected);
}

// Only a filter chip changes state when activated; an action chip stays as it is.
void Chip::activate()
{
    if (m_kind == Kind::Filter)
        setSelected(!m_selected);
}

QSize Chip::sizeHint() const
{
    const auto &look = lookOf(this);
    const QSizeF text = textSize(look.chip.label, m_label);
    const bool leading = !m_icon.isEmpty() || (m_kind == Kind::Filter && m_selected);
    // A text 50 wide gives 50 + 16 + 16 = 82 without a leading icon and 50 + 34 + 16 = 100 with
    // one.
    return {int(std::ceil(text.width() + (leading ? 8 + 18 + 8 : 16) + 16)), 32};
}

void Chip::paintEvent(QPaintEvent *)
{
    const auto &look = lookOf(this);
    const auto s = schemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = roundedRect(box, 8);
    const bool enabled = isEnabled();
    if (m_selected)
        painter.fillPath(shape, enabled ? s.secondaryContainer : withOpacity(s.onSurface, 0.12));
    const QColor fg = !enabled ? withOpacity(s.onSurface, 0.38) : m_selected ? s.onSecondaryContainer : s.onSurfaceVariant;
    if (overlayOpacity() > 0)
        painter.fillPath(shape, withOpacity(fg, overlayOpacity()));
    ink().paint(painter, shape, fg, 0.12);
    if (!m_selected) {
        painter.setPen(QPen(enabled ? s.outlineVariant : withOpacity(s.onSurface, 0.12), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    double x = 16;
    const QString icon = m_kind == Kind::Filter && m_selected ? QStringLiteral("check") : m_icon;
    if (!icon.isEmpty()) {
        drawIcon(painter, QRectF(8, height() / 2.0 - 9, 18, 18), icon, m_selected ? fg : s.primary, 18);
        x = 8 + 18 + 8;
    }
    drawText(painter, QRectF(x, 0, width() - x - 16, height()), look.chip.label, m_label,
             Qt::AlignLeft | Qt::AlignVCenter, 1, fg);
    if (hasVisibleFocus())
        drawFocusRing(painter, roundedRect(box.adjusted(-1, -1, 1, 1), 9), s.primary);
}


std::vector<AccessibleItem> SegmentedChoice::accessibleItems() const
{
    std::vector<AccessibleItem> items;
    // Built anew on each call from the current state. toAlignedRect() rounds outward, so the whole
    // segment is covered, and an item counts as focused only while the row itself has the focus.
    for (int i = 0; i < int(m_options.size()); ++i)
        items.push_back({m_options[i], {}, segmentRect(i).toAlignedRect(), QAccessible::RadioButton, i == m_selected,
                         hasFocus() && i == m_focus});
    return items;
}

} // namespace quillmar::ui
