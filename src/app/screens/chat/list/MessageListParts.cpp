// The message list's parts in the viewport: the media, notes, stickers, chips, cards, quotes,
// heads and side panels of the rows on screen, their boxes and the taps and presses they take.
#include "screens/chat/list/MessageList.h"
#include "screens/chat/list/RowDelegate.h"
#include "screens/chat/list/Dust.h"

#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/BotKeyboard.h"

#include "screens/chat/parts/MediaFrame.h"
#include "screens/chat/parts/MediaTile.h"
#include "screens/chat/parts/MediaTiles.h"
#include "screens/chat/parts/RoundNotes.h"
#include "media/QuickVideoShape.h"
#include "screens/chat/parts/LinkPreviewCards.h"
#include "screens/chat/parts/ContentTiles.h"
#include "screens/chat/parts/RowExtras.h"
#include "screens/chat/parts/RowHeads.h"

#include "screens/chat/list/BubbleBorder.h"
#include "screens/chat/list/BubbleLayout.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/chat/parts/ReactionChips.h"
#include "screens/chat/list/ServiceLines.h"
#include "screens/chat/parts/StickerBox.h"
#include "screens/chat/parts/StickerSide.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include "screens/text/OpenAnyLink.h"
#include "ui/SnackBar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace quillmar::chat {

