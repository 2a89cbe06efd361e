// Laying a row out from the parts of its message, kept per row key until an input changes.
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
#include "screens/chat/parts/TileFactory.h"
#include "theme/Palettes.h"
#include "ui/Paint.h"
#include "widgets/Avatar.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

// Gathers all inputs of the row into a fresh layout object and compares them with the one kept
// under the row's key. Equal inputs return the kept layout. Otherwise the row is laid out anew and
// replaces it, and differences between old and new start the wipe, flash and size animations.
// Anything the layout depends on should therefore be gathered here, or a change to it may go
// unnoticed.
std::shared_ptr<RowLayout> MessageRowDelegate::layoutOf(const QModelIndex &index, int width) const
{
    const MessageRow &row = rowOf(index);
    RowLayout in;
    in.message = row.message;
    in.chipText = row.chipText;
    in.joinedAbove = row.joinedAbove;
    in.joinedBelow = row.joinedBelow;
    in.dark = dark;
    in.width = width;
    in.albumSize = int(row.album.size());
    in.album = row.album;
    in.key = row.key;
    if (const ChatMessage *m = row.message.get()) {
        // Half the smaller of row width and view height, capped at 240: a width of 400 in a view
        // 600 high gives 200, a width of 800 gives 240. An unknown or zero view height falls back
        // to the width.
        if (m->extra && m->extra->contains(QLatin1String("sticker")))
            in.stickerSide = std::min(0.5 * std::min(width, viewHeight && *viewHeight > 0 ? *viewHeight : width), 240.0);
        // In a channel the user's own posts count as not mine, so they are placed on the left like
        // everybody else's.
        in.mine = m->senderId == inputs.myId && !chat.isChannel();
        // Bot commands are tappable in a bot's private chat and in what a known bot sent.
        in.commands = chat.isBotChat() || (inputs.isBot && inputs.isBot(m->senderId));
        in.showName = chat.isGroup() && !in.mine && !row.joinedAbove && !m->isService();
        if (in.mine && inputs.ticks)
            in.ticks = inputs.ticks(*m);
        // Others' messages in groups keep the avatar column; the avatar stands by a run's last.
        in.avatar = chat.isGroup() && !in.mine && !m->isService() && !row.joinedBelow;
        // The sender's name is read once for the name line and the avatar.
        const QString name = (in.showName || in.avatar) && inputs.name ? inputs.name(*m) : QString();
        if (in.showName)
            in.name = name;
        if (in.avatar) {
            // The imported author's name wins over the sender's, as the sender is only the one who
            // imported the message.
            in.avatarName = m->importedName().value_or(name);
            // An imported message's author is only a name: it has no photo.
            if (!m->importedName() && m->senderId != 0 && inputs.sender)
                if (const UserRef user = inputs.sender(m->senderId))
                    in.avatarPhoto = widgets::Avatar::photoAddressFor(user->photoUrl, 17);
        }
        if (m->replyToSeq && inputs.repliedTo)
            in.replied = inputs.repliedTo(*m->replyToSeq);
        if (m->extra && m->extra->contains(QLatin1String("story")))
            if (const std::optional<StoryRef> story = m->storyReply())
                in.storyLabel = storyLabel(*story, inputs.myId, chat, inputs.userName);
        if (m->isService()) {
            // For a service message the chip text taken from the row is replaced; the layout then
            // treats the row much like a day chip.
            in.chipText = inputs.serviceText ? inputs.serviceText(*m) : m->text;
            // A chat whose one message says the user joined invites a first hello.
            in.sayHi = m->service().value(QLatin1String("action")).toString() == QLatin1String("joined")
                       && storeCount && *storeCount == 1 && chat.canSend();
        }
    }
    // Bound by reference so that the assignment further down replaces the cache entry itself. A
    // key seen for the first time gets an empty entry, which is why the pointer is tested before
    // the comparison.
    auto &kept = layouts[row.key];
    if (kept && kept->sameInputs(in))
        return kept;
    // A channel's posts count their views as they are built (the store counts each once).
    if (chat.isChannel() && !row.leaving && inputs.viewed && row.message && row.message->seq)
        inputs.viewed(*row.message->seq);
    // Holds the old layout alive past its replacement, since the animations below compare its
    // message, width and height with the new ones.
    const std::shared_ptr<RowLayout> before = kept;
    kept = std::make_shared<RowLayout>(std::move(in));
    layOut(*kept, row.key);
    ++laidOut;
    // A message deleted in place: its new look fades in and grows from 0.92 over 260 ms, or
    // over 600 ms while its old look turns to dust.
    if (before && transitions && before->message && kept->message && !row.leaving && !before->message->deleted
        && kept->message->deleted)
        transitions->animate(row.key, RowTransitions::Channel::wipe, 0, 1,
                             std::chrono::milliseconds(transitions->running(row.key, RowTransitions::Channel::dust) ? 600 : 260),
                             QEasingCurve::Linear);
    // Only layouts of the same width are compared. After a resize many rows change height merely
    // because their text wraps differently, and that must not animate.
    if (before && transitions && before->width == kept->width && before->message && kept->message) {
        // A new edit time flashes the bubble; a new height grows or shrinks the row.
        const auto &was = before->message->editedAt, &is = kept->message->editedAt;
        // The new message must have an edit time, so losing one does not flash.
        if (is && was != is)
            transitions->animate(row.key, RowTransitions::Channel::flash, 0, 1, std::chrono::milliseconds(520),
                                 QEasingCurve::Linear);
        if (before->height != kept->height)
            transitions->animate(row.key, RowTransitions::Channel::size, before->height, kept->height,
                                 std::chrono::milliseconds(220), QEasingCurve::OutCubic);
    }
    return kept;
}

