#pragma once
// The screen of one chat: a header with the chat's title, the message list and the composer bar
// with its sending state (ChatSending); files dropped on the screen go to the review. The screen reads the chat and its messages from the store as they change; it primes the
// chat's cached messages and holds its page's slide-in until they are in (220 ms at most), keeps
// the unsent text as the chat's draft, loads the newest messages once the page stands still, and closes
// when the chat it showed is gone from the store. The desktop pane and the chat stepping read its
// chat id.

#include "screens/chat/composer/Composer.h"
#include "models/ChatMessage.h"
#include "ui/Route.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillmar::ui {
class IconButton;
}

namespace quillmar {

class ChatRoom;
class Services;
class NowPlayingBar;

namespace chat {
class BotChat;
class ChatSending;
class Composer;
class DustController;
class DustField;
class ListTouch;
class PinnedBar;
struct PinnedShown;
class HeldReactions;
class JoinMute;
class JoinRequestsBar;
class ChatHeaderActions;
class ChatHeaderBar;
class HeaderFace;
class ChatKeys;
class QuickReactionTaps;
class MessageActions;
class MessageSelection;
class MessageListView;
class ReplacementBar;
class ReplyKeyboardView;
struct ReplyKeyboard;
}

class ChatScreen : public QWidget {
    Q_OBJECT
public:
    ChatScreen(Services &services, qint64 chatId, QWidget *parent = nullptr,
               std::optional<qint64> openAtSeq = std::nullopt, QString botStart = {});
    ~ChatScreen() override;

    qint64 chatId() const { return m_chatId; }
    // A new screen for the same chat, with the same place to open at and bot start.
    ChatScreen *fresh() const;

    chat::MessageListView &list() const { return *m_list; }
    chat::Composer &composer() const { return *m_composer; }
    chat::ChatSending &sending() const { return *m_sending; }
    chat::MessageActions &actions() const { return *m_actions; }
    chat::MessageSelection &selection() const { return *m_selection; }
    // The quick reactions under the one picked message.
    chat::HeldReactions &heldReactions() const { return *m_heldReactions; }
    // The bot side of the chat: commands, inline queries, keys and buttons.
    chat::BotChat &bots() const { return *m_bots; }
    // The header's actions and the chat menu, the desktop keys, and the clicks that react.
    chat::ChatHeaderActions &header() const { return *m_header; }
    chat::ChatHeaderBar &headerBar() const { return *m_headerBar; }
    chat::ChatKeys &keys() const { return *m_chatKeys; }
    chat::QuickReactionTaps &taps() const { return *m_taps; }
    // Taps, holds and drags of a finger on the list.
    chat::ListTouch &touch() const { return *m_touch; }
    // The bar of the chat's pinned messages, and the taps on it so far.
    chat::PinnedBar &pinnedBar() const { return *m_pinned; }
    // Beside the desktop's chat list, whose column already shows what plays, the chat keeps no
    // now-playing bar of its own.
    void dropNowPlayingBar();
    int pinIndex() const { return m_pinIndex; }
    // The message menu for `message` (at a window point when a tap opened it).
    void openActions(MessagePtr message, std::optional<QPointF> windowAt = std::nullopt);
    // The message a row of the list shows at a point of the list's viewport (an album's
    // representative), or none on a chip, a leaving row or empty space.
    MessagePtr messageAt(QPoint viewportPos) const;
    // The album the message's row shows, oldest first, or the message alone.
    QList<MessagePtr> albumOf(const MessagePtr &message) const;
    QWidget &newestButton() const;
    // The header's back arrow, shown when the page can go back.
    QWidget &backButton() const;
    // Gives the keys to the composer's field, unless another field of the chat holds them.
    void focusComposer();
    // The bar shown in the composer's place (hidden while the composer shows) and the reply
    // keyboard under them (hidden while there is none to show).
    chat::ReplacementBar &bottomBar() const { return *m_bar; }
    chat::ReplyKeyboardView &replyKeys() const { return *m_keys; }
    // Joining and muting (the bar's, and the header menu's "Mute notifications": joinMute().mute()).
    chat::JoinMute &joinMute() const { return *m_joinMute; }
    // The user joined the channel from this screen; it stays set while the screen lives.
    bool joinedHere() const;
    chat::JoinRequestsBar &requestsBar() const { return *m_requests; }
    // Removed messages crumble into dust on the layer over the list.
    chat::DustController &dust() const { return *m_dust; }
    chat::DustField &dustField() const { return *m_dustField; }
    QString title() const { return m_title; }
    // The header's second line.
    QString subtitle() const { return m_subtitle; }
    // The keyboard a known bot left for the user to answer with, from the newest 200 messages.
    std::optional<chat::ReplyKeyboard> replyKeyboard() const;
    // The centred text of a chat without messages; empty while there are messages or none loaded.
    QString emptyText() const;
    bool primed() const { return m_primed; }
    bool loaded() const { return m_loaded; }
    // The jumps under way.
    int jumping() const { return m_jumping; }
    // The page's own swipe-back: from anywhere on the chat, by touch, with its own ending.
    static ui::SwipeBackRule swipeBackRule();

public slots:
    // The header's overflow menu; its entries by the chat's kind.
    void openMenu();
    QStringList menuEntries() const;
    // A bot command tapped in a message, with the id of the bot that sent it: sent to the chat
    // (in groups and channels addressed to that bot), then the list goes to its end.
    void tapCommand(qint64 botId, const QString &command);
    // Brings the message with `seq` into view, loading older pages (40 at most) until it is in
    // memory, and flashes it; "Couldn't find that message" when it is not to be had.
    void jumpTo(qint64 seq);

signals:
    void primedChanged();
    // A media tile was tapped: the gallery opens at this message.
    void galleryAsked(MessagePtr message);
    void loadedChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshMessages();
    void goBack();
    int titleLeft() const;
    int titleRight() const;
    void layOutHeader();
    void placeNewest(); // the "Newest messages" button at the list's lower right
    void afterSlide();
    void holdEntrance();
    void saveDraft();
    void snack(const QString &text);
    // The composer or the bar in its place, and the reply keyboard, for the chat as it is now.
    void refreshBars();
    std::optional<chat::PinnedShown> shownPin() const;
    void refreshPinned();
    void tapPinned();
    void unpinShown();
    void actOnBar();
    void pressReplyKey(const QJsonObject &key);
    // Sends "/start" with the pending start parameter, which it clears.
    void startBot();