// Replaces the tiles as a whole, and the other part setters below follow the same steps: delete
// the old part, hand the new one to the delegate, drop the kept layouts and have the heights
// measured again. The delegate holds a plain pointer, so it must be given the new part before
// anything is laid out or painted. Deleting the old part also ends its signal connections.
void MessageListView::setMediaTiles(MediaTileContext context)
{
    delete m_tiles;
    m_tiles = new MediaTiles(std::move(context), this);
    m_delegate->tiles = m_tiles;
    // Kept layouts were made with the earlier tiles, or with none at all, when a photo shows as a
    // box naming its kind. They are dropped along with the heights below, so that sizes and
    // painting agree.
    m_delegate->layouts.clear();
    connect(m_tiles, &MediaTiles::changed, this, [this](const QString &key) {
        // The signal carries a row key, not an index, because the row may have moved or left since
        // the picture was asked for. A key without a row, or a row off screen, repaints nothing.
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    // Several setters install this same filter. Qt keeps one entry per filter object and moves it
    // to the front, so an event is not handled twice.
    viewport()->installEventFilter(this);
    invalidateHeights();
}

// Gathers the keys of the rows on screen and within the build-ahead, then tells the parts to keep
// those and let go of the rest. Having no row at the top leaves the set empty, and then the parts
// are told to keep nothing.
void MessageListView::keepTilesNear()
{
    // Going on without a size would find no rows and so drop what the parts already hold.
    if (!hasSize())
        return; // nothing is placed yet
    const int count = m_model.rowCount();
    const int top = rowAt(QPoint(0, 0));
    QSet<QString> near;
    if (top >= 0) {
        const int reach = buildAhead();
        // Walks up from the top row, which is itself included. Rows stand in order, so the first
        // one beyond the reach ends the walk: with a reach of 900, a row whose bottom is at -901
        // stops it and one at -900 is still kept.
        for (int row = top; row >= 0; --row) {
            const QRect rect = rowRect(row);
            if (rect.bottom() < -reach)
                break;
            near.insert(m_model.row(row).key);
        }
        // The walk down starts one below the top row and ends at the first row starting past the
        // viewport plus the reach: with a height of 700 and a reach of 900, a row with its top at
        // 1601.
        for (int row = top + 1; row < count; ++row) {
            const QRect rect = rowRect(row);
            if (rect.top() > viewport()->height() + reach)
                break;
            near.insert(m_model.row(row).key);
        }
    }
    if (m_tiles)
        m_tiles->keepOnly(near);
    if (m_content)
        m_content->keepOnly(near);
    if (m_notes)
        m_notes->keepOnly(near);
    if (m_stickers)
        m_stickers->keepOnly(near);
    // The reaction rows are not an optional part: they are used without a null check, unlike the
    // four above, so they must exist before the first scroll or call that leads here.
    m_reactions->keepOnly(near);
}

// Besides the usual replacement, wires what a note does to its row: repaint on a change, measure
// again while it grows, forget the height once dropped, and scroll into view when grown.
void MessageListView::setRoundNotes(RoundNoteContext context)
{
    delete m_notes;
    m_notes = new RoundNotes(std::move(context), this);
    m_delegate->notes = m_notes;
    m_delegate->layouts.clear();
    connect(m_notes, &RoundNotes::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    // A growing note measures its row again each frame, without the row's own size transition.
    connect(m_notes, &RoundNotes::resized, this, &MessageListView::measureAgain);
    // A dropped note may come back otherwise (small once it ended or was let go while away): its row
    // is measured afresh when it is next needed, not kept at the height it had.
    connect(m_notes, &RoundNotes::dropped, this, [this](const QString &key) {
        // The layout and the height are kept in two places, and both have to go: a height measured
        // again from the old layout would come out as before.
        m_delegate->layouts.remove(key);
        forgetHeight(m_model.rowOfKey(key));
    });
    // Once grown, a note that sticks out of the viewport is scrolled to the centre; one that fits
    // stays where it is. In a viewport 600 high, a face from 450 to 750 has its centre at 600, so
    // the scroll is by 600 - 300 = 300. A row wholly off screen gives an empty face and causes no
    // scroll.
    connect(m_notes, &RoundNotes::growDone, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRectF face = row < 0 ? QRectF() : noteRect(row);
        if (face.isEmpty() || (face.top() >= 0 && face.bottom() <= viewport()->height()))
            return;
        animateScrollBy(face.center().y() - viewport()->height() / 2.0);
    });
    // The content tiles' setter makes the same connection. Being unique, it runs keepTilesNear
    // once per scroll whichever of the two setters ran, and however often.
    connect(this, &ui::ListView::scrolled, this, &MessageListView::keepTilesNear, Qt::UniqueConnection);
    viewport()->installEventFilter(this);
    invalidateHeights();
    // Made once and kept when the notes are replaced, so the hooks set on it survive. Its handler
    // reads m_notes when it runs and thus reaches the current notes.
    if (!m_noteHold) {
        // A hold on a face: the note lets go of the press (no tap, no seek).
        m_noteHold = new NoteHold(viewport());
        connect(m_noteHold, &NoteHold::taken, this, [this] {
            // Emptying m_noteGrab is what ends the press: noteEvent then passes the moves and the
            // release that follow on to the list, and the note gets cancel() in place of
            // release().
            if (RoundNote *note = m_notes ? m_notes->existing(std::exchange(m_noteGrab, {})) : nullptr)
                note->cancel();
        });
    }
}

// Has an effect only after setRoundNotes, which makes the hold; hooks given before that are not
// kept.
void MessageListView::setNoteHold(NoteHold::Hooks hooks)
{
    if (m_noteHold)
        m_noteHold->setHooks(std::move(hooks));
}

// Stays in fractions of a pixel, unlike the rectangles from partRect, because noteEvent takes
// pointer positions relative to this face.
QRectF MessageListView::noteRect(int row) const
{
    const QRect rect = visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return {};
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    return layout->note ? layout->noteFace.translated(m_delegate->originOf(rect, *layout)) : QRectF();
}

// Follows one press on a note from button down to release. The press claims the pointer by storing
// the row's key in m_noteGrab; until that is emptied, moves and releases return true as the note's
// own, even outside its face.
bool MessageListView::noteEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF pos = mouse->position();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        const int row = rowAt(pos.toPoint());
        const QRectF face = row < 0 ? QRectF() : noteRect(row);
        // The test is against the note's shape, not its square, so a press in a corner outside the
        // shape is left to the list.
        if (face.isEmpty() || !quickVideoShape().contains(pos - face.topLeft(), face.width()))
            return false;
        // The key is stored instead of the row number: if an older page adds 50 rows above during
        // the press, row 10 becomes row 60 while its key still finds it.
        m_noteGrab = m_model.row(row).key;
        if (RoundNote *note = m_notes->existing(m_noteGrab))
            note->press(pos - face.topLeft(), face.width());
        // A finger's hold is the list's own long press; a mouse's is watched here.
        if (mouse->source() == Qt::MouseEventNotSynthesized)
            m_noteHold->press(pos.toPoint());
        return true;
    }
    if (m_noteGrab.isEmpty())
        return false;
    // A release empties the grab before anything else is looked up, so the press ends even when
    // its row has gone; a move leaves it in place.
    const QString key = type == QEvent::MouseButtonRelease ? std::exchange(m_noteGrab, {}) : m_noteGrab;
    const int row = m_model.rowOfKey(key);
    const QRectF face = row < 0 ? QRectF() : noteRect(row);
    RoundNote *note = m_notes->existing(key);
    // The note was dropped or its row left the screen during the press. A note that still exists
    // is cancelled, and the event still counts as taken, so it does not turn into a tap on the
    // message.
    if (!note || face.isEmpty()) {
        if (note)
            note->cancel();
        return true;
    }
    if (type == QEvent::MouseMove) {
        note->move(pos - face.topLeft(), face.width());
        // seeking() is read after move(), so the hold learns of a seek that this very move began.
        m_noteHold->move(pos.toPoint(), note->seeking());
    } else {
        m_noteHold->release();
        note->release(pos - face.topLeft(), face.width());
    }
    return true;
}

