// The desktop shell over a store filled through the fake service: the three columns, the places
// with their counts, choosing places, folders that go away, the place menu, the column's edge,
// the shell's keys and screenshots of the whole window.

#include "desktop/ShellFixture.h"

#include "desktop/CompactPage.h"
#include "widgets/ChatBackdrop.h"
#include "ui/Menu.h"
#include "desktop/DesktopColors.h"
#include "screens/chat/ChatScreen.h"
#include "screens/home/ChatListView.h"
#include "screens/search/SearchScreen.h"
#include "screens/settings/SettingsScreen.h"
#include "ui/Bars.h"
#include "state/ThemeSettings.h"
#include "support/Pictures.h"
#include "theme/Theme.h"
#include "ui/ListView.h"
#include "ui/Navigator.h"
#include "ui/Tooltip.h"
#include "widgets/Opening.h"
#include "widgets/PlaceholderPage.h"
#include "widgets/TopNotice.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;
using desktop::DesktopShell;
using desktop::RailItem;

namespace {

// 30 listed chats: the notes chat, 6 channels, 8 groups, 10 people, 5 bots. Unread: channel 2
// has 99, channel 3 has 5 but is muted, group 8 has 1, person 16 has 2, bot 26 has 4.
QJsonArray thirtyChats()
{
    QJsonArray list;
    list.append(shellChat(1, "private", "My Notes", 0, false, false, true));
    const QStringList channels{"Daily News", "Muted Channel", "Photography", "Rust Weekly", "City Events", "Music"};
    for (int i = 0; i < channels.size(); ++i)
        list.append(shellChat(2 + i, "channel", channels[i], i == 0 ? 99 : i == 1 ? 5 : 0, i == 1));
    const QStringList groups{"Family", "Climbing", "Book Club", "Office", "Neighbours", "Chess", "Band", "Trip 2026"};
    for (int i = 0; i < groups.size(); ++i)
        list.append(shellChat(8 + i, "group", groups[i], i == 0 ? 1 : 0));
    const QStringList people{"Ann Lee", "Bob Stone", "Carla Diaz", "Dan Wu", "Eve Park",
                             "Finn Olsen", "Gina Rossi", "Hugo Brandt", "Ivy Chen", "Jon Kade"};
    for (int i = 0; i < people.size(); ++i)
        list.append(shellChat(16 + i, "private", people[i], i == 0 ? 2 : 0));
    const QStringList bots{"Weather Bot", "Quiz Bot", "Translate Bot", "News Bot", "Remind Bot"};
    for (int i = 0; i < bots.size(); ++i)
        list.append(shellChat(26 + i, "private", bots[i], i == 0 ? 4 : 0, false, true));
    return list;
}

class Shell : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        chats = thirtyChats();
        folders = QJsonArray{folderJson(501, "Work", {8, 16, 3}), folderJson(502, "Empty", {})};
    }

    QStringList labels() const
    {
        QStringList out;
        for (auto *item : shell()->placeItems())
            out << item->label();
        return out;
    }
    QList<qint64> listed() const
    {
        QList<qint64> ids;
        for (const ChatPtr &chat : shell()->chatList()->mainChats())
            ids << chat->id;
        return ids;
    }
    // The context menu on screen (a closed one may wait to be deleted).
    ui::PopupMenu *shownMenu() const
    {
        for (auto *menu : window->findChildren<ui::PopupMenu *>())
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(widget, button, {}, widget->rect().center());
        settle(60ms);
    }
    void key(int k, Qt::KeyboardModifiers mods = {})
    {
        // Sent where the focus would be: inside the chat list (or the search), so that the key
        // reaches the shell only when nothing nearer took it.
        QWidget *target = shell()->chatList() ? static_cast<QWidget *>(shell()->chatList()->listView()->viewport())
                                              : static_cast<QWidget *>(shell()->searchNavigator());
        QTest::keyClick(target, Qt::Key(k), mods);
        settle(60ms);
    }
};

