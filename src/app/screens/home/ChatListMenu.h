#pragma once
// The right-click menu of a chat in the chat list: open, pin, mute, mark read or unread, archive,
// favourites, folders, clear, delete and leave, built from the chat's state at the click. Actions
// that cannot be undone ask first; mute, clear, leave and the folder actions report their outcome
// in a bar message of 4 seconds, shown by the app's notice host.
//
// `connectChatList` gives a chat list what it needs in every place that shows one (the home's
// tabs, the desktop shell's column, the archived chats): the service's photos, and what its
// presses do: open a chat, this menu with the store's actions, the archived chats and an
// unavailable chat.

#include "ui/Menu.h"
#include "models/Chat.h"
#include "models/ChatFolder.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace quillmar {
class ChatStore;
class Services;
} // namespace quillmar

namespace quillmar::home {

class ChatListView;


// What the menu calls for the actions it does not carry out itself. The chat tidying flows report
// on their own; the store operations are awaited and reported here.
struct ChatMenuActions {
    std::function<void(qint64 chatId)> openChat; // shows the chat in the desktop's pane
    std::function<void(QList<ChatPtr> chats, bool on)> pinChats;
    std::function<void(QList<ChatPtr> chats, bool on)> archiveChats;
    std::function<void(QList<ChatPtr> chats, bool on)> starChats;
    std::function<void(QList<ChatPtr> chats)> deleteChatsFlow;
    // The store operations this menu awaits.
    std::function<QCoro::Task<>(qint64 chatId, bool on)> mute;
    std::function<QCoro::Task<>(qint64 chatId)> clearHistory;
    std::function<QCoro::Task<>(qint64 chatId)> leaveGroup;
    std::function<QCoro::Task<>(qint64 folderId, qint64 chatId)> addToFolder;
    std::function<QCoro::Task<>(qint64 folderId, qint64 chatId)> removeFromFolder;
    // A bar message of 4 seconds; by default through the app's notice host.
    std::function<void(const QString &text)> bar;
};

// The menu's entries for the chat and the folders as they are now.
ui::ContextGroups chatMenuGroups(const Chat &chat, const QList<ChatFolder> &folders);

// Shows the menu at `windowPos` over the window of `context` and carries out the pick.
QCoro::Task<> chatRightClick(QWidget *context, ChatPtr chat, QPoint windowPos, ChatStore *store,
                             ChatMenuActions actions);

// The menu's actions carried out through the store of `services`; chats open with `openChat`
// (widgets/Opening.h) from `context`.
ChatMenuActions storeMenuActions(Services &services, QWidget *context);

// Sets what the list's presses do: a chat opens (in the desktop's pane, else as a page), a right
// click shows this menu, the archived row opens the archived chats and an unavailable tile its
// screen (both through `openCompact`).
void connectChatList(ChatListView &list, Services &services);

} // namespace quillmar::home
