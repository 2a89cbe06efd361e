// The settings root as a table of states (signed out, staff, usernames of 14 and 15 characters,
// one to three accounts, an account without a name): the rows shown and what each opens; a
// switch going back to the first page; the id chip copying digits only; the theme row; the counts
// of "My channels" and "My groups" following the store one chat at a time (a message in an
// administered group among 10,000 chats re-renders nothing; becoming a channel's admin moves the
// count); and the texts elsewhere that send people to rows that now exist.

#include "media/QuickVideoCamera.h"
#include "settings/SettingsFixture.h"

#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/contacts/ImportGuideScreen.h"
#include "screens/contacts/InviteFriendsScreen.h"
#include "screens/groups/MyBotsScreen.h"
#include "screens/groups/MyChatsScreen.h"
#include "screens/settings/DevicesScreen.h"
#include "screens/settings/EditProfileScreen.h"
#include "screens/settings/LogOutScreen.h"
#include "screens/settings/NotificationSettingsScreen.h"
#include "screens/settings/PrivacyScreen.h"
#include "screens/settings/SettingsScreen.h"
#include "screens/settings/SettingsRows.h"
#include "screens/settings/StorageScreen.h"
#include "platform/AppLifecycle.h"
#include "screens/signin/EmailScreen.h"
#include "screens/signin/PhoneLoginScreen.h"
#include "screens/stickers/StickersScreen.h"
#include "state/Accounts.h"
#include "state/Appearance.h"
#include "state/SessionController.h"
#include "ui/Choice.h"
#include "ui/Look.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "widgets/SettingsRow.h"

#include "support/FakeUrlLauncher.h"

#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QGuiApplication>

#include <functional>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// One case for check(), which works out the expected page from these fields. `accounts` runs from
// 1 to 3, and `unnamed` matters only with 3, since it empties the name of the third account.
struct State {
    const char *what;
    const char *username; // "" none
    bool staff;
    int accounts;
    bool unnamed;
};

