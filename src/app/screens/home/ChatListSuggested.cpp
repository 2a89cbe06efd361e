// The chat list's strip of suggested channels: where its parts are, its sideways scroll and its
// painting. What a press on it does lives with the list's other gestures.
#include "screens/home/ChatListView.h"

#include "screens/home/ChatsPalette.h"
#include "screens/home/SuggestedStrip.h"
#include "state/ChatStore.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "widgets/Avatar.h"
#include "widgets/Badges.h"

#include <QPainter>

#include <algorithm>

namespace quillmar::home {

using theme::ChatListType;

// Painting and the release handler's hit test both take the button's place from here, so the two
// cannot drift apart. QRect::right() is left + width - 1, hence the + 1 before the 8 of margin;
// the 9 skips the 8 of space and the divider line of 1 that paintSuggested draws.
QRectF ChatListView::suggestedHideRect(const QRect &row) const
{
    const double width = ui::textSize(ChatListType::section(), QStringLiteral("Hide")).width() + 24;
    return QRectF(row.right() + 1 - 8 - width, row.top() + 9, width, kSuggestedHeading);
}

// Gives the card's place after scrolling, which may lie partly or wholly outside the row: painting
// skips or clips such a card. The index is not checked against the list.
QRectF ChatListView::suggestionRect(const QRect &row, int index) const
{
    return QRectF(row.left() + kSuggestionInset + index * (kSuggestionWidth + kSuggestionGap) - m_suggestedScroll,
                  row.top() + 9 + kSuggestedHeading, kSuggestionWidth, kSuggestedCards);
}

// A positive dx brings later cards into view; the wheel handler passes its delta negated for that.
void ChatListView::scrollSuggested(double dx)
{
    // With n cards there are n - 1 gaps between them and an inset at both ends, so the gap counted
    // after the last card is taken off again.
    const double content = m_store.suggested().size() * (kSuggestionWidth + kSuggestionGap) - kSuggestionGap + 2 * kSuggestionInset;
    // Cards that all fit can give a negative difference; the 0 keeps the clamp's upper bound from
    // falling below its lower one, which std::clamp does not allow.
    const double most = std::max(0.0, content - m_list->viewport()->width());
    const double next = std::clamp(m_suggestedScroll + dx, 0.0, most);
    // At either end the clamped value equals the present one, so pushing further repaints nothing.
    if (next == m_suggestedScroll)
        return;
    m_suggestedScroll = next;
    if (const int row = suggestedRow(); row >= 0)
        m_list->viewport()->update(m_list->visualRect(row));
}

void ChatListView::paintSuggested(QPainter &painter, const QRect &rect) const
{
    const ChatsPalette &p = ChatsPalette::of(this);
    const theme::ColorScheme scheme = ui::schemeOf(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor divider = scheme.outlineVariant;
    divider.setAlphaF(0.5);
    painter.fillRect(QRectF(rect.left(), rect.top() + 8, rect.width(), 1), divider);
    theme::TextStyle heading = ChatListType::section();
    heading.weight = QFont::Bold;
    const QRectF hide = suggestedHideRect(rect);
    ui::drawText(painter, QRectF(rect.left() + 16, rect.top() + 9, hide.left() - rect.left() - 16, kSuggestedHeading), heading,
                 QStringLiteral("Channels to follow"), Qt::AlignLeft | Qt::AlignVCenter, 1, p.title);
    ui::drawText(painter, hide, ChatListType::section(), QStringLiteral("Hide"), Qt::AlignCenter, 1, scheme.primary);
    // The cards scroll sideways inside the row.
    painter.setClipRect(QRectF(rect.left(), rect.top() + 9 + kSuggestedHeading, rect.width(), kSuggestedCards));
    const QList<ChannelPreview> &list = m_store.suggested();
    theme::TextStyle name = ChatListType::name();
    name.weight = QFont::DemiBold;
    name.size = std::min(name.size, 14.0);
    theme::TextStyle view = ChatListType::section();
    view.weight = QFont::Bold;
    for (int i = 0; i < list.size(); ++i) {
        const QRectF card = suggestionRect(rect, i);
        // Skips cards scrolled out of the row, which also keeps photoFor from being asked for
        // their pictures.
        if (card.right() < rect.left() || card.left() > rect.right())
            continue;
        const ChannelPreview &channel = list[i];
        const QRectF avatar(card.center().x() - 32, card.top() + 12, 64, 64);
        const std::optional<QString> address = widgets::Avatar::photoAddressFor(channel.photoUrl, 32);
        const QPixmap photo = photoFor && address ? photoFor(*address) : QPixmap();
        // The icon stands for a channel with no photo address. When there is an address but its
        // picture has not come yet, paintListed gets the null pixmap instead, with the channel's
        // id and title.
        if (photo.isNull() && !address) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(widgets::Avatar::fillColour(scheme, std::nullopt));
            painter.drawEllipse(avatar);
            ui::drawIcon(painter, avatar, QStringLiteral("campaign"), widgets::Avatar::inkColour(scheme, std::nullopt), 30);
        } else {
            widgets::Avatar::paintListed(painter, avatar, theme::ChatListColors::of(this), channel.id, channel.title, false, photo);
        }
        // The title on two lines at most, the verified mark after it.
        const QRectF titleBox(card.left() + 6, avatar.bottom() + 8, card.width() - 12 - (channel.verified ? 16 : 0), 40);
        ui::drawText(painter, titleBox, name, channel.title, Qt::AlignHCenter | Qt::AlignTop, 2, p.title);
        if (channel.verified)
            ui::drawIcon(painter, QRectF(titleBox.right() + 1, titleBox.top() + 2, 14, 14), QStringLiteral("verified"),
                         widgets::VerifiedBadge::colour, 14);
        ui::drawText(painter, QRectF(card.left(), card.bottom() - 30, card.width(), 22), view, QStringLiteral("View"),
                     Qt::AlignCenter, 1, scheme.primary);
    }
    painter.restore();
}

} // namespace quillmar::home
