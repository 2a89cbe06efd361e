// The desktop menu over the signed-in shell: the accounts list folded and unfolded (the fold kept
// from one opening to the next), the waiting counts, "Add account" only while a slot is free,
// every entry's page, "My Notes", the night-mode row and switch, the shortcuts page's widths, and
// pictures of the menu in both themes.

#include "desktop/ShellFixture.h"
#include "support/Press.h"

#include "desktop/CompactPage.h"
#include "desktop/DesktopMenu.h"
#include "desktop/ShortcutsScreen.h"
#include "screens/chat/ChatScreen.h"
#include "screens/contacts/FindPeopleScreen.h"
#include "screens/groups/MyBotsScreen.h"
#include "screens/groups/NewChannelScreen.h"
#include "screens/settings/EditProfileScreen.h"
#include "screens/settings/SettingsScreen.h"
#include "state/Appearance.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Ties a saved account to the login token it sends and to the unread count the fake service gives
// for that token.
struct User {
    qint64 id;
    const char *slot;
    const char *name;
    const char *token;
    qint64 waiting;
};
// The fake service looks for the token inside the Authorization header, so no token may be
// contained in another: a "login-token-10" would also match "login-token-1". Nine alone has
// messages waiting.
const User kUsers[] = {{7, "[DEFAULT]", "Seven", "login-token-1", 0},
                       {8, "account2", "Eight", "login-token-8", 0},
                       {9, "account3", "Nine", "login-token-9", 12}};

