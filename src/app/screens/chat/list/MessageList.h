#pragma once
// The chat's message list: one painted view on ui::ListView, rows oldest first (day chips above
// each day's first message), anchored at the bottom. No widget per row: each row keeps its layout
// (bubble rectangle, text, meta, height) with the inputs it was made from (the message record,
// its run flags, ticks, name, theme and width) and is laid out again only when one changes. Only
// the rows on screen and the build-ahead (120 px until the page has slid in, then 900) are laid
// out; painting reads the kept layouts.
//
// The rows follow the chat's messages by key: an older page merged above and arrivals below are
// told to the list as inserted rows, so neither moves what is on screen; a changed record (a new
// pointer) relays out its row alone. Albums of one sender fold into one row; messages that leave
// the chat stay 500 ms while their rows collapse, a day chip with its day.
//
// A message's text is a MessageText kept with the row's layout: taps on its links, mentions and
// spoilers act through the view's signals, and a bot command goes to `commandTapped` with the
// sender's id. The press, the jump tint, the edit flash, size changes and rows entering and
// leaving run on one clock (RowTransitions), each frame repainting or measuring only its rows.

#include "models/Chat.h"
#include "models/ChatMessage.h"
#include "screens/chat/list/MessageRows.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/chat/parts/RowHeads.h"
#include "screens/chat/parts/RoundNotes.h"
#include "screens/chat/list/RowTransitions.h"
#include "screens/text/MessageText.h"
#include "state/MessageLabels.h"
#include "ui/ListView.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmar {
class ApiClient;
class PhotoLoader;
}

namespace quillmar::chat {

class BubbleText;
class MessageRowDelegate;
class DustController;
struct RowShot;
class BotKeyboardPresses;
struct BotKeyboardLayout;
class MediaTiles;
class ReactionRows;
class StickerBoxes;
class SwipeToReply;
class LinkPreviewCards;
struct LinkCardContext;
class ContentPointer;
class ContentTiles;
struct ContentTileContext;
struct MediaTileContext;
class RoundNotes;
struct RoundNoteContext;
struct MetaItem;

class MessageListView : public ui::ListView {
    Q_OBJECT
public:
    using Inputs = MessageListInputs;

    explicit MessageListView(QWidget *parent = nullptr);
    ~MessageListView() override;

    void setChat(const Chat &chat, Inputs inputs);
    void setMessages(const QList<MessagePtr> &messages);
    void setDark(bool dark);
    // The page has slid in: build further ahead.
    void setSlid(bool slid);
    // The user joined here: "You joined this channel" under the messages, when there are any.
    void setJoinedHere(bool joined);
    RowTransitions &transitions() { return m_transitions; }
    // Rows that leave, or whose message is deleted in place, on screen crumble into its dust.
    void setDust(DustController *dust) { m_dust = dust; }
    // Rows pulled to reply shift and show their mark (the finger's moves repaint the row).
    void setSwipe(SwipeToReply *swipe);
    // The shown messages, with those leaving (oldest first).
    const QList<MessagePtr> &shownMessages() const { return m_leaving.shown(); }
    // Where the "Say hi 👋" button of a row stands in the viewport; empty when the row has none.
    QRect sayHiRect(int row) const;
    // Where the sender's avatar stands in the viewport; empty when the row shows none.
    QRect avatarRect(int row) const;
    // The sender behind the row's avatar when the store knows them (none for an imported message).
    UserRef avatarSender(int row) const;
    MessageListModel &rows() { return m_model; }
    // Single photos, videos and GIFs show as media tiles (without it, as a box naming the kind).
    void setMediaTiles(MediaTileContext context);
    MediaTiles *mediaTiles() const { return m_tiles; }
    // The box of the row's media tile in viewport coordinates; empty without one or off screen.
    QRect mediaRect(int row) const;
    // Quick videos show as round notes (without it, as a box naming the kind).
    void setRoundNotes(RoundNoteContext context);
    RoundNotes *roundNotes() const { return m_notes; }
    // The square of the row's round note in viewport coordinates; empty without one.
    QRectF noteRect(int row) const;
    // What a press held on a note's face does (it is then no tap on the note).
    void setNoteHold(NoteHold::Hooks hooks);
    NoteHold *noteHold() const { return m_noteHold; }
    // Stickers stand free, read through `api` (animated) and `photos` (still); without it a
    // sticker message shows as a bubble.
    void setStickers(ApiClient *api, PhotoLoader *photos);
    StickerBoxes *stickers() const { return m_stickers; }
    ReactionRows &reactionRows() { return *m_reactions; }
    // The message and emoji of the reaction chip at a point of the viewport.
    std::optional<std::pair<MessagePtr, QString>> chipAt(const QPoint &viewportPos) const;
    // A right click or long press at a point: true when a chip is there (then, outside a
    // channel, chipHeld).
    bool chipMenu(const QPoint &viewportPos);
    // Text messages with a link show its preview card (LinkPreviewCards); a tap on one opens it
    // through `linkTapped`.
    void setLinkCards(LinkCardContext context);
    LinkPreviewCards *linkCards() const { return m_cards; }
    QRect linkCardRect(int row) const; // viewport coordinates; empty without a card
    QRect stickerRect(int row) const;  // viewport coordinates; empty without a sticker
    // The side panel of a forwarded or replying sticker or round note, or one of its blocks
    // (viewport coordinates; empty without it).
    enum class SideBlock { panel, forward, reply };
    QRect sideRect(int row, SideBlock block = SideBlock::panel) const;
    std::optional<QString> linkCardOpens(int row) const;