void MessageListView::resizeEvent(QResizeEvent *event)
{
    // Keeps the earlier height for the sticker check below. The smaller of both heights decides
    // there: 700 to 600 measures nothing again, while 700 to 400 and 400 back to 700 both do. The
    // first resize comes from 0 and so counts as well.
    const int before = std::exchange(m_viewHeight, viewport()->height());
    ui::ListView::resizeEvent(event);
    if (m_olderPending) {
        // After the first paint: how near the oldest row is takes the heights of rows above the
        // screen, which the page does not need to be painted.
        QMetaObject::invokeMethod(this, &MessageListView::checkOlder, Qt::QueuedConnection);
    }
    // Stickers are sized by the smaller side: below 480 the height counts.
    if (m_stickers && before != m_viewHeight && std::min(before, m_viewHeight) < 480)
        invalidateHeights();
}

void MessageListView::setStickers(ApiClient *api, PhotoLoader *photos)
{
    delete m_stickers;
    m_stickers = new StickerBoxes(api, photos, this);
    m_delegate->stickers = m_stickers;
    m_delegate->layouts.clear();
    connect(m_stickers, &StickerBoxes::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    // A changed sticker is merely repainted, but a reshaped one no longer fits the box its row was
    // laid out with, so that row is laid out again.
    connect(m_stickers, &StickerBoxes::reshaped, this, &MessageListView::relayOutRow);
    viewport()->installEventFilter(this); // a tap on a sticker
    invalidateHeights();
}

std::optional<std::pair<MessagePtr, QString>> MessageListView::chipAt(const QPoint &viewportPos) const
{
    const int row = rowAt(viewportPos);
    const QRect rect = row < 0 ? QRect() : visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return std::nullopt;
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    // Takes the point from the viewport into the row and then into the chips' own space. With the
    // row's origin at (60, 300) and the chips at (12, 40), a press at (80, 350) is looked up at
    // (8, 10).
    const std::optional<QString> emoji = layout->chips.emojiAt(QPointF(viewportPos - m_delegate->originOf(rect, *layout)) - layout->chipsAt);
    if (!emoji)
        return std::nullopt;
    return std::pair(m_model.row(row).message, *emoji);
}

bool MessageListView::chipMenu(const QPoint &viewportPos)
{
    const auto chip = chipAt(viewportPos);
    if (!chip)
        return false;
    if (!m_delegate->chat.isChannel()) // in a channel a chip lists no reactors
        emit chipHeld(chip->first);
    return true;
}

// A part of a row on screen in viewport coordinates, where `part` answers it in the row's
// layout (an empty box for none); empty for rows off screen and day chips.
template <class Part>
QRect MessageListView::partRect(int row, Part part) const
{
    // An empty rectangle ends the call before the model is asked for the row. The rectangle's
    // width is also the one the layout is requested for, so the box matches what is painted.
    const QRect rect = visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return {};
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    const QRectF box = part(*layout);
    // Emptiness is tested before rounding, because toAlignedRect rounds outwards: a box without
    // width at x = 10.4 would become one pixel wide and could be hit. A real box from 10.4 to 50.2
    // covers 10 to 51.
    return box.isEmpty() ? QRect() : box.translated(m_delegate->originOf(rect, *layout)).toAlignedRect();
}

QRect MessageListView::avatarRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.avatar ? MessageRowDelegate::avatarBox(l) : QRectF(); });
}

// Works for rows off screen too, since it reads the model and not a layout; hence its own range
// check. Day chips, messages without a sender id and imported names give null.
UserRef MessageListView::avatarSender(int row) const
{
    if (row < 0 || row >= m_model.rowCount() || !m_delegate->inputs.sender)
        return nullptr;
    const MessagePtr message = m_model.row(row).message;
    if (!message || message->senderId == 0 || message->importedName())
        return nullptr;
    return m_delegate->inputs.sender(message->senderId);
}