// Fills in the sizes and places of a row whose inputs are set. Chips, service messages, stickers
// and notes return early with their own geometry; the rest become a bubble. For a bubble, each
// part is measured against the widest allowed inner width first, then the column shrinks to what
// the parts need, and only then are positions computed.
void MessageRowDelegate::layOut(RowLayout &l, const QString &key) const
{
    const theme::Theme &theme = themeFor(l.dark);
    if (!l.message) {
        l.height = int(std::ceil(chipBox(l, theme).bottom() + 8));
        return;
    }
    const ChatMessage &m = *l.message;
    if (m.isService()) {
        l.height = int(std::ceil(chipBox(l, theme).bottom() + 8));
        if (l.sayHi) {
            // The button is centred, 32 wider than its words. It starts 4 under the chip and is 36
            // high, so the 48 added to the row leaves 8 below it.
            const double w = ui::textSize(theme::Buttons::words(theme.textTheme), sayHiText()).width() + 32;
            l.sayHiButton = QRectF((l.width - w) / 2, l.height + 4, w, 36);
            l.height += 48;
        }
        return;
    }
    // A deleted sticker skips this branch and gets an ordinary bubble with the deleted text.
    if (const std::optional<StickerInfo> sticker = stickers && !m.deleted ? stickerOf(m) : std::nullopt) {
        layOutSticker(l, *sticker);
        return;
    }
    // 42 px are set aside for every message of others in a group, not just the one showing the
    // avatar, so that a run stays aligned.
    const double avatar = chat.isGroup() && !l.mine ? 42 : 0;
    if (notes && RoundNotes::handles(m)) {
        layOutNote(l, avatar);
        return;
    }
    // In a 400 px row a message of another group member gets min(344, 460, 338) = 338, one of the
    // user's own gets 344. On wide rows 460 is the limit, and on very narrow ones 120 the floor.
    const double maxBubble =
        std::max(120.0, std::min({l.width - 56.0, 460.0, l.width - 20.0 - avatar}));
    const double inner = maxBubble - padLeft - padRight;
    const QColor textCol = textColour(theme.scheme, l.mine);
    const theme::TextStyle metaStyle = theme::ChatType::meta(textCol);
    // A readable poll is its card (question included); an unreadable one shows as its text.
    const TileFactory::Kind *shown = content && !m.deleted ? TileFactory::kindFor(m, 1) : nullptr;
    const bool pollCard = shown && shown->name == QLatin1String("poll");
    l.tile = pollCard || (!m.deleted && (((m.media || m.local) && m.kind != QLatin1String("text"))
                                         || m.kind == QLatin1String("location")));
    // The content tiles are asked first. If one takes the message it sets the media size, which
    // keeps the plain media branch below from creating a second tile for the same row.
    if (l.tile && content)
        if (ContentTile *other = content->tileFor(l.key, l.message, l.album)) {
            l.mediaSize = other->size(l.width);
            other->show();
        }
    if (l.tile && tiles && !l.mediaSize) {
        if (const std::optional<MediaTile::Kind> kind = MediaTile::kindOf(m))
            l.mediaSize = bubbleMediaSize(l.width, MediaTile::aspectOf(*kind, m));
        // A row is laid out once it comes into the build-ahead: its picture starts loading
        // before it is on screen.
        if (MediaTile *media = l.mediaSize ? tiles->tileFor(l.key, l.message) : nullptr)
            media->show();
    }
    // With no tile to give a size, the fixed default size is used; it only counts when the row has
    // a tile at all.
    const double tileW = l.mediaSize ? l.mediaSize->width() : tileWidth;
    const double tileH = l.mediaSize ? l.mediaSize->height() : tileHeight;
    MeasuredBody body;
    double textIntrinsic = 0;
    if (m.deleted) {
        QColor meta = textCol;
        meta.setAlphaF(0.6f);
        theme::TextStyle deletedStyle = theme::ChatType::message(meta);
        deletedStyle.italic = true;
        l.text = std::make_unique<BubbleText>(m.text.isEmpty() ? QStringLiteral("Message deleted") : m.text,
                                              deletedStyle);
        l.text->layout(inner);
        body = {l.text->naturalWidth(), l.text->height(), l.text->lastLineEnd()};
        textIntrinsic = l.text->maxIntrinsicWidth();
    } else if (!m.text.isEmpty() && !pollCard) {
        text::MessageTextOptions options{.style = theme::ChatType::message(textCol),
                                         .linkColor = theme::linkColorOf(theme, l.mine)};
        if (chat.isGroup() && !l.mine)
            options.quoteColor = senderColor(m.senderId, l.dark);
        options.commands = l.commands;
        options.emojiClient = inputs.emojiClient;
        const QJsonValue entities = m.extra ? m.extra->value(QLatin1String("entities")) : QJsonValue();
        l.rich = std::make_unique<text::MessageText>(m.text, TextEntity::listFrom(entities), options);
        // The callback carries its own copies of the repaint function and the key, because it can
        // run long after this call has returned.
        if (repaintKey)
            l.rich->setOnEmojiChanged([repaint = repaintKey, key] { repaint(key); });
        // The state is looked up by row key and lives outside the layout, so a rebuilt layout of
        // the same row goes on with the same state.
        l.rich->layout(inner, textStates[key]);
        body = {l.rich->naturalWidth(), l.rich->height(), l.rich->lastLineEnd().x()};
        // A text that wrapped wants the whole width; one that did not, its own.
        const int paragraphs = int(m.text.count(QLatin1Char('\n'))) + 1;
        // "a\nb" has two paragraphs; two lines mean nothing wrapped and the natural width is
        // right. A third line means a wrap, and inner + 1 then asks for more than the limit, so
        // the column ends up at its widest.
        textIntrinsic = l.rich->lineCount() > paragraphs ? inner + 1 : l.rich->naturalWidth();
    }
    l.meta = metaRowIn({.message = m, .chat = chat, .mine = l.mine, .ticks = l.ticks,
                        .signature = inputs.name ? inputs.name(m) : QString()});
    l.metaSize = QSizeF(metaRowWidth(l.meta, metaStyle), 16);
    // This first placement puts the meta row after the text. A link card and then reaction chips
    // may each replace it below, so the order of these blocks matters: the last one present
    // decides where the meta row stands.
    l.placement = placeTrailingMeta(body, l.metaSize, inner);
    double below = body.height; // where what follows the text begins
    if (cards) {
        // A link card: the text carries no meta; the meta row stands 3 px under the card.
        const QColor accent = chat.isGroup() && !l.mine ? senderColor(m.senderId, l.dark) : theme::linkColorOf(theme, l.mine);
        l.link = cardLinkIn(m);
        l.card = cards->cardFor(m, inner, accent, textCol);
        if (l.card) {
            l.cardTop = body.height + LinkCardLayout::spaceAbove;
            below = l.cardTop + l.card->layout.height;
            const double metaTop = below + 3;
            // Natural width and width are both the full inner width, which lets the meta row sit
            // at the right edge under the card.
            l.placement = MetaPlacement{.width = inner, .height = metaTop + l.metaSize.height(), .natural = inner,
                                        .metaOffset = QPointF(inner - l.metaSize.width(), metaTop)};
        }
    }
    // With reaction chips the meta row ends the chips' last line (or stands below them).
    if (!m.deleted && !m.reactions.isEmpty())
        l.chips = ReactionChips::lay(m, inner, false);
    if (!l.chips.empty()) {
        // From here on the placement is measured from the top of the chips instead of the top of
        // the text. metaTop holds that distance, 6 px under the text or card, or 0 when nothing
        // stands above the chips.
        l.metaTop = below > 0 ? below + 6 : 0;
        l.placement = placeTrailingMeta({l.chips.size().width(), l.chips.size().height(), l.chips.lastLineEnd()},
                                        l.metaSize, inner);
    }
    // The column: the sender's name, a content tile, the text with its meta.
    std::vector<ColumnPart> parts;
    const double nameWidth = l.showName ? ui::textSize(theme::ChatType::sender(Qt::black), l.name).width() : 0;
    if (l.showName)
        parts.push_back({nameWidth, {}});
    // The quote is made even when the replied-to message is not loaded; a null pointer is passed
    // for it then.
    if (content && m.replyToSeq)
        l.quote = RowQuote::make(m, l.replied.get(), chat, l.mine, l.dark, textCol, inner,
                                 [name = inputs.name](const ChatMessage &r) { return name ? name(r) : QString(); },
                                 content->quoteThumb(key, l.replied));
    l.heads = RowHeads::make({.message = &m, .accent = theme.scheme.primary, .textColour = textCol,
                              .storyLabel = l.storyLabel, .maxWidth = inner, .pixelRatio = qApp->devicePixelRatio()});
    if (l.heads)
        parts.push_back({l.heads.width(), {}});
    if (l.quote)
        parts.push_back({l.quote.width(), {}});
    if (l.tile)
        parts.push_back({tileW, {}});
    if (l.card)
        parts.push_back({inner, {}}); // a card takes the bubble's widest
    const MetaPlacement placement = l.placement;
    // With chips the text no longer shares its last line with the meta row, so it becomes a part
    // of its own. textIntrinsic is then reused for the chips' one-line width, and the final part
    // below stands for chips plus meta.
    if (!l.chips.empty()) {
        const double natural = body.width;
        parts.push_back({textIntrinsic, [natural, inner](double columnWidth) {
                             return std::optional(ColumnPart::Natural{natural, std::min(inner, columnWidth)});
                         }});
        textIntrinsic = l.chips.oneLineWidth();
    }
    parts.push_back({textIntrinsic + metaGap + l.metaSize.width(), [placement, inner](double columnWidth) {
                         return std::optional(ColumnPart::Natural{placement.natural, std::min(inner, columnWidth)});
                     }});
    const ColumnWidth column = bubbleColumnWidth(parts, 0, inner);
    // A quote's frame spans the width the text was laid out to: once the bubble is narrower
    // than that, the text is laid out again to the bubble (its lines fit, so they stay).
    if (l.rich && column.width < inner - 0.5) {
        const std::vector<text::MessageText::Block> blocks = l.rich->blocks();
        if (std::any_of(blocks.begin(), blocks.end(), [](const auto &b) { return b.quote; }))
            l.rich->layout(column.width, textStates[key]);
    }
    const double bubbleW = column.width + padLeft + padRight;
    // The terms follow the order from top to bottom: name, heads, quote, tile with 4 px under it,
    // then text, chips and meta. The positions of the text, heads and quote below add up the same
    // terms, so a part added here must be added there too, or the content shifts against the
    // bubble.
    const double bubbleH = padTop + (l.showName ? nameHeight : 0) + l.heads.space() + l.quote.space() + (l.tile ? tileH + 4 : 0)
                           + l.metaTop + l.placement.height + padBottom;
    // Own bubbles end 10 px from the right edge, others start 10 px from the left after the avatar
    // column. In a 400 px row, a 200 px bubble of the user's starts at 190, another member's in a
    // group at 52.
    const double x = l.mine ? l.width - 10 - bubbleW : 10 + avatar;
    // Messages of one run stand 1 px apart from the row's top, the first of a run 6 px.
    const double top = l.joinedAbove ? 1 : 6;
    l.bubble = QRectF(x, top, bubbleW, bubbleH);
    const BubbleBorder border{.mine = l.mine, .tail = !l.joinedBelow, .joinedAbove = l.joinedAbove,
                              .joinedBelow = l.joinedBelow, .keyboardBelow = bool(m.keyboard)};
    l.outline = border.outerPath(l.bubble);
    l.textAt = QPointF(x + padLeft, top + padTop + (l.showName ? nameHeight : 0) + l.heads.space() + l.quote.space()
                                        + (l.tile ? tileH + 4 : 0));
    l.heads.place(QPointF(x + padLeft, top + padTop + (l.showName ? nameHeight : 0)), column.width);
    l.quote.place(QPointF(x + padLeft, top + padTop + (l.showName ? nameHeight : 0) + l.heads.space()), column.width);
    l.chipsAt = l.textAt + QPointF(0, l.metaTop);
    l.height = int(std::ceil(top + bubbleH + (m.keyboard ? 0 : l.joinedBelow ? 1 : 2)));
    if (m.keyboard && !m.deleted) {
        // As wide as the bubble or its own labels, at least min(0.56 W, 236), on the bubble's side.
        const double w = std::min(maxBubble, std::max({bubbleW, botKeyboardNaturalWidth(*m.keyboard),
                                                       std::min(0.56 * l.width, 236.0)}));
        // An own message's keyboard shares the bubble's right edge and grows to the left; others
        // share the left edge and grow to the right.
        const double left = l.mine ? l.bubble.right() - w : l.bubble.left();
        l.keyboard = std::make_shared<BotKeyboardLayout>(
            layBotKeyboard(*m.keyboard, left, l.bubble.bottom(), w, qApp->devicePixelRatio()));
        // Replaces the height set above, since the row now ends under the keyboard and not under
        // the bubble.
        l.height = int(std::ceil(l.keyboard->bottom + (l.joinedBelow ? 1 : 2)));
    }
}

