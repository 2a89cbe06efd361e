// A message row pulled left to answer it: the pull's threshold, resistance and haptic, the reply
// on release (and only then), the spring-back with its speed limit and a pull caught during it;
// and, through a test touchscreen on the chat over the fake service, leftward pulls that reply,
// other drags and the mouse that do not, and pictures of an armed row (build/test/chat-shots).
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"
#include "support/FakeHaptics.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/list/ListTouch.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/list/RowTransitions.h"
#include "screens/chat/list/SwipeToReply.h"
#include "theme/Theme.h"
#include "ui/Look.h"

#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

const QString kRow = QStringLiteral("m:103:c1");

MessagePtr someMessage()
{
    auto message = std::make_shared<ChatMessage>();
    message->seq = 1;
    message->text = QStringLiteral("hello");
    return message;
}

} // namespace

TEST(SwipeToReply, ThePullArmsAtTheThresholdAndRepliesOnlyWhenLetGoThere)
{
    HapticsScope haptics;
    RowTransitions clock;
    SwipeToReply swipe(clock);
    QSignalSpy replied(&swipe, &SwipeToReply::replied);
    struct Case {
        double pull;
        bool replies;
        double offset;
    };
    // 400 and beyond stop short of 104: 70 + 34 × (1 − e^(−330 / 54.4)).
    // Each on a row of its own: a row caught while it springs back starts where it is.
    int rows = 0;
    for (const Case c : {Case{69, false, 69}, Case{70, true, 70}, Case{400, true, 103.92}, Case{900, true, 103.92}}) {
        SCOPED_TRACE(c.pull);
        const QString kRow = QStringLiteral("m:103:c%1").arg(++rows);
        replied.clear();
        haptics.fake->ticks = 0;
        swipe.start(kRow, someMessage());
        for (double done = 0; done < c.pull; done += 10)
            swipe.update(kRow, -std::min(10.0, c.pull - done));
        EXPECT_NEAR(swipe.offsetOf(kRow), c.offset, 0.01);
        EXPECT_EQ(swipe.armed(kRow), c.replies);
        EXPECT_EQ(haptics.fake->ticks, c.replies ? 1 : 0);
        EXPECT_EQ(replied.size(), 0) << "nothing before the finger lets go";
        swipe.end(kRow, 0);
        EXPECT_EQ(replied.size(), c.replies ? 1 : 0);
        EXPECT_FALSE(swipe.armed(kRow));
    }

    // Armed, carried back to 69 and let go: no reply. Reached again: a second tick.
    const QString kRow = QStringLiteral("m:103:c%1").arg(++rows);
    replied.clear();
    haptics.fake->ticks = 0;
    swipe.start(kRow, someMessage());
    swipe.update(kRow, -80);
    swipe.update(kRow, 11);
    EXPECT_FALSE(swipe.armed(kRow));
    swipe.end(kRow, 0);
    EXPECT_EQ(replied.size(), 0);
    EXPECT_EQ(haptics.fake->ticks, 1);
    const QString again = QStringLiteral("m:103:c%1").arg(++rows);
    swipe.start(again, someMessage());
    swipe.update(again, -75);
    swipe.update(again, 10);
    swipe.update(again, -10);
    EXPECT_EQ(haptics.fake->ticks, 3);
    // Pushed right past where it began, the row stays put.
    swipe.update(again, 500);
    EXPECT_EQ(swipe.offsetOf(again), 0);
    swipe.cancel(again);
    EXPECT_EQ(replied.size(), 0) << "a cancelled pull under the threshold answers nothing";
}

