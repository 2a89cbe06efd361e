// The administration pages over the fake service: each loads, fails with "Try again" and does its
// actions; the chat's join-requests bar opens the requests page.
#include "groups/GroupsFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/JoinMute.h"
#include "startup/ChatOpener.h"
#include "screens/groups/AdminKit.h"
#include "screens/groups/AdminPages.h"
#include "screens/groups/AdminRightsScreen.h"
#include "screens/groups/PeopleList.h"
#include "screens/profile/UserProfileScreen.h"
#include "ui/Button.h"
#include "util/Detached.h"
#include "widgets/SettingsRow.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace quillmar;
using namespace quillmar::groups;
using namespace quillmar::test;

namespace {

QJsonObject userJson(qint64 id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}};
}

QJsonObject linkJson(qint64 id, const QString &name, bool primary, const QString &status = "active", qint64 pending = 0)
{
    return QJsonObject{{"id", id},        {"link", QString("https://quillmar.example/+code%1").arg(id)},
                       {"code", QString("code%1").arg(id)}, {"name", name},
                       {"primary", primary}, {"status", status},
                       {"pending_requests", pending}, {"created_at", "2026-12-30T10:00:00Z"}};
}

// Gives one string for each row, in the order the list's model holds them: "Sam Spam / @sammy"
// with a subtitle, the bare name without one. Comparing the result checks order and wording
// together.
QStringList names(PeopleList *list)
{
    QStringList shown;
    for (const PersonRow &row : list->people().rows())
        shown << row.name + (row.subtitle.isEmpty() ? QString() : " / " + row.subtitle);
    return shown;
}

} // namespace

class AdminPages : public GroupsTest {
protected:
    // Opens `page`, waits for it to fail first (the service says 500 once), then retries.
    template<typename Page>
    Page *failThenLoad(const QString &route, Page *page)
    {
        openPage(page);
        EXPECT_TRUE(waitUntil([&] { return page->state() != AdminPage::State::loading; }, 3s));
        EXPECT_EQ(page->state(), AdminPage::State::failed) << route.toStdString();
        EXPECT_EQ(page->failureText(), "Couldn't load this (server_error)");
        // The word template is needed because the type of page depends on the template parameter.
        // findChild gives the first button it meets, so this counts on the failed page having its
        // retry button first.
        auto *retry = page->template findChild<ui::Button *>();
        EXPECT_NE(retry, nullptr);
        // An ASSERT can't be used in a function that returns a value, so a missing button is
        // reported by the EXPECT and skipped here by hand.
        if (retry)
            QTest::mouseClick(retry, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return page->state() == AdminPage::State::content; }, 3s));
        settle();
        return page;
    }
};

TEST_F(AdminPages, AdminsListsTheAdminsWithTheirRightsAndOpensTheEditor)
{
    openChats();
    // Queued after openChats, so a members request made while the chats open could not use up the
    // single failure meant for the page.
    service.once("GET", "/v1/chats/20/members", FakeReply::error(500, "server_error"));
    auto *page = failThenLoad("admins", new AdminsScreen(*tree->services, kGroup));
    // Only the owner and the two admins appear, although the same answer also holds plain members
    // such as Cy New. Ann's two rights are spelled out as her subtitle.
    EXPECT_EQ(names(page->list()), (QStringList{"You / Can do everything", "Ann Lee / Change info, Remove people",
                                                "Bob Stone / Pin messages"}));
    saveShots(page, "admins");
    page->edit(101);
    EXPECT_TRUE(waitUntil([&] { return topPage<AdminRightsScreen>(page) != nullptr; }, 3s));
    EXPECT_EQ(topPage<AdminRightsScreen>(page)->member().user.id, 101);
}

