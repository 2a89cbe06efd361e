/*
 * Builds the menu for a right-clicked chat, carries out the entry picked from it, and wires the
 * chat list's signals to the screens they open. A right click reaches chatRightClick through
 * connectChatList, with the actions made by storeMenuActions; it shows the groups from
 * chatMenuGroups and branches on the id of the chosen item. Actions that return a task run through
 * reported, which turns the outcome into a notice, while the others are plain calls. Widgets are
 * held in a QPointer and looked at again after a menu or question closes, since they can be
 * destroyed while it is open.
 */
#include "screens/home/ChatListMenu.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "screens/home/ArchivedChatsScreen.h"
#include "screens/chat/ChatTidy.h"
#include "screens/groups/UnavailableChatScreen.h"
#include "screens/home/ChatListView.h"
#include "screens/stories/StoryViewerScreen.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatStore.h"
#include "ui/Dialog.h"
#include "ui/Navigator.h"
#include "util/Detached.h"
#include "util/Log.h"
#include "screens/groups/ChannelPreviewScreen.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QPointer>
#include <QSet>

namespace quillmar::home {


namespace {
// The one label that goes with each detached start below.
const QString kPlace = QStringLiteral("chat list");
} // namespace

// The ids are matched as literal strings in chatRightClick, so an id changed here has to change
// there too; one without a branch would close the menu and do nothing. Labels name the change an
// entry makes, not the present state: a pinned chat offers "Unpin".
ui::ContextGroups chatMenuGroups(const Chat &chat, const QList<ChatFolder> &folders)
{
    const bool notes = chat.notes;
    const bool muted = chat.muted();
    QList<ui::ContextItem> first, second, third;
    first.append({QStringLiteral("open"), QStringLiteral("open_in_new"), QStringLiteral("Open")});
    first.append({QStringLiteral("pin"), QStringLiteral("push_pin"),
                  chat.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin to the top")});
    if (!notes)
        first.append({QStringLiteral("mute"),
                      muted ? QStringLiteral("notifications_active") : QStringLiteral("notifications_off"),
                      muted ? QStringLiteral("Unmute") : QStringLiteral("Mute")});
    // A manual mark counts as unread even when the count is 0, so such a chat offers "Mark as
    // read". A notes chat can be marked read here but is never offered the opposite.
    if (chat.unreadCount > 0 || chat.markedUnread)
        first.append({QStringLiteral("read"), QStringLiteral("mark_chat_read"), QStringLiteral("Mark as read")});
    else if (!notes)
        first.append({QStringLiteral("unread"), QStringLiteral("mark_chat_unread"), QStringLiteral("Mark as unread")});

    if (!notes) {
        second.append({QStringLiteral("archive"), chat.archived ? QStringLiteral("unarchive") : QStringLiteral("archive"),
                       chat.archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive")});
        second.append({QStringLiteral("star"), chat.starred ? QStringLiteral("star") : QStringLiteral("star_border"),
                       chat.starred ? QStringLiteral("Remove from favourites") : QStringLiteral("Add to favourites")});
    }
    // Removals are gathered apart and appended after the loop, so that all the "Add to" entries
    // come before the "Remove from" ones, whatever the order of the folders.
    QList<ui::ContextItem> removals;
    for (const ChatFolder &folder : folders) {
        const QString id = QString::number(folder.id);
        if (folder.chatIds.contains(chat.id))
            removals.append({QStringLiteral("unfolder-") + id, QStringLiteral("folder_off"),
                             QStringLiteral("Remove from \u00AB") + folder.name + QStringLiteral("\u00BB")});
        else
            second.append({QStringLiteral("folder-") + id, QStringLiteral("folder"),
                           QStringLiteral("Add to \u00AB") + folder.name + QStringLiteral("\u00BB")});
    }
    second.append(removals);

    if (chat.type == QLatin1String("private") && !notes) {
        third.append({QStringLiteral("clear"), QStringLiteral("cleaning_services"), QStringLiteral("Clear history")});
        third.append({QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("Delete chat"), true});
    }
    if (chat.isGroup() || chat.isChannel())
        third.append({QStringLiteral("leave"), QStringLiteral("logout"),
                      chat.isChannel() ? QStringLiteral("Leave channel") : QStringLiteral("Leave group"), true});
    // The second group is empty for a notes chat when there are no folders, and the third for a
    // notes chat that is neither group nor channel, so whatever shows the groups has to cope with
    // empty ones.
    return {first, second, third};
}

namespace {

// Awaits the action and shows `success`, or what went wrong.
QCoro::Task<> reported(std::function<QCoro::Task<>()> action, QString success, std::function<void(const QString &)> bar)
{
    // The notice is sent after the try block, so one call serves success and both kinds of
    // failure. The parameters are taken by value because they must live in the coroutine's frame
    // while the action is awaited.
    QString message;
    try {
        // An action that was never set lands in the general handler below, so the user gets a
        // failure notice instead of silence.
        if (!action)
            throw std::runtime_error("this action is not available here");
        co_await action();
        message = success;
    } catch (const ApiException &error) {
        message = failureText(error, QStringLiteral("do that"));
    } catch (const std::exception &) {
        message = unreachedFailureText(QStringLiteral("do that"));
    }
    if (bar)
        bar(message);
}

// Rebuilds each folder's item id and compares it whole: with the prefix "folder-", the answer
// "folder-7" finds the folder with id 7. The result points into `folders`, so that list must
// outlive its use; it is null when nothing matches.
const ChatFolder *folderFor(const QList<ChatFolder> &folders, const QString &prefix, const QString &answer)
{
    for (const ChatFolder &folder : folders)
        if (prefix + QString::number(folder.id) == answer)
            return &folder;
    return nullptr;
}

} // namespace

QCoro::Task<> chatRightClick(QWidget *context, ChatPtr chat, QPoint windowPos, ChatStore *store,
                             ChatMenuActions actions)
{
    // A null chat ends here, before anything is shown. A null store is allowed: the menu then has
    // no folder entries, and the read and unread entries do nothing.
    if (!chat)
        co_return;
    QPointer<QWidget> view(context);
    // Everything is read at the click; the actions toggle the state the chat had then.
    const Chat was = *chat;
    // This local list stays unchanged while the menu is open, so an answer is looked up among the
    // same folders the menu was built from.
    const QList<ChatFolder> folders = store ? store->folders() : QList<ChatFolder>();
    // Filled in before the menu opens, as the branches below hand it to reported. The messenger is
    // looked up when a notice is due, not now, and the text is dropped if the widget has gone by
    // then or no messenger is found.
    if (!actions.bar)
        actions.bar = [view](const QString &text) {
            if (widgets::TopNoticeMessenger *host = view ? widgets::TopNoticeMessenger::maybeOf(view) : nullptr) {
                widgets::NoticeRequest request;
                request.text = text;
                host->showNotice(std::move(request));
            }
        };
    const QString name = was.displayName();
    const qint64 id = was.id;

    ui::ContextGroups groups = chatMenuGroups(was, folders);
    const std::optional<QString> answer = co_await ui::showContextMenu(context, std::move(groups), windowPos);
    if (!answer || !view)
        co_return;
    const QString &a = *answer;
    if (a == QLatin1String("open")) {
        if (actions.openChat)
            actions.openChat(id);
    } else if (a == QLatin1String("pin")) {
        // The wanted state comes from the snapshot, so it agrees with the label that was clicked:
        // "Pin to the top" asks for pinned even if the chat became pinned while the menu was open.
        if (actions.pinChats)
            actions.pinChats({chat}, !was.pinned);
    } else if (a == QLatin1String("mute")) {
        const bool on = !was.muted();
        std::function<QCoro::Task<>()> job;
        // With no mute action the job stays empty and reported announces a failure. The plain
        // actions, such as opening or pinning, are skipped silently when unset.
        if (auto mute = actions.mute)
            job = [mute, id, on] { return mute(id, on); };
        const QString done = on ? QStringLiteral("Muted") : QStringLiteral("Unmuted");
        co_await reported(job, done, actions.bar);
    } else if (a == QLatin1String("read")) {
        if (store)
            store->room(id)->markRead();
    } else if (a == QLatin1String("unread")) {
        if (store) {
            try {
                // A failure here is only logged; unlike the other awaited actions, this one shows
                // no notice.
                co_await store->room(id)->setMarkedUnread(true);
            } catch (const std::exception &error) {
                qDebug().noquote() << "QUILLMAR NOTE chat list: not marked unread:" << error.what();
            }
        }
    } else if (a == QLatin1String("archive")) {
        if (actions.archiveChats)
            actions.archiveChats({chat}, !was.archived);
    } else if (a == QLatin1String("star")) {
        if (actions.starChats)
            actions.starChats({chat}, !was.starred);
    } else if (a == QLatin1String("clear")) {
        const QString text = QStringLiteral("The messages in this chat are removed from your copy, on all your "
                                            "devices. ") +
                             name + QStringLiteral(" keeps theirs.");
        // `context` can still be used here because `view` was checked after the menu closed and
        // nothing has been awaited since. The question is another wait, hence the second check of
        // `view` after it.
        const bool sure = co_await askSure(context, QStringLiteral("Clear history?"), text, QStringLiteral("Clear history"));
        if (!sure || !view)
            co_return;
        std::function<QCoro::Task<>()> job;
        if (auto clear = actions.clearHistory)
            job = [clear, id] { return clear(id); };
        const QString done = QStringLiteral("History cleared");
        co_await reported(job, done, actions.bar);
    } else if (a == QLatin1String("delete")) {
        // No question is asked in this branch, unlike for clearing and leaving; the chat goes
        // straight to the flow.
        if (actions.deleteChatsFlow)
            actions.deleteChatsFlow({chat});
    } else if (a == QLatin1String("leave")) {
        const QString title = was.isChannel() ? QStringLiteral("Leave this channel?") : QStringLiteral("Leave this group?");
        const QString text = QStringLiteral("\u00AB") + name + QStringLiteral("\u00BB\n\nYou won't get its messages any more.");
        const bool sure = co_await askSure(context, title, text, QStringLiteral("Leave"));
        if (!sure || !view)
            co_return;
        std::function<QCoro::Task<>()> job;
        if (auto leave = actions.leaveGroup)
            job = [leave, id] { return leave(id); };
        const QString done = QStringLiteral("You left \u00AB") + name + QStringLiteral("\u00BB");
        co_await reported(job, done, actions.bar);
    } else if (a.startsWith(QLatin1String("folder-"))) {
        // "unfolder-7" does not begin with "folder-", so the two prefix tests cannot take each
        // other's answers.
        if (const ChatFolder *folder = folderFor(folders, QStringLiteral("folder-"), a)) {
            const qint64 folderId = folder->id;
            std::function<QCoro::Task<>()> job;
            if (auto add = actions.addToFolder)
                job = [add, folderId, id] { return add(folderId, id); };
            const QString done = QStringLiteral("Added to \u00AB") + folder->name + QStringLiteral("\u00BB");
            co_await reported(job, done, actions.bar);
        }
    } else if (a.startsWith(QLatin1String("unfolder-"))) {
        if (const ChatFolder *folder = folderFor(folders, QStringLiteral("unfolder-"), a)) {
            const qint64 folderId = folder->id;
            std::function<QCoro::Task<>()> job;
            if (auto remove = actions.removeFromFolder)
                job = [remove, folderId, id] { return remove(folderId, id); };
            const QString done = QStringLiteral("Removed from \u00AB") + folder->name + QStringLiteral("\u00BB");
            co_await reported(job, done, actions.bar);
        }
    }
}

// The actions keep plain pointers to the services and the store, so both must outlive them. `bar`
// is left unset, which makes chatRightClick supply its own.
ChatMenuActions storeMenuActions(Services &services, QWidget *context)
{
    ChatMenuActions actions;
    QPointer<QWidget> from(context);
    Services *tree = &services;
    ChatStore *store = &services.store();
    actions.openChat = [tree, from](qint64 chatId) {
        if (from)
            tree->chats().openChat(from, chatId);
    };
    // Pinning, archiving, starring and deleting: the tidy flows, which report on their own.
    actions.pinChats = [store, from](QList<ChatPtr> chats, bool on) {
        startDetached(pinChats(from, *store, std::move(chats), on), kPlace);
    };
    actions.archiveChats = [store, from](QList<ChatPtr> chats, bool on) {
        startDetached(archiveChats(from, *store, std::move(chats), on), kPlace);
    };
    actions.starChats = [store, from](QList<ChatPtr> chats, bool on) {
        startDetached(starChats(from, *store, std::move(chats), on), kPlace);
    };
    actions.deleteChatsFlow = [store, from](QList<ChatPtr> chats) {
        startDetached(deleteChatsFlow(from, *store, std::move(chats)), kPlace);
    };
    // These return the store's task instead of starting it detached, so that reported can wait for
    // it and show how it ended. The room is looked up when the action runs.
    actions.mute = [store](qint64 chatId, bool on) { return store->room(chatId)->mute(on); };
    actions.clearHistory = [store](qint64 chatId) { return store->room(chatId)->clearHistory(); };
    actions.leaveGroup = [store](qint64 chatId) { return store->room(chatId)->leaveGroup(); };
    actions.addToFolder = [store](qint64 folderId, qint64 chatId) {
        return store->addToFolder(folderId, QList<qint64>{chatId});
    };
    actions.removeFromFolder = [store](qint64 folderId, qint64 chatId) {
        return store->removeFromFolder(folderId, chatId);
    };
    return actions;
}

// Call it once per list: a second call would connect the signals again and handle each event
// twice. The list is also the context object, so the connections end with it, but `services` is
// held by plain pointer and must outlive the list.
void connectChatList(ChatListView &list, Services &services)
{
    Services *tree = &services;
    QPointer<ChatListView> view(&list);
    showListPhotos(list, services.photos());
    QObject::connect(&list, &ChatListView::chatOpened, &list, [tree, view](qint64 chatId) {
        if (view)
            tree->chats().openChat(view, chatId);
    });
    QObject::connect(&list, &ChatListView::storyOpened, &list, [tree, view](const StoryGroup &group) {
        // The clicked group is passed both as a list of one and as the group itself, so other
        // groups in the list are not handed over.
        if (view)
            startDetached(watchStories(view, *tree, QList<StoryGroup>{group}, group), kPlace);
    });
    QObject::connect(&list, &ChatListView::chatRightClicked, &list, [tree, view](const ChatPtr &chat, QPoint windowPos) {
        // The actions are made afresh for each click, bound to the view as it is then.
        if (view)
            startDetached(chatRightClick(view, chat, windowPos, &tree->store(), storeMenuActions(*tree, view)), kPlace);
    });
    QObject::connect(&list, &ChatListView::archivedOpened, &list,
                     [tree, view](std::optional<QString> type, std::optional<ChatFolder> folder) {
                         if (view)
                             openCompact(view, new ArchivedChatsScreen(*tree, std::move(type), std::move(folder)));
                     });
    // A suggested channel opens its preview; once it closes the suggestions are asked for again,
    // so a channel just joined drops out.
    QObject::connect(&list, &ChatListView::suggestedOpened, &list, [tree, view](qint64 channelId) {
        if (!view)
            return;
        ui::RouteResult shown = openCompact(view, new ChannelPreviewScreen(*tree, QString::number(channelId)));
        // The lambda captures nothing and takes its values as parameters on purpose: the lambda
        // object is gone once this statement ends, while parameters are kept in the coroutine's
        // frame across the wait.
        startDetached([](ui::RouteResult closed, Services *services) -> QCoro::Task<> {
            co_await closed;
            // This goes through the services and not the view, so the suggestions are reloaded
            // even if the list was destroyed while the preview was open.
            co_await services->store().loadSuggested();
        }(std::move(shown), tree), kPlace);
    });
    QObject::connect(&list, &ChatListView::unavailableOpened, &list, [tree, view](const UnavailableChat &chat) {
        if (view)
            openCompact(view, new UnavailableChatScreen(tree->store(), chat));
    });
}

} // namespace quillmar::home