QRect MessageListView::sayHiRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.sayHi ? l.sayHiButton : QRectF(); });
}

QRect MessageListView::mediaRect(int row) const
{
    // Also serves the content tiles: their pointer takes this box as its tile rectangle.
    return partRect(row, [this](const RowLayout &l) { return l.mediaSize ? m_delegate->tileBox(l) : QRectF(); });
}

void MessageListView::setLinkCards(LinkCardContext context)
{
    delete m_cards;
    m_cards = new LinkPreviewCards(std::move(context), this);
    m_delegate->cards = m_cards;
    m_delegate->layouts.clear();
    // The cache answered a link: the rows that show it are laid out again with their card.
    connect(m_cards, &LinkPreviewCards::answered, this, [this](const QString &link) {
        // The keys are gathered first because relayOutRow works on the same hash, which must not
        // change while it is iterated. Several rows can show the same link.
        QStringList keys;
        for (auto it = m_delegate->layouts.cbegin(); it != m_delegate->layouts.cend(); ++it)
            if (it.value()->link == link)
                keys << it.key();
        for (const QString &key : keys)
            relayOutRow(key);
    });
    // No row key is taken here, so the whole viewport is repainted.
    connect(m_cards, &LinkPreviewCards::pictureLoaded, this, [this] { viewport()->update(); });
    viewport()->installEventFilter(this);
    invalidateHeights();
}

void MessageListView::setContentTiles(ContentTileContext context)
{
    delete m_content;
    m_content = new ContentTiles(std::move(context), this);
    m_delegate->content = m_content;
    m_delegate->layouts.clear();
    connect(m_content, &ContentTiles::changed, this, [this](const QString &key) {
        const int row = m_model.rowOfKey(key);
        const QRect rect = row < 0 ? QRect() : visualRect(row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    });
    connect(m_content, &ContentTiles::resized, this, &MessageListView::measureAgain);
    // The pointer is built on a reference to *m_content, so it has to be made anew with the tiles;
    // one kept from before would refer to the deleted object.
    m_pointer = std::make_unique<ContentPointer>(
        *m_content,
        ContentPointer::Hooks{
            .rowAt = [this](QPoint pos) { return rowAt(pos); },
            .tileRect = [this](int row) { return mediaRect(row); },
            .quoteRect = [this](int row) { return quoteRect(row); },
            .rowKey = [this](int row) { return m_model.row(row).key; },
            .rowOfKey = [this](const QString &key) { return m_model.rowOfKey(key); },
            .answered = [this](int row) {
                const MessagePtr &message = m_model.row(row).message;
                return message ? message->replyToSeq : std::nullopt;
            },
            .selecting = [this] { return !m_selected.isEmpty(); },
            .tapped = [this] {
                // A tap taken by a tile or quote lets the bubble go here, fading its press from
                // 0.8 back to 1. The key is emptied in the same step, so the fade is not started a
                // second time for one press.
                if (const QString released = std::exchange(m_pressedKey, {}); !released.isEmpty())
                    m_transitions.animate(released, RowTransitions::Channel::press, 0.8, 1, std::chrono::milliseconds(160));
            },
            .jump = [this](qint64 seq) { emit replyTapped(seq); },
        });
    connect(this, &ui::ListView::scrolled, this, &MessageListView::keepTilesNear, Qt::UniqueConnection);
    viewport()->installEventFilter(this);
    invalidateHeights();
}

QRect MessageListView::stickerRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.sticker ? l.stickerRect : QRectF(); });
}

QRect MessageListView::linkCardRect(int row) const
{
    return partRect(row, [](const RowLayout &l) {
        // cardTop is measured from the top of the text, not of the row: with the text at (12, 8)
        // and a cardTop of 46, the card starts at (12, 54) in the row.
        return l.card ? QRectF(l.textAt + QPointF(0, l.cardTop), QSizeF(l.card->layout.width, l.card->layout.height))
                      : QRectF();
    });
}

std::optional<QString> MessageListView::linkCardOpens(int row) const
{
    const QRect rect = visualRect(row);
    if (rect.isEmpty() || !m_model.row(row).message)
        return std::nullopt;
    const auto layout = m_delegate->layoutOf(m_model.index(row), rect.width());
    return layout->card ? std::optional(layout->card->opens) : std::nullopt;
}