TEST_F(AdminPages, RemovedPeopleAreSearchedAndLetBackIn)
{
    QJsonArray removed{userJson(301, "Mal Ware"), mergedWith(userJson(302, "Sam Spam"), {{"username", "sammy"}})};
    // Both answers are for the same address: the single error is given to the first request, and
    // the standing list to the retry and later reads.
    service.once("GET", "/v1/chats/20/bans", FakeReply::error(500, "server_error"));
    service.on("GET", "/v1/chats/20/bans", FakeReply::json(removed));
    service.on("DELETE", "/v1/chats/20/bans/302", FakeReply::json(QJsonObject{}));
    openChats();
    auto *page = failThenLoad("removed", new RemovedPeopleScreen(*tree->services, kGroup));
    EXPECT_EQ(names(page->list()), (QStringList{"Mal Ware", "Sam Spam / @sammy"}));
    // The search ignores case and a leading @, so "@SAM" finds the username "sammy". The list is
    // filtered within setText, which is why nothing is waited for before the names are compared.
    page->searchField()->setText("@SAM");
    EXPECT_EQ(names(page->list()), (QStringList{"Sam Spam / @sammy"}));
    saveShots(page, "removed-people");
    // letBackIn asks a question first and stays suspended until it is answered. It is started
    // detached because the test itself has to give that answer below.
    startDetached(page->letBackIn(302), "test");
    // Another page on top of the navigator means the question is open. Popping before that would
    // close the page under test instead.
    ASSERT_TRUE(waitUntil([&] { return pages(page)->topRoute()->page() != page; }, 3s));
    settle(300ms);
    // The value given to pop is the answer the waiting task receives, and true is a yes.
    pages(page)->topRoute()->pop(true);
    ASSERT_TRUE(waitUntil([&] { return page->people().size() == 1; }, 3s));
    EXPECT_EQ(noticeText(), "Sam Spam can join again");
}

TEST_F(AdminPages, InviteLinksShowMainExtraAndRevokedAndMakeNewOnes)
{
    // One link for each section: the primary one goes to main, an active one that isn't primary to
    // extra, and a revoked one to revoked. The sections are compared by link id, written as text.
    QJsonArray links{linkJson(1, "", true), linkJson(2, "Flyers", false, "active", 2), linkJson(3, "Old", false, "revoked")};
    service.once("GET", "/v1/chats/20/invites", FakeReply::error(500, "server_error"));
    service.on("GET", "/v1/chats/20/invites", FakeReply::json(links));
    service.on("POST", "/v1/chats/20/invites", FakeReply::json(linkJson(4, "Radio", false)));
    service.on("POST", "/v1/chats/20/invites/2/revoke", FakeReply::json(linkJson(2, "Flyers", false, "revoked")));
    service.on("DELETE", "/v1/chats/20/invites/3", FakeReply::error(403, "not_allowed"));
    openChats();
    auto *page = failThenLoad("invites", new InviteLinksScreen(*tree->services, kGroup));
    EXPECT_EQ(page->rowsOf("main"), QStringList{"1"});
    EXPECT_EQ(page->rowsOf("extra"), QStringList{"2"});
    EXPECT_EQ(page->rowsOf("revoked"), QStringList{"3"});
    saveShots(page, "invite-links");

    run(page->create("Radio", false));
    // A link without an end date or a usage limit sends both keys as null. Leaving the keys out
    // would make a different object and fail this comparison.
    EXPECT_EQ(lastBody("/v1/chats/20/invites"),
              (QJsonObject{{"name", "Radio"}, {"expires_at", QJsonValue()}, {"usage_limit", QJsonValue()}, {"needs_approval", false}}));
    EXPECT_EQ(page->rowsOf("extra"), (QStringList{"2", "4"}));
    // Creating a link also copies it, and the text is the link from the service's answer, not
    // something built on the page.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://quillmar.example/+code4");
    run(page->revoke(2));
    // Link 2 has moved from extra to the front of the revoked ones, ahead of link 3 that was there
    // before it.
    EXPECT_EQ(page->rowsOf("revoked"), (QStringList{"2", "3"}));
    run(page->remove(3));
    EXPECT_EQ(noticeText(), "Something went wrong (not_allowed)");
    // The service refused the removal, so link 3 has to remain listed. A page that dropped the row
    // before hearing the answer would show only link 2.
    EXPECT_EQ(page->rowsOf("revoked"), (QStringList{"2", "3"}));
}

TEST_F(AdminPages, JoinRequestsAreApprovedOrDismissedOneOrAll)
{
    QJsonArray requests{QJsonObject{{"user", userJson(401, "Newt Comer")}, {"requested_at", "2026-12-31T09:00:00Z"},
                                    {"invite_name", "Flyers"}},
                        QJsonObject{{"user", userJson(402, "Pat Late")}, {"requested_at", "2026-12-31T10:00:00Z"}}};
    service.once("GET", "/v1/chats/20/join-requests", FakeReply::error(500, "server_error"));
    service.on("GET", "/v1/chats/20/join-requests", FakeReply::json(requests));
    service.on("POST", "/v1/chats/20/join-requests/approve", FakeReply::json(QJsonObject{}));
    service.on("POST", "/v1/chats/20/join-requests/dismiss", FakeReply::json(QJsonObject{}));
    // The handler reads the fixture's group at each request. Passing FakeReply::json(group)
    // directly would fix the answer to what the group was at this moment.
    service.on("GET", "/v1/chats/20", [this](const FakeRequest &) { return FakeReply::json(group); });
    openChats();
    auto *page = failThenLoad("requests", new JoinRequestsScreen(*tree->services, kGroup));
    EXPECT_EQ(page->requests().size(), 2);
    saveShots(page, "join-requests");
    run(page->decide(true, 401));
    EXPECT_EQ(lastBody("/v1/chats/20/join-requests/approve"), (QJsonObject{{"user_ids", QJsonArray{401}}, {"invite_id", QJsonValue()}}));
    EXPECT_EQ(noticeText(), "1 person let in");
    // Without a user id the decision covers everyone waiting, and user_ids goes out as null
    // instead of as a list.
    run(page->decide(false));
    EXPECT_EQ(lastBody("/v1/chats/20/join-requests/dismiss"), (QJsonObject{{"user_ids", QJsonValue()}, {"invite_id", QJsonValue()}}));
    // The address still answers with both requests, so an empty list here comes from the page
    // dropping them after the decision and not from reading them again.
    EXPECT_TRUE(page->requests().isEmpty());
}

