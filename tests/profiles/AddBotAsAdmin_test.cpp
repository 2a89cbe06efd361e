// Which chats a bot can be added to as admin, how the chooser filters and words them, and the
// bot's member record in the chosen chat (the rights editor's input) against the fake service; the
// chooser page itself (its search field, its two empty texts) and the flow from a bot's profile to
// the rights editor; pictures of the chooser in both themes.
#include "people/PeopleFixture.h"

#include "screens/bots/AddBotAsAdmin.h"
#include "screens/bots/ChooseChatScreen.h"
#include "screens/groups/AdminRightsScreen.h"
#include "screens/groups/AvatarRow.h"
#include "screens/profile/UserProfileScreen.h"
#include "support/RunTask.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/SearchLine.h"
#include "ui/Text.h"
#include "widgets/Opening.h"

#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// A chat as the service would describe it, with `more` for the keys a single case needs, such as
// rights or the archive flag.
ChatPtr chatOf(qint64 id, const QString &type, const QString &title, const QString &role, const QJsonObject &more = {})
{
    QJsonObject json{{"id", id}, {"type", type}, {"title", title}, {"my_role", role}};
    Chat chat = Chat::fromServiceJson(withKeys(json, more));
    // Set on the parsed chat itself, so the case does not depend on the parser reading such a key.
    if (more.value("preview").toBool())
        chat.preview = true;
    return std::make_shared<const Chat>(chat);
}

// Keeps the order of the list, so comparing titles checks the sorting as well as the choice.
QStringList titlesOf(const QList<ChatPtr> &chats)
{
    QStringList titles;
    for (const ChatPtr &chat : chats)
        titles << chat->title;
    return titles;
}

// The id matters: the members reply further down lists user 108, and the lookup has to find the
// bot by it.
PublicUser helperBot()
{
    PublicUser bot;
    bot.id = 108;
    bot.name = "Helper";
    bot.isBot = true;
    return bot;
}

} // namespace

// The table is filtered in one go, as the app's whole chat list would be, and each row is then
// looked up by its title, so the titles must differ.
TEST(BotAdminChats, OwnersAndAdminsWhoMayAddBothQualify)
{
    struct Case {
        const char *what;
        ChatPtr chat;
        bool offered;
    };
    // An admin needs both "admins" and "invite"; an owner qualifies even with an empty rights
    // list. The preview and the channel are owned too, so ownership alone is not enough, while
    // being archived does not matter.
    const QList<Case> cases{
        {"an owner without rights", chatOf(1, "group", "Owned", "owner", {{"my_rights", QJsonArray{}}}), true},
        {"an admin who adds admins but not people", chatOf(2, "group", "Half", "admin", {{"my_rights", QJsonArray{"admins"}}}), false},
        {"an admin who adds both", chatOf(3, "group", "Both", "admin", {{"my_rights", QJsonArray{"admins", "invite"}}}), true},
        {"a plain member", chatOf(4, "group", "Member", "member"), false},
        {"a previewed owned group", chatOf(5, "group", "Preview", "owner", {{"preview", true}}), false},
        {"an archived owned group", chatOf(6, "group", "Archived", "owner", {{"archived", true}}), true},
        {"an owned channel", chatOf(7, "channel", "Channel", "owner"), false},
    };
    QMap<qint64, ChatPtr> all;
    for (const Case &c : cases)
        all.insert(c.chat->id, c.chat);
    // The flag picks the kind: false asks for groups, true for channels. The owned channel is
    // therefore missing here and is the only result of the second call.
    const QStringList offered = titlesOf(botadmin::eligibleChats(all, false));
    for (const Case &c : cases)
        EXPECT_EQ(offered.contains(c.chat->title), c.offered) << c.what;
    EXPECT_EQ(titlesOf(botadmin::eligibleChats(all, true)), QStringList{"Channel"});
}