// Opens the settings root in a chosen state and reads it back as plain strings. signInAs(),
// saveAccounts() and answerByLogin() prepare the service and the disk, so they come before open();
// the other helpers need the page to be there.
class SettingsRoot : public SettingsTest {
protected:
    void check(const State &state);
    // Takes the user by value and adds the two flags that mark the sign-up as finished, so that
    // callers list only what their case is about.
    void signInAs(QJsonObject user)
    {
        user.insert("profile_complete", true);
        user.insert("needs_phone", false);
        service.on("POST", "/v1/auth/session", FakeReply::json(QJsonObject{{"user", user}}));
    }
    // Writes the first `count` accounts (at most 3, the length of the table) and a stored login
    // for each slot, with the default slot active. `unnamed` blanks the third name only, so it has
    // no effect below three accounts.
    void saveAccounts(int count, bool unnamed = false)
    {
        const struct {
            const char *slot;
            qint64 id;
            const char *name;
            const char *username;
            const char *token;
        } users[] = {{"[DEFAULT]", 7, "Seven", "seven", "login-token-1"},
                     {"account2", 8, "Eight", "eight", "login-token-8"},
                     {"account3", 9, "Nine", "", "login-token-9"}};
        QJsonArray saved;
        for (int i = 0; i < count; ++i) {
            QJsonObject entry{{"slot", users[i].slot}, {"user_id", users[i].id},
                              {"name", unnamed && i == 2 ? "" : users[i].name}};
            // Tests the first character: for the empty username of the third account the key is
            // left out, not written as "".
            if (*users[i].username)
                entry.insert("username", users[i].username);
            saved.append(entry);
            DesktopAuth::forSlot(users[i].slot).setStoredToken(QString::fromLatin1(users[i].token));
        }
        QFile file(folder.filePath("accounts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"active", "[DEFAULT]"}, {"accounts", saved}}).toJson());
    }
    // Each saved login answers as its own user (the fixture's answer is user 7 for any), so a
    // switch stays on the account switched to.
    void answerByLogin()
    {
        service.on("POST", "/v1/auth/session", [](const FakeRequest &request) {
            // Only the end of the header is compared, so the scheme in front of the token does not
            // matter. A request without the header counts as user 7.
            const bool eight = request.header("Authorization").value_or(QByteArray()).endsWith("login-token-8");
            return FakeReply::json(QJsonObject{{"user", QJsonObject{{"id", eight ? 8 : 7},
                                                                    {"name", eight ? "Eight" : "Seven"},
                                                                    {"username", eight ? "eight" : "seven"},
                                                                    {"profile_complete", true},
                                                                    {"needs_phone", false}}}});
        });
    }
    // Waits another 300 ms on top of the settling in show(), so that the rows are in place before
    // a test reads them.
    SettingsScreen *openSettings()
    {
        auto *page = show(new SettingsScreen(services()));
        settle(300ms);
        return page;
    }
    // The keys of the rows in the order of the widget tree. isHidden() is true only for a row
    // hidden itself, so rows scrolled out of view still count; rows without a key are left out.
    static QStringList rowKeys(QWidget *page)
    {
        QStringList keys;
        for (widgets::SettingsRow *row : page->findChildren<widgets::SettingsRow *>())
            if (!row->isHidden() && !row->key().isEmpty())
                keys << row->key();
        return keys;
    }
    // Looks once and does not wait, so a null result says the row is not there now. That makes it
    // fit for checking that a row is absent.
    static widgets::SettingsRow *row(QWidget *page, const QString &key)
    {
        for (widgets::SettingsRow *row : page->findChildren<widgets::SettingsRow *>())
            if (row->key() == key && !row->isHidden())
                return row;
        return nullptr;
    }
    // Gives an empty string for a missing row, for a row without a value text and for an empty
    // value alike. Use row() where the difference matters.
    static QString valueOf(QWidget *page, const QString &key)
    {
        widgets::SettingsRow *found = row(page, key);
        return found && found->valueText() ? found->valueText()->text() : QString();
    }
    static QString subtitleOf(QWidget *page, const QString &key)
    {
        widgets::SettingsRow *found = row(page, key);
        return found && found->subtitleText() ? found->subtitleText()->text() : QString();
    }
    // One line for each account row, built from its object name, its name and the line below, such
    // as "account-current Seven / @seven". The add row has neither text and reads just
    // "account-add".
    static QStringList accountTexts(QWidget *page)
    {
        QStringList out;
        for (QWidget *view : page->findChildren<QWidget *>()) {
            // The name and subtitle texts share the "account-" prefix with the rows they stand in,
            // so they are skipped here and read through their row instead.
            if (!view->objectName().startsWith("account-") || view->objectName() == "account-name" ||
                view->objectName() == "account-subtitle" || view->isHidden())
                continue;
            QString line = view->objectName();
            if (auto *name = view->findChild<ui::Text *>("account-name"))
                line += " " + name->text();
            if (auto *below = view->findChild<ui::Text *>("account-subtitle"))
                line += " / " + below->text();
            out << line;
        }
        return out;
    }
    // The page the tap opened, once it shows.
    template<typename Screen>
    Screen *opened()
    {
        // Waits up to 3 seconds and returns null if no such screen shows. With several on show the
        // last one found is returned.
        Screen *found = nullptr;
        waitUntil([&] {
            for (Screen *screen : window->findChildren<Screen *>())
                if (screen->isVisible())
                    found = screen;
            return found != nullptr;
        }, 3s);
        return found;
    }
};

TEST_F(SettingsRoot, SignedInRowsAndWhatEachOpens)
{
    signInAs(QJsonObject{{"id", 7}, {"name", "Seven"}, {"username", "seven"}, {"phone", "+44 7700 900123"}});
    open();
    auto *page = openSettings();
    // The whole list in order, so a row added, lost or moved fails here. The user has a username,
    // which brings in "my-link", and is not staff, so there is no moderation row.
    EXPECT_EQ(rowKeys(page),
              QStringList({"settings-phone", "settings-email", "settings-username-row", "my-link", "settings-devices",
                           "settings-privacy", "settings-notifications", "settings-background", "settings-stickers",
                           "settings-quick-reaction", "settings-quick-video", "settings-storage", "settings-invite",
                           "settings-import", "settings-my-channels", "settings-my-groups", "settings-bots",
                           "settings-update", "settings-policy", "settings-terms", "settings-log-out"}));
    EXPECT_EQ(valueOf(page, "settings-phone"), "+44 7700 900123");
    // The signed-in user has a phone number but no email, so this row offers to add one.
    EXPECT_EQ(valueOf(page, "settings-email"), "Add");
    EXPECT_EQ(valueOf(page, "settings-username-row"), "@seven");
    EXPECT_EQ(valueOf(page, "my-link"), Links::shortProfile("seven"));
    // The row is built but hidden, so it is found as a widget and then checked for being out of
    // sight.
    EXPECT_FALSE(page->findChild<QWidget *>("incoming-calls")->isVisibleTo(page)) << "no call set-up on the desktop";
    EXPECT_EQ(waitPart<ui::Text>(page, "settings-version")->text(), "Quillmar 1.59.75");
    shoot("settings");
    // And its lower half: the preferences with the theme row, tools and about.
    if (auto *scroll = page->findChild<ui::ScrollPage *>()) {
        // Three fifths of the way down: with a maximum of 1000 the bar goes to 600.
        scroll->scrollArea()->verticalScrollBar()->setValue(scroll->scrollArea()->verticalScrollBar()->maximum() * 3 / 5);
        shoot("settings-preferences");
        scroll->scrollArea()->verticalScrollBar()->setValue(scroll->scrollArea()->verticalScrollBar()->maximum());
        shoot("settings-end");
        // Back to the top before the rows are tapped.
        scroll->scrollArea()->verticalScrollBar()->setValue(0);
    }

    // Each row's key with a check that waits for the screen it should open. Channels and groups
    // share MyChatsScreen, so those two also look at channels() to tell which of the lists came
    // up.
    const std::pair<const char *, std::function<bool()>> opens[] = {
        {"settings-devices", [&] { return opened<DevicesScreen>() != nullptr; }},
        {"settings-privacy", [&] { return opened<PrivacyScreen>() != nullptr; }},
        {"settings-notifications", [&] { return opened<NotificationSettingsScreen>() != nullptr; }},
        {"settings-background", [&] { return opened<ChatBackgroundScreen>() != nullptr; }},
        {"settings-stickers", [&] { return opened<StickersScreen>() != nullptr; }},
        {"settings-storage", [&] { return opened<StorageScreen>() != nullptr; }},
        {"settings-invite", [&] { return opened<InviteFriendsScreen>() != nullptr; }},
        {"settings-import", [&] { return opened<ImportGuideScreen>() != nullptr; }},
        {"settings-bots", [&] { return opened<MyBotsScreen>() != nullptr; }},
        {"settings-log-out", [&] { return opened<LogOutScreen>() != nullptr; }},
        {"settings-username-row", [&] { return opened<EditProfileScreen>() != nullptr; }},
        {"settings-phone", [&] { return opened<signin::PhoneLoginScreen>() != nullptr; }},
        {"settings-email", [&] { return opened<signin::EmailScreen>() != nullptr; }},
        {"settings-my-channels", [&] { return opened<MyChatsScreen>() && opened<MyChatsScreen>()->channels(); }},
        {"settings-my-groups", [&] { return opened<MyChatsScreen>() && !opened<MyChatsScreen>()->channels(); }},
    };
    // Taps each row, checks its screen and goes back, so that every key starts from the settings
    // page.
    for (const auto &[key, shows] : opens) {
        // Puts the row's key into any failure message of this round.
        SCOPED_TRACE(key);
        click(row(page, key));
        EXPECT_TRUE(shows());
        ui::Navigator *navigator = ui::Navigator::rootOf(page);
        // Pops what the tap opened and stops at the route that holds the settings page. The first
        // route is a second stop, so the shell itself is never popped.
        navigator->popUntil([page](ui::Route *route) { return route->page()->isAncestorOf(page) || route->isFirst(); });
        settle(350ms);
        // If the way back ended at the shell, the next key needs a fresh settings page to be
        // tapped on.
        if (!page->isVisible())
            page = openSettings();
    }

    // The quick video camera row asks which camera quick videos start with and shows the answer.
    QuickVideoCamera::forget();
    click(row(page, "settings-quick-video"));
    QWidget *cameras = shown("quick-video-camera-sheet");
    ASSERT_NE(cameras, nullptr) << "a tap asks";
    // The sheet opens above the settings page, so the button is looked up inside the sheet and not
    // in `page`.
    click(cameras->findChild<ui::Control *>("camera-back"));
    EXPECT_TRUE(waitUntil([&] { return valueOf(page, "settings-quick-video") == "Back camera"; }, 3s));
    // The text alone could be right without the choice being kept, so the stored answer is checked
    // too.
    EXPECT_EQ(QuickVideoCamera::chosen(), std::optional<QString>("back"));
    // Drops the choice on disk and then the one in memory, so that later tests start with no
    // camera chosen.
    QFile::remove(QDir(appSupportDir()).filePath("quick_video.json"));
    QuickVideoCamera::forget();

    // "My link" shows the link sheet with its explanation; the policy and the terms go to the
    // outside browser at the service's web site.
    click(row(page, "my-link"));
    QWidget *sheet = shown("link-copy-box");
    ASSERT_NE(sheet, nullptr);
    // The explanation stands outside the copy box, so the search goes from the box to its route
    // and through the texts of the whole sheet.
    EXPECT_TRUE(textsIn(ui::Navigator::of(sheet)->routeOf(sheet)->page())
                    .contains("Anyone with your link can open a chat with you, in Quillmar or a browser."));
    // The sheet must go before the next rows can be clicked on the page below it.
    close(sheet, std::nullopt);
    FakeUrlLauncher launcher;
    click(row(page, "settings-policy"));
    click(row(page, "settings-terms"));
    // Both addresses have to arrive before the list is compared, and the comparison also checks
    // their order.
    ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 2; }, 3s));
    EXPECT_EQ(launcher.opened, QList<QUrl>({QUrl(webOrigin() + "/privacy"), QUrl(webOrigin() + "/terms")}));
    EXPECT_TRUE(page->isVisible());
}