QRect MessageListView::quoteRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.quote ? l.quote.box() : QRectF(); });
}

QRect MessageListView::forwardRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.heads.forwardBox(); });
}

QRect MessageListView::storyQuoteRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.heads.storyBox(); });
}

// Expects presses and releases alone: whatever is not a press is handled as a release. A press
// returns false and just marks the part as held; a release returns true when it acted.
bool MessageListView::tapHead(const QMouseEvent *mouse)
{
    const QPoint pos = mouse->position().toPoint();
    // Another button gives row -1 and so no part, which still clears a part held before.
    const int row = mouse->button() == Qt::LeftButton ? rowAt(pos) : -1;
    const MessagePtr message = row >= 0 ? m_model.row(row).message : nullptr;
    // The forward line opens its source at any time; a story's quote only while nothing is selected.
    RowHeads::Part part = RowHeads::Part::none;
    if (message && message->forward && forwardRect(row).contains(pos))
        part = RowHeads::Part::forward;
    else if (message && m_selected.isEmpty() && storyQuoteRect(row).contains(pos))
        part = RowHeads::Part::story;
    const auto repaint = [this](const QString &key) {
        if (const int at = m_model.rowOfKey(key); at >= 0)
            viewport()->update(visualRect(at));
    };
    if (mouse->type() == QEvent::MouseButtonPress) {
        // Shown pressed until let go; the press goes on to the list as any other.
        const QString was = std::exchange(m_pressedHead, {}).first;
        repaint(was);
        if (part != RowHeads::Part::none) {
            m_pressedHead = {m_model.row(row).key, part};
            repaint(m_pressedHead.first);
        }
        return false;
    }
    const auto pressed = std::exchange(m_pressedHead, {});
    // The part is tested first: a part other than none means the row is valid, so the model can be
    // asked for its key. Pressing the forward line and letting go on the story quote of the same
    // row does nothing.
    repaint(pressed.first);
    // It acts when let go over what it went down on.
    if (part == RowHeads::Part::none || pressed.first != m_model.row(row).key || pressed.second != part)
        return false;
    // A release that acts here also has to end the bubble's press highlight, and does so before
    // the signal, whose receivers may change the list.
    if (const QString released = std::exchange(m_pressedKey, {}); !released.isEmpty())
        m_transitions.animate(released, RowTransitions::Channel::press, 0.8, 1, std::chrono::milliseconds(160));
    if (part == RowHeads::Part::forward)
        emit forwardTapped(message);
    else
        emit storyTapped(message);
    return true;
}

QRect MessageListView::sideRect(int row, SideBlock block) const
{
    return partRect(row, [block](const RowLayout &l) {
        if (!l.side)
            return QRectF();
        return block == SideBlock::forward ? l.side->forwardBox()
               : block == SideBlock::reply ? l.side->replyBox()
                                           : l.side->box();
    });
}

bool MessageListView::sideEvent(QEvent *event)
{
    // A click on a side panel's block: pressed and let go over the same block, not while selecting.
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const int row = mouse->button() == Qt::LeftButton ? rowAt(pos) : -1;
    std::optional<SideBlock> block;
    if (row >= 0)
        for (SideBlock b : {SideBlock::forward, SideBlock::reply})
            if (sideRect(row, b).contains(pos))
                block = b;
    const QString key = block ? m_model.row(row).key : QString();
    if (type == QEvent::MouseButtonPress) {
        // A press on no block, or with another button, clears what was held, so a later release
        // cannot pair with an older press.
        m_sidePress = block ? std::optional(std::pair(key, *block)) : std::nullopt;
        return false;
    }
    const auto pressed = std::exchange(m_sidePress, std::nullopt);
    // Comparing the row's key along with the block keeps a press on one message's reply block from
    // matching a release on another's.
    if (!block || !pressed || *pressed != std::pair(key, *block) || !m_selected.isEmpty())
        return false;
    // Not null here: a block was found, and partRect gives an empty box for rows without a
    // message.
    const MessagePtr message = m_model.row(row).message;
    if (*block == SideBlock::forward && message->forward)
        emit forwardTapped(message);
    else if (*block == SideBlock::reply && message->replyToSeq)
        emit replyTapped(*message->replyToSeq);
    return true;
}

QRect MessageListView::bubbleRect(int row) const
{
    return partRect(row, [](const RowLayout &l) { return l.bubble; });
}

} // namespace quillmar::chat
