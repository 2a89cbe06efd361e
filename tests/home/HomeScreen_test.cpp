// The compact home as the app shows it with QUILLMAR_LAYOUT=compact: the real app root signed in
// against the fake service, its pages, bottom bar, tabs and their unread counts, the back action,
// the tab controller rule, and folder saves that answer out of turn.
#include "home/HomeFixture.h"

#include "models/ChatSelection.h"
#include "screens/calls/CallsTab.h"
#include "screens/contacts/FindPeopleScreen.h"
#include "screens/home/ChatListView.h"
#include "screens/home/HomeActions.h"
#include "screens/home/HomeScreen.h"
#include "screens/home/HomeTabStrip.h"
#include "screens/home/NewMenu.h"
#include "screens/home/UpwardSwipe.h"
#include "screens/settings/SettingsScreen.h"
#include "state/ContactsService.h"
#include "state/ThemeSettings.h"
#include "support/FakeHaptics.h"
#include "ui/Dialog.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Tooltip.h"
#include "util/Time.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::home;
using namespace quillmar::test;


// Drives TabRule alone, with no widgets: apply() takes the strip's new keys, the default key and
// the time, updates the index and says how the strip moved. A selection whose key survives keeps
// that key even at another index; one whose key is gone falls back to "all".
TEST(HomeTabRule, TheSelectedTabFollowsItsKeyTheFolderAndTheDefaultOnce)
{
    const QStringList base{"all", "user", "group", "folder-5", "new"};
    struct Step {
        const char *name;
        QStringList keys;
        std::optional<QString> defaultKey;
        qint64 atMs;
        std::optional<qint64> pendingFolder;
        QString expectedKey;
        TabRule::Move expectedMove;
    };
    // Each case starts from a strip made for `base` with "folder-5" selected, default applied.
    const Step steps[] = {
        {"same keys", base, {}, 0, {}, "folder-5", TabRule::Move::keep},
        {"reorder", {"all", "folder-5", "user", "group", "new"}, {}, 0, {}, "folder-5", TabRule::Move::jump},
        {"hide the selected", {"all", "user", "group", "new"}, {}, 0, {}, "all", TabRule::Move::made},
        {"new folder, pending", {"all", "user", "group", "folder-5", "folder-9", "new"}, {}, 0, 9, "folder-9",
         TabRule::Move::made},
        {"pending folder not yet shown", base, {}, 0, 9, "folder-5", TabRule::Move::keep},
    };
    for (const Step &step : steps) {
        TabRule rule;
        rule.defaultApplied = true;
        // The first apply() on an empty rule builds the strip, which is why it reports `made`
        // before the step under test runs.
        ASSERT_EQ(rule.apply(base, {}, 0), TabRule::Move::made);
        // Index 3 is "folder-5" in `base`. In the reorder case that key moves to index 1, so a
        // rule that held on to the index would end on "group" instead.
        rule.index = 3;
        rule.pendingFolder = step.pendingFolder;
        EXPECT_EQ(rule.apply(step.keys, step.defaultKey, step.atMs), step.expectedMove) << step.name;
        EXPECT_EQ(rule.tabKeys.value(*rule.index), step.expectedKey) << step.name;
        // A pending folder is used up once its tab appears ("folder-9" here). While its key is
        // missing from the strip it has to stay pending, so that a later apply() can still select
        // it.
        EXPECT_EQ(rule.pendingFolder.has_value(), step.name == std::string("pending folder not yet shown")) << step.name;
    }

    // The default tab: a folder entering the strip at 3 s is selected then (animated, same
    // length); one entering after 5 s never is.
    const QStringList before{"all", "user", "new"};
    const QStringList after{"all", "user", "new", "folder-7"};
    // Times count from openedAtMs = 1000: the folder enters at 4000 ms, 3 s after opening, and is
    // selected; at 6000 ms, exactly 5 s after, it is already too late and "all" stays.
    // defaultApplied turns true in both cases, so it also means "given up".
    for (const auto &[enterMs, expected] : {std::pair{3000, "folder-7"}, std::pair{5000, "all"}}) {
        TabRule rule;
        rule.openedAtMs = 1000;
        rule.apply(before, QStringLiteral("folder-7"), 1000);
        EXPECT_FALSE(rule.defaultApplied);
        rule.apply(after, QStringLiteral("folder-7"), 1000 + enterMs);
        EXPECT_TRUE(rule.defaultApplied);
        EXPECT_EQ(rule.tabKeys.value(*rule.index), expected) << enterMs;
        // Once applied or given up, the default never moves the strip again.
        rule.index = 1;
        // The index was set to 1 ("user") by hand, as a user's own choice would do. `keep` shows
        // that the default does not pull the strip back to "folder-7".
        EXPECT_EQ(rule.apply(after, QStringLiteral("folder-7"), 1000 + enterMs + 10), TabRule::Move::keep);
    }
    // A default already in the strip at the first build is applied with the new strip.
    TabRule first;
    EXPECT_EQ(first.apply(base, QStringLiteral("group"), 0), TabRule::Move::made);
    EXPECT_EQ(*first.index, 2);
}

// The bound lies between 99 and 100, and zero gives an empty text, not "0".
TEST(HomeBadge, ChatsBadgeText)
{
    EXPECT_EQ(HomeScreen::badgeText(0), "");
    EXPECT_EQ(HomeScreen::badgeText(99), "99");
    EXPECT_EQ(HomeScreen::badgeText(100), "99+");
}