TEST_F(Shell, ThreeColumnsPlacesWithUnreadCountsAndTheEmptyPane)
{
    open();
    DesktopShell &s = *shell();
    EXPECT_EQ(desktop::currentPane(), &s.pane());

    // Rail, divider, column of 340, divider, pane filling the rest; the handle centred on the
    // second divider.
    EXPECT_EQ(s.findChild<QWidget *>("shell-rail")->geometry(), QRect(0, 0, 76, 760));
    EXPECT_EQ(s.findChild<QWidget *>("shell-column")->geometry(), QRect(77, 0, 340, 760));
    EXPECT_EQ(s.paneView()->geometry(), QRect(418, 0, 1180 - 418, 760));
    EXPECT_EQ(s.resizeHandle()->geometry(), QRect(414, 0, 7, 760));
    // At the smallest window the rail and the column keep their widths; the pane takes the rest.
    window->resize(720, 520);
    app->setGeometry(window->rect());
    settle();
    EXPECT_EQ(s.findChild<QWidget *>("shell-column")->geometry(), QRect(77, 0, 340, 520));
    EXPECT_EQ(s.paneView()->geometry(), QRect(418, 0, 720 - 418, 520));
    window->resize(1180, 760);
    app->setGeometry(window->rect());
    settle();

    EXPECT_EQ(labels(), (QStringList{"All chats", "Channels", "Groups", "Users", "Bots", "Work", "Empty"}));
    struct Row {
        int place;
        qint64 count;
        QString badge;
    };
    // Muted chat 3 counts nowhere; the notes chat is no "user".
    const Row rows[] = {{0, 106, "99+"}, {1, 99, "99"}, {2, 1, "1"}, {3, 2, "2"}, {4, 4, "4"}, {5, 3, "3"}, {6, 0, ""}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.place);
        EXPECT_EQ(s.placeItems()[row.place]->count(), row.count);
        EXPECT_EQ(s.placeItems()[row.place]->badgeText(), row.badge);
    }
    EXPECT_TRUE(s.placeItems()[0]->chosen());
    EXPECT_TRUE(s.newFolderItem()->isVisible());
    EXPECT_EQ(s.nightItem()->label(), "Night");
    EXPECT_EQ(s.nightItem()->tooltipText(), "Night mode (Ctrl+Shift+L)");

    // The list of all chats, bare; the pane shows the prompt over the backdrop.
    ASSERT_NE(s.chatList(), nullptr);
    EXPECT_TRUE(s.chatList()->options().bare);
    EXPECT_FALSE(s.chatList()->options().type);
    EXPECT_EQ(listed().size(), 30);
    EXPECT_EQ(s.paneNavigator(), nullptr);
    QWidget *backdrop = s.paneView()->findChild<QWidget *>("pane-backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_TRUE(backdrop->isVisible());
    EXPECT_EQ(backdrop->size(), s.paneView()->size());

    // A live message for a muted chat changes nothing on the rail; one for a person adds to
    // "All chats", "Users" and the folder holding it.
    QJsonObject message{{"chat_id", 17},        {"client_msg_id", "live-1"}, {"sender_id", 117}, {"seq", 11},
                        {"kind", "text"},       {"text", "New!"},           {"created_at", "2026-01-02T11:00:00Z"}};
    push(QJsonObject{{"type", "message"}, {"message", message}});
    ASSERT_TRUE(waitUntil([&] { return s.placeItems()[3]->count() == 3; }, 5s));
    EXPECT_EQ(s.placeItems()[0]->count(), 107);
    EXPECT_EQ(listed().first(), 17);
}

