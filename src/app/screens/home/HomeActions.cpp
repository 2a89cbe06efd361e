/*
 * Turns a list of chats into shared facts, and those facts into the buttons and rows of the home's
 * menus, and runs the mute and leave flows over several chats. The path starts at selectedChats;
 * selectionFacts then folds the list into flags, and selectionButtons and selectionMenu read them,
 * so a label and the action HomeScreen takes on it rest on the same test. tabFacts and
 * tabMenuGroups do the same for a held tab. Nothing here keeps state: the time comes in as nowMs,
 * and each button or row carries a short string value that HomeScreen dispatches on, so a changed
 * value must change there too.
 */
#include "screens/home/HomeActions.h"

#include "api/ApiException.h"
#include "models/ChatSelection.h"
#include "screens/chat/ChatTidy.h"
#include "screens/home/ChatListMenu.h"
#include "state/ChatStore.h"
#include "widgets/MuteSheet.h"


namespace quillmar::home {

namespace {

// A chat without mutedUntil is not muted, and a mute that ends exactly at nowMs is already over,
// since the comparison is strict.
bool mutedAt(const Chat &chat, qint64 nowMs) { return chat.mutedUntil && chat.mutedUntil->msecsSinceEpoch() > nowMs; }

QString quoted(const QString &title) { return QStringLiteral("«") + title + QStringLiteral("»"); }

} // namespace

// Walks the store's chats and not the selection's ids, so a selected id that the store no longer
// lists drops out without notice. Callers can therefore get fewer chats than the selection has
// ids, or none.
QList<ChatPtr> selectedChats(const ChatStore &store, const ChatSelection &selection)
{
    QList<ChatPtr> chats;
    for (const ChatPtr &chat : store.chats())
        if (selection.has(chat->id))
            chats.append(chat);
    return chats;
}

// Wider than the unread list of tabFacts: a chat with a count of 0 that was marked unread by hand
// counts here but not there.
bool unreadForMenu(const Chat &chat) { return chat.unreadCount > 0 || chat.markedUnread; }

// Folds over the chats once. With one muted and one unmuted chat, allMuted starts true, stays true
// after the first and turns false at the second, so a mixed selection is offered "Mute" and not
// "Unmute".
SelectionFacts selectionFacts(const QList<ChatPtr> &chats, qint64 nowMs)
{
    SelectionFacts f;
    const bool some = !chats.isEmpty();
    // The && folds below can only switch these off, so they have to start true when there is a
    // chat. Starting from `some` keeps them false for an empty list, where no loop pass would
    // correct them.
    f.allMuted = f.allMulti = f.allPeople = f.allStarred = f.allPinned = some;
    for (const ChatPtr &chat : chats) {
        f.anyUnread = f.anyUnread || unreadForMenu(*chat);
        f.allMuted = f.allMuted && mutedAt(*chat, nowMs);
        f.allMulti = f.allMulti && chat->isMulti();
        // The notes chat breaks this flag even when its type is "private", so "Delete" is not
        // offered for a selection that holds it.
        f.allPeople = f.allPeople && chat->type == QLatin1String("private") && !chat->notes;
        // This one starts true in the struct and not from `some`, so it also holds for an empty
        // list.
        f.noNotes = f.noNotes && !chat->notes;
        f.anyNotNotes = f.anyNotNotes || !chat->notes;
        f.allStarred = f.allStarred && chat->starred;
        f.allPinned = f.allPinned && chat->pinned;
    }
    return f;
}

// Each toggle shows its undoing form only when the flag holds for the whole list. Two muted groups
// of which one is pinned give "Pin to the top", "Unmute", "Archive", "Leave" and "More".
QList<SelectionButton> selectionButtons(const QList<ChatPtr> &chats, qint64 nowMs)
{
    const SelectionFacts f = selectionFacts(chats, nowMs);
    QList<SelectionButton> buttons;
    if (!chats.isEmpty())
        buttons.append(f.allPinned ? SelectionButton{"pin", "Unpin", "push_pin"}
                                   : SelectionButton{"pin", "Pin to the top", "push_pin"});
    buttons.append(f.allMuted ? SelectionButton{"mute", "Unmute", "volume_up"} : SelectionButton{"mute", "Mute", "volume_off"});
    if (f.noNotes)
        buttons.append({"archive", "Archive", "archive"});
    if (f.allMulti)
        buttons.append({"leave", "Leave", "logout"});
    if (f.allPeople)
        buttons.append({"delete", "Delete", "delete"});
    // HomeScreen::barActions renames this value to "menu", because "more" there already stands for
    // the menu of the bar without a selection.
    buttons.append({"more", "More", "more_vert"});
    return buttons;
}

// Builds two groups, the actions on the chats and the folders to add them to.
std::vector<ui::MenuItem> selectionMenu(const QList<ChatPtr> &chats, const QList<ChatFolder> &folders, qint64 nowMs)
{
    const SelectionFacts f = selectionFacts(chats, nowMs);
    std::vector<ui::MenuItem> first;
    // One unread chat is enough for "Mark as read", and the two rows never show together. A
    // selection of nothing but the read notes chat gets neither, as the notes chat cannot be
    // marked unread.
    if (f.anyUnread)
        first.push_back(ui::menuItem(QStringLiteral("read"), QStringLiteral("mark_chat_read"), QStringLiteral("Mark as read")));
    else if (f.anyNotNotes)
        first.push_back(
            ui::menuItem(QStringLiteral("unread"), QStringLiteral("mark_chat_unread"), QStringLiteral("Mark as unread")));
    if (f.noNotes)
        first.push_back(ui::menuItem(QStringLiteral("star"), f.allStarred ? QStringLiteral("star") : QStringLiteral("star_outline"),
                                     f.allStarred ? QStringLiteral("Remove from favourites")
                                                  : QStringLiteral("Add to favourites")));
    first.push_back(ui::menuItem(QStringLiteral("all"), QStringLiteral("select_all"), QStringLiteral("Select all")));
    std::vector<ui::MenuItem> second;
    // The folder's id travels inside the row's value: folder 7 gives "folder-7", which
    // HomeScreen::runSelectionMenu cuts apart again by the length of the prefix.
    for (const ChatFolder &folder : folders)
        second.push_back(ui::menuItem(QStringLiteral("folder-") + QString::number(folder.id), QStringLiteral("folder"),
                                      QStringLiteral("Add to «") + folder.name + QStringLiteral("»")));
    return ui::menuGroups({first, second});
}

std::vector<ui::MenuItem> moreMenu(const ChatStore &store, bool dark)
{
    bool unread = false;
    for (const ChatPtr &chat : store.chats())
        unread = unread || unreadForMenu(*chat);
    std::vector<ui::MenuItem> second{
        ui::menuItem(QStringLiteral("contacts"), QStringLiteral("contacts"), QStringLiteral("Contacts")),
        ui::menuItem(QStringLiteral("invite"), QStringLiteral("person_add"), QStringLiteral("Invite friends")),
        ui::menuItem(QStringLiteral("arrange"), QStringLiteral("reorder"), QStringLiteral("Arrange tabs")),
    };
    if (unread)
        second.push_back(ui::menuItem(QStringLiteral("read"), QStringLiteral("done_all"), QStringLiteral("Mark all as read")));
    // The night row keeps its text in both modes; only its icon follows `dark`.
    return ui::menuGroups({
        {ui::menuItem(QStringLiteral("group"), QStringLiteral("group_add"), QStringLiteral("New group")),
         ui::menuItem(QStringLiteral("channel"), QStringLiteral("campaign"), QStringLiteral("New channel")),
         ui::menuItem(QStringLiteral("link"), QStringLiteral("link"), QStringLiteral("Join with a link"))},
        second,
        {ui::menuItem(QStringLiteral("night"), dark ? QStringLiteral("dark_mode") : QStringLiteral("mode_night"),
                      QStringLiteral("Night mode"))},
    });
}

// The list is taken by value because the coroutine outlives the call that starts it; `store` is a
// reference and has to live until the last chat is done.
QCoro::Task<QString> muteMany(ChatStore &store, QList<ChatPtr> chats, bool muted, qint64 nowMs)
{
    int failures = 0;
    for (const ChatPtr &chat : chats) {
        // Chats already in the wanted state cost no call, yet they stay in the count of the
        // notice: muting 3 chats of which 2 were muted makes one call and answers "Muted 3 chats".
        if (mutedAt(*chat, nowMs) == muted)
            continue;
        // Caught per chat, so one failure does not keep the later chats from being tried.
        try {
            co_await store.room(chat->id)->mute(muted);
        } catch (...) {
            ++failures;
        }
    }
    const qsizetype n = chats.size();
    if (failures > 0)
        co_return QStringLiteral("Couldn't change %1 of %2 chats. Check your connection.").arg(failures).arg(n);
    co_return (muted ? QStringLiteral("Muted ") : QStringLiteral("Unmuted ")) + manyChats(n);
}

QString leaveNames(const QList<ChatPtr> &chats)
{
    QStringList names;
    for (const ChatPtr &chat : chats)
        names.append(chat->displayName());
    return quotedNames(names);
}

QString leaveTitle(int count)
{
    return count == 1 ? QStringLiteral("Leave this chat?") : QStringLiteral("Leave %1 chats?").arg(count);
}

// Goes on after a failure and collects one record per chat that could not be left. As soon as
// there is a record the notice names only the failures, not the chats that were left.
QCoro::Task<QString> leaveMany(ChatStore &store, QList<ChatPtr> chats)
{
    QStringList records;
    for (const ChatPtr &chat : chats) {
        const QString name = quoted(chat->displayName());
        try {
            co_await store.room(chat->id)->leaveGroup();
        } catch (const ApiException &error) {
            // A failure to reach the service is no answer of the service.
            if (error.status == 0)
                records.append(name + QStringLiteral(": no connection"));
            else
                records.append(name + QStringLiteral(": ") + error.detail.value_or(error.code));
        } catch (...) {
            // Any exception other than ApiException is reported like a missing connection, since
            // it brings no answer to quote.
            records.append(name + QStringLiteral(": no connection"));
        }
    }
    if (!records.isEmpty())
        co_return QStringLiteral("Couldn't leave ") + records.join(QStringLiteral("; "));
    co_return QStringLiteral("Left ") + manyChats(chats.size());
}

QString manyChats(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 chat") : QString::number(count) + QStringLiteral(" chats");
}

// Fills the three id lists only; the folder, filter, order and default flags keep their initial
// values until HomeScreen::tabMenu sets them. Each chat lands in exactly one of muted and unmuted,
// and in unread independently of that.
TabFacts tabFacts(const QList<ChatPtr> &chats, qint64 nowMs)
{
    TabFacts facts;
    for (const ChatPtr &chat : chats) {
        (mutedAt(*chat, nowMs) ? facts.muted : facts.unmuted).append(chat->id);
        if (chat->unreadCount > 0)
            facts.unread.append(chat->id);
    }
    return facts;
}

TabMenuGroups tabMenuGroups(const TabFacts &facts)
{
    QList<TabMenuItem> first{{"reorder", "swap_horiz", "Reorder tabs"}};
    if (facts.folderTab)
        first.append({"edit", "edit", "Edit folder"});
    QList<TabMenuItem> chats;
    // These are two separate tests, not a toggle: a tab with both muted and unmuted chats offers
    // "Unmute all" as well as "Mute all…". A tab without chats leaves this group empty.
    if (!facts.muted.isEmpty())
        chats.append({"unmute", "volume_up", "Unmute all"});
    if (!facts.unmuted.isEmpty())
        chats.append({"mute", "notifications_off", QStringLiteral("Mute all\u2026")});
    if (!facts.unread.isEmpty())
        chats.append({"read", "done_all", "Mark all as read"});
    // The labels name what a tap will do and not the present state, so a tab that shows only
    // unread chats offers "Show all chats".
    QList<TabMenuItem> view{
        facts.onlyUnread ? TabMenuItem{"unread", "forum", "Show all chats"}
                         : TabMenuItem{"unread", "mark_chat_unread", "Show unread only"},
        facts.unreadFirst ? TabMenuItem{"sort", "schedule", "Sort by time"} : TabMenuItem{"sort", "sort", "Unread first"},
    };
    if (!facts.isDefault)
        view.append({"default", "home", "Open on this tab"});
    TabMenuGroups groups{first, chats, view};
    if (facts.folderTab)
        groups.append(QList<TabMenuItem>{{"delete", "delete", "Delete folder", true}});
    return groups;
}

QCoro::Task<std::optional<int>> askMuteHours(QWidget *context, QString label)
{
    const QString title = QStringLiteral("Mute «") + label + QStringLiteral("» for\u2026");
    // The number is in hours: a week is 7 × 24 = 168. The 0 of "Always" is a real answer and
    // differs from no answer, which means the sheet was dismissed; HomeScreen::tabMenu relies on
    // that difference.
    const QList<widgets::MuteChoice> choices{
        {QStringLiteral("1 hour"), 1, QStringLiteral("schedule")},   {QStringLiteral("8 hours"), 8, QStringLiteral("schedule")},
        {QStringLiteral("1 day"), 24, QStringLiteral("schedule")},   {QStringLiteral("1 week"), 168, QStringLiteral("schedule")},
        {QStringLiteral("Always"), 0, QStringLiteral("notifications_off")}};
    co_return co_await widgets::askMuteHours(context, title, choices, true);
}

QCoro::Task<bool> askDeleteFolder(QWidget *context, QString name)
{
    return askSure(context, QStringLiteral("Delete «") + name + QStringLiteral("»?"),
                   QStringLiteral("The folder goes away. The chats in it stay in your chats."), QStringLiteral("Delete"));
}

} // namespace quillmar::home