// The unread counts are picked to stand right at the badge's bound: 60 + 39 + 0 = 99, so a single
// live message turns "99" into "99+". The same home then shows when its pages are built.
TEST_F(HomeTest, CompactLayoutShowsTheHomeWithTabsBadgeAndLazyPages)
{
    chats = QJsonArray{shellChat(1, "private", "Ann", 60), shellChat(2, "group", "Team", 39),
                       shellChat(3, "channel", "News", 0)};
    folders = QJsonArray{folderJson(5, "Work", {2, 3})};
    openHome();
    HomeScreen &h = *home();

    EXPECT_EQ(h.tabKeys(), (QStringList{"all", "user", "channel", "group", "bot", "folder-5", "new"}));
    EXPECT_EQ(h.currentTabKey(), "all");
    EXPECT_EQ(h.chatsBadge(), "99");
    ASSERT_NE(h.listOf("group"), nullptr);
    EXPECT_EQ(h.listOf("group")->mainChats().size(), 1);
    // Folder 5 lists chats 2 and 3, so its list holds both the group and the channel, while the
    // "group" tab holds chat 2 alone.
    EXPECT_EQ(h.listOf("folder-5")->mainChats().size(), 2);

    // A tap on a tab shows its list.
    h.showTab("folder-5");
    EXPECT_EQ(h.currentTabKey(), "folder-5");
    EXPECT_TRUE(h.listOf("folder-5")->isVisible());

    // A live unread count past 99 reads "99+".
    QJsonObject message{{"chat_id", 3},   {"client_msg_id", "live-1"}, {"sender_id", 103}, {"seq", 11},
                        {"kind", "text"}, {"text", "New!"},           {"created_at", "2026-01-02T11:00:00Z"}};
    push(QJsonObject{{"type", "message"}, {"message", message}});
    // The message comes from user 103 in chat 3, which had nothing unread, so the total goes from
    // 99 to 100. The push is handled asynchronously, hence the wait before the badge is read.
    ASSERT_TRUE(waitUntil([&] { return store().totalUnread() == 100; }, 5s));
    EXPECT_EQ(h.chatsBadge(), "99+");
    EXPECT_EQ(h.tabStrip()->countOf("channel"), 1);
    // Tabs count chats with unread messages, not the messages: Team with 39 and News with 1 make
    // 2.
    EXPECT_EQ(h.tabStrip()->countOf("folder-5"), 2);

    // Calls and Settings are built on their first visit and then kept.
    EXPECT_EQ(h.pageWidget(HomeScreen::callsPage), nullptr);
    EXPECT_EQ(h.pageWidget(HomeScreen::settingsPage), nullptr);
    clickPage(HomeScreen::callsPage);
    QWidget *calls = h.pageWidget(HomeScreen::callsPage);
    EXPECT_NE(qobject_cast<calls::CallsTab *>(calls), nullptr);
    // Visiting Calls must build Calls only; Settings stays unbuilt until its own visit.
    EXPECT_EQ(h.pageWidget(HomeScreen::settingsPage), nullptr);
    clickPage(HomeScreen::settingsPage);
    EXPECT_NE(qobject_cast<SettingsScreen *>(h.pageWidget(HomeScreen::settingsPage)), nullptr);
    clickPage(HomeScreen::chatsPage);
    // The same pointer after two page changes shows that the page was kept, not built again.
    EXPECT_EQ(h.pageWidget(HomeScreen::callsPage), calls);
}

// A selection only covers the chosen page, it does not change it: shownPage() reads Chats while
// chats are selected, and Calls is back once the selection is cleared. Back therefore undoes one
// layer at a time: first the selection, then the page, and on Chats it returns false because there
// is nothing left to undo.
TEST_F(HomeTest, BackClearsTheSelectionThenReturnsToChats)
{
    chats = QJsonArray{shellChat(1, "private", "Ann"), shellChat(2, "group", "Team")};
    openHome();
    HomeScreen &h = *home();
    h.setFocus();

    clickPage(HomeScreen::callsPage);
    EXPECT_EQ(h.shownPage(), HomeScreen::callsPage);
    // A selection forces Chats to show and hides the bottom bar.
    h.selection().toggle(2);
    EXPECT_EQ(h.shownPage(), HomeScreen::chatsPage);
    EXPECT_FALSE(h.bottomBar()->isVisible());

    QTest::keyClick(&h, Qt::Key_Escape);
    EXPECT_FALSE(h.selection().active());
    EXPECT_TRUE(h.bottomBar()->isVisible());
    EXPECT_EQ(h.shownPage(), HomeScreen::callsPage);
    QTest::keyClick(&h, Qt::Key_Escape);
    EXPECT_EQ(h.shownPage(), HomeScreen::chatsPage);
    // On Chats with nothing selected the back action leaves the home.
    EXPECT_FALSE(h.back());
}

// Each chat here is one case of the counting rule, with unread numbers other than 1 for several of
// them, so that a tab adding up messages instead of chats would give a wrong count, such as 3 for
// Ann.
TEST_F(HomeTest, TabUnreadCounts)
{
    QJsonObject archived = shellChat(6, "group", "Old", 4);
    archived.insert("archived", true);
    QJsonObject marked = shellChat(7, "private", "Marked", 0);
    marked.insert("marked_unread", true);
    chats = QJsonArray{shellChat(1, "private", "Ann", 3),
                       shellChat(2, "group", "Muted team", 2, /*muted*/ true),
                       shellChat(3, "channel", "News", 1),
                       shellChat(4, "private", "Helper", 5, false, /*bot*/ true),
                       shellChat(5, "private", "Notes", 9, false, false, /*notes*/ true),
                       archived,
                       marked};
    folders = QJsonArray{folderJson(10, "Work", {2, 3, 5, 6}), folderJson(11, "Bots", {4, 7})};
    // Seven chats are served but one is archived, and the store's main list leaves it out. Without
    // the 6, openHome() would wait for a seventh chat until it fails.
    openHome({420, 760}, 6);
    HomeTabStrip &strip = *home()->tabStrip();

    const struct {
        const char *key;
        int count;
    } expected[] = {
        {"user", 1},      // Ann; the notes chat and a chat only marked unread do not count
        {"group", 1},     // muted counts, archived does not
        {"channel", 1},
        {"bot", 1},       // a bot's chat only under bots
        {"folder-10", 2}, // team and news; notes and the archived chat do not
        {"folder-11", 1}, // the bot; the marked chat does not
    };
    for (const auto &e : expected)
        EXPECT_EQ(strip.countOf(e.key), e.count) << e.key;

    // A typing frame recounts nothing.
    const int recounts = strip.recounts();
    push(QJsonObject{{"type", "typing"}, {"chat_id", 1}, {"user_id", 101}});
    settle();
    EXPECT_EQ(strip.recounts(), recounts);
}

