// Managing groups and channels against quillmar-demo-service: members with their roles, adding
// (the shy person is skipped), removing and banning, letting back in, admin rights, invite links,
// join requests, a new public channel found by its @name, and deleting only with the owner's proof.
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/ChannelPreview.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

namespace {

// Turns a refusal into a number that can be compared. The 200 only means that nothing was thrown;
// it is not read from the answer. Exceptions other than ApiException pass through and fail the
// test.
int statusOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ApiException &error) {
        return error.status;
    }
    return 200;
}

} // namespace

// The steps build on one another: the person added to the flat's group is the one who is then
// promoted, banned and let back in. The hikers' group is only read, to find that person.
TEST(DemoGroups, MembersRolesRemovalsLinksAndRequests)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    constexpr qint64 kHikers = 21, kFlat = 26;

    QList<Member> members = run(api.members(kHikers));
    ASSERT_GT(members.size(), 2);
    // The user's own entry leads the list, ahead of even the owner.
    EXPECT_EQ(members.first().role, "admin") << "the user, as the seed says";
    EXPECT_EQ(members.at(1).role, "owner");

    // Adding someone outside the flat's group, and the shy person who is skipped.
    const QList<Member> flat = run(api.members(kFlat));
    // The first hiker who is not in the flat's group, or 0 when all of them are, which the
    // assertion below catches. The 0 is written as qint64 because all returns of a lambda without
    // a declared type must agree.
    const qint64 outsider = [&] {
        for (const Member &m : members)
            if (std::none_of(flat.begin(), flat.end(), [&](const Member &f) { return f.user.id == m.user.id; }))
                return m.user.id;
        return qint64(0);
    }();
    ASSERT_NE(outsider, 0);
    // Two ids go in and the group grows by one: 113 is reported as skipped and does not make the
    // whole request fail.
    const Chat added = run(api.addMembers(kFlat, {outsider, 113}));
    EXPECT_EQ(added.skippedUserIds, QList<qint64>{113});
    EXPECT_EQ(run(api.members(kFlat)).size(), flat.size() + 1);

    // Rights, then a ban and letting back in.
    run(api.setRole(kFlat, outsider, "admin", RoleDetails().withRights({"pin"}).withTitle("Cook")));
    members = run(api.members(kFlat));
    const auto promoted = std::find_if(members.begin(), members.end(), [&](const Member &m) { return m.user.id == outsider; });
    ASSERT_NE(promoted, members.end());
    EXPECT_EQ(promoted->rights, QStringList{"pin"});
    EXPECT_EQ(promoted->title, "Cook");
    // The last argument makes the removal a ban, so the person shows up among the removed people
    // until let back in.
    run(api.removeMember(kFlat, outsider, true));
    ASSERT_EQ(run(api.removedPeople(kFlat)).size(), 1);
    run(api.letBackIn(kFlat, outsider));
    EXPECT_TRUE(run(api.removedPeople(kFlat)).isEmpty());
    // `flat` was read before the addition, so its second entry is a different member from the
    // outsider.
    EXPECT_EQ(statusOf([&] { run(api.setRole(kFlat, flat.at(1).user.id, "owner")); }), 403) << "no proof, no hand-over";

    // Links and requests.
    QList<InviteLinkInfo> links = run(api.inviteLinks(kFlat));
    ASSERT_EQ(links.size(), 3);
    EXPECT_TRUE(links.first().primary);
    const InviteLinkInfo made = run(api.createInviteLink(kFlat, std::nullopt, "Fridge", false, std::nullopt));
    EXPECT_EQ(made.name, "Fridge");
    EXPECT_TRUE(run(api.revokeInviteLink(kFlat, made.id)).revoked());
    const QList<JoinRequestInfo> waiting = run(api.joinRequests(kFlat));
    ASSERT_FALSE(waiting.isEmpty());
    // Only the one named person is decided on, so the waiting list must shrink by exactly one.
    run(api.decideJoinRequests(kFlat, true, std::nullopt, QList<qint64>{waiting.first().user.id}));
    EXPECT_EQ(run(api.joinRequests(kFlat)).size(), waiting.size() - 1);
}

// The order matters: the wrong proof is tried first and must leave the channel standing, or the
// right one would have nothing to delete. The closing 404 shows that it is really gone.
TEST(DemoGroups, ANewChannelIsFoundByNameAndDeletedOnlyWithTheProof)
{
    DemoProcess demo;
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    const Chat channel = run(api.createChannel("Hill Notes", "", std::nullopt, QString("hill_notes")));
    EXPECT_EQ(channel.myRole, "owner");
    // The name is already held by the first channel, so the second is refused as a conflict.
    EXPECT_EQ(statusOf([&] { run(api.createChannel("Again", "", std::nullopt, QString("hill_notes"))); }), 409);
    const ChannelPreview found = run(api.channel("@hill_notes"));
    EXPECT_EQ(found.id, channel.id);
    EXPECT_TRUE(found.isMember);
    EXPECT_EQ(statusOf([&] { run(api.deleteChat(channel.id, std::nullopt, QString("wrong"))); }), 403);
    run(api.deleteChat(channel.id, std::nullopt, QString("demo")));
    EXPECT_EQ(statusOf([&] { run(api.getChat(channel.id)); }), 404);
}
