// Live location sharing against the fake service and a fake position source, on a clock the
// test moves.

#include "state/LiveLocation.h"

#include "state/ChatStoreFixture.h"
#include "support/FakePositions.h"

#include <QSignalSpy>

namespace quillmar {
// Tests run a tick through here after moving the clock, so none of them has to wait for a real
// timer.
class LiveLocationTestAccess {
public:
    static void tick(LiveLocation &live) { live._tick(); }
};
} // namespace quillmar

using namespace quillmar;
using namespace quillmar::test;

namespace {

const Timestamp kStart = *Timestamp::parse(u"2026-01-02T10:00:00Z");

// Passing nullopt for seq or liveUntil builds a message that must not start a share. The default
// sender, 7, is the user SetUp puts online.
QJsonObject locationMessage(qint64 chatId, std::optional<qint64> seq, std::optional<QString> liveUntil,
                            qint64 sender = 7)
{
    QJsonObject m = messageJson(chatId, seq, sender, QString(), 0);
    m.insert("kind", "location");
    QJsonObject location{{"latitude", 51.5}, {"longitude", -0.12}};
    if (liveUntil)
        location.insert("live_until", *liveUntil);
    m.insert("extra", QJsonObject{{"location", location}});
    return m;
}

MessagePtr messageFrom(const QJsonObject &json)
{
    return std::make_shared<const ChatMessage>(ChatMessage::fromJson(json));
}

// Position updates and stops both post here; a stop is told apart by "stop" in its body.
QString locationRoute(qint64 chatId, qint64 seq)
{
    return QStringLiteral("/v1/chats/%1/messages/%2/location").arg(chatId).arg(seq);
}

class LiveLocationTest : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        serviceChats = QJsonArray{chatJson(5, "private", 20, std::nullopt, 9), chatJson(6, "group", 20)};
        seed(7, serviceChats);
        startOnline(7);
        live = std::make_unique<LiveLocation>(api, *store);
        // The lambda reads now on each call, so after() takes effect without setting the clock
        // again.
        live->setClock([this] { return now; });
        for (qint64 chat : {5, 6}) {
            for (qint64 seq : {11, 12}) {
                // Captured by value because the handler runs after the loop variables are gone.
                service.on("POST", locationRoute(chat, seq), [=](const FakeRequest &) {
                    return FakeReply::json(locationMessage(chat, seq, isoAt(30)));
                });
            }
        }
    }
    void TearDown() override
    {
        // live was built on *store, so it goes before the base fixture takes its parts down. Left
        // to the destructor, it would go only after that.
        live.reset();
        ChatStoreTest::TearDown();
    }

    void startShare(qint64 chatId, qint64 seq, const QString &until = isoAt(30))
    {
        live->start(messageFrom(locationMessage(chatId, seq, until)));
    }
    // Counts from kStart, not from the previous call: after(2) followed by after(4) puts the clock
    // at 4 s, not 6.
    void after(int seconds) { now = Timestamp::fromMsecs(kStart.msecsSinceEpoch() + seconds * 1000LL); }
    // Counts requests whatever the reply was, and stops as well as positions.
    qsizetype moves(qint64 chatId, qint64 seq) const { return service.requestsTo(locationRoute(chatId, seq)).size(); }
    qsizetype allMoves() const { return moves(5, 11) + moves(5, 12) + moves(6, 11) + moves(6, 12); }
    // A position far (about 1 km per step) from the ones before, past the stream's filter.
    void moveOn(double heading = 0)
    {
        // Raised first, so the first call sends latitude 51.5 + 0.01 = 51.51, the value some tests
        // look for.
        ++steps;
        positions.move(51.5 + steps * 0.01, -0.12, 7, heading);
        settle();
    }

    // Declared before live, so it is built first and destroyed last.
    FakePositions positions;
    std::unique_ptr<LiveLocation> live;
    Timestamp now = kStart;
    int steps = 0;
};

TEST_F(LiveLocationTest, ASecondShareInAChatReplacesTheFirstLocallyAndOnlyTheNewMessageMoves)
{
    startShare(5, 11);
    startShare(5, 12);
    ASSERT_EQ(live->shares().size(), 1);
    EXPECT_EQ(live->inChat(5)->seq, 12);
    moveOn();
    EXPECT_EQ(moves(5, 11), 0) << "the service is not told about the replaced share";
    EXPECT_EQ(moves(5, 12), 1);
    const QJsonObject body = service.requestsTo(locationRoute(5, 12)).first().json().toObject();
    EXPECT_DOUBLE_EQ(body.value("latitude").toDouble(), 51.51);
    EXPECT_DOUBLE_EQ(body.value("accuracy").toDouble(), 7);
    EXPECT_FALSE(body.contains("stop"));
}

