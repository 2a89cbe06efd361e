#pragma once
// The list from which the user picks a chat: one view for every chat-list page (each filter tab,
// the desktop shell's column, the archived chats). Given a kind tab or a folder and whether it
// shows archived chats, it lists the store's chats with their previews, times, ticks and badges,
// a row leading to the tab's archived chats, the chats the service made unavailable, a bar while
// only unread chats are shown, and the empty states.
//
// The list is virtualised (ui::ListView over a model of row keys). It follows the store's change
// signals one chat at a time: a chat whose place changed is moved (found and placed by binary
// search on the store's order key), a chat whose record changed, or who types in it, repaints its
// one row; nothing is sorted and the other rows keep their measured heights. The list keeps ids,
// not copies: its folder is read from the store by id.

#include "models/Chat.h"
#include "models/ChatFolder.h"
#include "models/Story.h"
#include "models/UnavailableChat.h"
#include "state/MessageLabels.h"
#include "util/ListTime.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace quillmar {
class ChatStore;
class PhotoLoader;
class ChatSelection;
class HomeTabs;
} // namespace quillmar

namespace quillmar::ui {
class ListView;
}

namespace quillmar::home {

class ChatListModel;
struct ListKey;
class TileCaches;
class UnreadOnlyBar;
class EmptyState;

// The non-archived chats on a tab, in the store's order. A folder key whose folder is gone gives
// none.
QList<ChatPtr> chatsOnTab(const ChatStore &store, const QString &tabKey, const QList<ChatFolder> &folders);

// What one chat tile shows, worked out from the store at the moment of asking; the tile paints
// exactly this.
struct ChatTileLook {
    enum class Preview { body, typing, draft, picture };
    enum class Badge { none, count, dot, pin };
    enum class Background { none, selected, open, pinned };

    QString name;
    QString kindIcon; // "campaign" or "group" on the all-chats and folder tabs
    bool verified = false;
    bool botMark = false;
    bool mutedMark = false;
    bool star = false;
    bool lit = false;
    QString time; // empty without a last message
    std::optional<Ticks> ticks;
    Preview preview = Preview::body;
    QString sender; // "Ann: " in groups
    QString text;   // the preview text after any "Draft: " and sender prefix
    bool italic = false;
    bool video = false; // the picture preview carries a play mark
    QString pictureAddress; // the picture preview's media address, or a message being sent's file
    Badge badge = Badge::none;
    QString badgeText;
    bool badgeMuted = false;
    Background background = Background::none;
    bool selected = false;
    bool online = false;
    bool divider = true;

    bool operator==(const ChatTileLook &) const = default;
};

struct ArchivedRowLook {
    QString subtitle;
    QString pill;
    bool pillLit = false;
};

class ChatListView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool archived = false;
        bool bare = false;
        std::optional<QString> type; // "user", "channel", "group", "bot"; none for all chats
        std::optional<qint64> folderId; // the store's folder of this id; a folder that is gone lists none
        QString emptyText;
    };

    // `settings` and `selection` may be null: both per-tab options are then off, and there is no
    // long press and no selection look.
    ChatListView(ChatStore &store, HomeTabs *settings, ChatSelection *selection, Options options,
                 QWidget *parent = nullptr);
    ~ChatListView() override;

    // Whether a chat belongs to a kind tab (none: the all-chats tab).
    static bool onTab(const Chat &chat, const std::optional<QString> &type);

    const Options &options() const { return m_options; }
    QString tabKey() const;

    // The chat the desktop pane shows (none: no pane or nothing open); repaints the two rows.
    void setPaneChat(std::optional<qint64> chatId);
    std::optional<qint64> paneChat() const { return m_paneChat; }

    // ---- what the view asks of its host --------------------------------------------------------
    // Until the store offers them: who is typing ("typing…", "Ann is typing…") and the draft.
    std::function<std::optional<QString>(qint64 chatId)> typingTextOf;
    std::function<QString(qint64 chatId)> draftOf;
    // A loaded picture for an address, or a null pixmap (the letters stay).
    std::function<QPixmap(const QString &address)> photoFor;

    // ---- what the view shows ------------------------------------------------------------------
    ui::ListView *listView() const { return m_list; }
    // One key per list row: "archived", the chat id, "gone-" + id, "suggested".
    QStringList rowKeys() const;
    // The list row of a chat, or -1.
    int rowOfChat(qint64 chatId) const;
    ChatTileLook tileLook(qint64 chatId) const;
    ArchivedRowLook archivedLook() const;
    bool showsUnreadOnlyBar() const;
    QWidget *unreadOnlyBar() const;
    // The empty state's text when it is shown, else none.
    std::optional<QString> emptyShown() const;
    QString emptyIcon() const;
    // The chats listed, in order.
    const QList<ChatPtr> &mainChats() const { return m_main; }

    // How far the badge of a chat has grown in after it last switched (1: in place). A badge
    // switches with a scale of 180 ms on a linear curve when the list has painted it before.
    double badgeScale(qint64 chatId) const;

    // Reads the whole list from the store again (it follows changes on its own).
    void rebuild();

    // The rows' kept texts and pictures (the rows near the screen only).
    const TileCaches &tiles() const { return *m_tiles; }

    // The suggested channels' strip, in the coordinates of its row: "Hide" and each card.
    QRectF suggestedHideRect(const QRect &row) const;
    QRectF suggestionRect(const QRect &row, int index) const;
    // Scrolls the strip sideways by `dx` (kept within its cards).
    void scrollSuggested(double dx);
    double suggestedScroll() const { return m_suggestedScroll; }
    // The row of the strip, or -1.
    int suggestedRow() const;