// A test first saves accounts or adds chats if it needs them, then calls open(), and after that
// works on the menu through openMenu(), part() and closeAll().
class DesktopMenu : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The fold is remembered beyond a single menu, so each test starts from a folded list
        // whatever the one before it left.
        desktop::menuAccountsShown() = false;
        chats = QJsonArray{shellChat(20, "private", "Ann Lee"), shellChat(21, "group", "Family")};
        // One route serves all accounts; the login in the request decides the count. A request
        // with login-token-9 gets 12, one with login-token-8 gets 0.
        service.on("GET", "/v1/me/unread", [](const FakeRequest &request) {
            const QByteArray login = request.header("Authorization").value_or(QByteArray());
            for (const User &u : kUsers)
                if (login.contains(u.token))
                    return FakeReply::json(QJsonObject{{"messages", u.waiting}});
            // Reached when the header is absent or carries none of the known tokens.
            return FakeReply::json(QJsonObject{{"messages", 0}});
        });
    }
    void TearDown() override
    {
        // The pictures test ends in the dark theme, so light is put back before the base class
        // takes the fixture down.
        theme().set(ThemeMode::Light);
        ShellTest::TearDown();
    }

    // Saves the first `count` users as signed-in accounts, the first one active.
    void saveAccounts(int count)
    {
        // Takes a count from 0 to 3, the length of kUsers. It is called before open(), so that the
        // accounts file and the tokens are there when the app starts; an account needs both its
        // entry in the file and the token in its slot.
        QJsonArray saved;
        for (int i = 0; i < count; ++i) {
            const User &u = kUsers[i];
            saved.append(QJsonObject{{"slot", u.slot}, {"user_id", u.id}, {"name", u.name},
                                     {"username", QString::fromLatin1(u.name).toLower()}});
            DesktopAuth::forSlot(u.slot).setStoredToken(QString::fromLatin1(u.token));
        }
        QFile file(folder.filePath("accounts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed as it goes out of scope at the end of the method, so the
        // content is on disk before the caller goes on to open().
        file.write(QJsonDocument(QJsonObject{{"active", "[DEFAULT]"}, {"accounts", saved}}).toJson());
    }

    ui::Navigator &root() const { return app->navigator(); }
    QWidget *menu() const
    {
        // Looks for a panel that is visible and not just present among the window's children. The
        // null result is what the tests take as the sign that the menu has closed.
        for (auto *panel : window->findChildren<QWidget *>("desktop-menu"))
            if (panel->isVisible())
                return panel;
        return nullptr;
    }
    QWidget *openMenu()
    {
        click(shell()->menuButton());
        QWidget *panel = nullptr;
        // The condition stores the panel it finds, so the wait and the returned pointer come from
        // the same look. After five seconds without a menu the result is null.
        waitUntil([&] { return (panel = menu()) != nullptr; }, 5s);
        settle(300ms); // slid in
        return panel;
    }
    void closeAll()
    {
        // Pops everything above the first route, the menu and compact pages alike, so the next
        // step starts from the bare shell.
        root().popUntil([](ui::Route *route) { return route->isFirst(); });
        settle(300ms);
    }
    static void click(QWidget *widget)
    {
        // The short pause lets the event loop deal with what the click set off before the caller
        // looks at the result.
        clickAsUser(widget);
        settle(60ms);
    }
    template <typename T = QWidget>
    T *part(QWidget *panel, const QString &name) const
    {
        // A null panel gives a null part, so the result of openMenu() can be passed straight in.
        // The child must match both the name and the type T.
        return panel ? panel->findChild<T *>(name) : nullptr;
    }
    desktop::CompactBox *shownBox() const
    {
        // A box counts when it is visible and already holds a screen, so callers may use screen()
        // on the result without another check.
        for (auto *box : window->findChildren<desktop::CompactBox *>())
            if (box->isVisible() && box->screen())
                return box;
        return nullptr;
    }
};

TEST_F(DesktopMenu, TheAccountsListUnfoldsStaysUnfoldedAndShowsOnlyCountsAboveZero)
{
    saveAccounts(3);
    open();
    QWidget *panel = openMenu();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), 300);
    EXPECT_EQ(panel->height(), window->height());
    QWidget *accounts = part(panel, "menu-accounts");
    ASSERT_NE(accounts, nullptr);
    // The list exists while folded and merely has no height, so the same pointer can be watched as
    // it unfolds.
    EXPECT_EQ(accounts->height(), 0); // folded at first
    EXPECT_EQ(ui::Tooltip::textOf(part(panel, "menu-header")), "Show accounts");

    click(part(panel, "menu-header"));
    // Passing 3 * 48 = 144 pixels shows that the list is opening but not that it has finished; the
    // pause after it lets the height come to rest before it is measured.
    ASSERT_TRUE(waitUntil([&] { return accounts->height() > 3 * 48; }, 5s));
    settle(300ms);
    const int unfolded = accounts->height();
    EXPECT_EQ(ui::Tooltip::textOf(part(panel, "menu-header")), "Hide accounts");
    // The signed-in account, then the other two; with three saved there is no "Add account".
    ASSERT_NE(part(panel, "menu-account-current"), nullptr);
    EXPECT_EQ(part(panel, "menu-add-account"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return part(panel, "menu-account-account3") != nullptr; }, 5s));
    // The row is looked up again on each try. Its accessible name stays plain "Nine" although 12
    // messages wait, and the two requests show that the counts have been asked for.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto *nine = part(panel, "menu-account-account3");
            return nine && nine->accessibleName() == "Nine" && service.requestsTo("/v1/me/unread").size() >= 2;
        },
        5s));
    settle(200ms);
    EXPECT_EQ(part(panel, "menu-account-account2")->accessibleName(), "Eight");

    // Closed and opened again, the list is still unfolded.
    closeAll();
    // The menu is a new opening, so the panel is fetched again and its parts are looked up in it.
    // The height must match the one measured before closing.
    panel = openMenu();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(part(panel, "menu-accounts")->height(), unfolded);
    EXPECT_EQ(ui::Tooltip::textOf(part(panel, "menu-header")), "Hide accounts");
}

