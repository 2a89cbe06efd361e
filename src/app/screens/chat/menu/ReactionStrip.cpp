#include "screens/chat/menu/ReactionStrip.h"

#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillmar::chat {

ReactionStrip::ReactionStrip(QStringList reactions, std::optional<QString> mine, bool anyEmoji,
                             std::function<void(const QString &)> pick, QWidget *parent)
    : QWidget(parent), m_reactions(std::move(reactions)), m_mine(std::move(mine)), m_anyEmoji(anyEmoji),
      m_pick(std::move(pick))
{
    setMouseTracking(true);
    setFixedHeight(sizeHint().height());
}

QSize ReactionStrip::sizeHint() const
{
    return {kPad * 2 + cellCount() * kCell, kPad * 2 + kCell};
}

QRect ReactionStrip::cellRect(int index) const
{
    // Centred when the menu is wider than the cells.
    const int start = std::max(kPad, (width() - cellCount() * kCell) / 2);
    return {start + index * kCell, kPad, kCell, kCell};
}

int ReactionStrip::cellAt(QPoint pos) const
{
    for (int i = 0; i < cellCount(); ++i)
        if (cellRect(i).contains(pos))
            return i;
    return -1;
}

void ReactionStrip::paintEvent(QPaintEvent *)
{
    const auto &scheme = theme::CurrentTheme::instance().theme().scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    theme::TextStyle emoji;
    emoji.families = theme::fonts::textFamilies();
    emoji.size = 22;
    emoji.lineHeight = 1.1;
    for (int i = 0; i < cellCount(); ++i) {
        const QRectF cell = QRectF(cellRect(i)).adjusted(2, 2, -2, -2);
        const bool mine = i < m_reactions.size() && m_mine == m_reactions[i];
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
    const int at = cellAt(event->position().toPoint());
    if (at != m_hover) {
        m_hover = at;
        update();
    }
}

void ReactionStrip::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}

void ReactionStrip::mouseReleaseEvent(QMouseEvent *event)
{
    const int at = cellAt(event->position().toPoint());
    if (at < 0 || event->button() != Qt::LeftButton || !m_pick)
        return;
    m_pick(at < m_reactions.size() ? QStringLiteral("react:") + m_reactions[at] : QStringLiteral("react-any"));
}

} // namespace quillmar::chat