// Saves the swapped order, then the original one, while the service holds back the first answer.
// If both requests were under way together, the late first answer could put the swapped order back
// over the newer one; the store avoids this by sending the second save only after the first is
// answered.
TEST_F(HomeTest, TwoQuickFolderSavesLeaveTheNewerOrderWhenTheFirstAnswerIsHeldBack)
{
    chats = QJsonArray{shellChat(1, "private", "Ann"), shellChat(2, "group", "Team")};
    folders = QJsonArray{folderJson(5, "A", {1}), folderJson(6, "B", {2})};
    QList<std::pair<QJsonValue, FakeService::Answer>> held;
    int puts = 0;
    // Takes the requests that have no answer of their own. Anything but the folder save gets a
    // 404, so only saves are counted in `puts`.
    service.otherwise([&](const FakeRequest &request, FakeService::Answer answer) {
        if (request.method != "PUT" || request.route() != QLatin1String("/v1/me/folders"))
            return answer(FakeReply::error(404, "not_found"));
        // The first save's answer is held back; the others answer at once, echoing the list.
        if (++puts == 1)
            held.append({request.json(), std::move(answer)});
        else
            answer(FakeReply::json(request.json()));
    });
    openHome();

    const QList<ChatFolder> original = store().folders();
    // The order becomes 6, 5. `original` is the newer save, so the end state must be 5, 6 again.
    QList<ChatFolder> swapped{original.at(1), original.at(0)};
    bool firstDone = false, secondDone = false;
    // The two lambdas are coroutines that use their captures after suspending, so the closures
    // need names that outlive the tasks; a lambda called as a temporary would leave the captures
    // dangling.
    auto first = [&]() -> QCoro::Task<> { co_await store().saveFolders(swapped); firstDone = true; };
    auto second = [&]() -> QCoro::Task<> { co_await store().saveFolders(original); secondDone = true; };
    // QCoro tasks start running when they are created, so the order of these two lines is the
    // order of the saves.
    QCoro::Task<> a = first();
    QCoro::Task<> b = second();
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }, 5s));
    settle();
    // One at a time: the second save waits for the first answer.
    EXPECT_EQ(puts, 1);
    // Answers the held save with its own list, which lets the waiting second save go out as
    // request number 2.
    held.first().second(FakeReply::json(held.first().first));
    ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }, 5s));
    EXPECT_EQ(puts, 2);
    ASSERT_EQ(store().folders().size(), 2);
    EXPECT_EQ(store().folders().at(0).id, 5);
    EXPECT_EQ(store().folders().at(1).id, 6);
}

namespace {

// Writes a divider as a leading "| " on the label below it, so one list comparison checks the
// labels, their order and the dividers together.
QStringList labelsOf(const std::vector<ui::MenuItem> &items)
{
    QStringList labels;
    for (const ui::MenuItem &item : items)
        labels.append((item.separatorBefore ? QStringLiteral("| ") : QString()) + item.label);
    return labels;
}

} // namespace