// Lays out a note as a circle without a bubble. RoundNotes gives the places of face and meta,
// which are then moved down for the sender's name and, for the meta, for the chips. The side panel
// comes last because it may make the row taller.
void MessageRowDelegate::layOutNote(RowLayout &l, double avatar) const
{
    RoundNote *note = notes->noteFor(l.key, l.message);
    note->show();
    l.meta = metaRowIn({.message = *l.message, .chat = chat, .mine = l.mine, .ticks = l.ticks,
                        .signature = inputs.name ? inputs.name(*l.message) : QString()});
    l.metaSize = QSizeF(metaRowWidth(l.meta, theme::ChatType::meta(Qt::black)), 16);
    const NoteRowPlace place =
        RoundNotes::place(l.width, avatar, l.mine, l.joinedAbove, l.joinedBelow, note->grown(), l.metaSize);
    // In a group another's note has the sender's name above it.
    const double name = l.showName ? nameHeight : 0;
    l.note = true;
    // The places come without room for the name, so the face, the meta and the row height all have
    // to move by the same amount.
    l.noteFace = place.face.translated(0, name);
    l.noteMeta = place.meta.translated(0, name);
    // The face doubles as the bubble, with an ellipse as outline, so code that reads the bubble
    // and its outline follows the round shape.
    l.bubble = l.noteFace;
    l.outline = QPainterPath();
    l.outline.addEllipse(l.noteFace);
    l.height = place.height + int(name);
    // Reaction chips 6 px under the note, its meta chip 2 px under them.
    if (!l.message->reactions.isEmpty()) {
        l.chips = ReactionChips::lay(*l.message, std::max(120.0, std::min(l.width - 56.0, 460.0) - avatar), false);
        const double below = 6 + l.chips.size().height();
        l.chipsAt = QPointF(l.mine ? l.noteFace.right() - l.chips.size().width() : l.noteFace.left(),
                            l.noteFace.bottom() + 6);
        l.noteMeta.translate(0, below);
        l.height += int(std::ceil(below));
    }
    // The panel stands beside the note's box, which widens from the note to the column as it grows.
    const double small = RoundNote::sideFor(l.width), column = std::max(0.0, l.width - 20 - avatar);
    // The box goes in a straight line from the small side to the full column: with a side of 200,
    // a column of 340 and the note half grown it is 270 wide. As it widens, the panel beside it
    // has less room and may vanish.
    const double boxWidth = std::min(column, small + (column - small) * note->grown());
    const double boxLeft = l.mine ? l.width - 10 - boxWidth : 10 + avatar;
    const double height = viewHeight && *viewHeight > 0 ? *viewHeight : l.width;
    placeSide(l, QRectF(boxLeft, l.noteFace.top(), boxWidth, l.noteFace.height()),
              std::min(0.5 * std::min<double>(l.width, height), 240.0));
}

