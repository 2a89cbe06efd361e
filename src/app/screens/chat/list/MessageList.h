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
class DustController;
struct RowShot;
class BotKeyboardPresses;
struct BotKeyboardLayout;
class MediaTiles;
class ReactionRows;
class StickerBoxes;
class LinkPreviewCards;
struct LinkCardContext;
class ContentPointer;
class ContentTiles;
struct ContentTileContext;
struct MediaTileContext;
class RoundNotes;
struct RoundNoteContext;
struct MetaItem;

// One row of the list: a day chip or a message.
struct MessageRow {
    QString key; // "d:<y>-<m>-<d>", "joined" or "m:<sender>:<client id>"
    MessagePtr message; // none for a chip; an album's representative
    QString chipText;
    bool joinedAbove = false;
    bool joinedBelow = false;
    bool leaving = false;       // removed from the chat, shown while it animates away
    QList<MessagePtr> album;    // two or more: the album this row stands for, oldest first
};

// What the rows are built with besides the messages.
struct RowOptions {
    QSet<QString> leaving;   // message keys of the messages that are leaving
    bool joinedHere = false; // "You joined this channel" under the messages
    bool operator==(const RowOptions &) const = default;
};

// Keeps messages that left the chat on screen while they animate away: up to 40 that leave at
// once stay 500 ms at their old places (more vanish at once, as after a cleared history); one
// that comes back meanwhile is shown normally and stays.
class LeavingMessages {
public:
    static constexpr int maxAnimated = 40;
    // The list to show for the store's messages (oldest first); the keys that started leaving
    // now are added to `started`.
    const QList<MessagePtr> &apply(const QList<MessagePtr> &messages, QStringList *started = nullptr);
    // Their time is up: the keys still leaving go from the shown list.
    void drop(const QStringList &keys);
    QSet<QString> keys() const;
    bool empty() const { return m_leaving.isEmpty(); }
    const QList<MessagePtr> &shown() const { return m_shown; }

private:
    QHash<QString, MessagePtr> m_leaving;
    QList<MessagePtr> m_shown;
};

// "Today", "Yesterday", else "5 March" (with the year when it is not this year).
QString dayLabel(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());
// The rows for messages oldest first, with day chips and the run flags.
std::vector<MessageRow> buildRows(const QList<MessagePtr> &messages, const QDateTime &now,
                                  const RowOptions &options = {});

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int RowRole = Qt::UserRole + 2; // a const MessageRow *

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Takes the chat's messages (oldest first) and reports what changed as rows inserted,
    // removed and changed. The messages that changed (those whose record is not the one last
    // given, found from both ends) are built again with their neighbours up to the nearest place
    // where the rows part cleanly (a new day, or two messages of no run and no album), and only
    // those rows are told to the list; all rows are built again only when the times go back
    // somewhere in the chat, the day turned (the chips' labels), or the leaving set changed.
    void setMessages(const QList<MessagePtr> &messages, const QDateTime &now = QDateTime::currentDateTime(),
                     const RowOptions &options = {});
    // How often setMessages built every row (the first time, and the cases above).
    quint64 fullBuilds() const { return m_fullBuilds; }
    const MessageRow &row(int index) const { return m_rows[std::size_t(index)]; }
    // Tells the list that a row's layout changed though its record did not.
    void touch(int index) { emit dataChanged(this->index(index), this->index(index)); }
    int rowOfKey(const QString &key) const;
    int rowOfSeq(qint64 seq) const;

private:
    // Puts `next` in place of `count` rows from `first`, telling the list only what differs: rows
    // of the same key at both ends stay (reported changed when their record or flags did).
    void replaceRows(int first, int count, std::vector<MessageRow> next);
    // Applies a change to the rows it concerns; false when it cannot (then all rows are built).
    bool applyChange(const QList<MessagePtr> &messages, const QDateTime &now, const RowOptions &options);
    // The row where the rows of the messages from `index` on begin (a day chip when one stands
    // before that message); -1 when `index` falls inside an album row.
    int rowStartOf(qsizetype index) const;

    std::vector<MessageRow> m_rows;
    QList<MessagePtr> m_last;
    RowOptions m_lastOptions;
    QDate m_builtOn;        // the local day the chips' labels were made on
    bool m_ordered = false; // the times of m_last never go back
    quint64 m_fullBuilds = 0;
    mutable QHash<QString, int> m_keyIndex; // built on demand; kept across changes near the end
};

class MessageListView : public ui::ListView {
    Q_OBJECT
public:
    struct Inputs {
        qint64 myId = 0;
        std::function<Ticks(const ChatMessage &)> ticks;   // the delivery state of an own message
        std::function<QString(const ChatMessage &)> name;  // the sender's name in groups
        std::function<MessagePtr(qint64 seq)> repliedTo;   // the replied-to message, when loaded
        std::function<bool(qint64 userId)> isBot;          // a user the store knows as a bot
        ApiClient *emojiClient = nullptr;                  // where custom emoji pictures come from
        std::function<QString(const ChatMessage &)> serviceText; // a service message's line
        std::function<void(qint64 seq)> viewed; // a channel post was built for the screen
        std::function<QString(qint64 userId)> userName; // a user's name, never "You" (whose story)
    };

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
    // The shown messages, with those leaving (oldest first).
    const QList<MessagePtr> &shownMessages() const { return m_leaving.shown(); }
    // Where the "Say hi 👋" button of a row stands in the viewport; empty when the row has none.
    QRect sayHiRect(int row) const;
    // Where the sender's avatar stands in the viewport; empty when the row shows none.
    QRect avatarRect(int row) const;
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
    // The quote of the story a message replies to was tapped (never while messages are selected).
    void storyTapped(MessagePtr message);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Delegate;
    void checkOlder();
    void act(int row, const text::TextTap &tap);
    void relayOutRow(const QString &key);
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
    Delegate *m_delegate = nullptr;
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