    // Bots' inline keyboards: the tiles' fill, and what a tap on a tile runs (the tile shows a
    // spinner until it completes).
    void setBotKeyboard(QColor fill, std::function<QCoro::Task<>(MessagePtr, InlineButton)> press);
    BotKeyboardPresses *keyboardPresses() const { return m_presses; }
    // The keyboard of a laid-out row (tiles in row coordinates), or none.
    const BotKeyboardLayout *keyboardOf(int row) const;
    // Files, voice messages, audio tracks and albums show as content tiles, replies with quotes.
    void setContentTiles(ContentTileContext context);
    ContentTiles *contentTiles() const { return m_content; }
    // The box of the row's reply quote in viewport coordinates; empty without one.
    QRect quoteRect(int row) const;
    // The boxes of the row's "Forwarded from" line and story quote (viewport); empty without them.
    QRect forwardRect(int row) const;
    QRect storyQuoteRect(int row) const;

    // The media a flying picture covers, by the picture's shared tag ("media-" and the message's
    // client id): its single tile, or its cell of an album's block, shows as an empty tile while
    // it is set, at once and in its place; empty for none.
    void setHiddenMedia(const QString &tag);
    const QString &hiddenMedia() const { return m_hiddenMedia; }

    // Scrolls the message with `seq` to the centre and flashes it; false when it is not loaded.
    bool jumpTo(qint64 seq);
    // To the newest message: at once from 1500 px or more away, else animated over 220 ms.
    void toBottom();
    // The "Newest messages" button is wanted more than 600 px from the newest end.
    bool wantsNewestButton() const { return distanceToEnd(601) > 600; }
    QString highlightedKey() const { return m_highlight; }
    // The selected messages (message keys): their rows are tinted and show a check mark.
    void setSelectedKeys(QSet<QString> keys);
    const QSet<QString> &selectedKeys() const { return m_selected; }

