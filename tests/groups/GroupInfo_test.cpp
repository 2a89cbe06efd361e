// The group and channel info page over a store fed by the fake service: what each role sees
// (cards, rows, values, the "More" menu, member actions), the switches that move only once the
// store adopted the answer, leaving and deleting, the members (search, adding, removing, the
// hand-over) and a page that follows the store without holding a copy of the chat.
#include "groups/GroupsFixture.h"

#include "models/ChannelPreview.h"
#include "screens/contacts/PeoplePickerScreen.h"
#include "screens/groups/AdminKit.h"
#include "screens/groups/AdminPages.h"
#include "screens/groups/GroupInfoScreen.h"
#include "screens/groups/PeopleList.h"
#include "state/ChatRoom.h"
#include "ui/Dialog.h"
#include "ui/ListRow.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"
#include "ui/Toggles.h"
#include "util/Detached.h"
#include "widgets/SectionCard.h"
#include "widgets/SettingsRow.h"

#include <QGraphicsEffect>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace quillmar;
using namespace quillmar::groups;
using namespace quillmar::test;

namespace {

// Items without a valid id are left out, so what remains are the entries that can be chosen, in
// menu order.
QStringList menuValues(const GroupInfoScreen &screen)
{
    QStringList values;
    for (const ui::MenuItem &item : screen.menuItems())
        if (item.id.isValid())
            values << item.id.toString();
    return values;
}

// A role chip is put in brackets after the name, as in "Cy New [Admin]"; a plain member has no
// chip and gives the name alone. The rows are read as the list shows them, so an active search
// shortens the result.
QStringList rowNames(const GroupInfoScreen &screen)
{
    QStringList names;
    for (const PersonRow &row : screen.memberList()->people().rows())
        names << row.name + (row.chip.isEmpty() ? QString() : " [" + row.chip + "]");
    return names;
}

} // namespace

class GroupInfo : public GroupsTest {
protected:
    // Returns only after the page has stopped loading. A test that looks at the state before the
    // members arrive has to call openPage itself.
    GroupInfoScreen *openInfo(qint64 chatId, bool membersOnly = false)
    {
        auto *screen = openPage(new GroupInfoScreen(*tree->services, chatId, membersOnly));
        EXPECT_TRUE(waitUntil([&] { return !screen->loading(); }, 3s));
        settle();
        return screen;
    }
    // Built from the fixture's JSON and not from the store, so it reflects what the test last
    // wrote into members. An id that isn't there gives an empty Member.
    Member member(qint64 userId) const
    {
        for (const QJsonValue &m : members)
            if (m.toObject().value("user").toObject().value("id").toInteger() == userId)
                return Member::fromJson(m.toObject());
        return {};
    }
    // Answers the question on top of the page's navigator.
    void answer(GroupInfoScreen *screen, bool yes)
    {
        // The question opens a moment after the action starts. Waiting until the top page is
        // another one keeps the pop below from closing the info page itself.
        ASSERT_TRUE(waitUntil([&] { return pages(screen)->topRoute()->page() != screen; }, 3s));
        settle(300ms);
        pages(screen)->topRoute()->pop(yes);
    }
    // Acts like a service that keeps changes: the request's keys are merged into the chat behind
    // the pointer and the whole chat is sent back, so a second change builds on the first. The
    // pointer is used at each request, so the chat must outlive the handler. The delay gives a
    // test time to look at the page before the answer.
    void servePatch(qint64 chatId, QJsonObject *chat, std::chrono::milliseconds delay = 0ms)
    {
        service.on("PATCH", QString("/v1/chats/%1").arg(chatId), [chat, delay](const FakeRequest &request) {
            *chat = mergedWith(*chat, request.json().toObject());
            FakeReply reply = FakeReply::json(*chat);
            reply.headDelay = delay;
            return reply;
        });
    }
};