TEST_F(Shell, ChoosingAPlaceGivesAFreshListOfItsChatsAndEndsSearching)
{
    open();
    DesktopShell &s = *shell();
    struct Row {
        int place;
        std::optional<QString> type;
        QList<qint64> first; // the chats listed, newest first (a few are enough)
        int count;
        QString empty;
    };
    const Row rows[] = {
        {1, QString("channel"), {7, 6, 5, 4, 3, 2}, 6, DesktopShell::kEmptyPlace},
        {2, QString("group"), {15, 14}, 8, DesktopShell::kEmptyPlace},
        {3, QString("user"), {25, 24}, 10, DesktopShell::kEmptyPlace},
        {4, QString("bot"), {30, 29}, 5, DesktopShell::kEmptyPlace},
        {5, std::nullopt, {16, 8, 3}, 3, DesktopShell::kEmptyFolder},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.place);
        home::ChatListView *before = s.chatList();
        click(s.placeItems()[row.place]);
        ASSERT_EQ(s.chosen(), row.place);
        ASSERT_NE(s.chatList(), before);
        EXPECT_EQ(s.chatList()->options().type, row.type);
        EXPECT_EQ(s.chatList()->options().emptyText, row.empty);
        EXPECT_EQ(listed().size(), row.count);
        EXPECT_EQ(listed().mid(0, row.first.size()), row.first);
        for (int i = 0; i < s.placeItems().size(); ++i)
            EXPECT_EQ(s.placeItems()[i]->chosen(), i == row.place);
    }
    // The empty folder shows its text.
    click(s.placeItems()[6]);
    EXPECT_EQ(s.chatList()->emptyShown(), std::optional<QString>(DesktopShell::kEmptyFolder));

    // Choosing a place while searching ends the search.
    click(s.searchField()->findChild<QWidget *>("shell-search"));
    ASSERT_TRUE(s.searching());
    ASSERT_NE(s.searchNavigator(), nullptr);
    click(s.placeItems()[2]);
    EXPECT_FALSE(s.searching());
    EXPECT_EQ(s.chosen(), 2);
    ASSERT_NE(s.chatList(), nullptr);
    EXPECT_EQ(s.chatList()->options().type, std::optional<QString>("group"));
}

TEST_F(Shell, AChosenFolderThatGoesAwayFallsBackToAPlaceThatExists)
{
    folders = QJsonArray{folderJson(501, "Work", {8, 16, 3}), folderJson(502, "Empty", {}),
                         folderJson(503, "Last", {20})};
    open();
    DesktopShell &s = *shell();

    // A chosen folder with folders after it: the index stays and the next folder is chosen.
    click(s.placeItems()[6]);
    ASSERT_EQ(s.chosenPlace().label, "Empty");
    pushFolders(QJsonArray{folderJson(501, "Work", {8, 16, 3}), folderJson(503, "Last", {20})});
    EXPECT_EQ(s.chosen(), 6);
    EXPECT_EQ(s.chosenPlace().label, "Last");
    EXPECT_EQ(listed(), QList<qint64>{20});

    // The chosen folder is the last place and goes: back to "All chats".
    pushFolders(QJsonArray{folderJson(501, "Work", {8, 16, 3})});
    EXPECT_EQ(s.chosen(), 0);
    EXPECT_EQ(s.chosenPlace().label, "All chats");
    EXPECT_EQ(listed().size(), 30);
    EXPECT_TRUE(s.placeItems()[0]->chosen());
    EXPECT_EQ(s.placeItems().size(), 6);

    // Every folder goes while the only one is chosen.
    click(s.placeItems()[5]);
    pushFolders(QJsonArray{});
    EXPECT_EQ(s.chosen(), 0);
    EXPECT_EQ(labels(), (QStringList{"All chats", "Channels", "Groups", "Users", "Bots"}));
}

// The chosen folder's list reads the folder from the store: a "folders" frame that takes chats
// out of it takes them out of the list and out of the folder's count.
TEST_F(Shell, TheChosenFolderFollowsTheStoresFolder)
{
    open();
    DesktopShell &s = *shell();
    click(s.placeItems()[5]);
    ASSERT_EQ(listed(), (QList<qint64>{16, 8, 3}));
    ASSERT_EQ(s.placeItems()[5]->count(), 3);
    pushFolders(QJsonArray{folderJson(501, "Work", {8}), folderJson(502, "Empty", {})});
    EXPECT_EQ(s.chosen(), 5);
    EXPECT_EQ(listed(), QList<qint64>{8});
    EXPECT_EQ(s.placeItems()[5]->count(), 1);
    EXPECT_EQ(s.placeItems()[0]->count(), 106);
}

