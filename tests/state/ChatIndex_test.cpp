// The chat index keeps the listed and archived orders one record at a time: after any run of
// changes they equal a full sort, and each step reports what entered, left and moved.
#include "state/ChatIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace quillmar;

namespace {

// Checks ChatIndex against a plain model: after random puts and removals its two orders must equal
// a stable sort of all its chats, with the pin stamps tracked separately by PinStamps. Fixed cases
// then check what takeChanges() reports for a single step, and a last test follows the lookup by
// peer. The model has to hear of every put and removal that the index gets, or the pinned chats
// would be compared by stale stamps.
ChatPtr chatWith(qint64 id, std::optional<qint64> lastAtMs, bool pinned = false, bool archived = false)
{
    auto chat = std::make_shared<Chat>();
    chat->id = id;
    chat->type = QStringLiteral("private");
    chat->pinned = pinned;
    chat->archived = archived;
    if (lastAtMs) {
        auto last = std::make_shared<ChatMessage>();
        last->chatId = id;
        last->createdAt = Timestamp::fromMsecs(*lastAtMs);
        chat->lastMessage = last;
    }
    return chat;
}

QList<qint64> idsOf(const QList<ChatPtr> &chats)
{
    QList<qint64> ids;
    for (const ChatPtr &chat : chats)
        ids.append(chat->id);
    return ids;
}

// The pin stamps as the index should keep them: a chat's sort time when it is first seen
// pinned, kept while it stays pinned.
class PinStamps {
public:
    // Only the first pinned sighting sets the stamp, so a newer message does not reorder pinned
    // chats. Unpinning drops it, and pinning again takes the sort time of that moment.
    void saw(const Chat &chat)
    {
        if (!chat.pinned)
            m_stamps.remove(chat.id);
        else if (!m_stamps.contains(chat.id))
            m_stamps.insert(chat.id, chat.sortTime().microsSinceEpoch());
    }
    void gone(qint64 chatId) { m_stamps.remove(chatId); }
    // A chat without a stamp reads as 0. That is why sortedListed() can be called without stamps
    // where no chat is pinned.
    qint64 of(const Chat &chat) const { return m_stamps.value(chat.id); }

private:
    QHash<qint64, qint64> m_stamps;
};

// The orders as a full sort would give them: pinned chats by their stamps, the others by time.
QList<qint64> sortedListed(const ChatIndex &index, const PinStamps &stamps = {})
{
    // Membership comes from the index's own listed(), so the comparison is about order and
    // bookkeeping. Which chats count as listed is pinned down by the fixed cases further below.
    QList<ChatPtr> list;
    for (const ChatPtr &chat : index)
        if (ChatIndex::listed(*chat))
            list.append(chat);
    // Equal keys have no tie-break here: a stable sort leaves them in the order the index iterates
    // its chats, and the listed order has to agree with that.
    std::stable_sort(list.begin(), list.end(), [&](const ChatPtr &a, const ChatPtr &b) {
        if (a->pinned != b->pinned)
            return a->pinned;
        if (a->pinned)
            return stamps.of(*a) > stamps.of(*b);
        return a->sortTime() > b->sortTime();
    });
    return idsOf(list);
}

QList<qint64> sortedArchived(const ChatIndex &index)
{
    QList<ChatPtr> list;
    for (const ChatPtr &chat : index)
        if (ChatIndex::inArchive(*chat))
            list.append(chat);
    std::stable_sort(list.begin(), list.end(),
                     [](const ChatPtr &a, const ChatPtr &b) { return a->sortTime() > b->sortTime(); });
    return idsOf(list);
}

QList<qint64> sorted(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST(ChatIndex, RandomChangesKeepBothOrdersAsAFullSortWouldAndTheUnreadTotal)
{
    // The fixed seed repeats the same run each time with a given standard library, so a failing
    // step number can be reproduced.
    std::mt19937 random(15);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    ChatIndex index;
    PinStamps stamps;
    QList<ChatPtr> start;
    for (int id = 1; id <= 200; ++id) {
        // About three in four chats get a message, with only 51 possible times for 200 chats, so
        // equal times are certain to be frequent. About one in ten is pinned and one in six
        // archived.
        start.append(chatWith(id, pick(0, 3) ? std::optional<qint64>(pick(0, 50)) : std::nullopt, pick(0, 9) == 0,
                              pick(0, 5) == 0));
        stamps.saw(*start.last());
    }
    index.resetTo(start);
    ASSERT_EQ(idsOf(index.listedChats()), sortedListed(index, stamps));
    ASSERT_EQ(idsOf(index.archivedChats()), sortedArchived(index));

    for (int step = 0; step < 3000; ++step) {
        // Ids reach 220 while the start has only 1 to 200, so steps also add new chats and remove
        // ones the index does not hold.
        const qint64 id = pick(1, 220);
        if (pick(0, 20) == 0) {
            index.remove(id);
            // Forgetting the stamp matters when the same id comes back pinned: it must then be
            // stamped anew, as a chat seen for the first time.
            stamps.gone(id);
        } else {
            // Same times are common: the chat id must break the ties.
            auto chat = std::make_shared<Chat>(*chatWith(id, pick(0, 4) ? std::optional<qint64>(pick(0, 50)) : std::nullopt,
                                                         pick(0, 9) == 0, pick(0, 5) == 0));
            chat->unreadCount = pick(0, 3);
            chat->clearedSeq = pick(0, 10) == 0 ? 1 : 0;
            index.put(chat);
            stamps.saw(*chat);
        }
        if (step % 97 == 0) {
            ASSERT_EQ(idsOf(index.listedChats()), sortedListed(index, stamps)) << "step " << step;
            ASSERT_EQ(idsOf(index.archivedChats()), sortedArchived(index)) << "step " << step;
        }
    }
    // The last check inside the loop is at step 2910, the highest multiple of 97 below 3000, so
    // the remaining 89 steps are covered here.
    EXPECT_EQ(idsOf(index.listedChats()), sortedListed(index, stamps));
    EXPECT_EQ(idsOf(index.archivedChats()), sortedArchived(index));
    qint64 unread = 0;
    // The sum runs over every chat in the index, archived and unlisted ones included.
    for (const ChatPtr &chat : index)
        unread += chat->unreadCount;
    EXPECT_EQ(index.totalUnread(), unread);
}

TEST(ChatIndex, AStepReportsEachChatByWhereItStoodBeforeTheStep)
{
    ChatIndex index;
    index.resetTo({chatWith(1, 10), chatWith(2, 20), chatWith(3, std::nullopt), chatWith(4, 40), chatWith(5, 50, false, true)});
    // Taking the changes also empties them, so the first case below starts clean and must report
    // no reset.
    EXPECT_TRUE(index.takeChanges().reset);
    EXPECT_EQ(idsOf(index.listedChats()), (QList<qint64>{4, 2, 1}));

    // The cases share one index and run in order, each starting from the state the one before
    // left. Adding or reordering a case changes what the later ones see.
    const struct {
        const char *name;
        std::function<void()> step;
        // A moved list names only the chat whose record moved: when chat 1 goes from the end of 4,
        // 2, 1 to the front, 4 and 2 shift but are not reported. Changed names a chat even if its
        // place stayed the same.
        QList<qint64> inserted, removed, moved, changed;
        bool archived;
    } cases[] = {
        {"a record without a new place", [&] { index.put(std::make_shared<Chat>(*index.value(2))); }, {}, {}, {}, {2}, false},
        {"a newer message moves", [&] { index.put(chatWith(1, 99)); }, {}, {}, {1}, {1}, false},
        {"a first message lists", [&] { index.put(chatWith(3, 5)); }, {3}, {}, {}, {3}, false},
        {"listed then moved in one step is listed", [&] {
             // The case before listed chat 3, so it is removed and that report thrown away. The
             // two puts then form one step from absent to listed, which must read as inserted and
             // not also as moved.
             index.remove(3);
             index.takeChanges();
             index.put(chatWith(3, 5));
             index.put(chatWith(3, 200));
         }, {3}, {}, {}, {3}, false},
        {"moved and back in one step moved nothing", [&] {
             // The list stands at 3, 1, 4, 2. Time 300 would put chat 4 first, and time 40 returns
             // it to third place, so only its record counts as changed.
             index.put(chatWith(4, 300));
             index.put(chatWith(4, 40));
         }, {}, {}, {}, {4}, false},
        {"archiving leaves the list for the archive", [&] { index.put(chatWith(2, 20, false, true)); }, {}, {2}, {}, {2}, true},
        {"a chat that goes", [&] { index.remove(5); }, {}, {}, {}, {5}, true},
        {"an unknown chat's removal is nothing", [&] { index.remove(77); }, {}, {}, {}, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        const ChatIndex::Changes changes = index.takeChanges();
        EXPECT_FALSE(changes.reset);
        // The reported ids are sorted first, so the cases do not depend on the order in which a
        // step reports them.
        EXPECT_EQ(sorted(changes.inserted), c.inserted);
        EXPECT_EQ(sorted(changes.removed), c.removed);
        EXPECT_EQ(sorted(changes.moved), c.moved);
        EXPECT_EQ(sorted(changes.changed), c.changed);
        EXPECT_EQ(changes.archived, c.archived);
        EXPECT_EQ(idsOf(index.listedChats()), sortedListed(index));
    }
}

TEST(ChatIndex, FindsThePrivateChatOfAPeerThroughEveryChange)
{
    auto withPeer = [](qint64 id, std::optional<qint64> peer, bool notes = false) {
        // Casting away const is allowed here because chatWith() made the object non-const and
        // nobody else holds it yet.
        auto chat = std::const_pointer_cast<Chat>(chatWith(id, 1000));
        if (peer) {
            Peer p;
            p.id = *peer;
            p.name = QStringLiteral("Peer %1").arg(*peer);
            chat->peer = p;
        }
        chat->notes = notes;
        return ChatPtr(chat);
    };
    // Zero stands for no chat, which works because the chats here have ids from 1 up.
    auto chatOf = [](const ChatIndex &index, qint64 user) { return index.chatWithPeer(user) ? index.chatWithPeer(user)->id : 0; };

    ChatIndex index;
    index.resetTo({withPeer(1, 101), withPeer(2, std::nullopt), withPeer(3, 7, true)});
    EXPECT_EQ(chatOf(index, 101), 1);
    EXPECT_EQ(chatOf(index, 7), 0); // the notes chat names nobody else
    index.put(withPeer(4, 104));
    EXPECT_EQ(chatOf(index, 104), 4);
    index.put(withPeer(1, 111)); // the record now names another peer
    EXPECT_EQ(chatOf(index, 101), 0);
    EXPECT_EQ(chatOf(index, 111), 1);
    index.put(withPeer(5, 104)); // a second chat with the same peer, then the first goes
    // Chats 4 and 5 both name peer 104. Removing 4 must leave the lookup on 5 rather than drop the
    // peer, and only removing 5 as well empties it.
    index.remove(4);
    EXPECT_EQ(chatOf(index, 104), 5);
    index.remove(5);
    EXPECT_EQ(chatOf(index, 104), 0);
    index.clear();
    EXPECT_EQ(chatOf(index, 111), 0);
}
