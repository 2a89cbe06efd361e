// The loaded messages of each chat: records replaced by identity, merges that keep what did not
// change, and the step's changes as the store's message signals carry them.
#include "state/ChatTimelines.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// The seq decides the status: with one the message counts as sent, without one as pending. Minutes
// become milliseconds since the epoch, so minute 9 is 540000.
MessagePtr message(qint64 chatId, std::optional<qint64> seq, const QString &clientId, const QString &text = "t",
                   int minute = 0)
{
    auto m = std::make_shared<ChatMessage>();
    m->chatId = chatId;
    m->clientMsgId = clientId;
    m->senderId = 42;
    m->seq = seq;
    m->text = text;
    m->createdAt = Timestamp::fromMsecs(qint64(minute) * 60000);
    m->status = seq ? SendStatus::sent : SendStatus::pending;
    return m;
}

// Writes each key as seq/client id, where an unsent message has seq 0, as in "0/c". The texts are
// sorted because the order within a set of changes is not part of what is tested.
QStringList keysOf(const QList<MessageKey> &keys)
{
    QStringList texts;
    for (const MessageKey &key : keys)
        texts.append(QStringLiteral("%1/%2").arg(key.seq).arg(key.clientMsgId));
    texts.sort();
    return texts;
}

} // namespace

TEST(ChatTimelines, EachStepReportsInsertedRemovedAndReplacedMessagesByKey)
{
    ChatTimelines timelines;
    timelines.set(1, {message(1, 1, "a"), message(1, 2, "b"), message(1, std::nullopt, "c", "mine", 9)});
    // Taking the changes also clears them. This call removes the reset caused by set, so that the
    // first step below starts with nothing pending.
    ChatTimelines::Changes start = timelines.takeChanges();
    EXPECT_EQ(start.reset, QSet<qint64>{1}) << "a list that appears is read afresh";
    // Held across all the steps. One of them puts an edited record in place of this one, and the
    // check after the loop shows that the old object kept its text.
    const MessagePtr b = timelines.bySeq(1, 2);

    // The steps work on one shared timeline in the order listed, so each expectation builds on
    // those before: the message "3/d" added first is the one removed later. When "c" receives seq
    // 4 it is matched by its client id, and the new key makes it count as one removed and one
    // inserted message, not as a changed one.
    const struct {
        const char *name;
        std::function<void()> step;
        QStringList inserted, removed, changed;
    } cases[] = {
        {"a new message", [&] { timelines.edit(1).append(message(1, 3, "d")); }, {"3/d"}, {}, {}},
        {"a record replaced", [&] { timelines.put(message(1, 2, "b", "edited")); }, {}, {}, {"2/b"}},
        {"the service takes the unsent one: its key changes",
         [&] { timelines.put(message(1, 4, "c", "mine", 9)); }, {"4/c"}, {"0/c"}, {}},
        {"an identical copy keeps the record", [&] { timelines.merge(1, {message(1, 1, "a")}); }, {}, {}, {}},
        {"a merge adds and replaces",
         [&] { timelines.merge(1, {message(1, 1, "a", "new text"), message(1, 5, "e")}); }, {"5/e"}, {}, {"1/a"}},
        {"removed, then nothing else", [&] { timelines.edit(1).removeIf([](const MessagePtr &m) { return m->seq == 3; }); },
         {}, {"3/d"}, {}},
        {"a message added and removed in one step is nothing", [&] {
             // Seq 9 is the highest, so the new message is the last one and removeLast takes away
             // exactly that.
             timelines.edit(1).append(message(1, 9, "z"));
             timelines.edit(1).removeLast();
         }, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        const ChatTimelines::Changes changes = timelines.takeChanges();
        EXPECT_TRUE(changes.reset.isEmpty());
        // If the chat has no entry, value gives an empty diff, which suits the steps that expect
        // no change.
        const ChatTimelines::Changes::Diff diff = changes.diffs.value(1);
        EXPECT_EQ(keysOf(diff.inserted), c.inserted);
        EXPECT_EQ(keysOf(diff.removed), c.removed);
        EXPECT_EQ(keysOf(diff.changed), c.changed);
    }
    EXPECT_EQ(b->text, "t") << "a record held before never changes";
    QList<qint64> order;
    for (const MessagePtr &m : timelines.value(1))
        order.append(m->seq.value_or(0));
    EXPECT_EQ(order, (QList<qint64>{1, 2, 4, 5})) << "by seq, the taken message sorted in";

    timelines.drop(1);
    // Dropping a list is reported as a reset, just like its first appearance, and not as a row of
    // removed messages.
    EXPECT_EQ(timelines.takeChanges().reset, QSet<qint64>{1});
    EXPECT_FALSE(timelines.contains(1));
    EXPECT_FALSE(timelines.put(message(1, 1, "a"))) << "a message of no loaded list is not added";
    EXPECT_FALSE(timelines.contains(1));
}
