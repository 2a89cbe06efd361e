/*
 * Draws the bar that replaces the composer and turns its clicks into actions. setBar stores what
 * bottomBarOf chose, acts decides from the kind and the busy flag whether a tap counts, and the
 * click handler, the cursor and the hover tint all follow that one answer.
 */
#include "screens/chat/ChatBottomBar.h"

#include "screens/chat/BotIntro.h"

#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::chat {

ReplacementBar::ReplacementBar(QWidget *parent) : ui::Control(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &ui::Control::clicked, this, [this] {
        if (acts())
            emit acted(m_bar.kind);
    });
}

void ReplacementBar::setBar(BottomBar bar, bool busy)
{
    if (m_bar == bar && m_busy == busy)
        return;
    // Compared before the move empties `bar`. The start bar is taller than the other kinds (70
    // against 52), so the layout has to ask for the size hint again just when the bar turns into
    // or out of it.
    const bool taller = (m_bar.kind == BottomBar::Kind::botStart) != (bar.kind == BottomBar::Kind::botStart);
    m_bar = std::move(bar);
    m_busy = busy;
    if (taller)
        updateGeometry();
    setAccessibleName(m_bar.text);
    // After both fields are set, since acts reads them.
    setCursor(acts() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

bool ReplacementBar::acts() const
{
    using Kind = BottomBar::Kind;
    switch (m_bar.kind) {
    case Kind::blocked:
    case Kind::botStart:
    case Kind::mute:
        return true;
    case Kind::join:
        return !m_busy; // no second join while one runs
    case Kind::official:
    case Kind::noSending:
    case Kind::composer:
        return false;
    }
    return false;
}

QSize ReplacementBar::sizeHint() const
{
    return {320, m_bar.kind == BottomBar::Kind::botStart ? kBotStartHeight : 52};
}

void ReplacementBar::paintEvent(QPaintEvent *)
{
    using Kind = BottomBar::Kind;
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    if (m_bar.kind == Kind::botStart) {
        // The icon is chosen by the text, so this word has to match the one bottomBarOf returns.
        paintBotStartButton(painter, rect(), m_bar.text == QLatin1String("Restart"), overlayOpacity());
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme.scheme.surfaceContainerHighest);
    if (acts() && overlayOpacity() > 0)
        painter.fillRect(rect(), ui::withOpacity(theme.scheme.primary, overlayOpacity()));
    const bool quiet = m_bar.kind == Kind::official || m_bar.kind == Kind::noSending;
    const QColor colour = quiet ? theme.scheme.onSurfaceVariant : theme.scheme.primary;
    theme::TextStyle style = (quiet ? theme::TextRoles::smallLine(theme.textTheme) : theme::TextRoles::entry(theme.textTheme)).withColor(colour);
    if (!quiet)
        style = style.withWeight(600);
    QRectF area = QRectF(rect()).adjusted(16, 0, -16, 0);
    if (m_bar.kind == Kind::official) {
        // The shield sits before the centred text.
        const QSizeF text = ui::textSize(style, m_bar.text, area.width() - 26, 2);
        const double left = area.center().x() - (text.width() + 26) / 2;
        ui::drawIcon(painter, QRectF(left, area.center().y() - 9, 18, 18), QStringLiteral("verified_user"), colour, 18);
        area.setLeft(left + 26);
        // Follows setLeft, which keeps the right edge and so changes the width. The extra pixel
        // gives the measured text some slack.
        area.setWidth(text.width() + 1);
    }
    ui::drawText(painter, area, style, m_bar.text, Qt::AlignCenter, 2);
}

} // namespace quillmar::chat