    int rowAtPoint(const QPoint &viewportPos) const { return rowAt(viewportPos); }
    // The press highlight: the row (by row key) whose bubble dims while pressed; empty for none.
    void setPressed(const QString &rowKey);
    const QString &pressedKey() const { return m_pressedKey; }
    // Whether a tap at a point of the viewport goes to a part of a bubble (a link, a tile, a chip,
    // a note, a quote, a card, a sticker, a key, "Say hi 👋", a forward line, a story quote, a side
    // panel's block) rather than to the message.
    bool takesTap(const QPoint &viewportPos) const;
    QRect bubbleRect(int row) const; // in viewport coordinates; empty for chips and rows off screen
    QImage rowImage(int row) const;  // the row painted alone at the device pixel ratio
    // The viewport's picture of `rect` with no bubble dimmed by a press: a photo's picture for its
    // flight, taken as the click lets go while the bubble still fades back from the press.
    QPixmap grabUnpressed(const QRect &rect);
    quint64 layoutCount() const;     // rows laid out since the view was made
    // What a tap at a point of the viewport would do in the message text under it.
    text::TextTap tapAt(const QPoint &viewportPos) const;
    // The text of a message row as laid out, with its top left in the row; none for other rows.
    const text::MessageText *textOf(int row, QPointF *topLeft = nullptr) const;

signals:
    // The view came within 400 px of the oldest loaded row: once per approach.
    void wantsOlder();
    // A tapped link of a message text, for the chat's link opener.
    void linkTapped(const QString &link);
    // A tapped bot command and the id of the message's sender.
    void commandTapped(qint64 senderId, const QString &command);
    // "Say hi 👋" was tapped under a lone "joined" message.
    void sayHi();
    // A reaction chip was tapped, or held (or right-clicked) outside a channel.
    void chipTapped(MessagePtr message, const QString &emoji);
    // A sticker was tapped: its set's id.
    void stickerTapped(MessagePtr message, qint64 setId);
    void chipHeld(MessagePtr message);
    // The reply quote of a message was tapped: the answered message's sequence number.
    void replyTapped(qint64 seq);
    // The "Forwarded from" line of a forwarded message, or the forward block of a sticker's or
    // round note's side panel, was tapped.
    void forwardTapped(MessagePtr message);
    // The sender's avatar beside a group message was tapped (only for senders the store knows).
    void avatarTapped(PublicUser sender);
    // The quote of the story a message replies to was tapped (never while messages are selected).
    void storyTapped(MessagePtr message);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void checkOlder();
    void act(int row, const text::TextTap &tap);
    void relayOutRow(const QString &key);
    // A part of the row animates its own size: the row is measured again each frame, with no
    // size transition of its own.
    void measureAgain(const QString &key);
    void applyRows();
    // The rows on screen whose messages leave with `messages` (by message key), and the dust of
    // those deleted in place.
    QHash<QString, RowShot> shootLeaving(const QList<MessagePtr> &messages);
    void onFrame(const QSet<QString> &keys, const QSet<QString> &resized);
    // Lets go of the media tiles of rows that left the screen and the build-ahead.
    void keepTilesNear();
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool noteEvent(QEvent *event);
    bool sideEvent(QEvent *event);
    bool tapKeyboard(int row, QPoint viewportPos);
    bool tapHead(const QMouseEvent *mouse);
    template <class Part>
    QRect partRect(int row, Part part) const;

    MessageListModel m_model;
    MessageRowDelegate *m_delegate = nullptr;
    QString m_highlight;
    QSet<QString> m_selected;
    bool m_olderAsked = false;
    bool m_olderPending = false; // rows came before the view had its size
    LeavingMessages m_leaving;
    RowTransitions m_transitions;
    QVariantAnimation m_column; // the selection column's width
    bool m_joinedHere = false;
    int m_storeCount = 0; // the chat's messages, without those leaving
    QString m_pressedKey;
    QString m_hiddenMedia;
    std::pair<QString, RowHeads::Part> m_pressedHead; // the row whose forward line or story quote is held
    bool m_sayHiPressed = false;
    int m_avatarPressRow = -1; // the row whose sender's avatar the press went down on
    QMetaObject::Connection m_photoArrivals;
    text::TextTap m_pressedTap;
    int m_pressedTapRow = -1;
    MediaTiles *m_tiles = nullptr;
    DustController *m_dust = nullptr;
    RoundNotes *m_notes = nullptr;
    QString m_noteGrab; // the row key of the note under a pressed pointer
    NoteHold *m_noteHold = nullptr;
    std::optional<std::pair<QString, SideBlock>> m_sidePress; // the side panel block pressed
    StickerBoxes *m_stickers = nullptr;
    ReactionRows *m_reactions = nullptr;
    std::optional<QPoint> m_chipPressAt;
    QTimer m_chipHold;
    int m_viewHeight = 0;
    LinkPreviewCards *m_cards = nullptr;
    BotKeyboardPresses *m_presses = nullptr;
    ContentTiles *m_content = nullptr;
    std::unique_ptr<ContentPointer> m_pointer;
};

// The row as the dust takes it; none for a row off screen or without size.
std::optional<RowShot> shootRow(MessageListView &list, int row);

} // namespace quillmar::chat