// Stacks name, sticker and chips in a column without a bubble, all lined up on the sender's side.
// y runs down the column and each part adds its height, so the order of the steps is the order on
// screen.
void MessageRowDelegate::layOutSticker(RowLayout &l, const StickerInfo &sticker) const
{
    const ChatMessage &m = *l.message;
    const double avatar = chat.isGroup() && !l.mine ? 42 : 0;
    // The side worked out with the view height is preferred. When it was not set, half the row
    // width with the same cap of 240 serves instead.
    const double side = l.stickerSide > 0 ? l.stickerSide : std::min(0.5 * l.width, 240.0);
    l.sticker = sticker;
    const QSizeF box = stickers->boxFor(l.key, sticker)->boxFor(side);
    l.meta = metaRowIn({.message = m, .chat = chat, .mine = l.mine, .ticks = l.ticks,
                        .signature = inputs.name ? inputs.name(m) : QString()});
    l.metaSize = QSizeF(metaRowWidth(l.meta, theme::ChatType::meta(Qt::white)) + 16, 20);
    const double maxColumn = std::max(120.0, std::min(l.width - 56.0, 460.0) - avatar);
    if (!m.reactions.isEmpty())
        l.chips = ReactionChips::lay(m, maxColumn, true);
    const double nameWidth = l.showName ? ui::textSize(theme::ChatType::sender(Qt::black), l.name).width() : 0;
    // As wide as the widest of sticker, chips and name, but never over the limit for the row.
    const double column = std::min(maxColumn, std::max({box.width(), l.chips.size().width(), nameWidth}));
    const double top = (l.joinedAbove ? 1 : 6) + 8;
    const double x = l.mine ? l.width - 10 - column : 10 + avatar;
    // Left edge for a part of width w: own messages line up on the column's right edge, so x = 90,
    // a column of 300 and w = 100 give 290; others start at x.
    auto aligned = [&](double w) { return l.mine ? x + column - w : x; };
    double y = top + (l.showName ? nameHeight : 0);
    l.stickerRect = QRectF(aligned(box.width()), y, box.width(), box.height());
    y += box.height();
    if (!l.chips.empty()) {
        l.chipsAt = QPointF(aligned(l.chips.size().width()), y + 6);
        y += 6 + l.chips.size().height();
    }
    l.bubble = QRectF(x, top, column, y - top);
    l.height = int(std::ceil(y + (l.joinedBelow ? 1 : 2) + 8));
    // Must come after the height is set, because the panel only ever raises it.
    placeSide(l, l.bubble, side);
}