TEST_F(LiveLocationTest, MessagesWithoutASeqOrALiveUntilStartNothing)
{
    live->start(messageFrom(locationMessage(5, std::nullopt, isoAt(30))));
    live->start(messageFrom(locationMessage(5, 11, std::nullopt)));
    QJsonObject broken = locationMessage(6, 11, isoAt(30));
    // Just accuracy has the wrong type; the other fields are well formed. One unreadable field is
    // enough to keep the share from starting.
    broken.insert("extra", QJsonObject{{"location", QJsonObject{{"latitude", 1}, {"longitude", 2},
                                                                {"accuracy", "far"}, {"live_until", isoAt(30)}}}});
    live->start(messageFrom(broken));
    EXPECT_TRUE(live->shares().isEmpty());
    EXPECT_FALSE(live->listening());
    EXPECT_EQ(positions.starts, 0);
}

TEST_F(LiveLocationTest, AStopLeavesTheSendLoopAtOnceAndARefusedStopStaysStoppableUntilARetrySucceeds)
{
    startShare(5, 11);
    // Answers a single request, so the retry further down meets the standing success reply from
    // SetUp.
    service.once("POST", locationRoute(5, 11), FakeReply::error(500, "server_error"));
    QSignalSpy changed(live.get(), &LiveLocation::changed);

    // Kept unfinished on purpose: the checks before run() see the state between sending the stop
    // and getting its reply.
    auto stopping = live->stop(*live->inChat(5));
    EXPECT_FALSE(live->inChat(5)) << "the share leaves the loop before the service answers";
    EXPECT_FALSE(live->stoppable(5, 11)) << "no stop is offered while one is on its way";
    EXPECT_FALSE(live->listening());
    EXPECT_FALSE(positions.streaming);
    run(std::move(stopping));

    EXPECT_TRUE(live->stopRefused(5, 11));
    ASSERT_TRUE(live->stoppable(5, 11)) << "others still see the user: the stop is offered again";
    EXPECT_FALSE(live->inChat(5)) << "a refused share stays out of the send loop";
    // If the refused share were back in the loop, this position would raise the count to 2.
    moveOn();
    EXPECT_EQ(moves(5, 11), 1) << "only the stop request";

    run(live->stop(*live->stoppable(5, 11)));
    EXPECT_FALSE(live->stopRefused(5, 11));
    EXPECT_FALSE(live->stoppable(5, 11));
    EXPECT_EQ(service.requestsTo(locationRoute(5, 11)).last().json().toObject().value("stop"), true);
    EXPECT_GE(changed.size(), 3);
}

TEST_F(LiveLocationTest, ARefusedStopIsNoLongerOfferedOnceTheShareEnds)
{
    startShare(5, 11, isoAt(10));
    service.once("POST", locationRoute(5, 11), FakeReply::raw(503, "down"));
    run(live->stop(*live->inChat(5)));
    ASSERT_TRUE(live->stopRefused(5, 11));
    // No tick or request follows; moving the clock is enough to withdraw the offer.
    after(10 * 60);
    EXPECT_FALSE(live->stopRefused(5, 11));
    EXPECT_FALSE(live->stoppable(5, 11));
}

// The first three moves come at 0, 2 and 4 s. The one at 2 s is lost and the one at 4 s goes out,
// so exactly four seconds is long enough.
TEST_F(LiveLocationTest, PositionsAreThinnedByTheFourSecondRuleAndDroppedDuringAPass)
{
    startShare(5, 11);
    moveOn();
    ASSERT_EQ(moves(5, 11), 1);
    after(2);
    moveOn();
    EXPECT_EQ(moves(5, 11), 1) << "2 s after the pass began";
    after(4);
    moveOn();
    EXPECT_EQ(moves(5, 11), 2) << "4 s after the pass began";

    FakeReply slow = FakeReply::json(locationMessage(5, 11, isoAt(30)));
    // Holds the pass open so that the next position and the tick arrive while it runs;
    // settle(700ms) below outlasts it.
    slow.headDelay = 400ms;
    service.once("POST", locationRoute(5, 11), slow);
    after(10);
    positions.move(52, -0.12);
    // Ten seconds after the slow pass began, so the four-second rule cannot be what drops the next
    // position.
    after(20);
    positions.move(53, -0.12); // while the first is on its way
    LiveLocationTestAccess::tick(*live);
    settle(700ms);
    EXPECT_EQ(moves(5, 11), 3) << "a position or tick during a pass is dropped, not queued";
    EXPECT_DOUBLE_EQ(service.requestsTo(locationRoute(5, 11)).last().json()["latitude"].toDouble(), 52);
}