// Signs in, opens the page and compares it with what the state calls for: the place of the
// username, the link row, the moderation row and the list of accounts. The expected values are
// built from the same fields that set the state up, so a new case needs only a new State.
void SettingsRoot::check(const State &state)
{
    QJsonObject user{{"id", 7}, {"name", "Seven"}, {"is_staff", state.staff}};
    if (*state.username)
        user.insert("username", state.username);
    signInAs(user);
    saveAccounts(state.accounts, state.unnamed);
    open();
    auto *page = openSettings();
    const QString username = state.username;
    if (username.isEmpty()) {
        EXPECT_EQ(valueOf(page, "settings-username-row"), "Choose");
        // Without a username there is no link to share, so the row is missing altogether.
        EXPECT_EQ(row(page, "my-link"), nullptr);
    } else if (username.size() <= 14) {
        // Up to 14 characters the username fits beside the title as the row's value, and the
        // subtitle stays empty.
        EXPECT_EQ(valueOf(page, "settings-username-row"), "@" + username);
        EXPECT_EQ(subtitleOf(page, "settings-username-row"), "");
    } else {
        // From 15 characters on it moves below the title, and the value must be empty so that it
        // does not show twice.
        EXPECT_EQ(valueOf(page, "settings-username-row"), "");
        EXPECT_EQ(subtitleOf(page, "settings-username-row"), "@" + username);
    }
    EXPECT_EQ(row(page, "settings-moderation") != nullptr, state.staff);
    // The current account's line follows the signed-in user, not the saved entry: accounts.json
    // always says "seven" for the first slot, yet a state without a username expects only
    // "account-current Seven".
    QStringList accounts{"account-current Seven" + (username.isEmpty() ? QString() : " / @" + username)};
    if (state.accounts >= 2)
        accounts << "account-account2 Eight / @eight";
    // The third account has no username, so its second line invites a tap; an empty name reads
    // "Account".
    if (state.accounts >= 3)
        accounts << (state.unnamed ? "account-account3 Account / Tap to switch" : "account-account3 Nine / Tap to switch");
    // The add row goes away at three accounts, so two accounts give three lines here and three
    // accounts give three as well.
    if (state.accounts < 3)
        accounts << "account-add";
    EXPECT_EQ(accountTexts(page), accounts);
    if (state.accounts == 3)
        shoot("settings-three-accounts");
}

