// Which chats a bot can be added to as admin, how the chooser filters and words them, and the
// bot's member record in the chosen chat (the rights editor's input) against the fake service.
#include "people/PeopleFixture.h"

#include "screens/bots/AddBotAsAdmin.h"
#include "support/RunTask.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

ChatPtr chatOf(qint64 id, const QString &type, const QString &title, const QString &role, const QJsonObject &more = {})
{
    QJsonObject json{{"id", id}, {"type", type}, {"title", title}, {"my_role", role}};
    Chat chat = Chat::fromServiceJson(withKeys(json, more));
    if (more.value("preview").toBool())
        chat.preview = true;
    return std::make_shared<const Chat>(chat);
}

QStringList titlesOf(const QList<ChatPtr> &chats)
{
    QStringList titles;
    for (const ChatPtr &chat : chats)
        titles << chat->title;
    return titles;
}

PublicUser helperBot()
{
    PublicUser bot;
    bot.id = 108;
    bot.name = "Helper";
    bot.isBot = true;
    return bot;
}

} // namespace

TEST(BotAdminChats, OwnersAndAdminsWhoMayAddBothQualify)
{
    struct Case {
        const char *what;
        ChatPtr chat;
        bool offered;
    };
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
    EXPECT_EQ(titlesOf(six), (QStringList{"Alpha", "alpha2", "beta", "delta", "Epsilon", "Gamma"}));
    EXPECT_LT(int(six.size()), botadmin::kSearchFrom) << "six: no search field";
    all.insert(7, chatOf(7, "channel", "Zeta", "owner"));
    const QList<ChatPtr> seven = botadmin::eligibleChats(all, true);
    EXPECT_GE(int(seven.size()), botadmin::kSearchFrom) << "seven: the search field, counted before the search";
    EXPECT_EQ(titlesOf(botadmin::searched(seven, "  ALPHA ")), (QStringList{"Alpha", "alpha2"}));
    EXPECT_TRUE(botadmin::searched(seven, "omega").isEmpty());
    EXPECT_EQ(botadmin::searched(seven, "   ").size(), 7);

    EXPECT_EQ(botadmin::noMatch(true, " omega "), QString::fromUtf8("No channel called \u201Comega\u201D"));
    EXPECT_EQ(botadmin::noneAtAll(false), "You have no groups where you can add admins. Make a group first, or ask its "
                                          "owner for the permissions to add people and admins.");
    EXPECT_EQ(botadmin::intro(helperBot()), "Helper joins as an admin. You choose what it may do next.");
    EXPECT_EQ(botadmin::searchHint(true), "Search your channels");
    EXPECT_EQ(botadmin::title(false), "Add to group");
}

TEST_F(PeopleTest, TheBotsMemberRecordComesFromTheMembersOrFromOutside)
{
    service.on("GET", "/v1/chats/2/members", FakeReply::error(500, "internal"));
    openWithContacts();
    // A failed lookup: the bot stands outside, with no rights.
    std::optional<Member> record = run(botadmin::botMember(store(), 2, helperBot()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->role, "left");
    EXPECT_EQ(record->user.id, 108);
    EXPECT_TRUE(record->rights.isEmpty());

    // Already an admin: its rights as they stand.
    service.on("GET", "/v1/chats/2/members", FakeReply::json(QJsonArray{
        QJsonObject{{"user", QJsonObject{{"id", 108}, {"name", "Helper"}, {"is_bot", true}}}, {"role", "admin"},
                    {"rights", QJsonArray{"pin", "delete"}}}}));
    record = run(botadmin::botMember(store(), 2, helperBot()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->role, "admin");
    EXPECT_EQ(record->rights, (QStringList{"pin", "delete"}));
}
