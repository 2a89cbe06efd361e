// The sticker painter: the sticker standing free with its dark meta chip, its side panel and chips.
#include "screens/chat/list/RowDelegate.h"

#include "screens/chat/list/BubbleBorder.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/ContentTiles.h"
#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/MediaTile.h"
#include "screens/chat/parts/MediaTiles.h"
#include "screens/chat/parts/RoundNotes.h"
#include "screens/chat/parts/StickerBox.h"
#include "theme/Palettes.h"
#include "ui/Paint.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

void MessageRowDelegate::paintSticker(QPainter &painter, const RowLayout &l, const theme::Theme &theme) const
{
    const ChatMessage &m = *l.message;
    if (l.showName)
        ui::drawText(painter, QRectF(l.bubble.left(), l.bubble.top(), l.bubble.width(), nameHeight),
                     theme::ChatType::sender(senderColor(m.senderId, dark)), l.name);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The box is asked for anew: the list lets boxes go while their kept layouts stay.
    if (stickers)
        stickers->boxFor(l.key, *l.sticker)->paint(painter, l.stickerRect, ratio, theme.scheme.onSurface);
    // The dark meta chip at the box's right edge, 2 px above its bottom.
    const QRectF chip(l.stickerRect.right() - l.metaSize.width(), l.stickerRect.bottom() - 2 - l.metaSize.height(),
                      l.metaSize.width(), l.metaSize.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, dark ? 97 : 56));
    painter.drawRoundedRect(chip, 10, 10);
    paintMetaRow(painter, chip.adjusted(8, 2, -8, -2), l.meta, theme::ChatType::meta(Qt::white), Qt::white, theme.scheme);
    if (l.side)
        l.side->paint(painter, ratio);
    paintChips(painter, l, theme, theme.scheme.onSurface);
}

} // namespace quillmar::chat