Q_SIGNALS:
    // A row kept no longer held the picture of this address: its decoded copy may go.
    void photoReleased(const QString &address);
    // A chat row was pressed while nothing is selected.
    void chatOpened(qint64 chatId);
    // The archived row was pressed: the archived chats of this tab (its type and folder).
    void archivedOpened(std::optional<QString> type, std::optional<ChatFolder> folder);
    void unavailableOpened(const UnavailableChat &chat);
    // A right click on a chat row while nothing is selected (window coordinates of the pointer).
    void chatRightClicked(const ChatPtr &chat, QPoint windowPos);
    // A suggested channel's card was pressed.
    void suggestedOpened(qint64 channelId);
    // A click on the story ring of a row's avatar while nothing is selected.
    void storyOpened(const StoryGroup &group);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ChatTileDelegate;
    bool here(const Chat &chat) const;
    std::optional<ChatFolder> folder() const;
    ListKey listKey(const Chat &chat) const;
    // Whether the chat is a row of the list now (the list's tab, folder and filter).
    bool wanted(const Chat &chat) const;
    // Follows one chat: in, out, moved or repainted.
    void follow(qint64 chatId, bool repaint);
    void followArchived(const ChatPtr &chat);
    void archivedChanged();
    void repaintChat(qint64 chatId);
    // Repaints the preview line of the chat's row, where typing shows (the whole row when the
    // ticks of the own last message come and go with it).
    void repaintPreview(qint64 chatId);
    // The unavailable chats or the suggested channels changed: rebuilt (both lists are short).
    void checkExtras();
    int chatRowBase() const;
    void activate(int row);
    // Paints what of the tile lies in `exposed` (all of it when that is null).
    void paintTile(QPainter &painter, const QRect &rect, qint64 chatId, bool hovered, bool pressed,
                   const QRect &exposed = {}) const;
    void paintArchived(QPainter &painter, const QRect &rect) const;
    void paintUnavailable(QPainter &painter, const QRect &rect, qint64 id) const;
    void paintSuggested(QPainter &painter, const QRect &rect) const;
    QString rowKeyAt(int row) const;
    // Story rings (ChatListRings.cpp): the clock held while a listed row's ring turns, and a
    // click on a ring.
    void followRings();
    bool openedRing(int row);
    QPoint m_pressAt;
    bool m_ringsTurn = false;

    ChatStore &m_store;
    QPointer<HomeTabs> m_settings;
    QPointer<ChatSelection> m_selection;
    Options m_options;
    std::optional<qint64> m_paneChat;

    QList<ChatPtr> m_main;
    QSet<qint64> m_listed; // the store's listed chats (the non-archived lists follow them)
    QSet<qint64> m_folderChats;
    bool m_unreadFirst = false;
    bool m_toldInStep = false; // a change signal came since the last changed()
    QList<ChatPtr> m_archivedRow;
    QList<UnavailableChat> m_unavailable;
    bool m_suggested = false;
    double m_suggestedScroll = 0; // how far the strip of suggested channels is scrolled sideways
    bool m_unreadOnly = false;

    ChatListModel *m_model = nullptr;
    ui::ListView *m_list = nullptr;
    UnreadOnlyBar *m_bar = nullptr;
    EmptyState *m_empty = nullptr;
    int m_pressRow = -1;
    bool m_longPressed = false;
    QTimer *m_longPress = nullptr;
    // The badge each chat was last painted with, and when a switch began (ms of m_clock).
    mutable QHash<qint64, std::pair<int, QString>> m_paintedBadge;
    mutable QHash<qint64, qint64> m_badgeSwitch;
    QTimer *m_badgeTick = nullptr;
    QElapsedTimer m_clock;
    mutable ListTimes m_times; // the rows' time labels
    std::unique_ptr<TileCaches> m_tiles;
};

// Lets the chat list paint the service's photos: each tile asks `photos` for its avatar's
// picture (and its message preview's, read from disk for a message being sent) at the avatar's
// size, and the list repaints its visible rows when a picture arrives. Painting only reads what
// is loaded.
void showListPhotos(ChatListView &list, PhotoLoader &photos);

} // namespace quillmar::home
