// Drafts and recent search entries of the chat store: kept in memory and in the account's
// file, so a restart of the store shows them again.
#include "ChatStoreFixture.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Makes an entry that differs from the others by id and title. Kind and id together form the key
// used for forgetting: "user:40" for id 40.
FoundEntry person(qint64 id)
{
    FoundEntry entry;
    entry.kind = QStringLiteral("user");
    entry.id = id;
    entry.title = QStringLiteral("Person %1").arg(id);
    return entry;
}

QList<qint64> idsOf(const QList<FoundEntry> &entries)
{
    QList<qint64> ids;
    for (const FoundEntry &e : entries)
        ids.append(e.id);
    return ids;
}

} // namespace

TEST_F(ChatStoreTest, DraftsKeepTheirBlanksDropBlankTextsAndSurviveARestart)
{
    seed(42, QJsonArray{chatJson(5, "group", 0), chatJson(6, "group", 0)});
    makeStore();
    run(store->start(42, &owner));
    int notified = 0;
    QObject listening;
    QObject::connect(store.get(), &ChatStore::changed, &listening, [&] { ++notified; });

    store->room(5)->setDraft("  hello  ");
    store->room(5)->setDraft("  hello  ");
    EXPECT_EQ(notified, 1) << "the same text again changes nothing";
    store->room(6)->setDraft("gone soon");
    // A text of nothing but white space counts as no draft and removes the one set before it.
    store->room(6)->setDraft(" \n\t ");
    EXPECT_EQ(store->draftOf(5), "  hello  ");
    EXPECT_EQ(store->draftOf(6), "");
    EXPECT_EQ(store->draftOf(7), "");

    run(store->stop(&owner));
    EXPECT_EQ(store->draftOf(5), "") << "nothing of the account stays after a stop";
    run(store->start(42, &owner));
    // `setDraft` was not awaited, so this also shows that the text had reached the file before the
    // second start read it.
    EXPECT_EQ(store->draftOf(5), "  hello  ");
    EXPECT_EQ(store->draftOf(6), "");
    store.reset();
    EXPECT_EQ(LocalDb::open(42)->loadDrafts().size(), 1) << "a blank draft deletes its row";
}

TEST_F(ChatStoreTest, RecentSearchEntriesAreNewestFirstWithoutRepeatsAndAtMostFifty)
{
    seed(42, QJsonArray{});
    makeStore();
    run(store->start(42, &owner));

    run(store->rememberFound(person(1)));
    run(store->rememberFound(person(2)));
    FoundEntry renamed = person(1);
    renamed.title = "Renamed";
    // The list goes from 1 to 2, 1 and then to 1, 2: the entry moves to the front and takes the
    // new title, without a second copy.
    run(store->rememberFound(renamed));
    EXPECT_EQ(idsOf(store->found()), (QList<qint64>{1, 2}));
    EXPECT_EQ(store->found()[0].title, "Renamed");

    // These 49 entries join the two already there. That makes 51, one above the limit, so the
    // entry at the end is dropped, and that is 2 because 1 was remembered again.
    for (qint64 id = 3; id <= 51; ++id)
        run(store->rememberFound(person(id)));
    ASSERT_EQ(store->found().size(), 50);
    EXPECT_EQ(store->found().first().id, 51);
    EXPECT_EQ(store->found().last().id, 1) << "the oldest, entry 2, went";

    run(store->forgetFound("user:40"));
    // An unknown key is no error and removes nothing, so 49 entries remain.
    run(store->forgetFound("user:999"));
    EXPECT_EQ(store->found().size(), 49);

    run(store->stop(&owner));
    run(store->start(42, &owner));
    ASSERT_EQ(store->found().size(), 49);
    EXPECT_EQ(store->found()[0].id, 51);
    EXPECT_EQ(store->found()[0], person(51));
    // Compares the whole entry, so the new title must have been stored too.
    EXPECT_EQ(store->found().last(), renamed);
    EXPECT_FALSE(idsOf(store->found()).contains(40));
    EXPECT_FALSE(idsOf(store->found()).contains(2));

    run(store->clearFound());
    EXPECT_TRUE(store->found().isEmpty());
    run(store->stop(&owner));
    run(store->start(42, &owner));
    EXPECT_TRUE(store->found().isEmpty());
}