TEST_F(SettingsRoot, AFourteenLetterUsernameIsTheValue)
{
    // "fourteen_chars" is exactly 14 characters, the longest that still stands as the value.
    check({"", "fourteen_chars", false, 1, false});
}

TEST_F(SettingsRoot, AFifteenLetterUsernameIsTheSubtitleAndStaffSeeModeration)
{
    // "fifteen_letters" is one character over the limit. With two accounts the expected list is
    // the current one, "account-account2 Eight / @eight" and "account-add".
    check({"", "fifteen_letters", true, 2, false});
}

TEST_F(SettingsRoot, ThreeAccountsLeaveNoAddRowAndAnUnnamedOneReadsAccount)
{
    // An empty username and an empty third name together: the row reads "Choose", and the list
    // ends with "account-account3 Account / Tap to switch".
    check({"", "", false, 3, true});
}

TEST_F(SettingsRoot, SignedOutShowsOnlyTheSharedCardsAndNoEditAction)
{
    // Removes the stored login before the tree is built, so the session starts without a user.
    DesktopAuth::forSlot(Accounts::kDefaultSlot).setStoredToken(std::nullopt);
    tree = std::make_unique<TestTree>(folder.path());
    ASSERT_FALSE(services().session().user().has_value());
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    // The page stands in a bare navigator, without the app and its shell around it.
    auto *navigator = new ui::Navigator(window.get());
    navigator->setGeometry(window->rect());
    auto *page = new SettingsScreen(services());
    navigator->push(page);
    window->show();
    settle(400ms);
    // The edit action is still built when signed out and only hidden, while part() below gives
    // null for hidden and missing parts alike.
    EXPECT_FALSE(page->findChild<QWidget *>("settings-edit")->isVisibleTo(page));
    EXPECT_EQ(part(page, "settings-header"), nullptr);
    EXPECT_EQ(part(page, "account-current"), nullptr);
    EXPECT_EQ(row(page, "settings-log-out"), nullptr);
    EXPECT_EQ(row(page, "settings-privacy"), nullptr);
    // These two rows need no account and must stay.
    EXPECT_NE(row(page, "settings-notifications"), nullptr);
    EXPECT_NE(row(page, "settings-terms"), nullptr);
}