TEST_F(GroupInfo, EachRoleSeesItsCardsRowsMenuAndMemberActions)
{
    struct Case {
        const char *name;
        qint64 chatId;
        QJsonObject keys;
        bool preview;
        QStringList cards;
        QStringList manage;
        QStringList menu;
        QList<std::pair<qint64, QStringList>> actions; // on a member: the sheet's ids
        bool asksMembers;
    };
    // The full set of manage rows, which the owner sees. The other roles get part of it in the
    // same order.
    const QStringList allManage{"insights", "activity", "invites", "requests", "reactions", "admins", "members", "removed"};
    // The rows follow the viewer's rights. With info, remove and admins there are reactions,
    // permissions and removed, but no invites or requests, as the invite right is missing. Leaving
    // the group is open to each member, deleting only to the owner, who in turn can't report it.
    // The owner's own row, id 7, offers no actions.
    const Case cases[] = {
        {"owner", kGroup, {{"my_role", "owner"}}, false,
         {"about", "notifications", "manage", "permissions", "members"}, allManage, {"search", "leave", "delete"},
         {{101, {"message", "admin", "owner", "remove", "ban"}}, {103, {"message", "admin", "owner", "remove", "ban"}},
          {7, {}}},
         true},
        {"admin with rights", kGroup, {{"my_role", "admin"}, {"my_rights", QJsonArray{"info", "remove", "admins"}}}, false,
         {"about", "notifications", "manage", "permissions", "members"},
         {"insights", "activity", "reactions", "admins", "members", "removed"}, {"search", "report", "leave"},
         {{101, {"message", "admin"}}, {102, {"message"}}, {103, {"message", "admin", "remove", "ban"}}},
         true},
        {"admin without rights", kGroup, {{"my_role", "admin"}, {"my_rights", QJsonArray{}}}, false,
         {"about", "notifications", "manage", "members"}, {"insights", "activity", "admins", "members"},
         {"search", "report", "leave"}, {{103, {"message"}}}, true},
        {"plain member", kGroup, {{"my_role", "member"}}, false, {"about", "notifications", "manage", "members"},
         {"admins", "members"}, {"search", "report", "leave"}, {{103, {"message"}}, {101, {"message"}}}, true},
        {"channel subscriber", kChannel, {}, false, {"about", "notifications"}, {}, {"search", "share", "report", "leave"},
         {}, false},
        {"previewed channel", 40, {}, true, {"about"}, {}, {"search", "share", "report"}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the group cases change the fixture's chat, and they do it before openChats so that
        // the store loads the chat with that role.
        if (c.chatId == kGroup)
            group = mergedWith(group, c.keys);
        openChats();
        // Forgets the requests made while the chats opened, so the check on the members address
        // below counts only what the page itself asks for.
        service.clearRequests();
        // Channel 40 is not in the chat list, so the store has to be given it as a preview before
        // a page can be opened on it.
        if (c.preview) {
            service.on("GET", "/v1/chats/40/messages", FakeReply::json(QJsonArray{}));
            ChannelPreview preview;
            preview.id = 40;
            preview.title = "Far Away News";
            preview.username = "far_news";
            preview.memberCount = 90;
            ASSERT_NE(run(store().openPreview(preview)), nullptr);
        }
        GroupInfoScreen *screen = openInfo(c.chatId);
        EXPECT_EQ(screen->cardKeys(), c.cards);
        EXPECT_EQ(screen->rowKeys("manage"), c.manage);
        EXPECT_EQ(menuValues(*screen), c.menu);
        for (const auto &[userId, ids] : c.actions)
            EXPECT_EQ(screen->memberActionIds(member(userId), false), ids) << userId;
        // A channel subscriber or a previewer has no members card, and the page must then not ask
        // for the members at all.
        EXPECT_EQ(!service.requestsTo(QString("/v1/chats/%1/members").arg(c.chatId)).isEmpty(), c.asksMembers);
        if (c.asksMembers) {
            EXPECT_EQ(screen->row("admins")->options().value, "3") << "the owner and two admins";
            // The merged role changes only the chat, while the rows come from the members answer.
            // The first row is therefore "You [Owner]" even in the case of a plain member.
            EXPECT_EQ(rowNames(*screen).first(), "You [Owner]");
        }
        if (c.chatId == kGroup && QString(c.name) == "owner") {
            saveShots(screen, "group-info-owner");
            // The lower half: permissions, shared media and the members card.
            QScrollBar *bar = screen->findChild<ui::ScrollPage *>()->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            settle();
            saveShots(screen, "group-info-owner-end");
            bar->setValue(0);
        }
        if (c.chatId == kChannel) {
            EXPECT_TRUE(screen->headerLine().startsWith("Public channel  \u00B7  ")) << screen->headerLine().toStdString();
            // The list widget exists for a channel too, but stays hidden.
            EXPECT_EQ(screen->memberList()->isVisible(), false);
            saveShots(screen, "channel-info-subscriber");
        }
        // Each case needs a store and a service without traces of the one before, so the fixture
        // is restarted by hand. The framework's own TearDown then closes the last SetUp.
        TearDown();
        SetUp();
        if (c.chatId == kGroup)
            group = mergedWith(group, c.keys);
    }
}

TEST_F(GroupInfo, AdminsHasNoValueUntilTheMembersArriveAndTheContextMenuAddsCopyUsername)
{
    group = mergedWith(group, {{"my_role", "member"}});
    FakeReply slow = FakeReply::json(members);
    // The late members answer leaves 600 ms in which the page is already open but can't know how
    // many admins there are.
    slow.headDelay = 600ms;
    service.once("GET", "/v1/chats/20/members", slow);
    openChats();
    // openInfo would wait for the loading to end and so miss the state this test is about.
    auto *screen = openPage(new GroupInfoScreen(*tree->services, kGroup));
    // An unknown number is shown as nothing, since a zero would claim that there are no admins.
    EXPECT_EQ(screen->row("admins")->options().value, "");
    ASSERT_TRUE(waitUntil([&] { return screen->row("admins")->options().value == "3"; }, 3s));
    // The second argument asks for the context menu's entries. Cy New has a username to copy;
    // member 104 has none and so gets only the message entry.
    EXPECT_EQ(screen->memberActionIds(member(103), true), (QStringList{"message", "copyname"}));
    EXPECT_EQ(screen->memberActionIds(member(104), true), (QStringList{"message"}));
}

TEST_F(GroupInfo, SwitchesSendOneChangeAndMoveOnlyOnceTheStoreAdoptedIt)
{
    group = mergedWith(group, {{"member_denied", QJsonArray{"polls"}}});
    // The answer takes 400 ms, which leaves time to see that a click alone doesn't move the
    // switch.
    servePatch(kGroup, &group, 400ms);
    openChats();
    GroupInfoScreen *screen = openInfo(kGroup);
    struct Case {
        QString key;
        bool on;
        QJsonObject sent;
    };
    // The cases run in this order on one chat and build on each other. A denied right is sent as
    // the whole new list: polls was denied already, so switching links off sends polls and links,
    // and switching it on again sends polls alone. The "send" switch is the reverse of its key:
    // off means only_admins_send is true.
    const Case cases[] = {
        {"links", false, {{"member_denied", QJsonArray{"polls", "links"}}}},
        {"links", true, {{"member_denied", QJsonArray{"polls"}}}},
        {"add", false, {{"members_can_add", false}}},
        {"send", false, {{"only_admins_send", true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        ui::Switch *toggle = screen->switchOf(c.key);
        ASSERT_NE(toggle, nullptr);
        const bool before = toggle->isChecked();
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(toggle->isChecked(), before) << "nothing moves before the store has the answer";
        // The switch is looked up again on each try and may be missing for a moment, so the
        // pointer taken before the click isn't relied on once the store has changed.
        ASSERT_TRUE(waitUntil([&] { return screen->switchOf(c.key) && screen->switchOf(c.key)->isChecked() == c.on; }, 3s));
        QJsonObject body = lastBody("/v1/chats/20");
        for (auto it = c.sent.begin(); it != c.sent.end(); ++it)
            EXPECT_EQ(body.value(it.key()), it.value()) << it.key().toStdString();
        // Exactly one key is sent. Sending more would overwrite settings that someone else may
        // have changed meanwhile.
        EXPECT_EQ(body.size(), 1);
    }
    // With only admins writing, the four rights are dimmed and still switch.
    EXPECT_EQ(screen->row("send")->options().subtitle, "Off: members read, admins write");
    for (const char *key : {"media", "links", "stickers", "polls"}) {
        EXPECT_NE(screen->row(key)->graphicsEffect(), nullptr) << key;
        EXPECT_TRUE(screen->switchOf(key)->isEnabled()) << key;
    }

    // A refusal says why and the switch stays where the store has it.
    service.on("PATCH", "/v1/chats/20", FakeReply::error(403, "not_allowed"));
    QTest::mouseClick(screen->switchOf("media"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return noticeText() == "Something went wrong (not_allowed)"; }, 3s));
    EXPECT_TRUE(screen->switchOf("media")->isChecked());
}

TEST_F(GroupInfo, ReactionsValueFollowsTheChatAsTheStoreReplacesIt)
{
    // The pushed event carries only the chat's id, so the new reactions reach the store through
    // this address. It reads group at each request and so gives what the loop has just put in.
    service.on("GET", "/v1/chats/20", [this](const FakeRequest &) { return FakeReply::json(group); });
    openChats();
    GroupInfoScreen *screen = openInfo(kGroup);
    // The same nine reactions with the first two swapped. Order counts, so this is no longer the
    // usual set and reads "9 chosen".
    QStringList reordered = Chat::defaultReactions();
    std::swap(reordered[0], reordered[1]);
    struct Case {
        QJsonValue reactions;
        QString value;
    };
    const Case cases[] = {
        {QJsonArray{}, "Off"},
        {QJsonArray::fromStringList(Chat::defaultReactions()), "The usual ones"},
        {QJsonArray::fromStringList(reordered), "9 chosen"},
        {QJsonArray::fromStringList(Chat::defaultReactions().mid(0, 5)), "5 chosen"},
    };
    for (const Case &c : cases) {
        // Changed before the push, because the event makes the store read the chat again.
        group.insert("reactions", c.reactions);
        push(QJsonObject{{"type", "chat_updated"}, {"chat_id", kGroup}});
        EXPECT_TRUE(waitUntil([&] { return screen->row("reactions")->options().value == c.value; }, 3s)) << c.value.toStdString();
    }
}

TEST_F(GroupInfo, LeavingAndDeletingEndOnTheFirstPageWithTheChatGone)
{
    service.on("POST", "/v1/chats/20/leave", FakeReply::json(QJsonObject{}));
    service.on("DELETE", "/v1/chats/30", FakeReply::json(QJsonObject{}));
    // Deleting needs the owner's role, so the channel is given it before the store loads.
    channel = mergedWith(channel, {{"my_role", "owner"}});
    openChats();

    GroupInfoScreen *screen = openInfo(kGroup);
    // Leaving waits for a yes or no, so it runs detached while the test answers the question.
    startDetached(screen->choose("leave"), "test");
    answer(screen, true);
    ASSERT_TRUE(waitUntil([&] { return store().chat(kGroup) == nullptr; }, 3s));
    // A depth of one means that both the info page and the chat beneath it are gone, leaving the
    // first page.
    EXPECT_TRUE(waitUntil([&] { return app->navigator().depth() == 1; }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/20/leave").size(), 1);

    screen = openInfo(kChannel);
    QStringList asked;
    bool proves = false;
    // Takes the place of the dialog that asks for the password. It notes the question, then either
    // gives up or passes a password to proof.run, which sends the actual request. That way the
    // same action can be tried once without proof and once with it.
    screen->setOwnerCheck([&](QWidget *, signin::OwnerProof proof) -> QCoro::Task<bool> {
        asked << proof.title + " | " + proof.message;
        if (!proves)
            co_return false;
        signin::OwnerSecret secret;
        secret.password = QString("pw");
        co_await proof.run(secret);
        co_return true;
    });
    run(screen->choose("delete"));
    EXPECT_TRUE(service.requestsTo("/v1/chats/30").isEmpty()) << "no proof, nothing sent";
    EXPECT_NE(store().chat(kChannel), nullptr);
    proves = true;
    run(screen->choose("delete"));
    // Each attempt asks anew; the refused first one is not remembered.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], "Delete \u00ABDaily News\u00BB? | The channel and all its messages are removed for everyone "
                        "(1200 subscribers). This can't be undone.");
    // Only the password was filled in, so the body has no key for a code.
    EXPECT_EQ(lastBody("/v1/chats/30"), (QJsonObject{{"password", "pw"}}));
    ASSERT_TRUE(waitUntil([&] { return store().chat(kChannel) == nullptr; }, 3s));
    EXPECT_TRUE(waitUntil([&] { return app->navigator().depth() == 1; }, 3s));
}

TEST_F(GroupInfo, MembersSearchAddRemoveAndHandOver)
{
    group = mergedWith(group, {{"add_room", 3}});
    int memberLoads = 0;
    // Counts the loads, so the steps below can tell that the list was fetched again even where its
    // content is the same.
    service.on("GET", "/v1/chats/20/members", [&](const FakeRequest &) {
        ++memberLoads;
        return FakeReply::json(members);
    });
    openChats();
    GroupInfoScreen *page = openInfo(kGroup, true);
    saveShots(page, "group-members");

    // Search: by name or @username, in cache order.
    page->searchFor("  @CY");
    EXPECT_EQ(rowNames(*page), (QStringList{"Cy New"}));
    page->searchFor("zz");
    EXPECT_EQ(page->pageText(), "Nobody called \u201Czz\u201D");
    page->searchFor("");
    EXPECT_EQ(rowNames(*page).size(), 6);

    // Adding three people of whom one is skipped.
    service.on("POST", "/v1/chats/20/members", [this](const FakeRequest &) {
        return FakeReply::json(mergedWith(group, {{"skipped_user_ids", QJsonArray{202}}}));
    });
    startDetached(page->addMembers(), "test");
    ASSERT_TRUE(waitUntil([&] { return topPage<PeoplePickerScreen>(page) != nullptr; }, 3s));
    PeoplePickerScreen *picker = topPage<PeoplePickerScreen>(page);
    EXPECT_EQ(picker->options().title, "Add members");
    // The limit and the number in the note both come from the chat's add_room of 3.
    EXPECT_EQ(picker->options().byHandLimit, 3);
    EXPECT_EQ(picker->options().note, "You can add 3 more people by hand. After the first 50 members, people join by "
                                      "themselves with the invite link.");
    // People who are already members are kept out of the picker.
    EXPECT_TRUE(picker->options().excludeIds.contains(103));
    for (const auto &[id, name] : {std::pair{201, "Zed One"}, {202, "Yan Two"}, {203, "Xia Three"}}) {
        PublicUser user;
        user.id = id;
        user.name = name;
        picker->toggle(user);
    }
    // Taken right before finishing, so the wait below can be met only by a load that follows the
    // adding.
    const int loadsBefore = memberLoads;
    picker->finish();
    ASSERT_TRUE(waitUntil([&] { return memberLoads > loadsBefore; }, 3s)) << "the list is loaded again";
    EXPECT_EQ(lastBody("/v1/chats/20/members"), (QJsonObject{{"user_ids", QJsonArray{201, 202, 203}}}));
    EXPECT_EQ(noticeText(), "Added 2 people. Yan Two can't be added because of their privacy settings. Send them the "
                            "invite link instead.");

    // A refused removal still reloads the list; a ban says so in the question.
    service.on("DELETE", "/v1/chats/20/members/103", FakeReply::error(403, "not_allowed"));
    const int loadsBeforeBan = memberLoads;
    startDetached(page->runMemberAction(member(103), "ban"), "test");
    ASSERT_TRUE(waitUntil([&] { return pages(page)->topRoute()->page() != page; }, 3s));
    answer(page, true);
    ASSERT_TRUE(waitUntil([&] { return noticeText() == "Something went wrong (not_allowed)"; }, 3s));
    EXPECT_TRUE(waitUntil([&] { return memberLoads > loadsBeforeBan; }, 3s));
    // Removing and banning use the same address; a ban differs only by the query. requestsTo is
    // given the path without it and still finds the request.
    EXPECT_EQ(service.requestsTo("/v1/chats/20/members/103").last().path, "/v1/chats/20/members/103?ban=true");

    // The hand-over goes with the owner's proof and reloads.
    service.on("PUT", "/v1/chats/20/members/101/role", FakeReply::json(QJsonObject{}));
    // Here the proof is a code instead of a password, and the body below carries only that key
    // beside the role. The check answers by itself, so the action can be run to its end without a
    // dialog to click.
    page->setOwnerCheck([](QWidget *, signin::OwnerProof proof) -> QCoro::Task<bool> {
        EXPECT_EQ(proof.title, "Hand over the group?");
        EXPECT_EQ(proof.message, "Ann Lee becomes the owner. You stay as an admin.");
        signin::OwnerSecret secret;
        secret.code = QString("123456");
        co_await proof.run(secret);
        co_return true;
    });
    run(page->runMemberAction(member(101), "owner"));
    EXPECT_EQ(lastBody("/v1/chats/20/members/101/role"), (QJsonObject{{"role", "owner"}, {"code", "123456"}}));
}

TEST_F(GroupInfo, NoRoomLeftOffersTheInviteLinksOrABot)
{
    // With no room left, addMembers opens a dialog with two other ways in instead of the people
    // picker. The loop takes each of them once.
    group = mergedWith(group, {{"add_room", 0}});
    service.on("GET", "/v1/chats/20/invites", FakeReply::json(QJsonArray{}));
    for (const char *button : {"add-full-links", "add-full-bot"}) {
        SCOPED_TRACE(button);
        openChats();
        GroupInfoScreen *screen = openInfo(kGroup);
        startDetached(screen->addMembers(), "test");
        ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget *>("add-full") != nullptr; }, 3s));
        // Lets the dialog finish opening before it is read and clicked.
        settle(300ms);
        EXPECT_EQ(window->findChild<ui::Text *>("add-full-text")->text(),
                  "Only the first 50 members can be added by hand. Share the invite link and everyone who wants to be "
                  "here can join with one tap.");
        QTest::mouseClick(window->findChild<QWidget *>(button), Qt::LeftButton);
        if (QString(button) == "add-full-links") {
            ASSERT_TRUE(waitUntil([&] { return topPage<InviteLinksScreen>(screen) != nullptr; }, 3s));
        } else {
            ASSERT_TRUE(waitUntil([&] { return topPage<PeoplePickerScreen>(screen) != nullptr; }, 3s));
            EXPECT_EQ(topPage<PeoplePickerScreen>(screen)->options().title, "Add a bot");
            // A bot is picked without a limit on people added by hand, so the picker gets 0 even
            // though that is also the room left in the group.
            EXPECT_EQ(topPage<PeoplePickerScreen>(screen)->options().byHandLimit, 0);
            EXPECT_EQ(topPage<PeoplePickerScreen>(screen)->options().note,
                      "Find the bot by its @username. People join with the invite link.");
        }
        // The first button leaves another page open, so the second round starts from a fresh
        // fixture. The room and the invites answer are prepared again before its openChats.
        TearDown();
        SetUp();
        group = mergedWith(group, {{"add_room", 0}});
        service.on("GET", "/v1/chats/20/invites", FakeReply::json(QJsonArray{}));
    }
}

TEST_F(GroupInfo, FollowsTheStoreWithoutACopy)
{
    openChats();
    GroupInfoScreen *screen = openInfo(kGroup);

    // Someone promoted elsewhere: that row alone repaints with its chip.
    QSignalSpy changed(&screen->memberList()->people(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&screen->memberList()->people(), &QAbstractItemModel::modelReset);
    members[3] = memberJson(103, "Cy New", "admin", "cy_new", {"pin"}, 101);
    // The argument makes the room read the members again instead of keeping the ones it has.
    run(store().room(kGroup)->members(true));
    settle();
    // A reset would mean the whole list was rebuilt. One dataChanged on row 3 shows that the new
    // members were compared with the old and only Cy New's row was touched.
    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().value<QModelIndex>().row(), 3);
    EXPECT_EQ(rowNames(*screen).at(3), "Cy New [Admin]");
    // The owner and two admins were 3; with Cy New there are 4.
    EXPECT_EQ(screen->row("admins")->options().value, "4");

    // The chat goes while a switch's request runs: the page says so and the late answer is quiet.
    servePatch(kGroup, &group, 500ms);
    QTest::mouseClick(screen->switchOf("add"), Qt::LeftButton);
    // The change has to be under way at the service before the chat is removed, otherwise the two
    // would not overlap.
    ASSERT_TRUE(service.waitForRequests(service.requests().size() + 1, 2s));
    push(QJsonObject{{"type", "chat_removed"}, {"chat_id", kGroup}});
    ASSERT_TRUE(waitUntil([&] { return screen->pageText() == "You are no longer in this chat"; }, 3s));
    // Longer than the 500 ms the answer takes, so it has come in by now. It must neither bring the
    // page's cards back nor show a notice.
    settle(800ms);
    EXPECT_EQ(screen->pageText(), "You are no longer in this chat");
    EXPECT_TRUE(screen->cardKeys().isEmpty());
    EXPECT_EQ(noticeText(), "");
}

TEST_F(GroupInfo, ARoleChangedHereOrElsewhereBringsTheMembersListBack)
{
    int memberLoads = 0;
    service.on("GET", "/v1/chats/20/members", [&](const FakeRequest &) {
        ++memberLoads;
        return FakeReply::json(members);
    });
    service.on("PUT", "/v1/chats/20/members/104/role", FakeReply::json(QJsonObject{}));
    service.on("GET", "/v1/chats/20", [this](const FakeRequest &) { return FakeReply::json(group); });
    openChats();
    GroupInfoScreen *screen = openInfo(kGroup);
    // The room is fetched from the store once and watched through its plain pointer, which doesn't
    // keep it alive; the store has to hold it until the end of the test.
    QSignalSpy said(store().room(kGroup).get(), &ChatRoom::membersChanged);
    const int before = memberLoads;
    // The store drops the members it had: the room says so and the page fetches them again.
    members[4] = memberJson(104, "Dee Park", "admin", "", {"pin"}, 7);
    run(store().room(kGroup)->setRole(104, "admin", RoleDetails().withRights({"pin"})));
    EXPECT_GE(said.size(), 1);
    // Both parts are needed: the count proves that the list was fetched again, and the row proves
    // that the page took over the new answer.
    ASSERT_TRUE(waitUntil([&] { return memberLoads > before && rowNames(*screen).at(4) == "Dee Park [Admin]"; }, 3s));
}

TEST_F(GroupInfo, ATapOnAMemberOffersTheSheetAndItsChoiceRuns)
{
    openChats();
    GroupInfoScreen *page = openInfo(kGroup, true);
    // The action waits for a choice in the sheet, so it runs detached while the test reads the
    // sheet and clicks.
    startDetached(page->memberActions(103), "test");
    QWidget *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window->findChild<QWidget *>("member-sheet")) != nullptr; }, 3s));
    settle(400ms);
    EXPECT_EQ(sheet->findChild<ui::Text *>("member-sheet-name")->text(), "Cy New");
    // Each row is named "member-" and the action's id, so this compares the ids, their order and
    // the words the owner sees for a plain member.
    QStringList shown;
    for (ui::ListRow *row : sheet->findChildren<ui::ListRow *>())
        shown << row->objectName() + ": " + row->content().title;
    EXPECT_EQ(shown, (QStringList{"member-message: Message Cy New", "member-admin: Make admin", "member-owner: Make group owner",
                                  "member-remove: Remove from group", "member-ban: Remove and block"}));
    saveShots(window.get(), "member-sheet");
    QTest::mouseClick(sheet->findChild<ui::ListRow *>("member-remove"), Qt::LeftButton);
    // The choice runs: the question of a plain removal.
    ASSERT_TRUE(waitUntil([&] {
        for (ui::AlertContent *alert : window->findChildren<ui::AlertContent *>())
            if (alert->isVisible() && alert->alert().message == "Cy New will be removed.")
                return true;
        return false;
    }, 3s));
}