// A change repaints only the rail entries whose count moved, and a mute that ends brings the
// chat's unread messages back into the counts when it ends.
TEST_F(Shell, TheRailRepaintsOnlyCountsThatMovedAndCountsAMuteWhenItEnds)
{
    QJsonObject soon = shellChat(17, "private", "Bob Stone", 3);
    // Long enough to outlast the shell's start and the arriving message on a busy machine.
    soon.insert("muted_until", QDateTime::currentDateTimeUtc().addMSecs(4000).toString(Qt::ISODateWithMs));
    chats = thirtyChats();
    chats[16] = soon; // after the notes chat, 6 channels and 8 groups: Ann Lee (16), then chat 17
    ASSERT_EQ(chats[16].toObject().value("id").toInteger(), 17);
    open();
    DesktopShell &s = *shell();
    ASSERT_EQ(s.placeItems()[3]->count(), 2);
    // The pane's doodles come from a worker and repaint the window once they are there: that
    // is not a change of counts.
    auto *backdrop = s.paneView()->findChild<ChatBackdrop *>("pane-backdrop");
    ASSERT_NE(backdrop, nullptr);
    ASSERT_TRUE(waitUntil([&] { return backdrop->patternReady(); }, 5s));
    settle();

    struct PaintCount : QObject {
        QHash<QObject *, int> paints;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints[watched];
            return false;
        }
    } counter;
    for (RailItem *item : s.placeItems())
        item->installEventFilter(&counter);
    QJsonObject message{{"chat_id", 18},        {"client_msg_id", "live-2"}, {"sender_id", 118}, {"seq", 11},
                        {"kind", "text"},       {"text", "Hi"},             {"created_at", "2026-01-02T11:00:00Z"}};
    push(QJsonObject{{"type", "message"}, {"message", message}});
    ASSERT_TRUE(waitUntil([&] { return s.placeItems()[3]->count() == 3; }, 5s));
    settle();
    EXPECT_EQ(s.placeItems()[0]->count(), 107);
    for (int place : {1, 2, 4, 5, 6})
        EXPECT_EQ(counter.paints.value(s.placeItems()[place]), 0) << place;
    EXPECT_GT(counter.paints.value(s.placeItems()[3]), 0);

    // Chat 17's mute ends: its 3 unread count again, with nothing arriving.
    ASSERT_TRUE(waitUntil([&] { return s.placeItems()[3]->count() == 6; }, 8s));
    EXPECT_EQ(s.placeItems()[0]->count(), 110);
}

TEST_F(Shell, TheNewFolderItemGoesAtTenFoldersAndThePlaceMenuOffersWhatFits)
{
    open();
    DesktopShell &s = *shell();

    struct Row {
        int place;
        QStringList ids;
    };
    // Nothing unread in "Empty"; "All chats" has unread chats; folders can be edited.
    const Row rows[] = {{6, {"edit", "new"}}, {0, {"read", "new"}}, {5, {"read", "edit", "new"}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.place);
        QTest::mouseClick(s.placeItems()[row.place], Qt::RightButton, {}, s.placeItems()[row.place]->rect().center());
        ui::PopupMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = shownMenu()) != nullptr; }, 2s));
        QStringList ids;
        for (const auto &entry : menu->items())
            ids << entry.id.toString();
        EXPECT_EQ(ids, row.ids);
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shownMenu() == nullptr; }, 2s));
    }

    // "Mark all as read" on the folder marks each unread chat, the muted one too.
    QTest::mouseClick(s.placeItems()[5], Qt::RightButton, {}, s.placeItems()[5]->rect().center());
    ui::PopupMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = shownMenu()) != nullptr; }, 2s));
    emit menu->chosen(QStringLiteral("read"));
    ASSERT_TRUE(waitUntil([&] { return framesOfType("read").size() == 3; }, 5s));
    QList<qint64> read = framesOfType("read");
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (QList<qint64>{3, 8, 16}));
    EXPECT_EQ(s.placeItems()[5]->count(), 0);
    EXPECT_EQ(s.placeItems()[0]->count(), 99 + 4);

    // With ten folders "New folder" leaves the rail.
    QJsonArray ten;
    for (int i = 0; i < 10; ++i)
        ten.append(folderJson(600 + i, QStringLiteral("F%1").arg(i), {}));
    pushFolders(ten);
    EXPECT_FALSE(s.newFolderItem()->isVisible());
    EXPECT_EQ(s.placeItems().size(), 15);
    pushFolders(QJsonArray{folderJson(501, "Work", {8, 16, 3})});
    EXPECT_TRUE(s.newFolderItem()->isVisible());
}