// The divider belongs to the first row of a group and appears only when a row stands above it. In
// the first case the leading empty group puts none above "a", and the empty group in the middle
// does not double the one above "c".
TEST(HomeMenus, MenuGroupsPutOneDividerBetweenNonEmptyGroups)
{
    const auto row = [](const char *label) { return ui::menuItem(QString::fromLatin1(label), {}, QString::fromLatin1(label)); };
    const struct {
        QList<std::vector<ui::MenuItem>> groups;
        QStringList expected;
    } cases[] = {
        {{{}, {row("a"), row("b")}, {}, {row("c")}}, {"a", "b", "| c"}},
        {{{}, {}}, {}},
        {{{row("a")}, {}, {}}, {"a"}},
        {{{row("a")}, {row("b")}, {row("c")}}, {"a", "| b", "| c"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(labelsOf(ui::menuGroups(c.groups)), c.expected);
}

// Each case selects chats and compares the buttons and the menu. A toggle offers the "on" action
// while at least one selected chat lacks the state: 2 and 3 give "Mute" although 3 is muted, and 3
// alone gives "Unmute". Leave needs groups or channels throughout and Delete a private chat, so
// the mixed pair 2 and 4 has neither.
TEST_F(HomeTest, SelectionButtonsAndMenuFollowTheChatsSelected)
{
    QJsonObject pinnedStarred = shellChat(4, "private", "Bob");
    pinnedStarred.insert("pinned", true);
    pinnedStarred.insert("starred", true);
    // Chat 1 is the notes chat: its selection offers no Archive, Leave or Delete, and no read or
    // favourites row.
    chats = QJsonArray{shellChat(1, "private", "Notes", 0, false, false, true), shellChat(2, "group", "Team", 2),
                       shellChat(3, "channel", "News", 0, true), pinnedStarred};
    folders = QJsonArray{folderJson(5, "Work", {})};
    openHome();
    HomeScreen &h = *home();
    const struct {
        QList<qint64> ids;
        QStringList buttons;
        QStringList menu;
    } cases[] = {
        {{1}, {"Pin to the top", "Mute", "More"}, {"Select all", "| Add to «Work»"}},
        {{2, 3}, {"Pin to the top", "Mute", "Archive", "Leave", "More"},
         {"Mark as read", "Add to favourites", "Select all", "| Add to «Work»"}},
        {{3}, {"Pin to the top", "Unmute", "Archive", "Leave", "More"},
         {"Mark as unread", "Add to favourites", "Select all", "| Add to «Work»"}},
        {{2, 4}, {"Pin to the top", "Mute", "Archive", "More"},
         {"Mark as read", "Add to favourites", "Select all", "| Add to «Work»"}},
        {{4}, {"Unpin", "Mute", "Archive", "Delete", "More"},
         {"Mark as unread", "Remove from favourites", "Select all", "| Add to «Work»"}},
    };
    for (const auto &c : cases) {
        h.selection().setAll(c.ids);
        QStringList tips;
        // barActions() gives internal values such as "search"; the tooltips are the words a user
        // sees, and they change with the selection.
        for (const QString &value : h.barActions())
            tips.append(h.barTooltip(value));
        EXPECT_EQ(tips, c.buttons) << c.ids.first();
        EXPECT_EQ(labelsOf(h.selectionItems()), c.menu) << c.ids.first();
    }
    run(h.runSelectionMenu("all"));
    // "Select all" takes in all four chats, the notes chat included.
    EXPECT_EQ(h.selection().ids().size(), 4);
    h.selection().clear();
    EXPECT_EQ(h.barActions(), (QStringList{"search", "more"}));
}

// Selects a mix of muted and unmuted chats. Since not all are muted the action is "mute", so B,
// already muted, needs no request, and one of the two requests sent is made to fail.
TEST_F(HomeTest, MuteManyCallsOnlyForChatsThatDifferAndCountsFailures)
{
    chats = QJsonArray{shellChat(1, "group", "A"), shellChat(2, "group", "B", 0, true), shellChat(3, "group", "C")};
    openHome();
    HomeScreen &h = *home();
    service.on("POST", "/v1/chats/1/mute", FakeReply::json(shellChat(1, "group", "A", 0, true)));
    // Answers with B unmuted: this reply is not used by the first round, only by the "Unmute" at
    // the end.
    service.on("POST", "/v1/chats/2/mute", FakeReply::json(shellChat(2, "group", "B")));
    service.on("POST", "/v1/chats/3/mute", FakeReply::error(500, "oops"));

    h.selection().setAll({1, 2, 3});
    h.act("mute");
    // The selection is cleared at once, before any answer has come; the notice follows when the
    // requests are done.
    EXPECT_FALSE(h.selection().active());
    ASSERT_TRUE(waitUntil([&] { return !h.lastNotice().isEmpty(); }, 5s));
    EXPECT_EQ(service.requestsTo("/v1/chats/1/mute").size(), 1);
    EXPECT_EQ(service.requestsTo("/v1/chats/2/mute").size(), 0);
    EXPECT_EQ(service.requestsTo("/v1/chats/3/mute").size(), 1);
    // The total is the whole selection, 3, not the 2 chats that a request was sent for.
    EXPECT_EQ(h.lastNotice(), "Couldn't change 1 of 3 chats. Check your connection.");

    // Now A and B are muted: the bar offers "Unmute", and unmuting B alone reports one chat.
    h.selection().setAll({1, 2});
    EXPECT_EQ(h.barTooltip("mute"), "Unmute");
    h.selection().setAll({2});
    h.act("mute");
    // Waits for the exact text, because the failure notice of the first round already makes
    // lastNotice() non-empty.
    ASSERT_TRUE(waitUntil([&] { return h.lastNotice() == "Unmuted 1 chat"; }, 5s));
}

// Two of five chats refuse to be left. The run must go on past B to reach D, and the report names
// each failure with its reason instead of counting the successes.
TEST_F(HomeTest, LeaveManyNamesThreeAndReportsEachFailure)
{
    chats = QJsonArray{shellChat(1, "group", "A"), shellChat(2, "group", "B"), shellChat(3, "channel", "C"),
                       shellChat(4, "group", "D"), shellChat(5, "group", "E")};
    openHome();
    QList<ChatPtr> five = store().chats();
    // The names are listed in the order given, so the list is sorted by id to fix which three are
    // named: A, B and C, leaving 5 - 3 = 2 for "more".
    std::sort(five.begin(), five.end(), [](const ChatPtr &a, const ChatPtr &b) { return a->id < b->id; });
    EXPECT_EQ(leaveNames(five), "«A», «B», «C» and 2 more");
    EXPECT_EQ(leaveTitle(1), "Leave this chat?");
    EXPECT_EQ(leaveTitle(5), "Leave 5 chats?");

    service.on("POST", "/v1/chats/2/leave", FakeReply::error(403, "forbidden", QStringLiteral("You are the owner")));
    // This error carries no message, so the report falls back to its code, "busy"; B's error shows
    // its message instead.
    service.on("POST", "/v1/chats/4/leave", FakeReply::error(409, "busy"));
    for (qint64 id : {1, 3, 5})
        service.on("POST", QStringLiteral("/v1/chats/%1/leave").arg(id), FakeReply::json(QJsonObject{}));
    EXPECT_EQ(run(leaveMany(store(), five)), "Couldn't leave «B»: You are the owner; «D»: busy");
    EXPECT_EQ(run(leaveMany(store(), {five.first()})), "Left 1 chat");
}

// The notice counts chats, not messages: A with 3 unread and C with 1 make "2 chats". The row is
// offered only while something is unread, so it is gone once the total reaches 0.
TEST_F(HomeTest, MoreMenuRowsAndMarkAllAsRead)
{
    chats = QJsonArray{shellChat(1, "group", "A", 3), shellChat(2, "group", "B"), shellChat(3, "group", "C", 1)};
    openHome();
    HomeScreen &h = *home();
    EXPECT_EQ(labelsOf(h.moreItems()), (QStringList{"New group", "New channel", "Join with a link", "| Contacts",
                                                     "Invite friends", "Arrange tabs", "Mark all as read",
                                                     "| Night mode"}));
    run(h.runMore("read"));
    EXPECT_EQ(h.lastNotice(), "2 chats marked as read");
    ASSERT_TRUE(waitUntil([&] { return store().totalUnread() == 0; }, 5s));
    EXPECT_FALSE(labelsOf(h.moreItems()).contains("Mark all as read"));

    // Compared with the mode before, so the check holds whichever mode the test starts in.
    const ThemeMode before = theme().mode();
    run(h.runMore("night"));
    EXPECT_NE(theme().mode(), before);
}

// The card's bottom-right corner hangs on the button: right edges aligned, 12 px between them. On
// 400 x 800 without an anchor that gives x = 400 - 16 - 312 = 72 and y = 800 - 16 - 66 - 56 - 12 -
// 200 = 450. With the anchor, whose right edge is 304 + 56 = 360, it gives x = 48 and y = 288.
TEST(HomeMenus, NewMenuCardPlacement)
{
    const struct {
        QSize screen;
        std::optional<QRect> anchor;
        QRect expected;
    } cases[] = {
        // No anchor: as if the floating button sat 16 above a 66-high bottom bar.
        {{400, 800}, std::nullopt, {400 - 16 - 312, 800 - 16 - 66 - 56 - 12 - 200, 312, 200}},
        // Narrower than 344: W - 32 wide.
        {{320, 600}, std::nullopt, {320 - 16 - 288, 600 - 16 - 66 - 56 - 12 - 200, 288, 200}},
        // An anchor 40 from the right edge.
        {{400, 800}, QRect(304, 500, 56, 56), {400 - 40 - 312, 500 - 12 - 200, 312, 200}},
    };
    // The 200 is the card's height, which the placement takes from the caller; the width it works
    // out itself, 312 or the screen less 16 on each side.
    for (const auto &c : cases)
        EXPECT_EQ(newMenuCard(c.screen, c.anchor, 200), c.expected) << c.screen.width();
    ASSERT_EQ(newMenuItems().size(), 4);
    EXPECT_EQ(newMenuItems().at(1).title, "New group");
}

// Two ways for the button to go: a selection shrinks it away over a short time, so that check
// waits, while a change of page hides it at once and is checked directly.
TEST_F(HomeTest, TheNewButtonShrinksAwayWithASelectionAndItsMenuOpensFindPeople)
{
    chats = QJsonArray{shellChat(1, "group", "A")};
    openHome();
    HomeScreen &h = *home();
    EXPECT_TRUE(h.newButton()->isVisible());
    h.selection().toggle(1);
    EXPECT_TRUE(waitUntil([&] { return !h.newButton()->isVisible(); }, 1s)); // once it has shrunk away
    h.selection().clear();
    clickPage(HomeScreen::callsPage);
    EXPECT_FALSE(h.newButton()->isVisible());
    clickPage(HomeScreen::chatsPage);
    ASSERT_TRUE(h.newButton()->isVisible());

    // The button opens the card; its first row is "New chat", which opens the people finder.
    QTest::mouseClick(h.newButton(), Qt::LeftButton, {}, QPoint(28, 28));
    QWidget *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Finds the card by its height: four rows of 64 and 16 of padding make 272.
        for (QWidget *w : window->findChildren<QWidget *>())
            if (QString(w->metaObject()->className()).isEmpty() == false && w->height() == 64 * 4 + 16 && w->isVisible())
                card = w;
        return card != nullptr;
    }, 3s));
    settle(300ms);
    // 8 of padding and half of a 64 px row put the click in the middle of the first row, at y =
    // 40.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 8 + 32));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<FindPeopleScreen *>() != nullptr; }, 3s));
}