TEST_F(LiveLocationTest, TheStreamDropsPositionsWithinEightMetresOfTheLastTaken)
{
    startShare(5, 11);
    positions.move(51.5, -0.12);
    settle();
    after(10);
    positions.move(51.50005, -0.12); // about 5.6 m north
    settle();
    EXPECT_EQ(moves(5, 11), 1);
    after(20);
    // This is again just 5.6 m or so from the dropped position. It passes because distance is
    // measured from the last one taken, 51.5, and a drop does not move that mark.
    positions.move(51.5001, -0.12); // about 11 m from the last taken
    settle();
    EXPECT_EQ(moves(5, 11), 2);
}

TEST_F(LiveLocationTest, AStillDeviceSendsAgainOnTheFirstTickSixtySecondsAfterThePass)
{
    startShare(5, 11);
    moveOn();
    // Seconds since kStart, when the pass began, not gaps between ticks.
    for (int second : {20, 40, 59}) {
        after(second);
        LiveLocationTestAccess::tick(*live);
        settle();
        EXPECT_EQ(moves(5, 11), 1) << second << " s";
    }
    after(60);
    LiveLocationTestAccess::tick(*live);
    settle();
    ASSERT_EQ(moves(5, 11), 2);
    EXPECT_DOUBLE_EQ(service.requestsTo(locationRoute(5, 11)).last().json()["latitude"].toDouble(), 51.51)
        << "the same position again";
}

TEST_F(LiveLocationTest, AHeadingIsSentOnlyWhenAbove0)
{
    const struct {
        double heading;
        std::optional<double> sent;
    } cases[] = {{0, std::nullopt}, {-3, std::nullopt}, {90, 90}};
    startShare(5, 11);
    int second = 0;
    for (const auto &c : cases) {
        // The cases run at 10, 20 and 30 s, clear of the four-second rule, so last() is the
        // request of this case.
        after(second += 10);
        moveOn(c.heading);
        const QJsonObject body = service.requestsTo(locationRoute(5, 11)).last().json().toObject();
        if (c.sent)
            EXPECT_DOUBLE_EQ(body.value("heading").toDouble(), *c.sent);
        else
            EXPECT_FALSE(body.contains("heading")) << c.heading;
    }
}

TEST_F(LiveLocationTest, EndedSharesAreSkippedAndDroppedAtTheNextTick)
{
    startShare(5, 11, isoAt(30));
    startShare(6, 12, isoAt(5));
    after(6 * 60);
    moveOn();
    EXPECT_EQ(moves(5, 11), 1);
    EXPECT_EQ(moves(6, 12), 0) << "past its live-until";
    EXPECT_EQ(live->shares().size(), 2) << "dropped by the tick, not by the pass";
    // Created after the pass, so the count below is the tick's alone.
    QSignalSpy changed(live.get(), &LiveLocation::changed);
    LiveLocationTestAccess::tick(*live);
    EXPECT_EQ(live->shares().size(), 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(live->listening());
}

TEST_F(LiveLocationTest, TheFourEndingCodesEndAShareSilentlyOtherErrorsKeepIt)
{
    const struct {
        const char *code;
        bool ends;
    } cases[] = {{"live_ended", true},    {"not_live", true},     {"message_not_found", true},
                 {"chat_not_found", true}, {"server_error", false}, {"rate_limited", false}};
    // The cases share one LiveLocation: each starts both shares again, while steps and the request
    // counts run on.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        startShare(5, 11);
        startShare(6, 12);
        // The status is 400 for each code, so the code in the body has to decide.
        service.once("POST", locationRoute(5, 11), FakeReply::error(400, c.code));
        QSignalSpy changed(live.get(), &LiveLocation::changed);
        // With steps at 0, 1, 2 this gives 10, 20, 30 s: past the four-second rule each time and
        // far from the live-until.
        after(steps * 10 + 10);
        moveOn();
        EXPECT_EQ(bool(live->inChat(5)), !c.ends);
        EXPECT_EQ(changed.size(), c.ends ? 1 : 0);
        EXPECT_FALSE(live->stopRefused(5, 11)) << "an ending is no refused stop";
        EXPECT_TRUE(live->inChat(6)) << "the other share goes on";
        // Chat 6 gets one update per case, so its total equals steps. It would fall behind if a
        // refusal in chat 5 cut the pass short.
        EXPECT_EQ(moves(6, 12), steps) << "the pass goes on with the next share";
    }
}