TEST_F(AdminPages, ATapOnARequestOpensTheProfileWithTheDecisionAtItsFoot)
{
    service.on("GET", "/v1/chats/20/join-requests",
               FakeReply::json(QJsonArray{QJsonObject{{"user", userJson(401, "Newt Comer")}, {"requested_at", "2026-12-31T09:00:00Z"}}}));
    service.on("POST", "/v1/chats/20/join-requests/approve", FakeReply::json(QJsonObject{}));
    service.on("GET", "/v1/chats/20", [this](const FakeRequest &) { return FakeReply::json(group); });
    openChats();
    auto *page = new JoinRequestsScreen(*tree->services, kGroup);
    openCompact(shell(), page);
    // The list widget is waited for as well as the data, because the next step emits a signal on
    // it and needs it to exist.
    ASSERT_TRUE(waitUntil([&] { return page->requests().size() == 1 && page->findChild<PeopleList *>(); }, 3s));
    emit page->findChild<PeopleList *>()->personTapped(401);
    UserProfileScreen *profile = nullptr;
    // The search covers the whole window, as the profile is a page of its own and no child of the
    // requests page. The condition also stores the profile for the steps after it.
    ASSERT_TRUE(waitUntil([&] { return (profile = shell()->window()->findChild<UserProfileScreen *>()) != nullptr; }, 3s));
    auto *approve = profile->findChild<ui::Button *>("request-approve");
    ASSERT_TRUE(approve);
    ASSERT_TRUE(waitUntil([&] { return approve->isVisible(); }, 3s)) << "the decision stands at the profile's foot";
    QTest::mouseClick(approve, Qt::LeftButton, {}, approve->rect().center());
    ASSERT_TRUE(waitUntil([&] { return page->requests().isEmpty(); }, 3s));
    EXPECT_EQ(lastBody("/v1/chats/20/join-requests/approve"), (QJsonObject{{"user_ids", QJsonArray{401}}, {"invite_id", QJsonValue()}}));
    // findChild finds hidden widgets too, so this holds only once the profile has been destroyed
    // or taken out of the window.
    EXPECT_TRUE(waitUntil([&] { return !shell()->window()->findChild<UserProfileScreen *>(); }, 3s)) << "the profile closed";
}

TEST_F(AdminPages, TheChatsJoinRequestsBarOpensTheRequests)
{
    // Set before openChats, so the chat already has its two waiting requests when the store first
    // loads it.
    group = mergedWith(group, {{"pending_requests", 2}});
    service.on("GET", "/v1/chats/20/join-requests", FakeReply::json(QJsonArray{}));
    openChats();
    tree->services->chats().openChat(shell(), kGroup);
    chat::JoinRequestsBar *bar = nullptr;
    // Several chat screens may exist in the window, so the bar is taken only from the one that
    // shows this group. It is looked up again on each try, because the screen is built after
    // openChat returns.
    ASSERT_TRUE(waitUntil([&] {
        for (ChatScreen *screen : window->findChildren<ChatScreen *>())
            if (screen->chatId() == kGroup)
                bar = screen->findChild<chat::JoinRequestsBar *>();
        return bar != nullptr;
    }, 3s));
    // The bar exists whether or not it has anything to show, so finding it is not enough. Its
    // shown() turns true once the waiting count has reached it.
    ASSERT_TRUE(waitUntil([&] { return bar->shown(); }, 3s));
    emit bar->reviewAsked(kGroup);
    EXPECT_TRUE(waitUntil([&] { return window->findChild<JoinRequestsScreen *>() != nullptr; }, 3s));
    EXPECT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/20/join-requests").isEmpty(); }, 3s));
}