TEST_F(HomeTest, TheNewMenuTakesTheKeyboard)
{
    openHome();
    QTest::mouseClick(home()->newButton(), Qt::LeftButton, {}, QPoint(28, 28));
    QWidget *card = nullptr;
    // Waits for the card to be visible as well as found, since it can exist before it is shown.
    ASSERT_TRUE(waitUntil([&] { return (card = window->findChild<QWidget *>("new-menu-card")) && card->isVisible(); }, 3s));
    settle(300ms);
    ASSERT_TRUE(card->hasFocus());
    // Down reaches "New chat"; Enter opens the people finder as a click on it does.
    QTest::keyClick(card, Qt::Key_Down);
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<FindPeopleScreen *>() != nullptr; }, 3s));
}

// The top popup of `navigator` grows from its card's bottom-right corner, the one beside its anchor:
// at the start of its entrance that corner is drawn where it will stay.
static void expectGrowsFromCardCorner(ui::Navigator &navigator)
{
    // Looks at the transform for progress 0 without running the animation. The card's bottom-right
    // corner has to map onto itself, which makes it the fixed point of the scaling.
    ui::Route *route = navigator.routes().last();
    ASSERT_TRUE(route->isPopup());
    QWidget *layer = route->page();
    QWidget *card = nullptr;
    // Takes the largest direct child as the card, because a popup's page can hold smaller widgets
    // beside it, such as the new menu's close button.
    for (QWidget *child : layer->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!card || child->width() * child->height() > card->width() * card->height())
            card = child;
    ASSERT_NE(card, nullptr);
    const QRect place(layer->mapTo(&navigator, QPoint(0, 0)), layer->size());
    // A QRectF is used because its right and bottom are the true edges; those of a QRect lie one
    // pixel inside.
    const QRectF cardAt = QRectF(card->geometry()).translated(place.topLeft());
    const QTransform start = ui::popupScaleTransform(route->popupOptions(), place, layer, 0);
    const QPointF corner = start.map(cardAt.bottomRight());
    EXPECT_NEAR(corner.x(), cardAt.right(), 1e-6);
    EXPECT_NEAR(corner.y(), cardAt.bottom(), 1e-6);
    // Scaled by s about its right edge, the card's left edge starts at right - s * width. This
    // check and the next hold together just when s lies between 0 and 1; a plain slide or an
    // unscaled card fails them.
    EXPECT_LT(start.map(cardAt.topLeft()).x(), cardAt.right()) << "it grows, not only slides";
    EXPECT_GT(start.map(cardAt.topLeft()).x(), cardAt.left()) << "the far corner starts nearer";
}

