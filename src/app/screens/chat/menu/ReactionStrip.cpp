/*
 * Draws a row of reaction cells and turns a click into a string for the callback. The reaction
 * list and the any-emoji flag fix the number of cells, and painting, hit testing and the tooltip
 * all take their geometry from cellRect. Pointer moves and leaving go through hover, which
 * remembers the cell under the pointer and, in the header look, restarts scale animations; their
 * ticks request a repaint, and paintEvent reads the scale back through scaleOf. A release is
 * hit-tested afresh, whatever the hover state.
 */
#include "screens/chat/menu/ReactionStrip.h"

#include "theme/Theme.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quillmar::chat {

ReactionStrip::ReactionStrip(QStringList reactions, std::optional<QString> mine, bool anyEmoji,
                             std::function<void(const QString &)> pick, QWidget *parent, Look look)
    : QWidget(parent), m_reactions(std::move(reactions)), m_mine(std::move(mine)), m_anyEmoji(anyEmoji),
      m_pick(std::move(pick)), m_look(look)
{
    // Cut before cells are counted: the animations and the size below follow the trimmed list.
    // Nine reactions with the picker become seven plus one, so eight cells.
    if (m_look == Look::header && m_reactions.size() > kHeaderMost)
        m_reactions = m_reactions.mid(0, kHeaderMost);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    if (m_look == Look::header) {
        setCursor(Qt::PointingHandCursor);
        // One animation per cell, picker included, so a cell index is also an index into m_scales.
        // The widget owns them as their parent. The pill look leaves the vector empty, which
        // scaleOf and hover treat as out of range.
        for (int i = 0; i < cellCount(); ++i) {
            auto *scale = new QVariantAnimation(this);
            scale->setDuration(120);
            scale->setStartValue(1.0);
            scale->setEndValue(1.0);
            connect(scale, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
            m_scales.push_back(scale);
        }
    }
    setFixedHeight(sizeHint().height());
}

QSize ReactionStrip::sizeHint() const
{
    // Seven reactions and the picker give 12 + 8 * 34 = 284 by 37 px here, and 300 by 48 px for
    // the pill.
    if (m_look == Look::header)
        return {kPad * 2 + cellCount() * kHeaderCell, 1 + kHeaderCell + 2};
    return {kPad * 2 + cellCount() * kCell, kPad * 2 + kCell};
}

QRect ReactionStrip::cellRect(int index) const
{
    // Centred when the menu is wider than the cells.
    const int start = std::max(kPad, (width() - cellCount() * cell()) / 2);
    // At width 320, eight header cells take 272 px and start at 24. When the cells don't fit, the
    // start stays at kPad and the last ones run past the right edge.
    return {start + index * cell(), m_look == Look::header ? 1 : kPad, cell(), cell()};
}

int ReactionStrip::cellAt(QPoint pos) const
{
    for (int i = 0; i < cellCount(); ++i)
        if (cellRect(i).contains(pos))
            return i;
    return -1;
}

double ReactionStrip::scaleOf(int index) const
{
    if (index < 0 || index >= int(m_scales.size()))
        return 1;
    const QVariantAnimation *scale = m_scales[std::size_t(index)];
    // At rest the end value is the scale: kHoverScale for the hovered cell, 1.0 for the others.
    return scale->state() == QAbstractAnimation::Running ? scale->currentValue().toDouble() : scale->endValue().toDouble();
}

void ReactionStrip::hover(int at)
{
    // Moves inside one cell stop here; otherwise each would restart the growth and show the
    // tooltip again.
    if (at == m_hover)
        return;
    const auto grow = [this](int index, double to) {
        if (index < 0 || index >= int(m_scales.size()))
            return;
        QVariantAnimation *scale = m_scales[std::size_t(index)];
        // Read before stop(): a stopped animation reports its end value, so a half-grown cell
        // would jump instead of turning back from where it is.
        const double from = scaleOf(index);
        scale->stop();
        scale->setStartValue(from);
        scale->setEndValue(to);
        scale->start();
    };
    grow(m_hover, 1.0);
    grow(at, kHoverScale);
    m_hover = at;
    if (m_look == Look::header && m_anyEmoji && at == int(m_reactions.size()))
        ui::Tooltip::showOver(this, cellRect(at), QStringLiteral("More reactions"));
    // The pill has no animations to trigger a repaint, so its hover tint depends on this call.
    update();
}

void ReactionStrip::paintEvent(QPaintEvent *)
{
    const auto &scheme = theme::CurrentTheme::instance().theme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool header = m_look == Look::header;
    theme::TextStyle emoji;
    emoji.families = theme::fonts::textFamilies();
    emoji.size = header ? 21 : 22;
    emoji.lineHeight = 1.1;
    for (int i = 0; i < cellCount(); ++i) {
        // The bounds test comes first because the picker's index equals the list's size. An unset
        // m_mine equals no reaction.
        const bool mine = i < m_reactions.size() && m_mine == m_reactions[i];
        if (header) {
            const QRectF cell = cellRect(i);
            if (mine) {
                QColor tint = scheme.primary;
                tint.setAlphaF(0.16f);
                painter.setPen(Qt::NoPen);
                painter.setBrush(tint);
                painter.drawEllipse(cell);
            }
            painter.save();
            const double scale = scaleOf(i);
            // Moving the origin to the cell's centre makes the emoji grow in place. The tint is
            // drawn before this, so the circle keeps its size.
            painter.translate(cell.center());
            painter.scale(scale, scale);
            painter.translate(-cell.center());
            if (i < m_reactions.size())
                ui::drawText(painter, cell, emoji, m_reactions[i], Qt::AlignCenter, 1, scheme.onSurface);
            else
                ui::drawIcon(painter, cell, QStringLiteral("keyboard_arrow_down"), scheme.onSurfaceVariant, 20);
            painter.restore();
            continue;
        }
        const QRectF cell = QRectF(cellRect(i)).adjusted(2, 2, -2, -2);
        // The user's own reaction wins over hovering, so its tint doesn't change under the
        // pointer.
        if (mine || i == m_hover) {
            QColor tint = mine ? scheme.primary : scheme.onSurface;
            tint.setAlphaF(mine ? 0.18 : 0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawEllipse(cell);
        }
        if (i < m_reactions.size()) {
            // Through the kit's text path, which draws every emoji in the colour font.
            ui::drawText(painter, cell, emoji, m_reactions[i], Qt::AlignCenter, 1, scheme.onSurface);
        } else {
            ui::drawIcon(painter, cell, QStringLiteral("add_reaction"), scheme.onSurfaceVariant, 22);
        }
    }
}

void ReactionStrip::mouseMoveEvent(QMouseEvent *event)
{
    hover(cellAt(event->position().toPoint()));
}

void ReactionStrip::leaveEvent(QEvent *)
{
    hover(-1);
}

void ReactionStrip::mouseReleaseEvent(QMouseEvent *event)
{
    // The release point decides: letting go outside the cells gives -1 and picks nothing.
    const int at = cellAt(event->position().toPoint());
    if (at < 0 || event->button() != Qt::LeftButton || !m_pick)
        return;
    m_pick(at < m_reactions.size() ? QStringLiteral("react:") + m_reactions[at] : QStringLiteral("react-any"));
}

} // namespace quillmar::chat