TEST_F(DesktopMenu, TheWaitingCountShowsAboveZeroOnly)
{
    saveAccounts(3);
    open();
    // Set before the menu opens, so the rows are there at once without a click on the header.
    desktop::menuAccountsShown() = true;
    QWidget *panel = openMenu();
    ASSERT_NE(panel, nullptr);
    // The counts arrive after the menu opened; the rows follow.
    ASSERT_TRUE(waitUntil([&] { return tree->services->accounts().waiting().size() == 2; }, 5s));
    settle();
    QWidget *nine = part(panel, "menu-account-account3");
    QWidget *eight = part(panel, "menu-account-account2");
    ASSERT_NE(nine, nullptr);
    ASSERT_NE(eight, nullptr);
    // The pill is drawn in the primary colour at the row's end only where the count is above 0.
    const QColor primary = theme::CurrentTheme::instance().theme().scheme.primary;
    // Scans the middle line of the row near its right end: in a shot 300 pixels wide that is x
    // from 260 to 283. One pixel of exactly the primary colour is enough, since the digits of the
    // count may cover part of the pill.
    auto pillAtEnd = [&](QWidget *row) {
        const QImage shot = row->grab().toImage();
        for (int x = shot.width() - 40; x < shot.width() - 16; ++x)
            if (shot.pixelColor(x, shot.height() / 2) == primary)
                return true;
        return false;
    };
    EXPECT_TRUE(pillAtEnd(nine));
    // Both counts have arrived by now, so the missing pill means a count of zero and not an answer
    // that is still on its way.
    EXPECT_FALSE(pillAtEnd(eight));
}

TEST_F(DesktopMenu, AddAccountShowsWhileASlotIsFreeAndTakesIt)
{
    // One saved account leaves slots free, which is the condition for the entry; the first test
    // has three saved and expects it to be absent.
    saveAccounts(1);
    open();
    desktop::menuAccountsShown() = true;
    QWidget *panel = openMenu();
    QWidget *add = part(panel, "menu-add-account");
    ASSERT_NE(add, nullptr);
    EXPECT_GT(part(panel, "menu-accounts")->height(), 48);
    click(add);
    // The click is judged by the state of the accounts: addingFrom() has a value once an account
    // is being added.
    ASSERT_TRUE(waitUntil([&] { return tree->services->accounts().addingFrom().has_value(); }, 5s));
}

TEST_F(DesktopMenu, EachEntryOpensItsPageAsACompactPageOfTheDefaultWidth)
{
    open();
    struct Row {
        const char *entry;
        // Recognises the page by its class, or for the calls page by its object name.
        std::function<bool(QWidget *)> shows;
    };
    const Row rows[] = {
        {"menu-profile", [](QWidget *s) { return qobject_cast<EditProfileScreen *>(s) != nullptr; }},
        {"menu-new-channel", [](QWidget *s) { return qobject_cast<NewChannelScreen *>(s) != nullptr; }},
        {"menu-find-people", [](QWidget *s) { return qobject_cast<FindPeopleScreen *>(s) != nullptr; }},
        {"menu-calls", [](QWidget *s) { return s->objectName() == "calls-page"; }},
        {"menu-bots", [](QWidget *s) { return qobject_cast<MyBotsScreen *>(s) != nullptr; }},
        {"menu-settings", [](QWidget *s) { return qobject_cast<SettingsScreen *>(s) != nullptr; }},
        {"menu-shortcuts", [](QWidget *s) { return qobject_cast<desktop::ShortcutsScreen *>(s) != nullptr; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entry);
        QWidget *panel = openMenu();
        ASSERT_NE(part(panel, row.entry), nullptr);
        click(part(panel, row.entry));
        desktop::CompactBox *box = nullptr;
        // Waits for both halves of the click, the page shown and the menu gone, and keeps the box
        // that was found for the checks below.
        ASSERT_TRUE(waitUntil([&] { return (box = shownBox()) != nullptr && !menu(); }, 5s));
        EXPECT_TRUE(row.shows(box->screen()));
        EXPECT_EQ(box->requestedWidth(), 480);
        // The next round clicks the shell's menu button, so nothing may be left lying over the
        // shell.
        closeAll();
    }
    // "New group" opens the people picker.
    QWidget *panel = openMenu();
    click(part(panel, "menu-new-group"));
    ASSERT_TRUE(waitUntil([&] { return shownBox() != nullptr && !menu(); }, 5s));
    closeAll();
    // F1 opens the shortcuts 560 wide.
    shell()->setFocus();
    QTest::keyClick(shell(), Qt::Key_F1);
    desktop::CompactBox *box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = shownBox()) != nullptr; }, 5s));
    EXPECT_NE(qobject_cast<desktop::ShortcutsScreen *>(box->screen()), nullptr);
    // The same shortcuts page has two widths: 480 when it comes from the menu, as in the loop
    // above, and 560 when F1 opens it.
    EXPECT_EQ(box->requestedWidth(), 560);
}