TEST_F(Shell, RailEntriesAndThePlaceMenuOpenTheirPagesOverTheShell)
{
    open();
    DesktopShell &s = *shell();
    ui::Navigator &root = app->navigator();
    auto cardTitle = [&]() -> QString {
        for (auto *box : window->findChildren<desktop::CompactBox *>()) {
            if (!box->isVisible() || !box->screen())
                continue;
            if (auto *page = qobject_cast<PlaceholderPage *>(box->screen()))
                return page->title();
            if (auto *bar = box->screen()->findChild<ui::AppBar *>())
                return bar->title(); // the settings pages name themselves in their bar
        }
        return {};
    };
    auto closeAll = [&] {
        root.popUntil([](ui::Route *route) { return route->isFirst(); });
        settle(300ms);
    };

    // "Settings" and "New folder" open compact pages of the default width.
    struct Row {
        RailItem *item;
        QString title;
    };
    const Row rows[] = {{s.settingsItem(), "Settings"}, {s.newFolderItem(), "New folder"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        click(row.item);
        ASSERT_TRUE(waitUntil([&] { return cardTitle() == row.title; }, 2s));
        EXPECT_EQ(root.topRoute()->name(), "compact");
        closeAll();
    }

    // "Edit folder" opens the editor for that folder.
    QTest::mouseClick(s.placeItems()[5], Qt::RightButton, {}, s.placeItems()[5]->rect().center());
    ui::PopupMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = shownMenu()) != nullptr; }, 2s));
    emit menu->chosen(QStringLiteral("edit"));
    ASSERT_TRUE(waitUntil([&] { return cardTitle() == "Edit folder"; }, 2s));
    FolderEditScreen *editor = nullptr;
    for (auto *page : window->findChildren<FolderEditScreen *>())
        if (page->isVisible())
            editor = page; // the editor closed before may still wait to be deleted
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->folder());
    EXPECT_EQ(editor->folder()->id, 501);
    closeAll();

    // The menu button opens the desktop menu over the shell, by the pointer and by the keyboard.
    click(s.menuButton());
    ASSERT_TRUE(waitUntil([&] { return root.topRoute()->name() == "desktop-menu"; }, 2s));
    closeAll();
    EXPECT_EQ(root.depth(), 1);
    s.menuButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s.menuButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return root.topRoute()->name() == "desktop-menu"; }, 2s));
    closeAll();
    EXPECT_EQ(root.depth(), 1);
}

TEST_F(Shell, EveryRailEntryShowsWholeAtTheDefaultSizeAndTheListScrollsOnlyWhenMuchShorter)
{
    // Three folders, as the demo has: eight places, "New folder", "Night" and "Settings".
    folders.append(folderJson(503, "Trips", {16}));
    open();
    DesktopShell &s = *shell();
    auto *scroll = window->findChild<QWidget *>("shell-rail")->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QList<RailItem *> listed = s.placeItems();
    listed << s.newFolderItem();
    ASSERT_EQ(listed.size(), 9);
    const struct {
        QSize size;
        int height; // of every entry
        bool whole;
    } rows[] = {{{1180, 760}, 62, true}, {{1180, 900}, RailItem::kHeight, true}, {{1180, 560}, RailItem::kMinHeight, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.size.height());
        window->resize(row.size);
        app->setGeometry(window->rect());
        settle();
        bool whole = true;
        for (RailItem *item : listed) {
            EXPECT_EQ(item->height(), row.height) << item->label().toStdString();
            whole = whole && scroll->viewport()->rect().contains(QRect(item->mapTo(scroll->viewport(), QPoint()), item->size()));
        }
        EXPECT_EQ(whole, row.whole);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, !row.whole);
        for (RailItem *item : {s.nightItem(), s.settingsItem()}) {
            EXPECT_EQ(item->height(), row.height);
            EXPECT_TRUE(window->rect().contains(QRect(item->mapTo(window.get(), QPoint()), item->size())));
        }
    }
}

