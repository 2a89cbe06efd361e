// The demo service keeps a posted story with its link and poll, and lists it as the user's own.
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "media/MediaTools.h"
#include "state/ChatStore.h"

#include "DemoHome.h"
#include "DemoService.h"
#include "DemoSignIn.h"
#include "support/FakeMediaCache.h"
#include "support/RunTask.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::run;
using test::signInTo;
using test::tokenOf;

namespace {

// The service runs inside the test process. The story goes up through ChatStore::postStory and
// comes back through ApiClient::stories(), so the checks cover what the service kept and not what
// the client still holds.
TEST(DemoStories, APostedStoryComesBackWithItsLinkAndPoll)
{
    // With no people in the seed there are no friends' stories, so the single group expected below
    // can only be the user's own.
    const QByteArray seed = R"({"me": {"id": 1, "name": "Sam Example"}, "people": [], "pools": {}, "chats": []})";
    demo::Options options;
    // No delay before the demo approves the sign-in, so signInTo() does not have to wait for it.
    options.approveAfter = 0ms;
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    test::TemporaryHome home;
    ApiClient api(true, nullptr, tokenOf(signInTo(service.baseUrl())));
    test::FakeMediaCache media;
    ChatStore store(api, media);

    LocalAttachment photo;
    // The attachment carries a path and not the picture's bytes, so a readable JPEG has to lie
    // there before postStory() runs.
    photo.path = outboxPath(".jpg");
    QImage picture(30, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo.path, "JPEG"));
    photo.kind = "photo";
    photo.name = "photo.jpg";
    photo.mime = "image/jpeg";
    StoryWidget link{.type = "link", .x = 0.3, .y = 0.2, .w = 0.5, .url = "https://example.com/menu", .label = "Menu"};
    StoryWidget poll{.type = "poll", .x = 0.5, .y = 0.62, .w = 0.72, .angle = 0.25, .question = "Tea?", .options = {"Yes", "No"}};
    // The widgets travel as JSON in this order, link first and poll second, and the checks below
    // find them by index: widgets[0] is the link, widgets[1] the poll.
    run(store.postStory(photo, "Lunch", std::nullopt, {}, {link.toJson(), poll.toJson()}));

    const QList<StoryGroup> groups = run(api.stories());
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups[0].mine);
    ASSERT_EQ(groups[0].stories.size(), 1);
    const Story &story = groups[0].stories[0];
    EXPECT_EQ(story.caption, "Lunch");
    ASSERT_EQ(story.widgets.size(), 2);
    EXPECT_EQ(story.widgets[0].url, "https://example.com/menu");
    // An exact comparison of floating-point numbers: 0.3 has no exact binary form, so rounding or
    // a pass through single precision on the way would show here. The angle 0.25 is exact in
    // binary and would survive that.
    EXPECT_EQ(story.widgets[0].x, 0.3);
    EXPECT_EQ(story.widgets[1].question, "Tea?");
    EXPECT_EQ(story.widgets[1].angle, 0.25);
    // One counter for each answer, in the order of the options: "Yes" and "No" give two, both zero
    // as nobody has voted.
    EXPECT_EQ(story.widgets[1].counts, (QList<qint64>{0, 0}));

    // A second poll on one story is refused.
    EXPECT_THROW(run(store.postStory(photo, "", std::nullopt, {}, {poll.toJson(), poll.toJson()})), ApiException);
}

TEST(DemoStories, AFriendsStoriesTakeViewsVotesAndTheOwnOnesViewersAndDeletion)
{
    // Two people and no stories are named here. The checks below still expect a story group from
    // person 101, and two viewers on the story the user posts.
    const QByteArray seed = R"({"me": {"id": 1, "name": "Sam Example"},
        "people": [{"id": 101, "name": "Tamsin Rook"}, {"id": 102, "name": "Kai"}], "pools": {}, "chats": []})";
    demo::Options options;
    options.approveAfter = 0ms;
    demo::DemoService service(demo::World::fromSeed(seed, QDateTime::currentDateTimeUtc()), options);
    ASSERT_TRUE(service.isListening());
    test::TemporaryHome home;
    ApiClient api(true, nullptr, tokenOf(signInTo(service.baseUrl())));

    QList<StoryGroup> groups = run(api.stories());
    ASSERT_EQ(groups.size(), 1);
    // This refers into groups, so it must not be used after groups is assigned again further down.
    const StoryGroup &friendGroup = groups[0];
    EXPECT_FALSE(friendGroup.mine);
    EXPECT_EQ(friendGroup.user.id, 101);
    ASSERT_GE(friendGroup.stories.size(), 1);
    // A copy on purpose: first.id is still needed for the refused deletion at the end, when groups
    // has long been replaced and a reference into the old list would dangle.
    const Story first = friendGroup.stories[0];
    EXPECT_FALSE(first.seen);
    ASSERT_TRUE(first.music);
    EXPECT_EQ(first.music->label(), "Night Drive · Some Band");
    ASSERT_NE(first.poll(), nullptr);
    EXPECT_EQ(first.widgets.size(), 2);
    EXPECT_EQ(first.widgets[1].linkText(), "See the menu");
    EXPECT_FALSE(first.music->media.id.isEmpty());

    run(api.viewStory(first.id));
    // The list is fetched again because first is a copy and keeps seen as it was before the view.
    EXPECT_TRUE(run(api.stories())[0].stories[0].seen);
    QJsonObject vote = run(api.voteStory(first.id, 1));
    // The vote is already counted in the answer: {3, 2, 0} with the user on answer 1. Moving to
    // answer 0 gives {4, 1, 0}, so the sum stays 5 and nobody is counted twice.
    EXPECT_EQ(vote.value("counts").toArray(), (QJsonArray{3, 2, 0}));
    vote = run(api.voteStory(first.id, 0));
    EXPECT_EQ(vote.value("counts").toArray(), (QJsonArray{4, 1, 0})) << "a new answer moves the vote";
    // The poll has three answers, 0 to 2, so index 9 is refused.
    EXPECT_THROW(run(api.voteStory(first.id, 9)), ApiException);

    // The user's own story: who saw it, then deleted.
    LocalAttachment photo;
    photo.path = outboxPath(".jpg");
    QImage picture(30, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo.path, "JPEG"));
    photo.kind = "photo";
    photo.name = "photo.jpg";
    photo.mime = "image/jpeg";
    test::FakeMediaCache media;
    ChatStore store(api, media);
    run(store.postStory(photo, "Mine", std::nullopt, {}, {}));
    groups = run(api.stories());
    ASSERT_EQ(groups.size(), 2);
    // The user's own group comes ahead of the friend's, which is why index 0 is the posted story
    // from here on.
    ASSERT_TRUE(groups[0].mine);
    const qint64 mine = groups[0].stories[0].id;
    const QList<StoryViewer> viewers = run(api.storyViewers(mine));
    ASSERT_EQ(viewers.size(), 2);
    EXPECT_EQ(viewers[0].vote, 0);
    EXPECT_THROW(run(api.deleteStory(first.id)), ApiException) << "not the user's own";
    run(api.deleteStory(mine));
    // The user's group held one story and leaves the list with it, so two groups become one.
    EXPECT_EQ(run(api.stories()).size(), 1);
}

} // namespace