TEST(BotAdminChats, TheChooserSortsSearchesAndWordsItsLists)
{
    QMap<qint64, ChatPtr> all;
    const QStringList names{"beta", "Alpha", "alpha2", "Gamma", "delta", "Epsilon"};
    for (int i = 0; i < names.size(); ++i)
        all.insert(i + 1, chatOf(i + 1, "channel", names[i], "owner"));
    QList<ChatPtr> six = botadmin::eligibleChats(all, true);
    // Sorted without regard to case: by plain character codes "alpha2", "beta" and "delta" would
    // come after "Gamma".
    EXPECT_EQ(titlesOf(six), (QStringList{"Alpha", "alpha2", "beta", "delta", "Epsilon", "Gamma"}));
    // Together with the check for seven below this pins the limit to exactly 7: more than six, at
    // most seven.
    EXPECT_LT(int(six.size()), botadmin::kSearchFrom) << "six: no search field";
    all.insert(7, chatOf(7, "channel", "Zeta", "owner"));
    const QList<ChatPtr> seven = botadmin::eligibleChats(all, true);
    EXPECT_GE(int(seven.size()), botadmin::kSearchFrom) << "seven: the search field, counted before the search";
    // The search text is trimmed and compared without regard to case.
    EXPECT_EQ(titlesOf(botadmin::searched(seven, "  ALPHA ")), (QStringList{"Alpha", "alpha2"}));
    EXPECT_TRUE(botadmin::searched(seven, "omega").isEmpty());
    // Only spaces count as no search, so the whole list stays.
    EXPECT_EQ(botadmin::searched(seven, "   ").size(), 7);

    // The text quotes the trimmed search, not the spaces typed around it.
    EXPECT_EQ(botadmin::noMatch(true, " omega "), QString::fromUtf8("No channel called \u201Comega\u201D"));
    EXPECT_EQ(botadmin::noneAtAll(false), "You have no groups where you can add admins. Make a group first, or ask its "
                                          "owner for the permissions to add people and admins.");
    EXPECT_EQ(botadmin::intro(helperBot()), "Helper joins as an admin. You choose what it may do next.");
    EXPECT_EQ(botadmin::searchHint(true), "Search your channels");
    EXPECT_EQ(botadmin::title(false), "Add to group");
}

