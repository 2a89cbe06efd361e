// The administration kit: who a member search finds, the one-line rights summary, the role chip's
// words; and the rights editor saving a role change over the fake service, with its refusals.
#include "groups/GroupsFixture.h"

#include "screens/groups/AdminKit.h"
#include "screens/groups/AdminRightsScreen.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "widgets/SettingsRow.h"
#include "util/Detached.h"

using namespace quillmar;
using namespace quillmar::groups;
using namespace quillmar::test;

namespace {

// The id is 1 for each member made here, so these members can be told apart only by their other
// fields. A username or title left out is absent, which is not the same as empty text.
Member memberOf(const QString &name, const QString &role, std::optional<QString> username = std::nullopt,
                QStringList rights = {}, std::optional<QString> title = std::nullopt)
{
    Member member;
    member.user.id = 1;
    member.user.name = name;
    member.user.username = username;
    member.role = role;
    member.rights = rights;
    member.title = title;
    return member;
}

} // namespace

// The search is trimmed, lowered and loses one leading @, then is looked for inside the name and
// the username. "  LEE " becomes "lee" and is found in "Ann Lee". "@@ann" becomes "@ann", which
// neither "Ann Lee" nor "ann_l" contains. A lone "@" becomes empty, and an empty search matches
// everyone.
TEST(AdminKit, MemberSearchTrimsLowersAndDropsTheFirstAt)
{
    const Member ann = memberOf("Ann Lee", "member", "ann_l");
    // Has no username, so "@bob" can match only through the name: the @ does not limit a search to
    // usernames.
    const Member noHandle = memberOf("Bob Stone", "member");
    struct Case {
        const Member *member;
        QString search;
        bool matches;
    };
    const Case cases[] = {
        {&ann, "", true},        {&ann, "   ", true},     {&ann, "  LEE ", true},   {&ann, "@ann_l", true},
        {&ann, "@", true},       {&ann, "n_l", true},     {&ann, "@@ann", false},   {&ann, "stone", false},
        {&noHandle, "@bob", true}, {&noHandle, "ann", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(memberMatches(*c.member, c.search), c.matches) << c.search.toStdString();
}

TEST(AdminKit, RightsSummaryAndRoleChipWords)
{
    QStringList all = adminRightKeys();
    QStringList allButAdmins = all;
    allButAdmins.removeAll("admins");
    struct Case {
        Member member;
        QString summary;
        QString chip;
    };
    // The owner's summary comes from the role alone, as the rights list is empty there. Up to two
    // rights are spelled out in the kit's order, so pin and info read "Change info, Pin messages".
    // Beyond that they are counted: of pin, info, live, unknown and a second pin, three are known
    // and different, giving "3 of 9 permissions". A title of blanks falls back to "Admin".
    const Case cases[] = {
        {memberOf("O", "owner"), "Can do everything", "Owner"},
        {memberOf("A", "admin", {}, all), "All permissions", "Admin"},
        {memberOf("A", "admin", {}, allButAdmins, QString("  ")), "All permissions except adding admins", "Admin"},
        {memberOf("A", "admin", {}, {}, QString("Editor")), "No permissions (title only)", "Editor"},
        {memberOf("A", "admin", {}, {"pin", "info"}), "Change info, Pin messages", "Admin"},
        {memberOf("A", "admin", {}, {"pin", "info", "live", "unknown", "pin"}), "3 of 9 permissions", "Admin"},
        {memberOf("M", "member"), "No permissions (title only)", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rightsSummary(c.member), c.summary) << c.summary.toStdString();
        EXPECT_EQ(roleChipText(c.member), c.chip) << c.summary.toStdString();
    }
}

// Each typed key is heard with the text so far, and clearing is heard once with empty text, not
// once for each removed letter.
TEST(AdminKit, SearchFieldSaysEveryEditAndTheClear)
{
    PeopleSearchField field("Search members");
    QStringList heard;
    QObject::connect(&field, &PeopleSearchField::changed, [&](const QString &text) { heard << text; });
    field.show();
    QTest::keyClicks(&field, "an");
    field.clear();
    EXPECT_EQ(heard, (QStringList{"a", "an", ""}));
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class AdminRights : public GroupsTest {};

TEST_F(AdminRights, SavingANewAdminSendsTheRightsAndTitleThenSaysSoAndCloses)
{
    openChats();
    service.on("PUT", "/v1/chats/20/members/103/role", FakeReply::json(QJsonObject{}));
    // Entry 3 is Cy New, id 103, a plain member. The role in this snapshot makes the editor treat
    // the save as a promotion.
    const Member cy = Member::fromJson(members.at(3).toObject());
    auto *screen = openPage(new AdminRightsScreen(*tree->services, kGroup, cy));
    // A new admin starts with the usual rights, without adding admins.
    EXPECT_EQ(screen->rights(), Chat::defaultAdminRights());
    screen->rightSwitch("delete")->setChecked(false);
    screen->rightSwitch("admins")->setChecked(true);
    screen->titleField()->setText("  Mod ");
    saveShots(screen, "admin-rights");
    run(screen->save());
    // The rights are compared as a list, so their order counts too: it is the kit's order, not the
    // order of switching. "delete" is gone and "admins", switched on last, also stands last.
    const QStringList sent = [&] {
        QStringList keys;
        for (const QJsonValue &key : lastBody("/v1/chats/20/members/103/role").value("rights").toArray())
            keys << key.toString();
        return keys;
    }();
    EXPECT_EQ(sent, (QStringList{"info", "remove", "invite", "pin", "post", "edit", "live", "admins"}));
    EXPECT_EQ(lastBody("/v1/chats/20/members/103/role").value("role"), "admin");
    // The field held "  Mod ", so the title is trimmed before it is sent.
    EXPECT_EQ(lastBody("/v1/chats/20/members/103/role").value("title"), "Mod");
    EXPECT_EQ(noticeText(), "Cy New is now an admin");
    EXPECT_TRUE(waitUntil([&] { return closed.isDone(); }, 3s));
}

TEST_F(AdminRights, RefusalsStayOnThePageWithTheirWords)
{
    openChats();
    const Member ann = Member::fromJson(members.at(1).toObject());
    struct Case {
        FakeReply reply;
        QString notice;
    };
    // The connection is cut before any response header arrives, so the page has neither a status
    // nor an error code to show and falls back to its words about the connection.
    FakeReply dropped;
    dropped.dropBeforeHead = true;
    // A refusal with only a code shows that code in brackets, one with a message shows the message
    // alone, and a lost connection has words of its own.
    const Case cases[] = {
        {FakeReply::error(403, "not_allowed"), "Couldn't save (not_allowed)"},
        {FakeReply::error(400, "bad_title", QString("That title is too long")), "That title is too long"},
        {dropped, "Couldn't save. Check your connection."},
    };
    // One editor goes through all three failures, so each save also proves that the failure before
    // it left the page usable.
    auto *screen = openPage(new AdminRightsScreen(*tree->services, kGroup, ann));
    EXPECT_EQ(screen->rights(), (QStringList{"info", "remove"}));
    EXPECT_EQ(screen->titleField()->text(), "Editor");
    for (const Case &c : cases) {
        service.on("PUT", "/v1/chats/20/members/101/role", c.reply);
        run(screen->save());
        EXPECT_EQ(noticeText(), c.notice);
        // A page still marked busy after a failure would keep the person from trying again.
        EXPECT_FALSE(screen->busy());
        EXPECT_FALSE(closed.isDone());
    }
}

TEST_F(AdminRights, AnAdminCannotHandOutRightsTheyDoNotHold)
{
    // Merged before openChats, so the store loads the viewer as an admin who holds only "admins"
    // and "pin".
    group = mergedWith(group, {{"my_role", "admin"}, {"my_rights", QJsonArray{"admins", "pin"}}});
    openChats();
    auto *screen = openPage(new AdminRightsScreen(*tree->services, kGroup, Member::fromJson(members.at(4).toObject())));
    // Each right has its switch, held or not; the ones the viewer lacks are disabled, not left
    // out.
    for (const QString &key : adminRightKeys())
        EXPECT_EQ(screen->rightSwitch(key)->isEnabled(), key == "admins" || key == "pin") << key.toStdString();
}

TEST_F(AdminRights, SettingsRowTitlesFollowALaterSwitchToDark)
{
    // Starting from light makes the later change to dark a real one, whatever brightness an
    // earlier test left behind.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    widgets::SettingsRow row({.icon = "person", .color = QColor(Qt::blue), .title = "Change info"});
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Dark);
    // Colours pass through values between the two schemes while the change is animated, so the
    // title is compared only after the animation has ended.
    ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
    EXPECT_EQ(row.titleText()->color(), ui::schemeOf(&row).onSurface);
    // The theme is shared by the whole process, so light is put back and its animation awaited;
    // otherwise the tests that follow would start dark or in the middle of a change.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s);
}
