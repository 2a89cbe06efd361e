// A held tab's menu (its rows, card placement, what each row does against the fake service), the
// arrange sheet (drops, the folder order sent only when it changed, the switches and reset) and
// the folders and bots tabs.
#include "home/HomeFixture.h"

#include "support/FakeHaptics.h"
#include "screens/home/ArrangeTabs.h"
#include "screens/home/ChatListView.h"
#include "screens/home/FoldersTab.h"
#include "screens/home/HomeActions.h"
#include "screens/home/HomeTabStrip.h"
#include "screens/home/TabMenu.h"
#include "screens/settings/SettingsScreen.h"
#include "state/HomeTab.h"
#include "state/ThemeSettings.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/ListRow.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Toggles.h"

#include <QDir>
#include <QJsonDocument>

using namespace quillmar;
using namespace quillmar::home;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Flattens a menu into one list that a test can compare at once, with "|" wherever one group ends
// and the next begins. An empty group therefore shows as two bars in a row, as in "edit", "|",
// "|", "unread".
QStringList rowIds(const TabMenuGroups &groups)
{
    QStringList ids;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0)
            ids.append("|");
        for (const TabMenuItem &item : groups.at(g))
            ids.append(item.id);
    }
    return ids;
}

// A held folder tab for the tests that need no home. The strip ends at 100 unless told otherwise,
// which is where the card tops of 106 below come from: 100 plus a gap of 6.
HeldTab heldAt(QRectF rect, double stripBottom = 100)
{
    HeldTab held;
    held.key = "folder-5";
    held.label = "Work";
    held.rect = rect;
    held.stripBottom = stripBottom;
    return held;
}

QString shotsDir()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("home-shots");
    QDir().mkpath(path);
    return path;
}

} // namespace

