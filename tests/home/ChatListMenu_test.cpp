// The chat list's right-click menu over a store filled through the fake service: its entries for
// each kind of chat, keyboard use from a right click on a real list, the questions and the bar
// messages.
#include "state/ChatStoreFixture.h"

#include "api/ApiException.h"
#include "screens/home/ChatListMenu.h"
#include "screens/home/ChatListView.h"
#include "ui/ListView.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QTest>

using namespace quillmar;
using namespace quillmar::home;
using namespace quillmar::ui;
using namespace quillmar::test;

namespace {

// Neither chat set up below ends in a message from this id: their senders are 1001 and 7, so both
// were last written to by someone else.
constexpr qint64 kMe = 42;

// Flattens the groups into one list so that a single comparison checks labels, order and grouping.
// The mark goes before each group but the first, even an empty one: groups {A}, {}, {B} would read
// A, |, |, B, which is why the caller drops empty groups first.
QStringList labelsOf(const ContextGroups &groups)
{
    QStringList out;
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            out << "|";
        for (const ContextItem &item : groups[g])
            out << item.label;
    }
    return out;
}

// Builds a chat that belongs to no store, enough for chatMenuGroups, which takes its chat by
// argument. The id matters: the "Work" folder in the entries test lists chat 5, so this chat
// counts as being in it.
Chat chatOf(const QString &type, bool notes = false)
{
    Chat chat;
    chat.id = 5;
    chat.type = type;
    chat.title = "Club";
    chat.notes = notes;
    return chat;
}

// Puts a real list at the bottom of a navigator and drives its menu as a user would. A right click
// starts a coroutine kept in `pending`; pick() chooses an entry, answer() settles a question if
// one follows, and finish() runs the coroutine to its end. Finish one right click before the next,
// because a new click overwrites `pending`.
class ChatListMenuTest : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        QJsonObject ann = chatJson(1, "private", 1, messageJson(1, 1, 1001, "hi", 5), 1001);
        // QJsonObject::value returns a copy, so the changed peer has to be put back into the chat.
        QJsonObject peer = ann.value("peer").toObject();
        peer.insert("name", "Ann Lee");
        ann.insert("peer", peer);
        serviceChats.append(ann);
        QJsonObject club = chatJson(2, "group", 1, messageJson(2, 1, 7, "yo", 4));
        club.insert("title", "Club");
        serviceChats.append(club);
        startOnline(kMe);
        ChatFolder work;
        work.id = 7;
        work.name = "Work";
        // Chat 2 is in "Work" and "Home" stays empty, so its menu offers one entry of each kind:
        // "Add to «Home»" and "Remove from «Work»".
        work.chatIds = {2};
        ChatFolder home;
        home.id = 8;
        home.name = "Home";
        ChatStoreTestAccess::setFolders(*store, {work, home});

        root.resize(800, 600);
        navigator->setGeometry(0, 0, 800, 600);
        list = new home::ChatListView(*store, nullptr, nullptr, {}, nullptr);
        navigator->push(list);
        // The lambda reaches `actions` through `this` when the click comes, so a test can still
        // fill in mute, folder or leave actions after SetUp.
        QObject::connect(list, &home::ChatListView::chatRightClicked, list, [this](const ChatPtr &chat, QPoint at) {
            pending = chatRightClick(list, chat, at, store.get(), actions);
        });
        actions.bar = [this](const QString &text) { bars.append(text); };
        actions.openChat = [this](qint64 id) { calls.append(QStringLiteral("open %1").arg(id)); };
        // arg() prints a bool as 1 or 0, so pinning chat 1 is recorded as "pin 1 1".
        actions.pinChats = [this](QList<ChatPtr> chats, bool on) {
            calls.append(QStringLiteral("pin %1 %2").arg(chats.value(0)->id).arg(on));
        };
        actions.deleteChatsFlow = [this](QList<ChatPtr> chats) {
            calls.append(QStringLiteral("delete %1").arg(chats.value(0)->id));
        };
        root.show();
        root.activateWindow();
        // A widget has focus only in the active window, and rightClick() waits for the menu to
        // have it.
        QApplication::setActiveWindow(&root);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // A test that stops early can leave a menu or a question open with its coroutine still
        // waiting on it. Those routes are closed here, before the base class tears down the store
        // that the coroutine was given.
        if (pending && !pending->isReady())
            navigator->popUntil([](ui::Route *route) { return route->isFirst(); });
        ChatStoreTest::TearDown();
    }

    // The menu on top, if the top route is one.
    PopupMenu *menu() const
    {
        ui::Route *top = navigator->topRoute();
        return top ? qobject_cast<PopupMenu *>(top->page()) : nullptr;
    }

    // Right-clicks the chat's row and waits for the menu.
    PopupMenu *rightClick(qint64 chatId)
    {
        QWidget *viewport = list->listView()->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, list->listView()->visualRect(list->rowOfChat(chatId)).center());
        // Keys are sent right after this, so the menu must already hold the focus. On a timeout
        // the function still returns what it finds, null when no menu is on top.
        waitUntil([&] { return menu() && menu()->hasFocus(); }, 2s);
        return menu();
    }

    // Picks the entry with that label by keyboard.
    void pick(const QString &label)
    {
        PopupMenu *m = menu();
        // An ASSERT macro returns from its function without a value, so the helpers that use one
        // are void. It leaves only the helper, not the calling test.
        ASSERT_NE(m, nullptr);
        const auto &entries = m->items();
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const MenuItem &i) { return i.label == label; });
        ASSERT_NE(it, entries.end()) << label.toStdString();
        // The first Down lands on the first entry, so an entry at index i takes i + 1 presses: one
        // for "Open" at 0, two for "Pin to the top" at 1.
        for (int i = 0; i <= int(it - entries.begin()); ++i)
            QTest::keyClick(m, Qt::Key_Down);
        QTest::keyClick(m, Qt::Key_Return);
    }

    // Answers the question on top with yes or no.
    void answer(bool yes)
    {
        // The menu also sits at depth 2, above the list, so the depth alone can't tell it from the
        // question that follows it.
        const bool asked = waitUntil([&] { return navigator->depth() == 2 && !menu(); }, 2s);
        ASSERT_TRUE(asked);
        navigator->topRoute()->pop(QVariant(yes));
    }

    void finish()
    {
        ASSERT_TRUE(pending.has_value());
        // Moving out of an optional leaves it engaged, so it is reset after the run; otherwise
        // TearDown would query a moved-from task.
        run(std::move(*pending));
        pending.reset();
    }

    // Declared before the navigator because members are initialised in order and the navigator
    // takes its address.
    QWidget root;
    ui::Navigator *navigator = new ui::Navigator(&root);
    home::ChatListView *list = nullptr;
    ChatMenuActions actions;
    std::optional<QCoro::Task<>> pending;
    QStringList bars, calls;
};

} // namespace

