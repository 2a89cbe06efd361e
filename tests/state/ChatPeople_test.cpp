// People in memory: the ids wanted for the next user batch, who types where and until when,
// and the pace of the own typing marks.
#include "state/ChatPeople.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Tests ChatPeople with times passed in as values, so no test has to wait for a clock. One test
// follows ids from being wanted through batches to being wanted again; the other covers typing
// marks that expire and the least gap between the own ones.
UserRef person(qint64 id)
{
    PublicUser user;
    user.id = id;
    user.name = QStringLiteral("P%1").arg(id);
    return std::make_shared<const PublicUser>(user);
}

} // namespace

TEST(ChatPeople, WantedIdsGoInBatchesOnceEachNeverTheKnownOnesOrMe)
{
    ChatPeople people;
    people.putUser(person(3));
    EXPECT_EQ(people.takeTouched(), QSet<qint64>{3});
    // Of these four, 3 is already known and 42 is the own id, so only 1 and 2 are queued.
    EXPECT_TRUE(people.want({1, 2, 3, 42}, 42));
    EXPECT_FALSE(people.want({1, 2}, 42)) << "wanted already";
    EXPECT_TRUE(people.want({5}, std::nullopt));
    QList<qint64> first = people.takeWanted(2);
    // Both ids came from one call, and their order within it is left open; only the order between
    // calls is checked.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (QList<qint64>{1, 2}));
    EXPECT_EQ(people.takeWanted(10), QList<qint64>{5}) << "the batches keep the order first wanted";
    EXPECT_FALSE(people.wanting());
    EXPECT_TRUE(people.want({1}, 42)) << "taken ids may be wanted again while still unknown";
}

TEST(ChatPeople, TypingEndsAtItsTimeAndTheOwnMarksKeepTheirPace)
{
    ChatPeople people;
    const Timestamp at = Timestamp::fromMsecs(100000);
    people.typingIn(1, 7, Timestamp::fromMsecs(105000));
    people.typingIn(2, std::nullopt, Timestamp::fromMsecs(102000));
    EXPECT_TRUE(people.isTyping(1, at));
    EXPECT_EQ(people.typist(1), 7);
    EXPECT_FALSE(people.typist(2));
    EXPECT_EQ(people.sweepTyping(Timestamp::fromMsecs(103000)), QList<qint64>{2});
    EXPECT_FALSE(people.isTyping(2, at));
    EXPECT_FALSE(people.isTyping(1, Timestamp::fromMsecs(106000))) << "past its time, even before a sweep";
    EXPECT_TRUE(people.stopTyping(1));
    EXPECT_FALSE(people.stopTyping(1));

    EXPECT_TRUE(people.announceTyping(1, at, 3000));
    EXPECT_FALSE(people.announceTyping(1, Timestamp::fromMsecs(102999), 3000));
    EXPECT_TRUE(people.announceTyping(2, Timestamp::fromMsecs(102999), 3000)) << "each chat on its own";
    // The mark at 100000 ms opens a 3000 ms gap, so 102999 is refused and 103000 passes. The
    // refused call must not restart the gap.
    EXPECT_TRUE(people.announceTyping(1, Timestamp::fromMsecs(103000), 3000));
}