TEST(SwipeToReply, TheRowSpringsBackAtMostAt2500AndAPullDuringItStartsFrom70AtMost)
{
    HapticsScope haptics;
    // Mass 1, stiffness 520, damping 40 from 100 at rest: 100 ms later the closed form gives
    // e^(−2) × (100 cos(1.095) + 182.6 sin(1.095)) ≈ 28.2; it rests at 0.
    const SwipeSpring spring(100, 0);
    EXPECT_NEAR(spring.at(0), 100, 0.5);
    EXPECT_NEAR(spring.at(100), 28.2, 0.4);
    EXPECT_EQ(spring.at(spring.duration()), 0);
    EXPECT_LT(std::abs(spring.at(spring.duration() - 1)), 0.05);
    EXPECT_LT(spring.duration(), 1000);

    RowTransitions clock;
    SwipeToReply swipe(clock);
    for (const auto &[vx, start] : {std::pair{-10000.0, 2500.0}, {10000.0, -2500.0}, {-300.0, 300.0}}) {
        swipe.start(kRow, someMessage());
        swipe.update(kRow, -50);
        swipe.end(kRow, vx);
        ASSERT_NE(swipe.springOf(kRow), nullptr);
        EXPECT_EQ(swipe.springOf(kRow)->startVelocity(), start) << vx;
    }
    ASSERT_TRUE(waitUntil([&] { return !swipe.moving(kRow); }, 2s));
    EXPECT_EQ(swipe.offsetOf(kRow), 0);

    // A pull during the spring-back from past the threshold goes on from 70; from below it, from
    // where the row is.
    swipe.start(kRow, someMessage());
    swipe.update(kRow, -400);
    swipe.end(kRow, 0);
    EXPECT_GT(swipe.offsetOf(kRow), 90);
    swipe.start(kRow, someMessage());
    EXPECT_EQ(swipe.distanceOf(kRow), 70);
    swipe.update(kRow, 0);
    EXPECT_EQ(swipe.offsetOf(kRow), 70);
    swipe.end(kRow, 0);
    ASSERT_TRUE(waitUntil([&] { return swipe.offsetOf(kRow) < 40; }, 2s));
    const double at = swipe.offsetOf(kRow);
    swipe.start(kRow, someMessage());
    EXPECT_NEAR(swipe.distanceOf(kRow), at, 3);
    EXPECT_LT(swipe.distanceOf(kRow), 40);
    swipe.cancel(kRow);
}

namespace {

// Chat 3 with Ann (user 103): twelve messages, the user's own every third.
class SwipeTouch : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee")};
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(ridgeWalkHistory()));
        finger.reset(QTest::createTouchDevice());
    }
    void showChat()
    {
        pushChat(3);
        ASSERT_TRUE(waitUntil([&] {
            return screen->loaded() && !stack->isTransitioning() && screen->list().rows().rowOfSeq(10) >= 0;
        }, 5s));
        waitUntil([] { return false; }, 300ms);
    }
    QWidget *viewport() const { return screen->list().viewport(); }
    // A point of the row of `seq` near its right edge, with room to pull to the left.
    QPoint rowPoint(qint64 seq) const
    {
        const QRect row = screen->list().visualRect(screen->list().rows().rowOfSeq(seq));
        return QPoint(viewport()->width() - 20, row.center().y());
    }
    QString rowKey(qint64 seq) const { return "m:" + messageKey(*store().room(3)->findBySeq(seq)); }
    SwipeToReply &swipe() const { return screen->touch().swipe(); }
    // Down at `from`, moved by `by` in ten steps, and (unless `hold`) let go.
    void drag(QPoint from, QPoint by, bool hold = false)
    {
        QTest::touchEvent(viewport(), finger.get()).press(0, from);
        for (int step = 1; step <= 10; ++step)
            QTest::touchEvent(viewport(), finger.get()).move(0, from + by * step / 10);
        if (!hold)
            QTest::touchEvent(viewport(), finger.get()).release(0, from + by);
    }
    std::optional<qint64> replyingTo() const
    {
        const MessagePtr target = screen->sending().replyTo();
        return target ? target->seq : std::nullopt;
    }

    HapticsScope haptics;
    std::unique_ptr<QPointingDevice> finger;
};

} // namespace

