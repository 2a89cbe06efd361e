// The stories in memory: a change goes into a list of the shelf's own, so a list read before
// stays as it was.
#include "state/StoryShelf.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Each story carries a poll with two options and counts of 0 and 0, so a vote has something to
// change and an older list has a known value to be compared with.
StoryGroup groupOf(qint64 userId, QList<qint64> storyIds, bool mine = false)
{
    StoryGroup group;
    group.user.id = userId;
    group.mine = mine;
    for (qint64 id : storyIds) {
        Story story;
        story.id = id;
        StoryWidget poll;
        poll.type = QStringLiteral("poll");
        poll.options = {QStringLiteral("yes"), QStringLiteral("no")};
        poll.counts = {0, 0};
        story.widgets.append(poll);
        group.stories.append(story);
    }
    return group;
}

} // namespace

TEST(StoryShelf, ChangesLeaveAListReadBeforeAsItWas)
{
    StoryShelf shelf;
    // User 42 comes twice: story 1 in a group marked as mine, story 4 in another. Asking for 42
    // must pass over the first and reach story 4.
    shelf.set({groupOf(42, {1}, true), groupOf(7, {2, 3}), groupOf(42, {4})});
    EXPECT_EQ(shelf.of(42)->stories.first().id, 4) << "never the signed-in user's own group";
    EXPECT_FALSE(shelf.of(99));

    const QList<StoryGroup> held = shelf.groups();
    ASSERT_TRUE(shelf.markSeen(3));
    EXPECT_EQ(shelf.seen(3), true);
    EXPECT_EQ(shelf.seen(2), false);
    EXPECT_FALSE(shelf.seen(77));
    EXPECT_FALSE(held[1].stories[1].seen) << "the list read before";

    // Story 2 has not been marked seen up to here, so its seen flag further down can come from the
    // vote alone.
    ASSERT_TRUE(shelf.setVote(2, {3, 1}, 0));
    EXPECT_EQ(shelf.groups()[1].stories[0].poll()->counts, (QList<qint64>{3, 1}));
    EXPECT_EQ(shelf.groups()[1].stories[0].poll()->myVote, 0);
    EXPECT_TRUE(shelf.groups()[1].stories[0].seen) << "a vote sees the story";
    EXPECT_EQ(held[1].stories[0].poll()->counts, (QList<qint64>{0, 0}));
    EXPECT_FALSE(shelf.markSeen(77));
    EXPECT_FALSE(shelf.setVote(77, {}, std::nullopt));
}