TEST_F(LiveLocationTest, TheSubscriptionAndTimerRunOnlyWhileASharesRuns)
{
    EXPECT_FALSE(live->listening());
    startShare(5, 11);
    startShare(6, 12);
    EXPECT_TRUE(live->listening());
    EXPECT_EQ(positions.starts, 1);
    run(live->stop(*live->inChat(5)));
    EXPECT_TRUE(positions.streaming);
    run(live->stop(*live->inChat(6)));
    EXPECT_FALSE(live->listening());
    EXPECT_FALSE(positions.streaming);
    EXPECT_EQ(positions.stops, 1);
    moveOn();
    EXPECT_EQ(allMoves(), 2) << "the two stops only";

    startShare(5, 12);
    EXPECT_TRUE(live->listening());
    EXPECT_EQ(positions.starts, 2);
    after(30);
    moveOn();
    EXPECT_EQ(moves(5, 12), 1);

    service.once("POST", locationRoute(5, 12), FakeReply::error(400, "live_ended"));
    after(40);
    // No tick is run here: the refusal met during the pass is enough to end the subscription.
    moveOn();
    EXPECT_FALSE(live->listening()) << "refused by the service, the last share settles too";
}

// ---- whereAmI -----------------------------------------------------------------------------

class WhereAmITest : public ::testing::Test {
protected:
    // The problem whereAmI failed with.
    std::optional<LocationProblem> problem()
    {
        // Exceptions other than LocationProblem go through to the test; nullopt means a position
        // was found.
        try {
            run(whereAmI());
        } catch (const LocationProblem &p) {
            return p;
        }
        return std::nullopt;
    }
    FakePositions positions;
};

TEST_F(WhereAmITest, ServicesOffFailWithTheDeviceSettingsAndAskForNoPermission)
{
    positions.on = false;
    // Both obstacles are set at once to fix the order: the services check comes before the
    // permission.
    positions.state = LocationPermission::denied;
    const auto p = problem();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->message, "Location is turned off on this computer. Turn it on and try again.");
    EXPECT_EQ(p->settings, LocationSettings::device);
    EXPECT_EQ(positions.requests, 0);
    EXPECT_TRUE(positions.lookups.isEmpty());
}

TEST_F(WhereAmITest, ADeniedPermissionIsAskedForOnce)
{
    positions.state = LocationPermission::denied;
    positions.answer = LocationPermission::granted;
    const GeoPosition found = run(whereAmI());
    EXPECT_DOUBLE_EQ(found.latitude, 51.5);
    EXPECT_EQ(positions.requests, 1);
    ASSERT_EQ(positions.lookups.size(), 1);
    EXPECT_EQ(positions.lookups.first(), std::chrono::seconds(15));

    // The counters carry on from the first half: requests goes from 1 to 2, while lookups stays at
    // 1 because a refusal ends the call before a lookup.
    positions.state = LocationPermission::denied;
    positions.answer = LocationPermission::denied;
    const auto p = problem();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->message, "Quillmar needs the location permission to share where you are.");
    EXPECT_FALSE(p->settings);
    EXPECT_EQ(positions.requests, 2);
    EXPECT_EQ(positions.lookups.size(), 1);
}

TEST_F(WhereAmITest, ATimeOutFallsBackToTheLastKnownPositionElseTellsWhy)
{
    // No current position makes the lookup time out, which is the one failure the last known
    // position may cover.
    positions.current.reset();
    positions.last = GeoPosition{48.85, 2.35, 30, 0};
    EXPECT_DOUBLE_EQ(run(whereAmI()).latitude, 48.85);

    positions.last.reset();
    const auto p = problem();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->message, "Couldn't find where you are. Go near a window or outside and try again.");
    EXPECT_FALSE(p->settings);

    positions.fails = true;
    EXPECT_THROW(run(whereAmI()), PositionError) << "other failures pass unchanged";
}

} // namespace