TEST_F(PeopleTest, TheBotsMemberRecordComesFromTheMembersOrFromOutside)
{
    // This reply has to be in place before the lookup runs; it makes the members request fail.
    service.on("GET", "/v1/chats/2/members", FakeReply::error(500, "internal"));
    openWithContacts();
    // A failed lookup: the bot stands outside, with no rights.
    std::optional<Member> record = run(botadmin::botMember(store(), 2, helperBot()));
    ASSERT_TRUE(record);
    // "left" is the role of someone outside the chat, so the rights editor can open for a bot that
    // has yet to join.
    EXPECT_EQ(record->role, "left");
    EXPECT_EQ(record->user.id, 108);
    EXPECT_TRUE(record->rights.isEmpty());

    // Already an admin: its rights as they stand.
    service.on("GET", "/v1/chats/2/members", FakeReply::json(QJsonArray{
        QJsonObject{{"user", QJsonObject{{"id", 108}, {"name", "Helper"}, {"is_bot", true}}}, {"role", "admin"},
                    {"rights", QJsonArray{"pin", "delete"}}}}));
    // The same call again after the reply has changed: the earlier failure must not be remembered.
    record = run(botadmin::botMember(store(), 2, helperBot()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->role, "admin");
    EXPECT_EQ(record->rights, (QStringList{"pin", "delete"}));
}

namespace {

// A shell chat with the role and rights that decide whether it is offered. The fixed count of 4 is
// what the rows show as "4 members" or "4 subscribers".
QJsonObject managed(qint64 id, const QString &type, const QString &title, const QString &role,
                    const QJsonArray &rights = {})
{
    QJsonObject chat = shellChat(id, type, title);
    chat.insert("my_role", role);
    chat.insert("my_rights", rights);
    chat.insert("member_count", 4);
    return chat;
}

// Signed in with six channels the bot can join (five owned, one run with both rights; one more run
// without "invite"), seven such groups and the chat with the bot (user 105).
class BotChooserTest : public PeopleTest {
protected:
    // Only prepares the chat list and the replies. The tests call open() themselves, so one of
    // them can still replace `chats` before signing in.
    void SetUp() override
    {
        PeopleTest::SetUp();
        chats = QJsonArray{shellChat(5, "private", "Helper Bot", 0, false, true)};
        const QStringList channels{"Daily", "alpha news", "Beta", "Garden", "Recipes"};
        // Channels get the ids 30 to 34 in this order and groups 40 to 46, so "Family" is 40, the
        // id other tests remove or choose.
        for (int i = 0; i < channels.size(); ++i)
            chats.append(managed(30 + i, "channel", channels[i], "owner"));
        chats.append(managed(36, "channel", "Helpers", "admin", QJsonArray{"admins", "invite"}));
        // Lacks "invite" and so must never show up; with it there would be seven channels and a
        // search field.
        chats.append(managed(37, "channel", "Half", "admin", QJsonArray{"admins"}));
        const QStringList groups{"Family", "Chess", "Runners", "Book club", "Choir", "Neighbours", "Work"};
        for (int i = 0; i < groups.size(); ++i)
            chats.append(managed(40 + i, "group", groups[i], "owner"));
        service.on("GET", "/v1/chats/5/messages", FakeReply::json(QJsonArray()));
        service.on("GET", "/v1/users/105/bot", FakeReply::json(QJsonObject{{"about", ""}, {"commands", QJsonArray()}}));
    }
    // Opens the chooser directly, without the profile, and returns only after it is the shown
    // screen and has settled. A screen that never shows is reported, but the pointer is returned
    // all the same.
    botadmin::ChooseChatScreen *openChooser(bool channels)
    {
        auto *screen = new botadmin::ChooseChatScreen(*tree->services, helper(), channels);
        openCompact(shell(), screen);
        EXPECT_TRUE(waitUntil([&] { return shownScreen<botadmin::ChooseChatScreen>() == screen; }, 3s));
        settle();
        return screen;
    }
    // Pops the page's route as going back would, then waits for the transition, so that a later
    // search for a visible page does not find this one. A page without a navigator or route is
    // left alone.
    void close(QWidget *page)
    {
        if (ui::Navigator *navigator = ui::Navigator::of(page))
            if (ui::Route *route = navigator->routeOf(page))
                route->pop();
        settle(400ms);
    }
    // The shared bot under the id and name this fixture's private chat and bot reply use.
    static PublicUser helper()
    {
        PublicUser bot = helperBot();
        bot.id = 105;
        bot.name = "Helper Bot";
        return bot;
    }
    // The rows as a user reads them, top to bottom, as "name | line". Hidden rows are left out, so
    // a row that a search merely hides does not count.
    static QStringList rowsOf(QWidget *screen)
    {
        QStringList rows;
        for (AvatarRow *row : screen->findChildren<AvatarRow *>())
            if (!row->isHidden())
                rows << row->name() + " | " + row->line();
        return rows;
    }
    // The first visible page of a type anywhere in the window, or null. Tests poll it while a page
    // opens, and pages that stay underneath but hidden are passed over.
    template<typename Page>
    Page *shownPage() const
    {
        for (Page *page : window->findChildren<Page *>())
            if (page->isVisible())
                return page;
        return nullptr;
    }
    // Gives an empty string both for a text that does not exist and for one that is hidden, so an
    // isEmpty() check accepts either.
    static QString textOf(QWidget *screen, const char *name)
    {
        auto *text = screen->findChild<ui::Text *>(name);
        return text && !text->isHidden() ? text->text() : QString();
    }
};

} // namespace

TEST_F(BotChooserTest, TheSearchFieldComesWithTheSeventhChatAndStaysWhileItFilters)
{
    open();
    botadmin::ChooseChatScreen *channels = openChooser(true);
    EXPECT_FALSE(channels->searchShown()) << "six channels";
    // Sorted by title without regard to case, although they were added in another order. "Half" is
    // missing for want of a right.
    EXPECT_EQ(rowsOf(channels), (QStringList{"alpha news | 4 subscribers", "Beta | 4 subscribers", "Daily | 4 subscribers",
                                             "Garden | 4 subscribers", "Helpers | 4 subscribers", "Recipes | 4 subscribers"}));
    EXPECT_EQ(textOf(channels, "choose-chat-intro"), "Helper Bot joins as an admin. You choose what it may do next.");
    close(channels);

    botadmin::ChooseChatScreen *groups = openChooser(false);
    ASSERT_TRUE(groups->searchShown()) << "seven groups";
    EXPECT_EQ(groups->searchField()->placeholderText(), "Search your groups");
    // No click is made before the typing below, so the field has to take the focus by itself.
    EXPECT_TRUE(waitUntil([&] { return groups->searchField()->hasFocus(); }, 2s)) << "typing goes to the search";
    QTest::keyClicks(groups->searchField(), "CH");
    settle();
    // "CH" matches inside the titles in any case; "Book club" has a c and an h nowhere together.
    EXPECT_EQ(rowsOf(groups), (QStringList{"Chess | 4 members", "Choir | 4 members"}));
    groups->searchField()->clear();
    // The whole text must occur in a title: "Chess" and "Book club" each hold one of the words,
    // and neither matches.
    QTest::keyClicks(groups->searchField(), " chess club ");
    settle();
    // The field depends on the seven groups there are, not on the rows left. Otherwise it would
    // vanish while someone types in it and the search could not be undone.
    EXPECT_TRUE(groups->searchShown()) << "counted before the search";
    EXPECT_TRUE(rowsOf(groups).isEmpty());
    EXPECT_EQ(textOf(groups, "choose-chat-intro"), "Helper Bot joins as an admin. You choose what it may do next.");
    EXPECT_EQ(textOf(groups, "choose-chat-no-match"), QString::fromUtf8("No group called \u201Cchess club\u201D"));
    EXPECT_TRUE(textOf(groups, "choose-chat-none").isEmpty());
}

TEST_F(BotChooserTest, FollowsTheChatStoreWhileOpen)
{
    open();
    botadmin::ChooseChatScreen *groups = openChooser(false);
    ASSERT_TRUE(groups->searchShown());
    // A group that goes away leaves the list, and with six left the search goes too.
    push(QJsonObject{{"type", "chat_removed"}, {"chat_id", 40}});
    // The removal arrives as a pushed event, so the change is waited for rather than read at once.
    ASSERT_TRUE(waitUntil([&] { return !groups->searchShown(); }, 3s));
    settle();
    EXPECT_FALSE(rowsOf(groups).contains("Family | 4 members"));
    EXPECT_EQ(rowsOf(groups).size(), 6);
}

TEST_F(BotChooserTest, WithNothingToManageItSaysSo)
{
    // Replaces the fixture's list before open(): one admin without "invite" and one plain member,
    // so neither channel qualifies.
    chats = QJsonArray{shellChat(5, "private", "Helper Bot", 0, false, true), managed(37, "channel", "Half", "admin", QJsonArray{"admins"}),
                       managed(38, "channel", "Reader", "member")};
    open();
    botadmin::ChooseChatScreen *screen = openChooser(true);
    EXPECT_FALSE(screen->searchShown());
    EXPECT_TRUE(rowsOf(screen).isEmpty());
    // With nothing to choose, the sentence about the bot joining would be out of place; only the
    // empty text is shown.
    EXPECT_TRUE(textOf(screen, "choose-chat-intro").isEmpty());
    EXPECT_EQ(textOf(screen, "choose-chat-none"), "You have no channels where you can add admins. Make a channel first, or ask "
                                                  "its owner for the permissions to add people and admins.");
}

TEST_F(BotChooserTest, FromTheBotsProfileToTheRightsEditor)
{
    // Counts the requests for the members of "Family", to show when the lookup happens and that it
    // happens once.
    int lookups = 0;
    service.on("GET", "/v1/chats/40/members", [&](const FakeRequest &) {
        ++lookups;
        return FakeReply::error(500, "internal");
    });
    open();
    UserProfileScreen::Options options;
    options.chatId = 5;
    auto *profile = new UserProfileScreen(*tree->services, std::move(options));
    openCompact(shell(), profile);
    // The row is not there at once after the profile opens, so it is waited for before it is
    // clicked.
    ASSERT_TRUE(waitUntil([&] { return profile->row("profile-add-group") != nullptr; }, 3s));

    // Backing out of the chooser ends it: no lookup, no editor.
    QTest::mouseClick(profile->row("profile-add-group"), Qt::LeftButton, {}, profile->row("profile-add-group")->rect().center());
    ASSERT_TRUE(waitUntil([&] { return shownPage<botadmin::ChooseChatScreen>() != nullptr; }, 3s));
    close(shownPage<botadmin::ChooseChatScreen>());
    // The lookup belongs to a choice, so opening and leaving the chooser must ask the service
    // nothing.
    EXPECT_EQ(lookups, 0);
    EXPECT_FALSE(shownPage<groups::AdminRightsScreen>());

    // Choosing "Family": the lookup fails, so the editor opens for the bot from outside.
    QTest::mouseClick(profile->row("profile-add-group"), Qt::LeftButton, {}, profile->row("profile-add-group")->rect().center());
    ASSERT_TRUE(waitUntil([&] { return shownPage<botadmin::ChooseChatScreen>() != nullptr; }, 3s));
    // Lets the page finish moving in, so the click lands on the row where it comes to rest.
    settle(400ms);
    // Rows are named after their chat's id, so the test finds "Family" without relying on its
    // place in the list.
    auto *family = shownPage<botadmin::ChooseChatScreen>()->findChild<AvatarRow *>("choose-chat-40");
    ASSERT_TRUE(family);
    QTest::mouseClick(family, Qt::LeftButton, {}, family->rect().center());
    ASSERT_TRUE(waitUntil([&] { return shownPage<groups::AdminRightsScreen>() != nullptr; }, 3s));
    const groups::AdminRightsScreen *editor = shownPage<groups::AdminRightsScreen>();
    // Exactly one request for one choice, and its failure does not stop the editor from opening.
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(editor->chatId(), 40);
    EXPECT_EQ(editor->member().role, "left");
    EXPECT_EQ(editor->member().user.id, 105);
    EXPECT_TRUE(editor->member().rights.isEmpty());
}

TEST_F(BotChooserTest, PicturesOfTheChooser)
{
    const QString shots = QStringLiteral(QUILLMAR_PROFILE_SHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    open();
    for (const auto brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // The theme changes by animation; a picture taken before its end would show colours
        // between the two themes.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        const QString suffix = brightness == theme::Brightness::Dark ? "-dark.png" : "-light.png";
        botadmin::ChooseChatScreen *screen = openChooser(false);
        settle(400ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("add-bot-groups" + suffix)));
        // No group's title contains "zz", so this brings up the text for a search without a match.
        QTest::keyClicks(screen->searchField(), "zz");
        settle(200ms);
        EXPECT_TRUE(card()->grab().save(QDir(shots).filePath("add-bot-no-match" + suffix)));
        // Closed after each theme, so the next round starts with a new chooser and an empty search
        // field.
        close(screen);
    }
    // The current theme is one instance for the whole process, so it goes back to light for the
    // tests that run later.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