// Checks the rows as a pure function of the facts, with no widget involved. The number of groups
// matters as much as the rows, because the menu draws a divider for an empty group too.
TEST(TabMenuRows, FollowTheHeldTabsChatsAndOptions)
{
    struct Case {
        const char *name;
        TabFacts facts;
        QStringList ids;
    };
    // Two unmuted chats give "mute" without "unmute", no unread chats means no "read" row, and a
    // tab that is already the default is not offered "default".
    TabFacts all;
    all.unmuted = {1, 2};
    all.isDefault = true; // no default stored: "all" is the default
    TabFacts emptyFolder;
    emptyFolder.folderTab = true;
    TabFacts allMuted;
    allMuted.muted = {1};
    allMuted.unread = {1};
    // These two options change only the wording of the "unread" and "sort" rows, checked further
    // down; the ids stay the same.
    allMuted.onlyUnread = allMuted.unreadFirst = true;
    const Case cases[] = {
        {"all, no default stored", all, {"reorder", "|", "mute", "|", "unread", "sort"}},
        {"empty folder", emptyFolder, {"reorder", "edit", "|", "|", "unread", "sort", "default", "|", "delete"}},
        {"all muted", allMuted, {"reorder", "|", "unmute", "read", "|", "unread", "sort", "default"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rowIds(tabMenuGroups(c.facts)), c.ids) << c.name;

    // The labels follow the options; the folder's delete row is the only destructive one.
    const TabMenuGroups groups = tabMenuGroups(allMuted);
    // The view options sit at index 2 even when the tab has no chats to mute or read, because the
    // empty group keeps its place. The folder's delete row is at index 3 for the same reason.
    EXPECT_EQ(groups.at(2).at(0).label, "Show all chats");
    EXPECT_EQ(groups.at(2).at(1).label, "Sort by time");
    EXPECT_EQ(tabMenuGroups(TabFacts{}).at(2).at(0).label, "Show unread only");
    EXPECT_TRUE(tabMenuGroups(emptyFolder).at(3).at(0).destructive);
    // Six rows of 44, three dividers of 9 between the four groups, and 12 more: 264 + 27 + 12 =
    // 303, the card height expected in the placement test.
    EXPECT_EQ(tabMenuContentHeight(tabMenuGroups(emptyFolder)), 44 * 6 + 9 * 3 + 12);
    // The cap starts above 99: 250 is cut to "99+", while 99 itself is still written out.
    EXPECT_EQ(tabCountText(250), "99+");
    EXPECT_EQ(tabCountText(99), "99");
    EXPECT_EQ(manyChats(1), "1 chat");
    EXPECT_EQ(manyChats(0), "0 chats");
}

// Placement is worked out from plain rectangles, so the cases cover the edges of the screen and
// the keyboard without opening a home.
TEST(TabMenuRows, CardAndLitTabPlacement)
{
    TabFacts emptyFolder;
    emptyFolder.folderTab = true;
    const TabMenuGroups groups = tabMenuGroups(emptyFolder);
    struct Case {
        const char *name;
        QSizeF screen;
        QRectF tab;
        double keyboard;
        QRectF card;
    };
    // The card starts 6 left of the tab, 40 - 6 = 34, but keeps 8 from the screen's edges. At a
    // width of 320 a tab at 250 would give 244, so the card moves back to 320 - 220 - 8 = 92. At
    // 230 both margins can't fit (220 + 16 = 236), and the left one wins. With a keyboard of 700
    // only 60 of the 760 remain, yet the card keeps a height of 88, two rows.
    const Case cases[] = {
        {"room below", {420, 760}, {40, 58, 80, 42}, 0, {34, 106, 220, 303}},
        {"near the right edge", {320, 760}, {250, 58, 60, 42}, 0, {92, 106, 220, 303}},
        {"narrower than 236", {230, 760}, {40, 58, 60, 42}, 0, {8, 106, 220, 303}},
        {"keyboard takes most", {420, 760}, {40, 58, 80, 42}, 700, {34, 106, 220, 88}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tabMenuCardRect(c.screen, heldAt(c.tab), groups, c.keyboard), c.card) << c.name;
    // The lit shape reaches 10 past the tab on either side and stays centred on it vertically: 34
    // high for a tab of 42, and 24 high for one of 30.
    EXPECT_EQ(litTabRect(heldAt({40, 58, 80, 42})), QRectF(30, 62, 100, 34));
    EXPECT_EQ(litTabRect(heldAt({40, 58, 80, 30})), QRectF(30, 61, 100, 24));

    // A short card scrolls its rows; one that fits does not.
    TabMenu menu(heldAt({40, 58, 80, 42}), groups);
    // At 760 high the 303 of content fits below 106. The inset of 700 then shrinks the card to 88,
    // which is what makes the rows scroll.
    menu.resize(420, 760);
    EXPECT_FALSE(menu.scrolls());
    menu.setKeyboardInset(700);
    EXPECT_TRUE(menu.scrolls());
}

// The card is the kit's menu: an empty group between two others still leaves its divider, and
// the keyboard moves over the rows and answers, or closes without an answer.
TEST(TabMenuRows, TheCardKeepsEmptyGroupsDividersAndTakesTheKeyboard)
{
    TabFacts emptyFolder;
    emptyFolder.folderTab = true;
    const TabMenuGroups groups = tabMenuGroups(emptyFolder); // reorder, edit | (none) | unread ...
    TabMenu menu(heldAt({40, 58, 80, 42}), groups);
    menu.resize(420, 760);
    menu.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // The rectangles are floating point, so bottom() is the true lower edge and the gap is exactly
    // two dividers, one on either side of the empty chats group. With integer rectangles it would
    // be off by one.
    EXPECT_EQ(menu.rowRect("unread").top() - menu.rowRect("edit").bottom(), 2 * TabMenuMetrics::kDivider);
    EXPECT_EQ(menu.rowRect("reorder").top(), menu.cardRect().top() + TabMenuMetrics::kEnds);
    // Ties the real widget to the helper used for placement: if the two heights drifted apart, the
    // card would be placed for a size its rows don't have.
    EXPECT_EQ(menu.card()->sizeHint().height(), tabMenuContentHeight(groups));

    struct Case {
        const char *name;
        QList<int> keys;
        std::optional<QString> answer;
    };
    // Nothing is lit at first, so the first Down lands on "reorder" and the second on "edit",
    // stepping over no divider yet. Up from that same start goes straight to the last row,
    // "delete".
    const Case cases[] = {
        {"down twice, enter", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, QString("edit")},
        {"up wraps to the last", {Qt::Key_Up, Qt::Key_Return}, QString("delete")},
        {"escape", {Qt::Key_Down, Qt::Key_Escape}, std::nullopt},
    };
    for (const Case &c : cases) {
        // A new menu for each case, so the row lit by one case's keys can't carry over into the
        // next.
        TabMenu fresh(heldAt({40, 58, 80, 42}), groups);
        fresh.resize(420, 760);
        // The outer optional tells whether the signal came at all, the inner one what it carried.
        // Escape must fill the outer and leave the inner empty, which a single optional could not
        // tell apart from silence.
        std::optional<std::optional<QString>> answered;
        QObject::connect(&fresh, &TabMenu::answered, [&](std::optional<QString> id) { answered = id; });
        for (int key : c.keys)
            QTest::keyClick(fresh.card(), Qt::Key(key));
        ASSERT_TRUE(answered.has_value()) << c.name;
        EXPECT_EQ(*answered, c.answer) << c.name;
    }
}

TEST(ArrangeTabsOrder, MovesAndFolderOrders)
{
    const QStringList keys{"user", "channel", "folder-5", "group", "folder-6", "bot"};
    // The last argument is the index the key ends up at once it has been taken out: "user" moved
    // from 0 to 5 becomes the last of six.
    EXPECT_EQ(movedKey(keys, 0, 5), (QStringList{"channel", "folder-5", "group", "folder-6", "bot", "user"}));
    EXPECT_EQ(movedKey(keys, 4, 0), (QStringList{"folder-6", "user", "channel", "folder-5", "group", "bot"}));

    const QList<ChatFolder> folders{ChatFolder{5, "A", {}}, ChatFolder{6, "B", {}}};
    // Kinds alone, or a folder past kinds with the folders' order kept, send nothing.
    EXPECT_FALSE(folderOrderAfter(movedKey(keys, 0, 5), folders));
    // "folder-5" goes from index 2 to the front, but it was already ahead of "folder-6", so the
    // folders' own order is still 5, 6.
    EXPECT_FALSE(folderOrderAfter(movedKey(keys, 2, 0), folders));
    // Here "folder-6" jumps ahead of "folder-5", so the whole folder list comes back in its new
    // order, 6 then 5.
    const auto swapped = folderOrderAfter(movedKey(keys, 4, 0), folders);
    ASSERT_TRUE(swapped);
    ASSERT_EQ(swapped->size(), 2);
    EXPECT_EQ(swapped->at(0).id, 6);
    EXPECT_EQ(swapped->at(1).id, 5);
    EXPECT_EQ(arrangeHint(false), "Drag to change the order. Switch off the ones you don't need.");
}

// Drives the menu through the real home: a test holds a tab, picks a row and then reads the
// notice, the stored options or the body the fake service received. Pages are looked up on the top
// route, so each step must wait for the route it expects.
class TabMenuHome : public HomeTest {
protected:
    ui::Navigator &navigator() const { return *ui::Navigator::rootOf(home()); }

    // Finds a T on the top route only, either as the page itself or somewhere inside it. Null
    // means that the top is something else, which is also how the tests wait for a page to go
    // away.
    template <typename T>
    T *top() const
    {
        ui::Route *route = navigator().topRoute();
        if (!route || !route->page())
            return nullptr;
        if (auto *found = qobject_cast<T *>(route->page()))
            return found;
        return route->page()->findChild<T *>();
    }

    // Holds the strip's tab of `key` until the menu shows.
    TabMenu *hold(const QString &key)
    {
        // A menu closing still holds the top for its 160 ms.
        if (!waitUntil([&] { return top<TabMenu>() == nullptr; }, 3s))
            return nullptr;
        // The index found among the home's keys is used directly on the strip, so this relies on
        // both listing the tabs in the same order.
        HomeTabStrip &strip = *home()->tabStrip();
        const int index = int(home()->tabKeys().indexOf(key));
        const QPoint at = strip.tabRect(index).center();
        // The button stays down until the menu shows, because the hold is what opens it. It is
        // released even when the wait fails, so no press is left hanging. The returned menu is
        // good only until it closes; tests hold the tab again after every answer.
        QTest::mousePress(&strip, Qt::LeftButton, {}, at);
        const bool shown = waitUntil([&] { return top<TabMenu>() != nullptr; }, 3s);
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, at);
        settle(300ms);
        return shown ? top<TabMenu>() : nullptr;
    }

    // Clicks a row at its centre through the card widget, as the row has no widget of its own. An
    // id the menu doesn't show has an empty rectangle, whose centre is the null point, and that
    // stops the pick here.
    void pick(TabMenu &menu, const QString &id)
    {
        const QPoint at = menu.rowRect(id).center().toPoint();
        ASSERT_FALSE(at.isNull()) << id.toStdString();
        // The row is on the card, the widget under the point.
        QWidget *under = menu.childAt(at);
        ASSERT_EQ(under, menu.card()) << id.toStdString();
        const QPoint local = under->mapFrom(&menu, at);
        QTest::mouseMove(under, local);
        QTest::mousePress(under, Qt::LeftButton, {}, local);
        QTest::mouseRelease(under, Qt::LeftButton, {}, local);
        // Longer than the 160 ms a closing menu stays on top, so the next step normally finds the
        // route beneath it or the page the row opened.
        settle(250ms);
    }

    void clickNamed(const QString &name)
    {
        ui::Route *route = navigator().topRoute();
        ASSERT_TRUE(route && route->page());
        auto *widget = route->page()->findChild<QWidget *>(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle(250ms);
    }

    // The newest request to the path whatever its method, and an empty object if there was none.
    // The folders path is also read with GET, so call this once the notice shows that the change
    // was answered.
    QJsonObject lastBody(const QString &path) const
    {
        const auto requests = service.requestsTo(path);
        return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
    }
};

TEST_F(TabMenuHome, HoldingAFolderTabMutesMarksReadAndDeletesIt)
{
    // In place before the home opens, so that the hold's tick is counted by the fake.
    HapticsScope haptics;
    // Folder 5 holds two unmuted chats with unread messages and one muted chat without any, so its
    // menu has to offer "unmute", "mute" and "read" together.
    chats = QJsonArray{shellChat(1, "private", "Ann", 3), shellChat(2, "group", "Team", 2),
                       shellChat(3, "channel", "News", 0, /*muted*/ true)};
    folders = QJsonArray{folderJson(5, "Work", {1, 2, 3}), folderJson(6, "Home", {1})};
    openHome();
    // The service keeps what it muted: a chat list fetched later (the first catch-up may land
    // after a quick mute) says the same.
    service.on("POST", "/v1/chats/mute", [this](const FakeRequest &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // Unmuting is answered with a JSON null for the time, muting with a date far ahead.
        const QJsonValue until = body.value("muted").toBool() ? QJsonValue("2099-01-01T00:00:00Z") : QJsonValue();
        for (qsizetype i = 0; i < chats.size(); ++i) {
            QJsonObject chat = chats.at(i).toObject();
            if (body.value("chat_ids").toArray().contains(chat.value("id"))) {
                chat.insert("muted_until", until);
                // The array hands out copies, so the changed chat has to be put back for later
                // fetches to see it.
                chats.replace(i, chat);
            }
        }
        return FakeReply::json(QJsonObject{{"chat_ids", body.value("chat_ids")}, {"muted_until", until}});
    });

    TabMenu *menu = hold("folder-5");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(haptics.fake->ticks, 1);
    EXPECT_EQ(rowIds(menu->groups()),
              (QStringList{"reorder", "edit", "|", "unmute", "mute", "read", "|", "unread", "sort", "default", "|", "delete"}));
    // The card opens just below the strip.
    EXPECT_DOUBLE_EQ(menu->cardRect().top(),
                     home()->tabStrip()->mapTo(app, QPoint(0, home()->tabStrip()->height())).y() + 6);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        window->grab().save(QDir(shotsDir()).filePath(mode == ThemeMode::Dark ? "tab-menu-dark.png" : "tab-menu-light.png"));
    }
    theme().set(ThemeMode::Light);

    // "Mute all…" asks how long; "1 week" sends 168 hours for the two unmuted chats.
    pick(*menu, "mute");
    // Picking "mute" opens a second page instead of sending anything, so the choice of duration
    // has to be waited for before it can be clicked.
    ASSERT_TRUE(waitUntil([&] { return navigator().topRoute()->page()->findChild<QWidget *>("mute-168") != nullptr; }, 3s));
    clickNamed("mute-168");
    ASSERT_TRUE(waitUntil([&] { return home()->lastNotice() == "Muted 2 chats"; }, 5s));
    QJsonObject body = lastBody("/v1/chats/mute");
    EXPECT_EQ(body.value("for_hours").toInt(), 168);
    QList<int> ids;
    for (const QJsonValue &id : body.value("chat_ids").toArray())
        ids.append(id.toInt());
    // Sorted because the order in which the ids are sent doesn't matter. Chat 3 is missing from
    // them since it was muted already.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{1, 2}));
    EXPECT_TRUE(body.value("muted").toBool());

    // Now all three are muted: "Unmute all" only; unmuting reports three chats.
    menu = hold("folder-5");
    ASSERT_NE(menu, nullptr);
    // A row that isn't offered has an empty rectangle, so this reads as "unmute" present and
    // "mute" absent.
    EXPECT_FALSE(menu->rowRect("unmute").isEmpty());
    EXPECT_TRUE(menu->rowRect("mute").isEmpty());
    pick(*menu, "unmute");
    ASSERT_TRUE(waitUntil([&] { return home()->lastNotice() == "Unmuted 3 chats"; }, 5s));
    EXPECT_FALSE(lastBody("/v1/chats/mute").value("muted").toBool());

    // "Always" sends no duration.
    menu = hold("folder-6");
    ASSERT_NE(menu, nullptr);
    pick(*menu, "mute");
    ASSERT_TRUE(waitUntil([&] { return navigator().topRoute()->page()->findChild<QWidget *>("mute-0") != nullptr; }, 3s));
    clickNamed("mute-0");
    ASSERT_TRUE(waitUntil([&] { return home()->lastNotice() == "Muted 1 chat"; }, 5s));
    EXPECT_FALSE(lastBody("/v1/chats/mute").contains("for_hours"));

    // Mark all as read counts the chats with unread messages.
    menu = hold("folder-5");
    ASSERT_NE(menu, nullptr);
    pick(*menu, "read");
    // Two and not three: Ann has 3 unread messages and Team has 2, while News has none. The count
    // is of chats, not of the 5 messages.
    EXPECT_EQ(home()->lastNotice(), "2 chats marked as read");

    // The default tab, then the lit tab closes the menu with no answer.
    menu = hold("folder-6");
    ASSERT_NE(menu, nullptr);
    pick(*menu, "default");
    EXPECT_EQ(homeTabs().defaultTab(), std::optional<QString>("folder-6"));
    EXPECT_EQ(home()->lastNotice(), "Quillmar will open on «Home»");
    menu = hold("folder-6");
    ASSERT_NE(menu, nullptr);
    // The tab that is now the default no longer offers to become it.
    EXPECT_TRUE(menu->rowRect("default").isEmpty());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->litRect().center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return top<TabMenu>() == nullptr; }, 3s));

    // Deleting: a failure keeps the tab's options, a success sends the rest and forgets them.
    homeTabs().setUnreadOnly("folder-6", true);
    service.on("PUT", "/v1/me/folders", FakeReply::error(500, "oops"));
    menu = hold("folder-6");
    ASSERT_NE(menu, nullptr);
    pick(*menu, "delete");
    ASSERT_TRUE(waitUntil([&] { return top<ui::AlertContent>() != nullptr; }, 3s));
    EXPECT_EQ(top<ui::AlertContent>()->alert().title, "Delete «Home»?");
    // Popping with true stands in for the alert's confirming button.
    navigator().topRoute()->pop(QVariant(true));
    ASSERT_TRUE(waitUntil([&] { return home()->lastNotice() == "Couldn't delete the folder. Check your connection."; }, 5s));
    EXPECT_TRUE(homeTabs().unreadOnly("folder-6"));
    // From here the service accepts the change and echoes the folders it was sent.
    service.on("PUT", "/v1/me/folders", [](const FakeRequest &request) { return FakeReply::json(
        QJsonObject{{"folders", QJsonDocument::fromJson(request.body).object().value("folders")}}); });
    menu = hold("folder-6");
    ASSERT_NE(menu, nullptr);
    pick(*menu, "delete");
    ASSERT_TRUE(waitUntil([&] { return top<ui::AlertContent>() != nullptr; }, 3s));
    navigator().topRoute()->pop(QVariant(true));
    ASSERT_TRUE(waitUntil([&] { return home()->lastNotice() == "Folder deleted"; }, 5s));
    const QJsonArray sent = lastBody("/v1/me/folders").value("folders").toArray();
    // A delete is sent as the full list of folders that remain, so only folder 5 is in the body.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).toObject().value("id").toInt(), 5);
    EXPECT_FALSE(homeTabs().unreadOnly("folder-6"));
    ASSERT_TRUE(waitUntil([&] { return !home()->tabKeys().contains("folder-6"); }, 3s));
}