// Opens the menu twice and closes it by the two routes nearest to the card: the close button and
// the gap above it. Each time the route must be gone and nothing else opened, since a click there
// could easily be taken for one on a row.
TEST_F(HomeTest, TheNewMenuClosesFromTheButtonInTheFloatingButtonsPlaceOrBetweenAndOpensNothing)
{
    HapticsScope haptics;
    chats = QJsonArray{shellChat(1, "group", "A")};
    openHome();
    HomeScreen &h = *home();
    // Measured in global coordinates before the menu opens, because the close button has another
    // parent and only global positions can be compared.
    const QRect button(h.newButton()->mapToGlobal(QPoint(0, 0)), h.newButton()->size());
    // Returns a widget, and ASSERT_* works only in functions that return void, so the callers
    // check the result for null.
    const auto open = [&]() -> QWidget * {
        QTest::mouseClick(h.newButton(), Qt::LeftButton, {}, QPoint(28, 28));
        QWidget *close = nullptr;
        waitUntil([&] { return (close = window->findChild<QWidget *>("new-menu-close")) && close->isVisible(); }, 3s);
        settle(300ms);
        return close;
    };
    // Closed: the route and its widgets are gone.
    const auto closed = [&] { return app->navigator().depth() == 1 && !window->findChild<QWidget *>("new-menu-close"); };

    QWidget *close = open();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(haptics.fake->clicks, 1);
    // The close button lies exactly over the floating button.
    EXPECT_EQ(QRect(close->mapToGlobal(QPoint(0, 0)), close->size()), button);
    EXPECT_EQ(ui::Tooltip::textOf(close), "Close");
    expectGrowsFromCardCorner(app->navigator());
    QTest::mouseClick(close, Qt::LeftButton, {}, QPoint(28, 28));
    ASSERT_TRUE(waitUntil(closed, 3s));

    // The 12 px between the card and the button close it too; nothing opens either way.
    close = open();
    ASSERT_NE(close, nullptr);
    QWidget *layer = close->parentWidget();
    // 6 px above the close button's top is the middle of the 12 px gap. The point is in the
    // layer's coordinates, as geometry() is relative to the parent.
    QTest::mouseClick(layer, Qt::LeftButton, {}, close->geometry().topLeft() - QPoint(0, 6));
    ASSERT_TRUE(waitUntil(closed, 3s));
    // Time for a wrongly opened screen to appear before the test looks for one.
    settle(300ms);
    EXPECT_TRUE(closed());
    EXPECT_EQ(window->findChild<FindPeopleScreen *>(), nullptr);
}

// A long press is told from a tap by the card opening while the button is still down, so the
// release comes only after the card is found; the release must then not count as a tap on
// Settings.
TEST_F(HomeTest, HoldingSettingsOpensTheAccountsCardWithTheAddRow)
{
    chats = QJsonArray{shellChat(1, "group", "A")};
    openHome();
    HomeScreen &h = *home();
    QWidget *bar = h.bottomBar();
    // An eighth of the width from the right is the middle of the last of four destinations: 420 -
    // 52 = 368.
    const QPoint settings(bar->width() - bar->width() / 8, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, settings);
    QWidget *card = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (card = window->findChild<QWidget *>("accounts-card")) != nullptr; }, 3s));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, settings);
    // The held press chose no page; the card holds the signed-in row and "Add account".
    EXPECT_EQ(h.page(), HomeScreen::chatsPage);
    // 121 px: 8 of padding above and below, 56 for the one account, 1 between the rows and 48 for
    // "Add account". A second account would make it taller.
    EXPECT_EQ(card->height(), 8 + 56 + 1 + 48 + 8);
    // It sits above the bar, right-aligned near the Settings destination.
    settle(300ms);
    const QRect onWindow(card->mapTo(window.get(), QPoint(0, 0)), card->size());
    EXPECT_LE(onWindow.bottom(), bar->mapTo(window.get(), QPoint(0, 0)).y());
    // QRect::right() is the last pixel inside, so the gap is one less than the plain difference:
    // 420 - 409 - 1 = 10.
    EXPECT_GE(window->width() - onWindow.right() - 1, 10);
    expectGrowsFromCardCorner(*ui::Navigator::rootOf(bar));
}