TEST_F(SwipeTouch, ALeftwardPullRepliesAndOtherDragsOrTheMouseDoNot)
{
    showChat();
    // 69 px: the row springs back, no reply and no tick.
    drag(rowPoint(10), QPoint(-69, 0));
    EXPECT_EQ(replyingTo(), std::nullopt);
    EXPECT_EQ(haptics.fake->ticks, 0);
    EXPECT_TRUE(swipe().moving(rowKey(10))) << "springing back";
    ASSERT_TRUE(waitUntil([&] { return !swipe().moving(rowKey(10)); }, 2s));

    // 70 px: one tick as it arms, the reply once the finger lets go.
    drag(rowPoint(10), QPoint(-70, 0), true);
    EXPECT_EQ(haptics.fake->ticks, 1);
    EXPECT_TRUE(swipe().armed(rowKey(10)));
    EXPECT_EQ(replyingTo(), std::nullopt) << "not before the release";
    QTest::touchEvent(viewport(), finger.get()).release(0, rowPoint(10) - QPoint(70, 0));
    EXPECT_EQ(replyingTo(), 10);
    EXPECT_EQ(haptics.fake->ticks, 1);
    screen->sending().cancel();

    // Far past the threshold the row stops short of 104 and the list does not scroll.
    const int scrolled = screen->list().verticalScrollBar()->value();
    drag(rowPoint(9), QPoint(-420, 0), true);
    EXPECT_NEAR(swipe().offsetOf(rowKey(9)), 103.9, 0.1);
    EXPECT_EQ(screen->list().verticalScrollBar()->value(), scrolled);
    QTest::touchEvent(viewport(), finger.get()).release(0, rowPoint(9) - QPoint(420, 0));
    EXPECT_EQ(replyingTo(), 9);
    screen->sending().cancel();
    ASSERT_TRUE(waitUntil([&] { return !swipe().moving(rowKey(9)); }, 2s));

    // Rightward, mostly vertical, or with the mouse: no pull and no reply.
    const int ticks = haptics.fake->ticks;
    drag(rowPoint(8) - QPoint(120, 0), QPoint(90, 0));
    drag(rowPoint(8), QPoint(-60, -90));
    const QPoint from = rowPoint(8);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(viewport(), from - QPoint(12 * step, 0));
    EXPECT_EQ(swipe().offsetOf(rowKey(8)), 0);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, from - QPoint(120, 0));
    EXPECT_EQ(replyingTo(), std::nullopt);
    EXPECT_EQ(haptics.fake->ticks, ticks);
    EXPECT_FALSE(swipe().moving(rowKey(8)));
}

TEST_F(SwipeTouch, ARowThatTakesNoReplyIsNotPulled)
{
    // A chat the user may not write in (a channel without posting rights).
    chats = QJsonArray{shellChat(3, "channel", "Trail News")};
    showChat();
    drag(rowPoint(10), QPoint(-90, 0), true);
    EXPECT_EQ(swipe().offsetOf(rowKey(10)), 0);
    EXPECT_EQ(haptics.fake->ticks, 0);
    QTest::touchEvent(viewport(), finger.get()).release(0, rowPoint(10) - QPoint(90, 0));
    EXPECT_EQ(replyingTo(), std::nullopt);
}

#ifdef QUILLMAR_CHAT_SHOTS_DIR
TEST_F(SwipeTouch, PicturesOfAnArmedRow)
{
    const QString folder = QStringLiteral(QUILLMAR_CHAT_SHOTS_DIR);
    QDir().mkpath(folder);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        if (!screen)
            showChat();
        // Pulled past the threshold (armed) on one row, half way on another.
        drag(rowPoint(11), QPoint(-100, 0), true);
        waitUntil([] { return false; }, 350ms);
        EXPECT_TRUE(stackWindow->grab().toImage().save(folder + "/swipe-armed-" + look + ".png"));
        QTest::touchEvent(viewport(), finger.get()).release(0, rowPoint(11) - QPoint(100, 0));
        screen->sending().cancel();
        ASSERT_TRUE(waitUntil([&] { return !swipe().moving(rowKey(11)); }, 2s));
        drag(rowPoint(10), QPoint(-40, 0), true);
        waitUntil([] { return false; }, 100ms);
        EXPECT_TRUE(stackWindow->grab().toImage().save(folder + "/swipe-half-" + look + ".png"));
        QTest::touchEvent(viewport(), finger.get()).release(0, rowPoint(10) - QPoint(40, 0));
        ASSERT_TRUE(waitUntil([&] { return !swipe().moving(rowKey(10)); }, 2s));
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
#endif
