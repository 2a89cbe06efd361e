#pragma once
// The kept layout of one row of the message list: what it was made from (the message record, its
// run flags, ticks, name, theme and width) and what was laid out (the bubble, its text, meta,
// tiles, quote, chips, card and keyboard). A row is laid out again only when an input changes.

#include "models/ChatMessage.h"
#include "screens/chat/list/BubbleLayout.h"
#include "screens/chat/parts/BotKeyboard.h"
#include "screens/chat/parts/LinkPreviewCards.h"
#include "screens/chat/parts/ReactionChips.h"
#include "screens/chat/parts/RowExtras.h"
#include "screens/chat/parts/RowHeads.h"
#include "screens/chat/parts/StickerSide.h"
#include "screens/text/MessageText.h"
#include "state/MessageLabels.h"
#include "theme/Theme.h"

#include <QPainterPath>

#include <memory>
#include <optional>

namespace quillmar::chat {

// The bubble's inner spacing (left, top, right, bottom), its widest (W - 56, at most 460) and the
// row's stand-ins for the name line and the content tile.
constexpr double padLeft = 13, padTop = 9, padRight = 11, padBottom = 8;
constexpr double nameHeight = 18, tileHeight = 120, tileWidth = 200;

struct RowLayout {
    // Inputs.
    MessagePtr message;
    QString chipText;
    bool joinedAbove = false, joinedBelow = false, showName = false, mine = false, dark = false, sayHi = false;
    bool avatar = false; // the sender's avatar beside the last bubble of a run in a group
    QString avatarName;
    std::optional<QString> avatarPhoto; // the sender's photo address, when the store knows one
    int albumSize = 0;
    QList<MessagePtr> album;
    Ticks ticks = Ticks::sent;
    QString name;
    MessagePtr replied;
    int width = 0;
    // Outputs.
    int height = 0;
    QRectF bubble;
    std::unique_ptr<BubbleText> text;          // a deleted message's plain line
    std::unique_ptr<text::MessageText> rich;   // any other message's text with its entities
    QPointF textAt;                            // the text's top left in the row
    bool commands = false;
    std::vector<MetaItem> meta;
    MetaPlacement placement;
    QSizeF metaSize;
    bool tile = false;
    QRectF sayHiButton; // in the row
    QPainterPath outline; // the bubble's shape with its tail, made with the layout
    QString key;
    std::optional<QSizeF> mediaSize; // a media tile's box; none: the box naming the kind
    bool note = false;               // a round note without a bubble: its square and meta chip
    QRectF noteFace, noteMeta;
    std::optional<StickerInfo> sticker; // a sticker standing free, without a bubble
    double stickerSide = 0;             // an input for sticker messages: min(0.5 × min(W, H), 240)
    QRectF stickerRect;
    ReactionChips chips;
    QPointF chipsAt;    // the chips' top left in the row
    double metaTop = 0; // from the text's top to the block the meta row is placed in
    std::optional<LinkPreviewCards::Card> card; // the link card under the text
    double cardTop = 0;                         // its box's top below the text's top
    std::optional<QString> link;                // the link whose card the row shows or awaits
    std::shared_ptr<const BotKeyboardLayout> keyboard; // a bot's inline keyboard under the bubble
    RowQuote quote; // the answered message's quote above the content
    QString storyLabel; // an input for story replies: whose story it was
    RowHeads heads;     // "Forwarded from …" and the story's quote, above the reply quote
    std::shared_ptr<StickerSide> side; // beside a forwarded or replying sticker or round note

    bool sameInputs(const RowLayout &o) const
    {
        return message == o.message && chipText == o.chipText && joinedAbove == o.joinedAbove
               && joinedBelow == o.joinedBelow && showName == o.showName && mine == o.mine && dark == o.dark
               && ticks == o.ticks && name == o.name && replied == o.replied && width == o.width
               && commands == o.commands && sayHi == o.sayHi && albumSize == o.albumSize && avatar == o.avatar
               && avatarName == o.avatarName && avatarPhoto == o.avatarPhoto && stickerSide == o.stickerSide && album == o.album
               && storyLabel == o.storyLabel;
    }
};

inline const theme::Theme &themeFor(bool dark)
{
    static const theme::Theme light = theme::buildTheme(Brightness::Light, true);
    static const theme::Theme darkTheme = theme::buildTheme(Brightness::Dark, true);
    return dark ? darkTheme : light;
}

inline QColor textColour(const theme::ColorScheme &scheme, bool mine)
{
    return mine ? scheme.onPrimaryContainer : scheme.onSurface;
}

} // namespace quillmar::chat
