// The demo service's answers to the link openers, walked with the client's own ApiClient: people
// by username, public channels by name and id, and the one unjoined channel, which the invite
// "demo-join" and the channel's join both add to the list once.
#include "DemoSignIn.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"

#include "DemoService.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;

namespace {

const QByteArray kSeed = R"({
    "me": {"id": 1, "name": "Sam Example", "username": "sam_example"},
    "people": [{"id": 2, "name": "Kai", "username": "kai_lee"}],
    "pools": {},
    "chats": [{"id": 5, "type": "channel", "title": "Ours", "username": "our_news", "members": [2], "messages": []}]})";

QString codeOf(QCoro::Task<> task)
{
    try {
        run(std::move(task));
    } catch (const ApiException &error) {
        return error.code;
    }
    return QStringLiteral("(none)");
}

} // namespace

TEST(DemoLinks, AnswersUsernamesChannelsInvitesAndJoins)
{
    demo::Options options;
    options.approveAfter = 0ms;
    demo::DemoService service(demo::World::fromSeed(kSeed, QDateTime::currentDateTimeUtc()), options);
    ApiClient api(true, nullptr, test::tokenOf(test::signInTo(service.baseUrl())));

    EXPECT_EQ(run(api.findByUsername("Kai_Lee")).id, 2);
    EXPECT_EQ(run(api.findByUsername("sam_example")).id, 1);
    EXPECT_EQ(codeOf([](ApiClient *a) -> QCoro::Task<> { co_await a->findByUsername("nobody_here"); }(&api)), "not_found");

    const ChannelPreview ours = run(api.channel("@our_news"));
    EXPECT_EQ(ours.id, 5);
    EXPECT_TRUE(ours.isMember);
    EXPECT_TRUE(run(api.channel("5")).isMember);
    const ChannelPreview spare = run(api.channel("@demo_channel"));
    EXPECT_FALSE(spare.isMember);
    // Its posts can be read before joining.
    EXPECT_EQ(spare.lastSeq, 3);
    EXPECT_EQ(run(api.getMessages(spare.id, 50)).size(), 3);
    EXPECT_EQ(codeOf([](ApiClient *a) -> QCoro::Task<> { co_await a->channel("@no_such"); }(&api)), "not_found");

    EXPECT_EQ(codeOf([](ApiClient *a) -> QCoro::Task<> { co_await a->invitePreview("other", false); }(&api)),
              "invite_not_found");
    EXPECT_FALSE(run(api.invitePreview("demo-join", false)).alreadyMember);
    const std::optional<Chat> joined = run(api.useInvite("demo-join"));
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->id, spare.id);
    EXPECT_TRUE(run(api.invitePreview("demo-join", true)).alreadyMember);
    EXPECT_TRUE(run(api.channel("@demo_channel")).isMember);
    // Joining again keeps one copy in the list.
    EXPECT_EQ(run(api.joinChannel(spare.id)).id, spare.id);
    int copies = 0;
    for (const Chat &chat : run(api.listChats()))
        copies += chat.id == spare.id;
    EXPECT_EQ(copies, 1);
}