TEST_F(Shell, RailTooltipsLieBesideTheirEntryInTheThemesColours)
{
    open();
    DesktopShell &s = *shell();
    const QString folderPath = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folderPath);
    QList<QWidget *> entries{s.menuButton()};
    for (RailItem *item : s.placeItems())
        entries << item;
    entries << s.newFolderItem() << s.nightItem() << s.settingsItem();
    auto boxOf = [&](QWidget *w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        const bool dark = mode == ThemeMode::Dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        for (QWidget *entry : {entries[0], entries[1], entries[entries.size() - 3], entries.last()}) {
            SCOPED_TRACE(entry->objectName().toStdString());
            QEnterEvent enter(QPointF(20, 20), entry->mapTo(window.get(), QPointF(20, 20)), entry->mapToGlobal(QPointF(20, 20)));
            QCoreApplication::sendEvent(entry, &enter);
            QTest::mouseMove(entry, QPoint(20, 20));
            ASSERT_TRUE(waitUntil([&] { return ui::Tooltip::current(window.get()) != nullptr; }, 2s));
            ui::Tooltip *tip = ui::Tooltip::current(window.get());
            settle(250ms); // faded in
            const QRect box = tip->geometry();
            EXPECT_GE(box.left(), DesktopShell::kRailWidth) << "beside the rail";
            EXPECT_LE(std::abs(box.center().y() - boxOf(entry).center().y()), 1) << "level with its entry";
            for (QWidget *other : entries)
                EXPECT_FALSE(box.intersects(boxOf(other))) << other->objectName().toStdString();
            // The fill, in the right padding: dark in both themes, never the light inverse of the dark one.
            const QImage shot = window->grab().toImage();
            const QColor fill = shot.pixelColor(box.right() - 3, box.center().y());
            EXPECT_LT(fill.lightness(), 90) << fill.name().toStdString();
            if (entry == entries[1]) {
                EXPECT_TRUE(shot.copy(0, 0, 360, 400).save(QDir(folderPath).filePath(
                    dark ? "rail-tooltip-dark.png" : "rail-tooltip-light.png")));
            }
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(entry, &leave);
            tip->dismiss();
            ASSERT_TRUE(waitUntil([&] { return ui::Tooltip::current(window.get()) == nullptr; }, 2s));
        }
    }
    theme().set(ThemeMode::Light);
}

TEST_F(Shell, TheColumnEdgeDragsBetweenItsLimits)
{
    open();
    DesktopShell &s = *shell();
    QWidget *handle = s.resizeHandle();
    auto drag = [&](int dx) {
        const QPoint start = handle->rect().center();
        const QPointF global = handle->mapToGlobal(QPointF(start));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), global, Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(start) + QPointF(dx, 0), global + QPointF(dx, 0), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(start) + QPointF(dx, 0), global + QPointF(dx, 0),
                            Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(handle, &release);
    };
    struct Row {
        int dx;
        int width;
    };
    const Row rows[] = {{60, 400}, {100, 460}, {-400, 280}, {30, 310}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.dx);
        drag(row.dx);
        EXPECT_EQ(s.columnWidth(), row.width);
        EXPECT_EQ(s.findChild<QWidget *>("shell-column")->width(), row.width);
        EXPECT_EQ(s.paneView()->x(), 77 + row.width + 1);
        EXPECT_EQ(handle->x(), row.width + 74);
    }
}

