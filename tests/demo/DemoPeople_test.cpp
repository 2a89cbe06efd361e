// The demo service's answers for contacts and for making and editing groups, walked with the
// client's own ApiClient: the seeded contact list, saving and removing a contact, a sync, a new
// group that leaves out the person whose privacy settings forbid it, and an edit that changes only
// what it is given.
#include "DemoSignIn.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/ChatChanges.h"

#include "DemoService.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;

namespace {

const QByteArray kSeed = R"({
    "me": {"id": 1, "name": "Sam Example", "username": "sam_example"},
    "people": [{"id": 2, "name": "Kai Lee", "username": "kai_lee"}, {"id": 3, "name": "Bo Tran"},
               {"id": 4, "name": "Quiz", "bot": true}, {"id": 5, "name": "Ann Vogel"}, {"id": 113, "name": "Private Pat"}],
    "pools": {},
    "chats": [{"id": 5, "type": "channel", "title": "Ours", "username": "our_news", "role": "owner", "members": [2], "messages": []},
              {"id": 6, "type": "group", "title": "Theirs", "members": [2], "messages": []}]})";

} // namespace

TEST(DemoPeople, AnswersContactsAndMakesAndEditsGroups)
{
    demo::Options options;
    options.approveAfter = 0ms;
    demo::DemoService service(demo::World::fromSeed(kSeed, QDateTime::currentDateTimeUtc()), options);
    ApiClient api(true, nullptr, test::tokenOf(test::signInTo(service.baseUrl())));

    // Three people who are not bots: a nickname, a phone-book name, a plain entry.
    QList<SyncedContact> contacts = run(api.contacts());
    ASSERT_EQ(contacts.size(), 3);
    EXPECT_EQ(contacts[0].givenName(), "Kai");
    EXPECT_EQ(contacts[1].givenName(), "Bo Tran (work)");
    EXPECT_EQ(contacts[2].givenName(), std::nullopt);
    EXPECT_EQ(contacts[2].user.id, 5);

    const SyncedContact saved = run(api.saveContact(3, QString("Bobo"), true));
    EXPECT_EQ(saved.nickname, "Bobo");
    EXPECT_TRUE(saved.sharePhone);
    contacts = run(api.contacts());
    EXPECT_EQ(contacts.last().user.id, 3);
    run(api.removeContact(5));
    EXPECT_EQ(run(api.contacts()).size(), 2);
    const ContactsSync sync = run(api.syncContactsWithMatches(QJsonArray{}));
    EXPECT_EQ(sync.contacts.size(), 2);
    EXPECT_TRUE(sync.matched.has_value());

    const Chat group = run(api.createGroup("Trip", {2, 113, 1}, "Where to", std::nullopt));
    EXPECT_EQ(group.title, "Trip");
    EXPECT_EQ(group.skippedUserIds, QList<qint64>{113});
    EXPECT_EQ(group.memberCount, 2);
    try {
        run(api.createGroup("  ", {}, {}, std::nullopt));
        ADD_FAILURE() << "a group without a name";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status, 400);
    }

    const Chat renamed = run(api.updateGroup(group.id, GroupChanges().withTitle("Trip 2")));
    EXPECT_EQ(renamed.title, "Trip 2");
    EXPECT_EQ(renamed.description, "Where to");
    const Chat madePrivate = run(api.updateGroup(5, GroupChanges().withUsername("")));
    EXPECT_EQ(madePrivate.username, std::nullopt);
    // Only owners and admins edit.
    try {
        run(api.updateGroup(6, GroupChanges().withTitle("Mine")));
        ADD_FAILURE() << "a member edited the group";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status, 403);
    }
}

TEST(DemoPeople, KeepsAGroupsReactions)
{
    demo::DemoService service(demo::World::fromSeed(kSeed, QDateTime::currentDateTimeUtc()), demo::Options{});
    ApiClient api(true, nullptr, test::tokenOf(test::signInTo(service.baseUrl())));
    EXPECT_EQ(run(api.updateGroup(5, GroupChanges().withReactions({"👍", "🔥"}))).reactions, (QStringList{"👍", "🔥"}));
    EXPECT_TRUE(run(api.updateGroup(5, GroupChanges().withReactions({}))).reactions.isEmpty()); // off
    EXPECT_EQ(run(api.updateGroup(5, GroupChanges().withResetReactions(true))).reactions, Chat::defaultReactions());
    // A list the service refuses changes nothing, the title sent with it included.
    for (const QStringList &refused : {QStringList{"👍", "👍"}, QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}}) {
        try {
            run(api.updateGroup(5, GroupChanges().withTitle("Other").withReactions(refused)));
            ADD_FAILURE() << refused.join(' ').toStdString();
        } catch (const ApiException &error) {
            EXPECT_EQ(error.status, 400);
        }
    }
    EXPECT_EQ(run(api.updateGroup(5, GroupChanges())).title, "Ours");
}
