// Paging back through a chat's history end to end: database pages, holes in what this device
// stored filled from the service, and refreshed pages dropping what the service no longer has.
#include "ChatStoreFixture.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Both ends are included, so range(1, 3) is 1, 2, 3; a start past the end gives an empty list.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> seqs;
    for (qint64 seq = from; seq <= to; ++seq)
        seqs.append(seq);
    return seqs;
}

// A message without a seq becomes -1 instead of being left out, so it makes a comparison with
// range() fail.
QList<qint64> seqsOf(const QList<MessagePtr> &messages)
{
    QList<qint64> seqs;
    for (const MessagePtr &m : messages)
        seqs.append(m->seq.value_or(-1));
    return seqs;
}

// Sender 9 and the text "m<seq>" match what serveHistory answers, so a stored row and the same row
// from the service are equal in content.
QList<QJsonObject> stored(qint64 chatId, const QList<qint64> &seqs)
{
    QList<QJsonObject> rows;
    for (qint64 seq : seqs)
        rows.append(messageJson(chatId, seq, 9, QStringLiteral("m%1").arg(seq)));
    return rows;
}

} // namespace

TEST_F(ChatStoreTest, PagingBackThroughAThousandMessagesAcrossAHoleShowsEachOnceAndNeverSkips)
{
    // storedLastSeq is what the device's own chat record says; the service's list says 1000 in
    // both cases.
    struct Case {
        const char *what;
        QList<qint64> onDevice;
        qint64 storedLastSeq;
    };
    // The first case lacks 401 to 600 between two stored runs. The second lacks 401 to 1000, so
    // the missing part touches the newest message.
    const QList<Case> cases{
        {"a hole in the middle of the stored history", range(1, 400) + range(601, 1000), 1000},
        {"a catch-up far behind leaves the hole", range(1, 400), 400},
    };
    qint64 user = 42;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++user; // each case has its own account file
        const QJsonObject last = messageJson(5, 1000, 9, "m1000");
        seed(user, QJsonArray{chatJson(5, "group", c.storedLastSeq, messageJson(5, c.storedLastSeq, 9,
                                                                               QStringLiteral("m%1").arg(c.storedLastSeq)))},
             stored(5, c.onDevice));
        serviceChats = QJsonArray{chatJson(5, "group", 1000, last)};
        serveHistory(5, range(1, 1000));
        // startOnline waits for a request to /v1/chats. One left over from the case before would
        // end that wait too early.
        service.clearRequests();
        startOnline(user);
        run(store->room(5)->loadMessages());

        bool more = true;
        // The cap ends the loop if loadOlder never returns false; history still missing by then
        // fails the full comparison below.
        for (int step = 0; more && step < 60; ++step) {
            // What is loaded is always one unbroken run ending at the newest message.
            const QList<qint64> loaded = seqsOf(store->room(5)->messages());
            ASSERT_FALSE(loaded.isEmpty());
            // Comparing with a range built from the first loaded seq catches a gap, a duplicate, a
            // wrong order and an unsent message in one check.
            ASSERT_EQ(loaded, range(loaded.first(), 1000)) << "step " << step;
            more = run(store->room(5)->loadOlder());
        }
        EXPECT_EQ(seqsOf(store->room(5)->messages()), range(1, 1000));
        EXPECT_TRUE(store->room(5)->historyComplete());
        const qsizetype asked = service.requestsTo("/v1/chats/5/messages").size();
        EXPECT_FALSE(run(store->room(5)->loadOlder()));
        EXPECT_EQ(service.requestsTo("/v1/chats/5/messages").size(), asked) << "a complete history asks nothing";

        settle(300ms); // the background checks of the stored pages
        EXPECT_EQ(seqsOf(store->room(5)->messages()), range(1, 1000));
        store.reset();
        auto db = LocalDb::open(user);
        // The upper bound lies past 1000 so that surplus rows would show up too, and the sort
        // makes the comparison independent of the order the query returns.
        QList<qint64> kept = db->seqsBetween(5, 1, 2000);
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, range(1, 1000));
    }
}

TEST_F(ChatStoreTest, ARefreshedPageDropsWhatTheServiceNoLongerHasAndIsThrottled)
{
    // The newest message was deleted on the service while this device was away.
    seed(42, QJsonArray{chatJson(5, "group", 10, messageJson(5, 10, 9, "m10"))}, stored(5, range(1, 10)));
    // The service's chat list still names 10 as the last message while its history ends at 9, so
    // the loss of 10 shows only in the fetched page.
    serviceChats = QJsonArray{chatJson(5, "group", 10, messageJson(5, 10, 9, "m10"))};
    serveHistory(5, range(1, 9));
    startOnline(42);

    run(store->room(5)->loadMessages());
    EXPECT_EQ(seqsOf(store->room(5)->messages()), range(1, 9));
    ASSERT_TRUE(store->chat(5)->lastMessage);
    EXPECT_EQ(store->chat(5)->lastMessage->seq, 9) << "the previous message became the last";
    const qsizetype asked = service.requestsTo("/v1/chats/5/messages").size();

    run(store->room(5)->refreshPage());
    EXPECT_EQ(service.requestsTo("/v1/chats/5/messages").size(), asked) << "the newest page again within 20 s";
    run(store->room(5)->refreshPage(std::nullopt, true));
    EXPECT_EQ(service.requestsTo("/v1/chats/5/messages").size(), asked + 1) << "unless forced";

    // A short page reaches the start: nothing older is asked for.
    EXPECT_FALSE(run(store->room(5)->loadOlder()));
    EXPECT_TRUE(store->room(5)->historyComplete());

    store.reset();
    auto db = LocalDb::open(42);
    // The dropped message is gone from the file as well, so a new start does not bring it back.
    EXPECT_EQ(db->maxSeq(5), 9);
}

TEST_F(ChatStoreTest, AFailedOlderPageIsAskedAgainOnTheNextScroll)
{
    seed(42, QJsonArray{chatJson(5, "group", 10, messageJson(5, 10, 9, "m10"))}, stored(5, range(5, 10)));
    serviceChats = QJsonArray{chatJson(5, "group", 10, messageJson(5, 10, 9, "m10"))};
    startOnline(42);
    // No history route is set up yet, so these messages come from the file.
    ASSERT_EQ(seqsOf(store->room(5)->messages()), range(5, 10));

    service.on("GET", "/v1/chats/5/messages", FakeReply::error(503, "unavailable"));
    // loadOlder returns false both for a failure and at the end of the history; historyComplete
    // tells the two apart, and it must stay false here for the next scroll to ask again.
    EXPECT_FALSE(run(store->room(5)->loadOlder()));
    EXPECT_FALSE(store->room(5)->historyComplete());
    EXPECT_EQ(seqsOf(store->room(5)->messages()), range(5, 10));

    serveHistory(5, range(1, 10));
    EXPECT_TRUE(run(store->room(5)->loadOlder()));
    EXPECT_EQ(seqsOf(store->room(5)->messages()), range(1, 10));
    EXPECT_FALSE(run(store->room(5)->loadOlder()));
    EXPECT_TRUE(store->room(5)->historyComplete());
}