TEST_F(Shell, KeysSearchClosePickPlacesAndSwitchNightMode)
{
    open();
    DesktopShell &s = *shell();

    // Ctrl+F and Ctrl+K start the search in the column; Esc ends it and leaves the pane alone.
    quillmar::openChat(&s, new ChatScreen(*tree->services, 16));
    ASSERT_EQ(s.pane().chatId(), std::optional<qint64>(16));
    for (int k : {int(Qt::Key_F), int(Qt::Key_K)}) {
        key(k, Qt::ControlModifier);
        ASSERT_TRUE(s.searching());
        ASSERT_NE(s.searchNavigator(), nullptr);
        auto *search = qobject_cast<SearchScreen *>(s.searchNavigator()->topRoute()->page());
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->query(), "");
        EXPECT_EQ(search->tab(), 0);
        EXPECT_EQ(s.chatList(), nullptr);
        key(Qt::Key_Escape);
        EXPECT_FALSE(s.searching());
        EXPECT_EQ(s.pane().chatId(), std::optional<qint64>(16));
    }
    // Esc without a search closes the pane; the backdrop comes back.
    key(Qt::Key_Escape);
    EXPECT_TRUE(s.pane().isEmpty());
    EXPECT_NE(s.paneView()->findChild<QWidget *>("pane-backdrop"), nullptr);

    // Enter on the search field starts the search like a click.
    QWidget *field = s.searchField()->findChild<QWidget *>("shell-search");
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(s.searching());
    key(Qt::Key_Escape);
    EXPECT_FALSE(s.searching());

    // The search's own back action ends the search too.
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(s.searching());
    EXPECT_FALSE(s.searchNavigator()->pop());
    settle();
    EXPECT_FALSE(s.searching());

    // Ctrl+digit picks the place at that position when there is one; held Shift or Alt does not.
    struct Row {
        int key;
        Qt::KeyboardModifiers mods;
        int chosen;
    };
    const Row rows[] = {{Qt::Key_3, Qt::ControlModifier, 2},
                        {Qt::Key_6, Qt::ControlModifier, 5},
                        {Qt::Key_9, Qt::ControlModifier, 5}, // seven places only
                        {Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, 5},
                        {Qt::Key_1, Qt::ControlModifier, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key - Qt::Key_0);
        key(row.key, row.mods);
        EXPECT_EQ(s.chosen(), row.chosen);
    }

    // Ctrl+Shift+L switches night mode both ways; the rail item follows.
    key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(theme().mode(), ThemeMode::Dark);
    EXPECT_EQ(theme::CurrentTheme::instance().brightness(), Brightness::Dark);
    EXPECT_EQ(s.nightItem()->label(), "Day");
    EXPECT_EQ(s.nightItem()->tooltipText(), "Day mode (Ctrl+Shift+L)");
    click(s.nightItem());
    EXPECT_EQ(theme().mode(), ThemeMode::Light);
    EXPECT_EQ(s.nightItem()->label(), "Night");
}

TEST_F(Shell, ColoursComeFromTheDesktopSetOfTheBrightness)
{
    open();
    DesktopShell &s = *shell();
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms); // the theme change animates
        const bool dark = mode == ThemeMode::Dark;
        const desktop::DesktopColors &colours = desktop::DesktopColors::of(&s);
        EXPECT_EQ(&colours, dark ? &desktop::DesktopColors::dark() : &desktop::DesktopColors::light());
        const QImage shot = window->grab().toImage();
        // The rail's background, the divider right of it, the column's surface.
        EXPECT_EQ(shot.pixelColor(38, 740), colours.rail);
        EXPECT_EQ(shot.pixelColor(76, 400), colours.divider);
        EXPECT_EQ(shot.pixelColor(417, 400), colours.divider);
    }
    EXPECT_EQ(desktop::DesktopColors::dark().rail, QColor("#151E27"));
    EXPECT_EQ(desktop::DesktopColors::light().muted, QColor("#6B7785"));
}