TEST_F(SettingsRoot, TheIdChipCopiesDigitsAndASwitchGoesBackToTheFirstPage)
{
    saveAccounts(2);
    // Needed for the switch at the end: with the fixture's own answer the second login would come
    // back as user 7.
    answerByLogin();
    open();
    auto *page = openSettings();
    // Emptied first, so that text left from before cannot pass for the copied id.
    QGuiApplication::clipboard()->clear();
    QWidget *chip = waitPart(page, "settings-id");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(waitPart<ui::Text>(page, "settings-id-text")->text(), "ID 7");
    click(chip);
    settle(300ms);
    // The chip reads "ID 7", but only the digits are copied.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "7");
    EXPECT_EQ(notice(), "ID copied");

    click(waitPart(page, "account-account2"));
    ASSERT_TRUE(waitUntil([&] { return services().accounts().active() == "account2"; }, 5s));
    ui::Navigator &root = app->navigator();
    // A depth of 1 means that the settings page has been popped and only the first page is left.
    ASSERT_TRUE(waitUntil([&] { return root.depth() == 1; }, 3s));
    settle(500ms);
    // Looked at again after half a second, because a switch could take hold and then fall back
    // once the second account's sign-in is answered.
    EXPECT_EQ(services().accounts().active(), "account2");
}