    Services &m_services;
    qint64 m_chatId;
    std::shared_ptr<ChatRoom> m_room; // the chat's room, held while the screen lives
    std::optional<qint64> m_openAtSeq;
    QString m_botStart;
    QWidget *m_backdrop = nullptr;
    chat::MessageListView *m_list = nullptr;
    chat::Composer *m_composer = nullptr;
    chat::ChatSending *m_sending = nullptr;
    chat::ReplacementBar *m_bar = nullptr;
    chat::ReplyKeyboardView *m_keys = nullptr;
    chat::BotChat *m_bots = nullptr;
    MessagePtr m_keyboardMessage; // the message whose keyboard is shown
    bool m_keyboardOneTime = false;
    QString m_usedKeyboard; // the message key of a one-time keyboard that was used
    chat::MessageActions *m_actions = nullptr;
    chat::JoinMute *m_joinMute = nullptr;
    chat::JoinRequestsBar *m_requests = nullptr;
    chat::PinnedBar *m_pinned = nullptr;
    NowPlayingBar *m_nowPlaying = nullptr;
    int m_pinIndex = 0; // taps on the pinned bar
    chat::DustController *m_dust = nullptr;
    chat::DustField *m_dustField = nullptr;
    chat::MessageSelection *m_selection = nullptr;
    chat::HeldReactions *m_heldReactions = nullptr;
    chat::ChatHeaderActions *m_header = nullptr;
    chat::ChatHeaderBar *m_headerBar = nullptr;
    chat::HeaderFace *m_face = nullptr;
    chat::ChatKeys *m_chatKeys = nullptr;
    chat::QuickReactionTaps *m_taps = nullptr;
    chat::ListTouch *m_touch = nullptr;
    ui::IconButton *m_back = nullptr;
    ui::IconButton *m_menuButton = nullptr;
    ui::IconButton *m_newest = nullptr; // "Newest messages", more than 600 px from the end
    QString m_title;
    QString m_subtitle;
    bool m_subtitlePrimary = false;
    bool m_hadChat = false;
    bool m_primed = false;
    bool m_held = false;
    bool m_jumped = false;
    bool m_closing = false;
    bool m_shown = false;
    bool m_slid = false;
    bool m_loaded = false;
    int m_jumping = 0;
};

} // namespace quillmar
