// The reaction chips' painter: the chips of a row with their appearing animation.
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

// Draws a row's chips in the place its layout gave them. Without a reactions object they are still
// painted, but with no appearing state and a clock of 0.
void MessageRowDelegate::paintChips(QPainter &painter, const RowLayout &l, const theme::Theme &theme, const QColor &foreground) const
{
    if (l.chips.empty())
        return;
    // The pointer refers to the entry that shown() returns for this row's key and emojis, and is
    // handed straight to the paint call below.
    const ChipAppear *appear = reactions ? &reactions->shown(l.key, l.chips.emojis()) : nullptr;
    l.chips.paint(painter, l.chipsAt, dark, foreground, theme.scheme, appear, reactions ? reactions->now() : 0);
}

} // namespace quillmar::chat
