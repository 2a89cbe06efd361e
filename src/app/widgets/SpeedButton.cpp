/*
 * Draws a small tinted button that shows the voice player's speed and steps it when pressed. The
 * constructor fixes the size and wires the click; paintEvent reads speed and label afresh from the
 * player at each repaint, so no copy of the speed is kept that could go stale.
 */
#include "widgets/SpeedButton.h"

#include "media/VoicePlayer.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"

#include <QPainter>
#include <QPainterPath>

namespace quillmar {

SpeedButton::SpeedButton(VoicePlayer *player, QColor colour, bool compact, QWidget *parent)
    : ui::Control(parent), m_player(player), m_colour(colour), m_compact(compact)
{
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Playback speed"));
    ui::Tooltip::attach(this, QStringLiteral("Playback speed"));
    connect(this, &ui::Control::clicked, this, [this] {
        // The player is held by a QPointer, so a press after its destruction does nothing.
        if (m_player) {
            startDetached(m_player->cycleSpeed(), QStringLiteral("SpeedButton"));
            update();
        }
    });
}

QString SpeedButton::label() const
{
    // Without a player the label falls back to normal speed.
    return m_player ? m_player->speedLabel() : QStringLiteral("1×");
}

QSize SpeedButton::sizeHint() const
{
    return {40, m_compact ? 22 : 26};
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    const bool changed = m_player && m_player->speed() != 1.0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel keeps the 1 px outline inside the widget: a 40 × 26 button gets a
    // 39 × 25 box.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    QColor fill = m_colour;
    if (m_compact) {
        fill.setAlphaF(changed ? 0.28f : 0.12f);
        painter.fillPath(shape, fill);
    } else if (changed) {
        fill.setAlphaF(0.2f);
        painter.fillPath(shape, fill);
    } else {
        painter.setPen(QPen(m_colour, 1));
        painter.drawPath(shape);
    }
    if (overlayOpacity() > 0) {
        QColor overlay = m_colour;
        overlay.setAlphaF(float(overlayOpacity()));
        painter.fillPath(shape, overlay);
    }
    ink().paint(painter, shape, m_colour, 0.14);
    theme::TextStyle style;
    style.size = m_compact ? 11.5 : 12.5;
    style.weight = 700;
    style.tabularFigures = true;
    ui::drawText(painter, QRectF(rect()), style.withColor(m_colour), label(), Qt::AlignCenter);
}

} // namespace quillmar