TEST_F(DesktopMenu, MyNotesWithoutANotesChatOnlyCloses)
{
    open();
    click(part(openMenu(), "menu-notes"));
    ASSERT_TRUE(waitUntil([&] { return menu() == nullptr; }, 5s));
    // Time for a page or chat to turn up late; without it the two checks below could pass too
    // early.
    settle(200ms);
    EXPECT_EQ(root().depth(), 1);
    EXPECT_TRUE(shell()->pane().isEmpty());
}

TEST_F(DesktopMenu, MyNotesOpensTheNotesChatInThePane)
{
    // Added before open(), so the chat is in the list the shell loads. Without it the fixture has
    // just Ann Lee and Family, the case of the test above.
    chats.append(shellChat(1, "private", "My Notes", 0, false, false, true));
    open();
    click(part(openMenu(), "menu-notes"));
    // Compared as an optional, so a pane without a chat simply does not match yet and the wait
    // goes on.
    ASSERT_TRUE(waitUntil([&] { return shell()->pane().chatId() == std::optional<qint64>(1); }, 5s));
    settle(300ms);
    // The chat fills the pane inside the shell and does not go onto the navigator as a page of its
    // own.
    EXPECT_EQ(root().depth(), 1);
}

TEST_F(DesktopMenu, TheNightModeRowFlipsTheThemeAndItsSwitchSetsIt)
{
    open();
    // A known starting point, so that the first click has to lead to dark and the second back to
    // light.
    theme().set(ThemeMode::Light);
    QWidget *panel = openMenu();
    auto *toggle = part<ui::Switch>(panel, "menu-night-switch");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    // A click on the row's label flips it, and the menu stays open.
    QWidget *row = part(panel, "menu-night");
    // The point lies on the label, 90 pixels in and halfway down, so this tests the row itself;
    // the switch gets its own click further down.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(90, row->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return theme().mode() == ThemeMode::Dark; }, 5s));
    EXPECT_TRUE(toggle->isChecked());
    // The same panel as before, so the menu was not closed and opened again in between.
    EXPECT_EQ(menu(), panel);
    click(toggle);
    ASSERT_TRUE(waitUntil([&] { return theme().mode() == ThemeMode::Light; }, 5s));
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(DesktopMenu, TheFooterNamesTheProgramAndItsVersion)
{
    // The version belongs to the whole program, so the old value is kept and put back at the end.
    // The test value is set before the menu is built, and the footer has to show it.
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("1.2.3");
    open();
    QWidget *footer = part(openMenu(), "menu-footer");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->accessibleName(), "Quillmar for Linux\nVersion 1.2.3");
    QCoreApplication::setApplicationVersion(before);
}

TEST_F(DesktopMenu, PicturesOfTheUnfoldedMenuAndTheShortcutsPageInLightAndDark)
{
    // Two of the three slots are taken, so the pictures show a second account and still have room
    // for the "Add account" entry.
    saveAccounts(2);
    open();
    desktop::menuAccountsShown() = true;
    const QString folderPath = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folderPath);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        const QString suffix = mode == ThemeMode::Dark ? "dark" : "light";
        theme().set(mode);
        settle(450ms);
        ASSERT_NE(openMenu(), nullptr);
        settle(300ms);
        EXPECT_TRUE(window->grab().save(QDir(folderPath).filePath("menu-" + suffix + ".png")));
        closeAll();
        // Opened directly and not through the menu, so the picture has the shortcuts page over the
        // shell alone.
        desktop::showShortcuts(shell());
        settle(500ms);
        EXPECT_TRUE(window->grab().save(QDir(folderPath).filePath("shortcuts-" + suffix + ".png")));
        // Clears the page before the next theme, whose round begins by opening the menu again.
        closeAll();
    }
}

} // namespace