TEST(ChatMenuEntries, FollowTheChatsState)
{
    ChatFolder work{7, "Work", {5}};
    ChatFolder home{8, "Home", {}};
    Chat notes = chatOf("private", true);
    notes.unreadCount = 2;
    Chat marked = chatOf("private");
    marked.markedUnread = true;
    Chat channel = chatOf("channel");
    channel.pinned = true;
    channel.archived = true;
    channel.starred = true;
    channel.mutedUntil = Timestamp(QDateTime::currentDateTime().addSecs(3600));
    // In the second case "Work" is passed first, yet "Add to «Home»" precedes "Remove from
    // «Work»": additions come before removals whatever the folder order. The `marked` chat has no
    // unread count, and its mark alone is enough to offer "Mark as read".
    const struct {
        Chat chat;
        QList<ChatFolder> folders;
        QStringList labels;
    } cases[] = {
        {notes, {}, {"Open", "Pin to the top", "Mark as read"}},
        {notes, {work, home}, {"Open", "Pin to the top", "Mark as read", "|", "Add to «Home»", "Remove from «Work»"}},
        {marked, {}, {"Open", "Pin to the top", "Mute", "Mark as read", "|", "Archive", "Add to favourites", "|",
                      "Clear history", "Delete chat"}},
        {chatOf("group"), {}, {"Open", "Pin to the top", "Mute", "Mark as unread", "|", "Archive", "Add to favourites",
                               "|", "Leave group"}},
        {channel, {home, work}, {"Open", "Unpin", "Unmute", "Mark as unread", "|", "Unarchive", "Remove from favourites",
                                 "Add to «Home»", "Remove from «Work»", "|", "Leave channel"}},
    };
    for (const auto &c : cases) {
        ContextGroups groups = chatMenuGroups(c.chat, c.folders);
        groups.removeIf([](const QList<ContextItem> &g) { return g.isEmpty(); });
        EXPECT_EQ(labelsOf(groups), c.labels) << labelsOf(groups).join(',').toStdString();
    }
    // These groups are not filtered, so the indexes are those of chatMenuGroups itself. Group 1
    // holds "Unarchive", "Remove from favourites" and then the folder entries at 2 and 3, whose
    // ids end in the folder's id.
    const ContextGroups groups = chatMenuGroups(channel, {home, work});
    EXPECT_EQ(groups[1][2].id, "folder-8");
    EXPECT_EQ(groups[1][3].id, "unfolder-7");
    EXPECT_TRUE(groups[2][0].danger);
}