// One sheet stays open for the whole test while the strip behind it, the stored tab settings and
// the service's requests are compared after each change.
TEST_F(TabMenuHome, ArrangeSheetStoresTheOrderAndSendsFoldersOnlyWhenTheyMoved)
{
    chats = QJsonArray{shellChat(1, "private", "Ann"), shellChat(2, "group", "Team")};
    folders = QJsonArray{folderJson(5, "A", {1}), folderJson(6, "B", {1, 2})};
    openHome();
    // Starts from the default tabs; the rows' first order and the disabled reset button below both
    // depend on it.
    homeTabs().resetTabs();
    // Every change of folders will fail. The first drag must therefore send none, and the second
    // must show what happens when its request is refused.
    service.on("PUT", "/v1/me/folders", FakeReply::error(500, "oops"));

    TabMenu *menu = hold("all");
    ASSERT_NE(menu, nullptr);
    pick(*menu, "reorder");
    ASSERT_TRUE(waitUntil([&] { return top<ArrangeSheet>() != nullptr; }, 3s));
    settle(300ms);
    ArrangeSheet &sheet = *top<ArrangeSheet>();
    // The sheet lists only the tabs that can move. "all" and "new" are not among its rows, though
    // the strip keeps them at its two ends.
    EXPECT_EQ(sheet.rowKeys(), (QStringList{"user", "channel", "group", "bot", "folder-5", "folder-6"}));
    EXPECT_EQ(sheet.previewLabels(), (QStringList{"Users", "Channels", "Groups", "Bots", "A", "B"}));
    auto *reset = sheet.findChild<ui::Button *>("arrange-reset");
    EXPECT_FALSE(reset->isEnabled());
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        window->grab().save(QDir(shotsDir()).filePath(mode == ThemeMode::Dark ? "arrange-dark.png" : "arrange-light.png"));
    }
    theme().set(ThemeMode::Light);

    // Dragging the first row by its handle to the end puts it last; only kinds moved relative to
    // the folders' order, so nothing goes to the service.
    auto drag = [&](const QString &key, int rows) {
        QWidget *row = sheet.findChild<QWidget *>("arrange-" + key);
        ASSERT_NE(row, nullptr);
        const QPoint handle(10, 30);
        const QPointF start = row->mapToGlobal(QPointF(handle));
        QTest::mousePress(row, Qt::LeftButton, {}, handle);
        // The row moves under the pointer: positions are taken from where the press began.
        for (int step = 1; step <= 6; ++step) {
            const QPointF global = start + QPointF(0, rows * 60.0 * step / 6);
            // Built by hand so that the global position stays exact while the local one is worked
            // out afresh from where the row is now. A move names no button of its own but reports
            // the left one as held.
            QMouseEvent move(QEvent::MouseMove, row->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(row, &move);
        }
        const QPointF end = start + QPointF(0, rows * 60.0);
        // A release is the other way round: it names the left button and reports none as still
        // held.
        QMouseEvent release(QEvent::MouseButtonRelease, row->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(row, &release);
        settle(100ms);
    };
    drag("user", 5);
    EXPECT_EQ(sheet.rowKeys(), (QStringList{"channel", "group", "bot", "folder-5", "folder-6", "user"}));
    EXPECT_EQ(home()->tabKeys(), (QStringList{"all", "channel", "group", "bot", "folder-5", "folder-6", "user", "new"}));
    // The home reads its folders with GET on this same path, so either no request or a last one
    // that is a GET shows that no order was sent.
    EXPECT_TRUE(service.requestsTo("/v1/me/folders").isEmpty() ||
                service.requestsTo("/v1/me/folders").last().method == "GET");
    EXPECT_TRUE(reset->isEnabled());

    // Moving B above A sends the new folder order; the failure says so and keeps the store's.
    drag("folder-6", -1);
    ASSERT_TRUE(waitUntil([&] { return sheet.lastNotice() == "Couldn't move the folder. Check your connection."; }, 5s));
    // The request did carry folder 6 first, yet the store still starts with folder 5 after the
    // refusal.
    EXPECT_EQ(lastBody("/v1/me/folders").value("folders").toArray().at(0).toObject().value("id").toInt(), 6);
    EXPECT_EQ(store().folders().at(0).id, 5);

    // A switch hides its kind; reset puts everything back and is disabled again.
    auto *show = sheet.findChild<ui::Switch *>("arrange-show-bot");
    ASSERT_NE(show, nullptr);
    show->click();
    settle();
    EXPECT_TRUE(homeTabs().isTabHidden(HomeTab::Bot));
    EXPECT_FALSE(home()->tabKeys().contains("bot"));
    sheet.findChild<ui::Button *>("arrange-reset")->click();
    settle();
    EXPECT_FALSE(homeTabs().isTabHidden(HomeTab::Bot));
    EXPECT_TRUE(homeTabs().tabsAsDefault());
    EXPECT_FALSE(sheet.findChild<ui::Button *>("arrange-reset")->isEnabled());
}

TEST_F(TabMenuHome, FoldersAndBotsTabs)
{
    // Archived, and the only chat of folder 6. The folder's row must then say "No chats yet",
    // because archived chats are left out of its count.
    QJsonObject archived = shellChat(3, "group", "Old");
    archived.insert("archived", true);
    chats = QJsonArray{shellChat(1, "private", "Ann"), shellChat(2, "private", "Helper", 0, false, /*bot*/ true), archived};
    folders = QJsonArray{folderJson(5, "Work", {1, 2}), folderJson(6, "Attic", {3})};
    openHome({420, 760}, 2);
    home()->showTab("new");
    settle();
    auto *tab = home()->findChild<FoldersTab *>();
    ASSERT_NE(tab, nullptr);
    // The strip scrolls to keep the current tab, the last, in view.
    HomeTabStrip &strip = *home()->tabStrip();
    // The rectangle is in the strip's own coordinates after scrolling, so a left edge of at least
    // 0 and a right edge within the width mean the tab is wholly in view.
    const QRect current = strip.tabRect(home()->currentTab());
    EXPECT_GT(strip.scrollOffset(), 0);
    EXPECT_GE(current.left(), 0);
    EXPECT_LE(current.right(), strip.width());
    // The bot counts like any other chat here: Ann and Helper make two.
    EXPECT_EQ(tab->findChild<QWidget *>("folder-5")->accessibleDescription(), "2 chats");
    EXPECT_EQ(tab->findChild<QWidget *>("folder-6")->accessibleDescription(), "No chats yet");
    EXPECT_NE(tab->findChild<QWidget *>("folders-tip"), nullptr);
    window->grab().save(QDir(shotsDir()).filePath("folders-tab-light.png"));

    // "New folder" opens the editor for a new folder; a row opens its folder.
    tab->findChild<ui::Button *>("new-folder")->click();
    ASSERT_TRUE(waitUntil([&] { return top<FolderEditScreen>() != nullptr; }, 3s));
    // The editor without a folder is the one that creates; opened from a row, it carries that
    // row's folder, as checked below.
    EXPECT_FALSE(top<FolderEditScreen>()->folder().has_value());
    navigator().pop();
    ASSERT_TRUE(waitUntil([&] { return top<FolderEditScreen>() == nullptr; }, 3s));
    QTest::mouseClick(tab->findChild<QWidget *>("folder-6"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return top<FolderEditScreen>() != nullptr; }, 3s));
    EXPECT_EQ(top<FolderEditScreen>()->folder()->id, 6);
    navigator().pop();
    ASSERT_TRUE(waitUntil([&] { return top<FolderEditScreen>() == nullptr; }, 3s));

    // With ten folders a new one is refused with the limit's notice.
    QJsonArray ten;
    for (int i = 0; i < 10; ++i)
        ten.append(folderJson(20 + i, "F" + QString::number(i), {}));
    pushFolders(ten);
    settle();
    // Looked up again after the push, so nothing below relies on the page found before the folders
    // changed.
    tab = home()->findChild<FoldersTab *>();
    tab->findChild<ui::Button *>("new-folder")->click();
    settle();
    EXPECT_EQ(home()->lastNotice(), "You can have up to 10 folders. Delete one to add another.");
    // The refusal comes in place of the editor, not after it.
    EXPECT_EQ(top<FolderEditScreen>(), nullptr);

    // The bots tab: its two buttons above the bot chats.
    home()->showTab("bot");
    settle();
    ChatListView *bots = home()->listOf("bot");
    ASSERT_NE(bots, nullptr);
    // Only Helper is listed; Ann is a private chat too, but not with a bot.
    EXPECT_EQ(bots->mainChats().size(), 1);
    EXPECT_NE(home()->findChild<ui::Button *>("my-bots"), nullptr);
    home()->findChild<ui::Button *>("find-bots")->click();
    settle(400ms);
    EXPECT_NE(navigator().topRoute(), nullptr);
}
