#pragma once
// What the home offers for its selected chats and in its more menu: which buttons and rows show
// for the chats selected, and the many-chat flows (mute, leave) with the notice each ends with.

#include "models/Chat.h"
#include "models/ChatFolder.h"
#include "screens/home/TabMenu.h"
#include "ui/Menu.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace quillmar {
class ChatSelection;
class ChatStore;
} // namespace quillmar

namespace quillmar::home {

// The selected chats of the store's listed chats, in the list's order.
QList<ChatPtr> selectedChats(const ChatStore &store, const ChatSelection &selection);

// What the selected chats have in common; a test of "every chat" is false for no chats.
struct SelectionFacts {
    bool anyUnread = false;
    bool allMuted = false;
    bool allMulti = false;
    bool allPeople = false;
    bool noNotes = true;
    bool allStarred = false;
    bool allPinned = false;
    bool anyNotNotes = false;
};
SelectionFacts selectionFacts(const QList<ChatPtr> &chats, qint64 nowMs);

// The selection bar's buttons left to right, by tooltip ("Pin to the top", "Mute", "Archive",
// "Leave", "Delete", "More"); the values are "pin", "mute", "archive", "leave", "delete", "more".
struct SelectionButton {
    QString value;
    QString tooltip;
    QString icon;
};
QList<SelectionButton> selectionButtons(const QList<ChatPtr> &chats, qint64 nowMs);
// The selection's three-dot menu: read or unread, favourites, select all; then one row per folder.
std::vector<ui::MenuItem> selectionMenu(const QList<ChatPtr> &chats, const QList<ChatFolder> &folders, qint64 nowMs);

// The more menu: new group, new channel, join with a link; contacts, invite friends, arrange tabs
// and, when some listed chat is unread, mark all as read; night mode.
std::vector<ui::MenuItem> moreMenu(const ChatStore &store, bool dark);
// Whether a listed chat counts for "Mark all as read".
bool unreadForMenu(const Chat &chat);

// Mutes or unmutes the chats one after the other, calling the store only for chats whose state
// differs; answers the notice ("Muted 3 chats", "Couldn't change 1 of 3 chats. Check your
// connection.").
QCoro::Task<QString> muteMany(ChatStore &store, QList<ChatPtr> chats, bool muted, qint64 nowMs);

// "«A», «B», «C» and 2 more".
QString leaveNames(const QList<ChatPtr> &chats);
// The question's title: "Leave this chat?" or "Leave 5 chats?".
QString leaveTitle(int count);
// Leaves the chats one after the other; answers the notice ("Left 2 chats", "Couldn't leave «A»:
// gone; «B»: no connection").
QCoro::Task<QString> leaveMany(ChatStore &store, QList<ChatPtr> chats);

// "1 chat", otherwise the number and " chats" (also for 0).
QString manyChats(qsizetype count);

// What a held tab's menu is built from: its chats (muted ones, the others, the unread ones: a chat
// only marked unread is not) and the tab's options.
struct TabFacts {
    bool folderTab = false;
    QList<qint64> muted, unmuted, unread;
    bool onlyUnread = false;
    bool unreadFirst = false;
    bool isDefault = false;
};
TabFacts tabFacts(const QList<ChatPtr> &chats, qint64 nowMs);
// The held tab's menu: reorder and edit; unmute, mute and read; the filter, the order and the
// default tab; deleting a folder.
TabMenuGroups tabMenuGroups(const TabFacts &facts);

// Asks for how long to mute «label»: the hours (0: always), or none when dismissed.
QCoro::Task<std::optional<int>> askMuteHours(QWidget *context, QString label);

// The question before a folder is deleted.
QCoro::Task<bool> askDeleteFolder(QWidget *context, QString name);

} // namespace quillmar::home