TEST_F(SettingsRoot, TheHeadersUsernameCopiesItselfAndTheAvatarOpensTheProfileEditor)
{
    open();
    auto *page = openSettings();
    click(waitPart(page, "settings-username"));
    // Unlike the id, the username is copied with its @ sign.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "@seven");
    EXPECT_EQ(notice(), "Username copied");
    click(waitPart(page, "settings-avatar"));
    EXPECT_NE(opened<EditProfileScreen>(), nullptr);
}

TEST_F(SettingsRoot, TheThemeRowSwitchesTheWholeAppAndFollowsTheAppearance)
{
    open();
    auto *page = openSettings();
    auto *choice = waitPart<ui::SegmentedChoice>(page, "settings-theme-choice");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->selected(), 1); // Light
    // Segment 2 is Dark; 0 is System and 1 is Light, as the checks around this show.
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(2).center().toPoint());
    settle(200ms);
    EXPECT_EQ(theme().mode(), ThemeMode::Dark);
    EXPECT_TRUE(theme::CurrentTheme::instance().theme().isDark());
    // The rows' titles take the dark scheme's colour with it, not the one they were made with.
    widgets::SettingsRow *notifications = row(page, "settings-notifications");
    ASSERT_NE(notifications, nullptr);
    EXPECT_EQ(notifications->titleText()->color(), ui::schemeOf(notifications).onSurface);
    // Makes sure that the colour compared above came from the dark scheme and not from two light
    // ones that agree.
    EXPECT_TRUE(ui::schemeOf(notifications).isDark());
    // Changed from outside the row this time: the choice has to follow the appearance without a
    // tap.
    theme().set(ThemeMode::System);
    settle(100ms);
    EXPECT_EQ(choice->selected(), 0);
    // Puts the mode back to Light, so that the System setting does not outlast the test.
    theme().set(ThemeMode::Light);
}

// A shell chat with the user's role in it. The role may also be "owner" or "member", which the
// counts have to tell apart.
QJsonObject adminChat(qint64 id, const QString &type, const QString &title, const QString &role = "admin")
{
    QJsonObject chat = shellChat(id, type, title);
    chat.insert("my_role", role);
    return chat;
}