// Puts the panel into the free space beside the body: left of an own message, right of another's.
// It sets the row height to the larger of the present value and the panel's bottom, so callers
// have to store their own height first.
void MessageRowDelegate::placeSide(RowLayout &l, const QRectF &body, double stickerSide) const
{
    l.side = StickerSide::make({.message = l.message.get(), .replied = l.replied.get(), .chat = &chat, .dark = l.dark,
                                .senderName = [name = inputs.name](const ChatMessage &r) { return name ? name(r) : QString(); }});
    if (!l.side)
        return;
    const double gap = StickerSide::kGap;
    // What is left between the body and the row's far edge, less the gap and a 10 px margin. It
    // can be negative when the body fills the row; the test for 48 below catches that as well.
    const double room = l.mine ? body.left() - gap - 10 : l.width - 10 - body.right() - gap;
    const double width = std::min(StickerSide::maxWidth(l.width, stickerSide), room);
    if (width < 48) {
        l.side.reset();
        return;
    }
    // The width found so far is only an upper bound; a panel with little content shrinks to its
    // natural size. For an own message the left edge is then counted back from the body by this
    // final width.
    const double w = std::min(width, l.side->naturalSize(width).width());
    const double top = (l.joinedAbove ? 1 : 6) + 8 + (l.showName ? nameHeight : 0);
    l.side->place(QPointF(l.mine ? body.left() - gap - w : body.right() + gap, top), w);
    l.height = std::max(l.height, int(std::ceil(l.side->box().bottom() + (l.joinedBelow ? 1 : 2) + 8)));
}

