// The round note painter: the note without a bubble, its side panel, chips and meta chip.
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

// Paints from back to front, so a later part covers an earlier one where they overlap. The meta
// chip's background comes before its row for the same reason.
void MessageRowDelegate::paintNote(QPainter &painter, const RowLayout &l, const theme::ColorScheme &scheme) const
{
    // The name goes into a strip of nameHeight directly above the face, so the layout must have
    // left that room.
    if (l.showName)
        ui::drawText(painter, QRectF(l.noteFace.left(), l.noteFace.top() - nameHeight, l.noteFace.width(), nameHeight),
                     theme::ChatType::sender(senderColor(l.message->senderId, dark)), l.name);
    if (RoundNote *note = notes ? notes->noteFor(l.key, l.message) : nullptr) {
        note->show();
        // A painter without a device falls back to a pixel ratio of 1.
        note->paint(painter, l.noteFace, scheme.primary, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    }
    if (l.side)
        l.side->paint(painter, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    paintChips(painter, l, themeFor(dark), scheme.onSurface);
    QColor chip = scheme.surfaceContainerHighest;
    chip.setAlphaF(0.85f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(chip);
    // Half the height as radius makes a pill: a chip 20 high gets corners of 10. The row inside is
    // inset by 6 at the sides and 2 above and below.
    painter.drawRoundedRect(l.noteMeta, l.noteMeta.height() / 2, l.noteMeta.height() / 2);
    QColor meta = scheme.onSurface;
    meta.setAlphaF(0.7f);
    paintMetaRow(painter, l.noteMeta.adjusted(6, 2, -6, -2), l.meta, theme::ChatType::meta(meta), meta, scheme);
}

} // namespace quillmar::chat
