/*
 * Keeps the strip in step with the chat's record in the store and opens the live on a tap. The
 * room's change signal and the store's reset both lead to refresh, which reads the record anew,
 * and setShown acts only when the answer differs from the last one. Painting takes nothing from
 * the chat, so a changed record needs no repaint.
 */
#include "screens/chat/header/ChatLiveBanner.h"

#include "screens/live/OpenLive.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "util/Detached.h"

#include <QPainter>

#include <cmath>

namespace quillmar::chat {

ChatLiveBanner::ChatLiveBanner(Services &services, qint64 chatId, QWidget *parent)
    : ui::Control(parent), m_services(services), m_chatId(chatId), m_room(services.store().room(chatId))
{
    setObjectName(QStringLiteral("live-banner"));
    setAccessibleName(QStringLiteral("Live now"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    // m_shown starts false, so a first refresh that finds no live returns early from setShown;
    // without this hide the strip would appear along with its parent.
    hide();
    connect(this, &ui::Control::clicked, this, [this] {
        // Looked up at the tap and not captured at construction, so the live opens with the record
        // the store holds now.
        const ChatPtr chat = m_services.store().chat(m_chatId);
        if (m_shown && chat)
            startDetached(live::openLive(m_services, this, chat, false), QStringLiteral("ChatLiveBanner.join"));
    });
    connect(m_room.get(), &ChatRoom::chatChanged, this, &ChatLiveBanner::refresh);
    connect(&services.store(), &ChatStore::chatsReset, this, &ChatLiveBanner::refresh);
    refresh();
}

void ChatLiveBanner::refresh()
{
    // A chat the store does not have counts as one with no live.
    const ChatPtr chat = m_services.store().chat(m_chatId);
    setShown(chat && chat->isMulti() && chat->live);
}

void ChatLiveBanner::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    setVisible(shown);
}

QSize ChatLiveBanner::sizeHint() const
{
    return {320, kHeight};
}

void ChatLiveBanner::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Laid out at the full height, anchored at the top: a growing strip shows its upper part.
    const QRectF strip(0, 0, width(), kHeight);
    const QColor red = QColor::fromRgba(kRed);
    painter.fillRect(rect(), red);
    if (overlayOpacity() > 0)
        painter.fillRect(rect(), ui::withOpacity(Qt::white, overlayOpacity()));
    ui::drawIcon(painter, QRectF(16, (kHeight - 20) / 2.0, 20, 20), QStringLiteral("sensors"), Qt::white, 20);
    const theme::TextStyle bold = theme::TextRoles::entry(theme.textTheme).withWeight(700);
    const QString join = QStringLiteral("Join");
    const double pillW = ui::textSize(bold, join).width() + 28, pillH = 32;
    // With "Join" 30 wide the pill is 58 wide; on a 360 strip it starts at 286, which leaves the
    // title 286 - 12 - 46 = 228.
    const QRectF pill(strip.right() - 16 - pillW, (kHeight - pillH) / 2, pillW, pillH);
    ui::drawText(painter, QRectF(46, 0, std::max(0.0, pill.left() - 12 - 46), kHeight), bold.withColor(Qt::white),
                 QStringLiteral("Live now"));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(pill, 16, 16);
    ui::drawText(painter, pill, bold.withColor(red), join, Qt::AlignCenter);
}

} // namespace quillmar::chat