// The speed that counts is the one over the last 100 ms, and it must exceed 250 px/s: 26 px in 100
// ms opens, 25 px does not. The slow drag covers 45 px in 700 ms, but goes from y 45 to 15 in its
// last 100 ms, 300 px/s, and opens. The fast drag rests at y 20 from 400 to 500 ms, so its end
// speed is 0.
TEST(HomeMotion, AnUpwardSwipeOpensTheAccountsByItsSpeedAtTheEnd)
{
    struct Row {
        const char *what;
        QList<std::pair<qint64, double>> moves; // (ms, y) after a press at (0 ms, y 60)
        qint64 releaseMs;
        double releaseY;
        bool opens;
        double x = 20; // of the moves
    };
    const QList<Row> rows{
        {"a quick flick up: 40 px in 80 ms", {{40, 40}}, 80, 20, true},
        {"just over the speed: 26 px in 100 ms", {{50, 47}}, 100, 34, true},
        {"just under it: 25 px in 100 ms", {{50, 47.5}}, 100, 35, false},
        {"a flick down", {{40, 80}}, 80, 100, false},
        {"a slow drag that ends in a flick: 30 px in its last 100 ms", {{300, 50}, {600, 45}, {650, 35}}, 700, 15, true},
        {"a fast drag that stopped before the release", {{40, 20}, {400, 20}}, 500, 20, false},
        {"a press that never moved past the slop", {{40, 55}}, 60, 54, false},
        {"a sideways drag", {{40, 58}}, 80, 56, false, 60},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh swipe for each row, so no moves of the row before count towards its speed.
        home::UpwardSwipe swipe;
        swipe.press(0, QPointF(20, 60));
        for (const auto &[ms, y] : row.moves)
            swipe.move(ms, QPointF(row.x, y));
        EXPECT_EQ(swipe.release(row.releaseMs, QPointF(20, row.releaseY)), row.opens);
    }
}

// Sends the gestures through the real bar. Both travel 40 px upwards, so only their speed tells
// them apart, and neither may end as a tap on Settings.
TEST_F(HomeTest, AFlickUpOnSettingsOpensTheAccountsAndASlowDragChoosesNothing)
{
    chats = QJsonArray{shellChat(1, "group", "A")};
    openHome();
    HomeScreen &h = *home();
    QWidget *bar = h.bottomBar();
    const QPointF start(bar->width() - bar->width() / 8, bar->height() - 10);
    const auto send = [&](QEvent::Type type, QPointF at, qint64 ms) {
        QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        // The times are written into the events, so a drag of one second needs no real second and
        // the speeds do not depend on how fast the test runs.
        event.setTimestamp(quint64(ms));
        QApplication::sendEvent(bar, &event);
    };
    const auto accounts = [&] { return window->findChild<QWidget *>("accounts-card"); };
    // Slowly up over a second: no card, and the drag is no tap on Settings.
    send(QEvent::MouseButtonPress, start, 10000);
    // 4 px every 100 ms is 40 px/s, far below the 250 px/s a swipe needs. The 40 px in 60 ms
    // further down are about 667 px/s.
    for (int step = 1; step <= 10; ++step)
        send(QEvent::MouseMove, start - QPointF(0, 4 * step), 10000 + 100 * step);
    send(QEvent::MouseButtonRelease, start - QPointF(0, 40), 11050);
    settle(300ms);
    EXPECT_EQ(accounts(), nullptr);
    EXPECT_EQ(h.page(), HomeScreen::chatsPage);
    // A flick: 40 px in 60 ms.
    send(QEvent::MouseButtonPress, start, 20000);
    send(QEvent::MouseMove, start - QPointF(0, 20), 20030);
    send(QEvent::MouseButtonRelease, start - QPointF(0, 40), 20060);
    EXPECT_TRUE(waitUntil([&] { return accounts() != nullptr; }, 3s));
    EXPECT_EQ(h.page(), HomeScreen::chatsPage);
}

// Two clocks are at work: the 2.5 s wait runs in real time and is measured with `down`, while the
// fade reads the stepped `clock`. Between steps the fade stands still, so its values can be
// checked exactly.
TEST_F(HomeTest, ConnectingShowsOnlyAfterTheLinkIsDownTwoAndAHalfSecondsAndAClickReconnects)
{
    chats = QJsonArray{shellChat(1, "private", "Ann")};
    openHome();
    HomeScreen &h = *home();
    qint64 clock = 5000;
    h.setMotionClock([&] { return clock; });
    ASSERT_TRUE(waitUntil([&] { return store().connectionStatus() == ConnectionStatus::online; }, 5s));
    EXPECT_FALSE(h.showsConnecting());
    EXPECT_DOUBLE_EQ(h.connectingFade(), 0);

    // The service refuses the link from now on: the top bar keeps the name for 2.5 s.
    service.setWebSocketUpgrade(false);
    const qsizetype sockets = service.webSockets().size();
    QElapsedTimer down;
    socket()->close();
    ASSERT_TRUE(waitUntil([&] { return store().connectionStatus() != ConnectionStatus::online; }, 5s));
    down.start();
    ASSERT_TRUE(waitUntil([&] { return h.showsConnecting(); }, 6s));
    // The timer starts when the test notices the loss, slightly after it happened, so a little
    // less than 2.5 s is accepted.
    EXPECT_GE(down.elapsed(), 2400);
    // The name fades into "Connecting…" over 220 ms, linearly, on the motion clock.
    EXPECT_DOUBLE_EQ(h.connectingFade(), 0);
    clock += 55;
    // 55 / 220 = 0.25; the next 165 ms complete the 220.
    EXPECT_NEAR(h.connectingFade(), 0.25, 1e-9);
    clock += 165;
    EXPECT_DOUBLE_EQ(h.connectingFade(), 1);

    // A click on "Connecting…" tries again at once; the link comes back and the name returns.
    service.setWebSocketUpgrade(true);
    QTest::mouseClick(h.topBar(), Qt::LeftButton, {}, QPoint(40, h.topBar()->height() / 2));
    // The click must bring a new socket, counted against the number taken before the link was
    // closed.
    ASSERT_TRUE(waitUntil([&] { return service.webSockets().size() > sockets; }, 1500ms));
    ASSERT_TRUE(waitUntil([&] { return !h.showsConnecting(); }, 5s));
    clock += 110;
    // The fade back starts from the clock's present value, 5220: after 110 of 220 ms it stands at
    // 1 - 0.5 = 0.5.
    EXPECT_NEAR(h.connectingFade(), 0.5, 1e-9);
    clock += 110;
    EXPECT_DOUBLE_EQ(h.connectingFade(), 0);
}