TEST_F(Shell, ScreenshotsWithThirtyChatsInLightAndDark)
{
    open();
    const QString folderPath = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folderPath);
    quillmar::openChat(shell(), new ChatScreen(*tree->services, 8));
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        const QString name = mode == ThemeMode::Dark ? "shell-dark.png" : "shell-light.png";
        const QImage shot = window->grab().toImage();
        EXPECT_EQ(shot.size(), QSize(1180, 760));
        EXPECT_TRUE(shot.save(QDir(folderPath).filePath(name)));
        // The rail in the brightness's colour, and the open chat's header with its title painted.
        const desktop::DesktopColors &colours = desktop::DesktopColors::of(shell());
        EXPECT_EQ(shot.pixelColor(38, 740), colours.rail) << name.toStdString();
        const QWidget *header = window->findChild<QWidget *>("chat-header");
        ASSERT_TRUE(header && header->isVisible()) << name.toStdString();
        const QRect box(header->mapTo(window.get(), QPoint(0, 0)), header->size());
        EXPECT_GT(box.left(), 417) << "in the pane, right of the column";
        EXPECT_GT(test::inkIn(shot, box, shot.pixelColor(box.right() - 2, box.bottom() - 2)), 40) << name.toStdString();
    }
    shell()->pane().close();
    settle();
    const QImage empty = window->grab().toImage();
    EXPECT_TRUE(empty.save(QDir(folderPath).filePath("shell-dark-empty-pane.png")));
    const QWidget *header = window->findChild<QWidget *>("chat-header");
    EXPECT_FALSE(header && header->isVisible()) << "no chat left in the pane";
    EXPECT_EQ(empty.pixelColor(38, 740), desktop::DesktopColors::dark().rail);
    theme().set(ThemeMode::Light);
    auto *settings = new SettingsScreen(*tree->services);
    quillmar::openCompact(shell(), settings);
    settle(450ms);
    const QImage compact = window->grab().toImage();
    EXPECT_TRUE(compact.save(QDir(folderPath).filePath("shell-light-compact.png")));
    // The settings card stands over the shell with its words painted.
    ASSERT_TRUE(settings->isVisible());
    const QRect card(settings->mapTo(window.get(), QPoint(0, 0)), settings->size());
    EXPECT_TRUE(compact.rect().contains(card.center()));
    EXPECT_GT(test::inkIn(compact, card, compact.pixelColor(card.center().x(), card.bottom() - 4)), 200);
}

} // namespace

TEST_F(Shell, TheChatMenuMutesThroughTheStore)
{
    open();
    DesktopShell &s = *shell();
    ChatPtr target;
    for (const ChatPtr &chat : store().chats())
        if (!chat->notes && !chat->mutedUntil) {
            target = chat;
            break;
        }
    ASSERT_TRUE(target);
    QJsonObject answer = target->toJson();
    answer.insert("muted_until", "2099-01-01T00:00:00Z");
    const QString route = QStringLiteral("/v1/chats/%1/mute").arg(target->id);
    service.on("POST", route, FakeReply::json(answer));

    ui::ListView *list = s.chatList()->listView();
    const QRect row = list->visualRect(s.chatList()->rowOfChat(target->id));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, row.center());
    ui::PopupMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = shownMenu()) != nullptr; }, 2s));
    emit menu->chosen(QStringLiteral("mute"));
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo(route).size() == 1; }, 5s));
    ASSERT_TRUE(waitUntil([&] { return store().chat(target->id)->mutedUntil.has_value(); }, 5s));
    // The outcome shows in the app's notice host, over the shell.
    ASSERT_TRUE(waitUntil([&] { return app->notices().currentText() == "Muted"; }, 2s));
    ASSERT_NE(app->notices().currentStrip(), nullptr);
    EXPECT_TRUE(app->notices().currentStrip()->isVisible());
    EXPECT_EQ(app->notices().currentStrip()->text(), "Muted");

    // A refusal says what went wrong.
    service.on("POST", route, FakeReply::json(QJsonObject{{"error", "not_allowed"}}, 403));
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(s.chatList()->rowOfChat(target->id)).center());
    ASSERT_TRUE(waitUntil([&] { return (menu = shownMenu()) != nullptr; }, 2s));
    emit menu->chosen(QStringLiteral("mute"));
    EXPECT_TRUE(waitUntil([&] { return app->notices().currentText() == "Couldn't do that (not_allowed)"; }, 5s))
        << app->notices().currentText().toStdString();
}