TEST_F(SettingsRoot, CountsFollowOneChatAtATimeAndOnlyWhenTheirNumberChanges)
{
    // Two chats that count and two that do not: the owned channel and the administered group give
    // 1 each, while being a plain member of the other two adds nothing.
    chats = QJsonArray{adminChat(2, "group", "Family"), adminChat(3, "channel", "News", "owner"),
                       adminChat(4, "channel", "Following", "member"), adminChat(5, "group", "Club", "member")};
    // Fills up to 10,000 with private chats. Their ids run from 1000 to 10995, clear of the four
    // above.
    for (int i = 0; i < 10000 - 4; ++i)
        chats.append(shellChat(1000 + i, "private", QStringLiteral("Person %1").arg(i)));
    openMany(10000);
    auto *page = openSettings();
    EXPECT_EQ(valueOf(page, "settings-my-channels"), "1");
    EXPECT_EQ(valueOf(page, "settings-my-groups"), "1");
    // Taken once the page has settled, so the checks below measure only what the pushes cause.
    const int rebuilds = page->rebuilds();
    const int countChanges = page->countChanges();

    // A message arrives in the administered group: nothing on the page changes.
    push(QJsonObject{{"type", "message"},
                     {"message", QJsonObject{{"chat_id", 2}, {"client_msg_id", "c-new"}, {"sender_id", 102}, {"seq", 11},
                                             {"kind", "text"}, {"text", "Hi all"}, {"created_at", "2026-01-03T10:00:00Z"}}}});
    // Waits until the message is in the store; without this the counters could look unchanged just
    // because nothing had arrived yet.
    ASSERT_TRUE(waitUntil([&] { return store().chat(2)->lastSeq == 11; }, 5s));
    settle(200ms);
    EXPECT_EQ(page->rebuilds(), rebuilds);
    EXPECT_EQ(page->countChanges(), countChanges);

    // Made admin of the followed channel: "My channels" reads 2.
    chats[2] = adminChat(4, "channel", "Following", "admin");
    // The push names only the chat's id, so the new role has to come from this answer. Index 2 of
    // the list is the chat with id 4.
    service.on("GET", "/v1/chats/4", FakeReply::json(chats[2].toObject()));
    push(QJsonObject{{"type", "chat_updated"}, {"chat_id", 4}});
    ASSERT_TRUE(waitUntil([&] { return valueOf(page, "settings-my-channels") == "2"; }, 5s));
    // One change of the number, one update: the count is replaced in place and the page is not
    // built anew.
    EXPECT_EQ(page->countChanges(), countChanges + 1);
    EXPECT_EQ(page->rebuilds(), rebuilds);
}

TEST_F(SettingsRoot, TheIncomingCallsRowReadsAgainOnlyWhenTheAppComesBack)
{
    open();
    auto *page = openSettings();
    auto *calls = page->findChild<settings::IncomingCallsRow *>("incoming-calls");
    ASSERT_NE(calls, nullptr);
    const int reads = calls->reads();
    // The signal is emitted by hand and the counter read straight after, so the row must react
    // within the call itself. Going to the background must not cause a read.
    emit services().appLifecycle().stateChanged(AppLifecycleState::paused);
    EXPECT_EQ(calls->reads(), reads);
    emit services().appLifecycle().stateChanged(AppLifecycleState::resumed);
    // Exactly one more read for coming back, compared with the number the page had when it opened.
    EXPECT_EQ(calls->reads(), reads + 1);
    EXPECT_FALSE(calls->shown()) << "the desktop has no call set-up to show";
    EXPECT_FALSE(calls->isVisibleTo(page));
}

TEST_F(SettingsRoot, TextsThatSendPeopleToSettingsNameRowsThatExist)
{
    open();
    auto *page = openSettings();
    // "switch the theme in Settings", "change these any time in Settings", "Settings → Privacy".
    EXPECT_NE(part(page, "settings-theme"), nullptr);
    EXPECT_NE(row(page, "settings-username-row"), nullptr);
    EXPECT_NE(part(page, "settings-edit"), nullptr);
    ASSERT_NE(row(page, "settings-privacy"), nullptr);
    // The texts elsewhere say just "Privacy"; the row's title has to start with that word for
    // people to find it.
    EXPECT_EQ(row(page, "settings-privacy")->titleText()->text(), "Privacy and security");
    click(row(page, "settings-privacy"));
    auto *privacy = opened<PrivacyScreen>();
    ASSERT_NE(privacy, nullptr);
    // Opening the page is not enough: the switch that the contacts question points to must be on
    // it.
    ASSERT_NE(waitPart(privacy, "privacy-sync"), nullptr) << "the sync switch the contacts question names";
}

} // namespace