TEST_F(HomeTest, TheHomeAsksForContactSyncOnceAndTakesTheServicesLayout)
{
    // Set before openHome(), which hands it to the tree it builds.
    realContacts = true;
    // The marker file records that user 7 was already asked. It has to go, or the question would
    // not come up the first time either.
    ASSERT_TRUE(QFile::remove(ContactsService::offerMarkerOf(7))); // asked before, as the fixture has it
    chats = QJsonArray{shellChat(1, "private", "Ann")};
    // The layout names two kinds, the second without a label. The strip then shows just those two
    // between "all" and "new"; kinds left out, such as channels and bots, have no tab.
    service.on("GET", "/v1/app/home",
               FakeReply::json(QJsonObject{{"filters", QJsonArray{QJsonObject{{"id", "group"}, {"label", "Teams"}},
                                                                  QJsonObject{{"id", "user"}}}}}));
    openHome();
    // The layout from the service: its kinds in its order, with its labels.
    ASSERT_TRUE(waitUntil([&] { return home()->tabKeys().value(1) == "group"; }, 5s));
    EXPECT_EQ(home()->tabKeys(), (QStringList{"all", "group", "user", "new"}));
    EXPECT_EQ(home()->tabStrip()->labelOf("group"), "Teams");

    // Soon after the home shows (1.8 s), the contact-sync question, once per user on this computer.
    auto asking = [&] {
        ui::Route *route = ui::Navigator::rootOf(home())->topRoute();
        // Without a route or a page there is no alert, so the check reads as "not asking" while
        // routes come and go.
        auto *alert = route && route->page() ? route->page()->findChild<ui::AlertContent *>() : nullptr;
        return alert && alert->alert().title == "Find friends from your contacts";
    };
    ASSERT_TRUE(waitUntil(asking, 6s));
    // Closes the question without answering it; having been asked is enough for it not to return.
    ui::Navigator::rootOf(home())->topRoute()->pop();
    ASSERT_TRUE(waitUntil([&] { return !asking(); }, 3s));

    // Opens a second home on the same folder, where the marker from the first one remains. The 2.5
    // s wait outlasts the 1.8 s after which the question would come.
    window.reset();
    tree.reset();
    openHome();
    settle(2500ms);
    EXPECT_FALSE(asking());
}

// Scrolls three tabs to their ends and checks that the last row does not lie under the floating
// button. Every chat's unread count is its id, so whichever chat comes last has a count badge at
// its right end, the spot the button would cover.
TEST_F(HomeTest, TheLastChatScrollsClearOfTheNewButton)
{
    chats = QJsonArray{};
    for (qint64 id = 1; id <= 24; ++id)
        chats.append(shellChat(id, "group", QStringLiteral("Group %1").arg(id), id));
    for (qint64 id = 31; id <= 44; ++id)
        chats.append(shellChat(id, "private", QStringLiteral("Bot %1").arg(id), id, false, /*bot*/ true));
    openHome();
    HomeScreen &h = *home();
    const QString shots = QDir(QCoreApplication::applicationDirPath()).filePath("home-shots");
    QDir().mkpath(shots);

    for (const QString key : {"all", "group", "bot"}) {
        h.showTab(key);
        // Longer than the 300 ms slide between tabs, so the list stands in place when it is
        // measured.
        settle(450ms);
        ChatListView *list = h.listOf(key);
        ASSERT_NE(list, nullptr) << key.toStdString();
        const qint64 last = list->mainChats().last()->id;
        ASSERT_EQ(list->tileLook(last).badge, ChatTileLook::Badge::count) << key.toStdString();
        for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            theme().set(mode);
            settle(300ms);
            ui::ListView &rows = *list->listView();
            rows.scrollToBottom();
            settle(300ms);
            ASSERT_TRUE(rows.atBottom());
            ASSERT_TRUE(h.newButton()->isVisible());
            const QRect row = rows.visualRect(list->rowOfChat(last));
            // The rectangle is empty when the row is not laid out, and an empty one intersects
            // nothing, so the check below would pass without testing anything.
            ASSERT_FALSE(row.isEmpty()) << key.toStdString() << ": the last chat is on screen";
            // The badge sits at the row's right end: the whole row clears the button.
            const QRect rowInHome(rows.viewport()->mapTo(&h, row.topLeft()), row.size());
            EXPECT_FALSE(rowInHome.intersects(h.newButton()->geometry()))
                << key.toStdString() << ": the row ends at " << rowInHome.bottom() << ", the button starts at "
                << h.newButton()->y();
            window->grab().save(QDir(shots).filePath(QStringLiteral("list-end-") + key +
                                                     (mode == ThemeMode::Dark ? "-dark.png" : "-light.png")));
        }
    }
    // Puts the theme back, so that a later test does not start in the dark one.
    theme().set(ThemeMode::Light);
}
