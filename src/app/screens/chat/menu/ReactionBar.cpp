/*
 * Lays out, paints and hit-tests a centred line of square cells. cellFor sets the side from the
 * room and the number of cells, and cellRect turns an index into a rectangle that painting,
 * tapping and the placing of extras all use, so what is drawn and what reacts stay aligned. Emojis
 * are painted by the bar itself, while extras are child widgets that handle their own input.
 */
#include "screens/chat/menu/ReactionBar.h"

#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quillmar::chat {

ReactionBar::ReactionBar(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    for (QWidget *extra : std::as_const(m_options.extras)) {
        // setParent hides a widget, so each extra has to be shown again.
        extra->setParent(this);
        extra->show();
    }
    setSizePolicy(m_options.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (empty())
        hide(); // it takes no space
}

int ReactionBar::cellFor(double width, int count)
{
    if (count <= 0)
        return 0;
    // Five cells in 300 come to 60 and are capped at 46; in 200 they are 40, in 100 they are 20.
    const int cell = width < 0 ? kMaxCell : int(std::floor(width / count));
    return cell >= kShrinkBelow ? std::min(cell, kMaxCell) : std::max(cell, 0);
}

int ReactionBar::cell() const
{
    return cellFor(width() - m_options.insets.left() - m_options.insets.right(), count());
}

QRect ReactionBar::cellRect(int index) const
{
    const int side = cell();
    const int inner = width() - m_options.insets.left() - m_options.insets.right();
    // For example, five cells of 46 in 300 without insets start at (300 - 230) / 2 = 35, so cell 2
    // starts at 127.
    const int left = m_options.insets.left() + (inner - side * count()) / 2; // one centred line
    return QRect(left + index * side, m_options.insets.top(), side, side);
}

QSize ReactionBar::sizeHint() const
{
    if (empty())
        return QSize(0, 0);
    const int side = cellFor(-1, count());
    return QSize(side * count() + m_options.insets.left() + m_options.insets.right(),
                 side + m_options.insets.top() + m_options.insets.bottom());
}

void ReactionBar::resizeEvent(QResizeEvent *)
{
    placeExtras();
}

void ReactionBar::placeExtras()
{
    for (int i = 0; i < m_options.extras.size(); ++i) {
        QWidget *extra = m_options.extras[i];
        const QRect box = cellRect(int(m_options.emojis.size()) + i);
        // An extra larger than its cell is cut to it, so it cannot cover its neighbours.
        QSize size = extra->sizeHint().boundedTo(box.size());
        extra->setGeometry(QRect(box.center() - QPoint(size.width() / 2, size.height() / 2), size));
    }
}

void ReactionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &theme = theme::themeOf(this);
    const int side = cell();
    theme::TextStyle style;
    style.families = theme::fonts::textFamilies();
    style.size = 0.56 * side;
    style.lineHeight = 1.1;
    for (int i = 0; i < m_options.emojis.size(); ++i) {
        const QRect box = cellRect(i);
        const QString &emoji = m_options.emojis[i];
        // The disc goes down before the emoji, which would otherwise be tinted by it.
        if (m_options.selected && *m_options.selected == emoji) {
            QColor disc = theme.scheme.primary;
            disc.setAlphaF(0.28f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(disc);
            painter.drawEllipse(QRectF(box));
        }
        ui::drawText(painter, QRectF(box), style, emoji, Qt::AlignCenter, 1, theme.scheme.onSurface);
    }
}

void ReactionBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_options.onPick)
        return;
    // Compares squared distances with the squared radius: in a 46 cell the limit is 23 * 23 = 529,
    // so a release in a corner picks nothing. The first hit returns, giving one pick per release.
    for (int i = 0; i < m_options.emojis.size(); ++i) {
        const QRectF box = cellRect(i);
        // A circular tap area.
        const QPointF d = event->position() - box.center();
        if (d.x() * d.x() + d.y() * d.y() <= box.width() * box.width() / 4) {
            m_options.onPick(m_options.emojis[i]);
            return;
        }
    }
}

} // namespace quillmar::chat