AppearLook MessageRowDelegate::appearOf(const MessageRow &row) const
{
    if (!transitions)
        return {};
    using Channel = RowTransitions::Channel;
    // The dust outlives the leave (500 ms against 460) and lasts as long as a dusted wipe.
    const bool dust = transitions->running(row.key, Channel::dust);
    // The fallback of 1 is the end of the leave animation. Without it a leaving row whose
    // animation is not running would jump back to full size until the model drops it.
    if (row.leaving) // a row built leaving, or done leaving, stands collapsed
        return appearLook(transitions->value(row.key, Channel::enter), transitions->valueOr(row.key, Channel::leave, 1), dust,
                          std::nullopt, false);
    return appearLook(transitions->value(row.key, Channel::enter), std::nullopt, false,
                      transitions->value(row.key, Channel::wipe), dust);
}

// The height the list gives the row: the laid-out height, or the running size animation's value,
// scaled by the appear or leave look. It changes from frame to frame while the layout itself stays
// the same.
int MessageRowDelegate::rowHeight(const QModelIndex &index, int width) const
{
    // Has to run before the transitions are read: building the layout may start the size
    // animation, and reading first would show the new height for a moment before it animates.
    const auto l = layoutOf(index, width);
    if (!transitions)
        return l->height;
    using Channel = RowTransitions::Channel;
    const MessageRow &row = rowOf(index);
    const double height = transitions->valueOr(row.key, Channel::size, l->height);
    // Both effects multiply: a row of 80 px at a height factor of 0.5 takes 40.
    return int(std::lround(height * appearOf(row).height));
}

} // namespace quillmar::chat