TEST_F(ChatListMenuTest, RightClickOpensTheMenuAndTheKeyboardPicks)
{
    PopupMenu *m = rightClick(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->items().front().label, "Open");
    QTest::keyClick(m, Qt::Key_Down);
    QTest::keyClick(m, Qt::Key_Return);
    finish();
    EXPECT_EQ(calls, QStringList({"open 1"}));

    rightClick(1);
    pick("Pin to the top");
    finish();
    EXPECT_EQ(calls.last(), "pin 1 1");

    // Escape closes without doing anything.
    rightClick(2);
    QTest::keyClick(menu(), Qt::Key_Escape);
    // Escape has to end the coroutine too, or this would not return. The two calls counted next
    // are the earlier "open 1" and "pin 1 1".
    finish();
    EXPECT_EQ(calls.size(), 2);
    EXPECT_TRUE(bars.isEmpty());

    rightClick(1);
    pick("Delete chat");
    finish();
    EXPECT_EQ(calls.last(), "delete 1");
}

TEST_F(ChatListMenuTest, MuteAndFoldersReportTheirOutcome)
{
    QStringList done;
    // The number of coming mute calls that shall fail. The check lowers it even when the call
    // succeeds, leaving -1 after the first mute, so the test sets it to 1 again rather than adding
    // to it.
    int failures = 0;
    actions.mute = [&](qint64 id, bool on) -> QCoro::Task<> {
        done.append(QStringLiteral("mute %1 %2").arg(id).arg(on));
        if (failures-- > 0)
            throw ApiException(403, QStringLiteral("not_allowed"));
        co_return;
    };
    actions.addToFolder = [&](qint64 folder, qint64 id) -> QCoro::Task<> {
        done.append(QStringLiteral("add %1 %2").arg(folder).arg(id));
        co_return;
    };
    actions.removeFromFolder = [&](qint64 folder, qint64 id) -> QCoro::Task<> {
        done.append(QStringLiteral("remove %1 %2").arg(folder).arg(id));
        throw std::runtime_error("socket closed");
        // Never reached, but its presence makes the lambda a coroutine: the exception is then
        // carried by the task to whoever awaits it, instead of leaving the call itself.
        co_return;
    };

    rightClick(2);
    pick("Mute");
    finish();
    EXPECT_EQ(bars.last(), "Muted");
    failures = 1;
    rightClick(2);
    pick("Mute");
    finish();
    EXPECT_EQ(bars.last(), "Couldn't do that (not_allowed)");

    rightClick(2);
    pick("Add to «Home»");
    finish();
    EXPECT_EQ(bars.last(), "Added to «Home»");
    rightClick(2);
    pick("Remove from «Work»");
    finish();
    EXPECT_EQ(bars.last(), "Couldn't do that. Check your connection.");
    // Each action records itself before it throws, so the failed mute and the failed removal are
    // listed too.
    EXPECT_EQ(done, QStringList({"mute 2 1", "mute 2 1", "add 8 2", "remove 7 2"}));
}

TEST_F(ChatListMenuTest, ClearAndLeaveAskFirst)
{
    QStringList done;
    actions.clearHistory = [&](qint64 id) -> QCoro::Task<> {
        done.append(QStringLiteral("clear %1").arg(id));
        co_return;
    };
    actions.leaveGroup = [&](qint64 id) -> QCoro::Task<> {
        done.append(QStringLiteral("leave %1").arg(id));
        co_return;
    };
    // The menu now carries the actions above: the list's right click shows it with them.
    QObject::disconnect(list, &home::ChatListView::chatRightClicked, nullptr, nullptr);
    QObject::connect(list, &home::ChatListView::chatRightClicked, list, [this](const ChatPtr &chat, QPoint at) {
        pending = chatRightClick(list, chat, at, store.get(), actions);
    });

    // Cancelling does nothing and shows nothing.
    rightClick(1);
    pick("Clear history");
    answer(false);
    finish();
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(bars.isEmpty());

    rightClick(1);
    pick("Clear history");
    answer(true);
    finish();
    EXPECT_EQ(bars.last(), "History cleared");

    rightClick(2);
    pick("Leave group");
    answer(true);
    finish();
    EXPECT_EQ(bars.last(), "You left «Club»");
    // One entry for each confirmed question; the cancelled "Clear history" added none.
    EXPECT_EQ(done, QStringList({"clear 1", "leave 2"}));

    // Mark as unread goes to the store, and mark as read clears it again.
    rightClick(1);
    pick("Mark as unread");
    finish();
    EXPECT_TRUE(store->chat(1)->markedUnread);
    // The second menu must be built from the chat's new state, since pick() fails unless the entry
    // now reads "Mark as read".
    rightClick(1);
    pick("Mark as read");
    finish();
    EXPECT_FALSE(store->chat(1)->markedUnread);
}
