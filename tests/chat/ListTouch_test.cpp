// A finger on the message list, driven through a test touchscreen over the fake service: a tap
// waits 220 ms and opens the message menu, two taps react once (and the mouse copies of touches
// do nothing of their own), a long press selects and its drag extends the run with the mouse
// sweep's edge scrolling, a touch on a link opens the link, a touch that lands on a moving list
// only stops it, and a finger that moves scrolls.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/menu/HeldReactions.h"
#include "screens/chat/list/ListTouch.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/MessageMenu.h"
#include "ui/Menu.h"
#include "screens/chat/menu/ReactionStrip.h"
#include "screens/chat/menu/Selection.h"
#include "state/QuickReaction.h"

#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

// Chat 3 with Ann (user 103): forty of her messages, seq 1 to 40; seq 39 holds a link and seq 37
// was forwarded from Bo Park.
class TouchTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        QuickReaction::resetForTesting();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee")};
        for (int seq = 1; seq <= 40; ++seq) {
            QJsonObject message = messageJson(3, seq, 103, seq == 39 ? QStringLiteral("see example.org/page today")
                                                                     : QStringLiteral("line %1").arg(seq), seq);
            if (seq == 37)
                message.insert("forward", QJsonObject{{"name", "Bo Park"}, {"sender_id", 55}});
            history.append(message);
            service.on("PUT", QStringLiteral("/v1/chats/3/messages/%1/reaction").arg(seq),
                       FakeReply::json(QJsonObject{{"reactions", QJsonArray()}}));
        }
        service.on("GET", "/v1/chats/3/messages", [this](const FakeRequest &) { return FakeReply::json(history); });
        finger.reset(QTest::createTouchDevice());
    }
    void TearDown() override
    {
        ChatStackTest::TearDown();
        QuickReaction::resetForTesting();
    }
    void showChat()
    {
        pushChat(3);
        ASSERT_TRUE(waitUntil([&] {
            return screen->loaded() && !stack->isTransitioning() && screen->list().rows().rowOfSeq(38) >= 0;
        }, 5s));
        settle(300ms); // the first scrolls lie well behind
    }
    QWidget *viewport() const { return screen->list().viewport(); }
    QPoint centreOf(qint64 seq) const { return screen->list().bubbleRect(screen->list().rows().rowOfSeq(seq)).center(); }
    QString rowKey(qint64 seq) const { return "m:" + messageKey(*store().room(3)->findBySeq(seq)); }
    void down(QPoint at) { QTest::touchEvent(viewport(), finger.get()).press(0, at); }
    void move(QPoint to) { QTest::touchEvent(viewport(), finger.get()).move(0, to); }
    void up(QPoint at) { QTest::touchEvent(viewport(), finger.get()).release(0, at); }
    void tap(QPoint at)
    {
        down(at);
        up(at);
    }
    MessageMenu *menu() const { return stackWindow->findChild<MessageMenu *>(); }
    void closeMenu()
    {
        ASSERT_TRUE(waitUntil([&] { return menu() && menu()->card()->isVisible(); }, 2s));
        QTest::mouseClick(menu(), Qt::LeftButton, {}, QPoint(470, 750));
        ASSERT_TRUE(waitUntil([&] { return menu() == nullptr; }, 2s));
    }
    QList<qint64> picked() const
    {
        QList<qint64> out;
        for (const MessagePtr &m : screen->selection().picked())
            out.append(*m->seq);
        return out;
    }
    qsizetype reactionsSent(qint64 seq) const
    {
        return service.requestsTo(QStringLiteral("/v1/chats/3/messages/%1/reaction").arg(seq)).size();
    }

    QJsonArray history;
    std::unique_ptr<QPointingDevice> finger;
};

} // namespace

TEST_F(TouchTest, ATapWaitsForASecondThenOpensTheMenuAndTwoTapsReactOnce)
{
    showChat();
    // The finger down dims the bubble; a single tap opens the menu only after 220 ms, and the
    // bubble comes back as it opens.
    down(centreOf(38));
    EXPECT_EQ(screen->list().pressedKey(), rowKey(38));
    up(centreOf(38));
    QTest::qWait(60);
    EXPECT_EQ(menu(), nullptr) << "still waiting for a second tap";
    ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }, 2s));
    EXPECT_TRUE(screen->list().pressedKey().isEmpty());
    // A finger on the menu's "Reply" makes the message the reply target.
    ASSERT_TRUE(waitUntil([&] { return menu()->card()->isVisible(); }, 2s));
    settle(300ms);
    const QRect replyRow = menu()->rowRect("reply");
    ASSERT_FALSE(replyRow.isEmpty());
    QWidget *card = menu()->card();
    const QPoint reply = card->mapFrom(menu(), replyRow.center());
    QTest::touchEvent(card, finger.get()).press(0, reply);
    QTest::touchEvent(card, finger.get()).release(0, reply);
    ASSERT_TRUE(waitUntil([&] { return screen->sending().replyTo() != nullptr; }, 3s));
    EXPECT_EQ(screen->sending().replyTo()->seq, 38);
    ASSERT_TRUE(waitUntil([&] { return menu() == nullptr; }, 2s));

    // Two taps on one message: the quick reaction, once, and no menu.
    tap(centreOf(37));
    QTest::qWait(40);
    tap(centreOf(37));
    ASSERT_TRUE(waitUntil([&] { return reactionsSent(37) == 1; }, 3s));
    settle(500ms);
    EXPECT_EQ(reactionsSent(37), 1) << "the taps are no double click as well";
    EXPECT_EQ(menu(), nullptr);
    EXPECT_TRUE(screen->list().pressedKey().isEmpty());

    // Mouse events the system or Qt made from touches do nothing here: no double click, no
    // selection, no sweep.
    for (Qt::MouseEventSource source : {Qt::MouseEventSynthesizedBySystem, Qt::MouseEventSynthesizedByQt}) {
        const QPointF at = centreOf(36);
        auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
            QMouseEvent event(type, pos, viewport()->mapTo(viewport()->window(), pos), viewport()->mapToGlobal(pos),
                              Qt::LeftButton, buttons, mods, source);
            QCoreApplication::sendEvent(viewport(), &event);
        };
        for (int click = 0; click < 2; ++click) {
            send(QEvent::MouseButtonPress, at, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::ControlModifier);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::ControlModifier);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseMove, at + QPointF(0, -60), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at + QPointF(0, -60), Qt::NoButton);
        settle(450ms);
        EXPECT_EQ(reactionsSent(36), 0) << source;
        EXPECT_FALSE(screen->selection().selecting()) << source;
        EXPECT_EQ(menu(), nullptr) << source;
    }
}

TEST_F(TouchTest, ALongPressSelectsAndItsDragExtendsTheRunScrollingAtTheEdges)
{
    showChat();
    MessageSelection &selection = screen->selection();
    QScrollBar *bar = screen->list().verticalScrollBar();
    const int before = bar->value();

    // Held 500 ms: the message is selected and the bubble no longer dims.
    const QPoint start = centreOf(38);
    down(start);
    QTest::qWait(200);
    EXPECT_FALSE(selection.selecting()) << "not yet a long press";
    ASSERT_TRUE(waitUntil([&] { return selection.selecting(); }, 2s));
    EXPECT_EQ(picked(), (QList<qint64>{38}));
    EXPECT_TRUE(screen->list().pressedKey().isEmpty());
    // Moved up, the run grows; the list does not follow the finger; back down, the run shrinks.
    const QPoint to36 = centreOf(36), to37 = centreOf(37);
    for (int step = 1; step <= 4; ++step)
        move(start + (to36 - start) * step / 4);
    EXPECT_EQ(picked(), (QList<qint64>{36, 37, 38}));
    EXPECT_EQ(bar->value(), before) << "the finger selects, it does not scroll";
    move(to37);
    EXPECT_EQ(picked(), (QList<qint64>{37, 38}));

    // Within 70 px of the top the list scrolls towards older messages and the run follows.
    move(QPoint(start.x(), 20));
    EXPECT_TRUE(selection.edgeScrolling());
    settle(400ms);
    EXPECT_LT(bar->value(), before - 14 * 8);
    EXPECT_GT(picked().size(), 4);
    EXPECT_EQ(picked().last(), 38);
    move(QPoint(start.x(), viewport()->height() / 2));
    EXPECT_FALSE(selection.edgeScrolling());
    up(QPoint(start.x(), viewport()->height() / 2));
    EXPECT_FALSE(selection.dragging());
    EXPECT_TRUE(selection.selecting()) << "lifting the finger keeps the run";

    // While selecting a tap toggles the message under it, and opens no menu.
    selection.clear();
    screen->list().scrollToBottom();
    settle(300ms);
    down(centreOf(38));
    ASSERT_TRUE(waitUntil([&] { return selection.selecting(); }, 2s));
    up(centreOf(38));
    // (The one picked message's reactions over the list take their own touches.)
    ASSERT_NE(screen->heldReactions().pill(), nullptr);
    EXPECT_EQ(screen->heldReactions().pill()->parentWidget(), viewport());
    auto *strip = qobject_cast<ReactionStrip *>(screen->heldReactions().pill()->row());
    ASSERT_NE(strip, nullptr);
    QTest::touchEvent(strip, finger.get()).press(0, strip->cellRect(0).center());
    QTest::touchEvent(strip, finger.get()).release(0, strip->cellRect(0).center());
    ASSERT_TRUE(waitUntil([&] { return reactionsSent(38) == 1; }, 3s));
    EXPECT_FALSE(selection.selecting()) << "a pick ends the selection";
    down(centreOf(38));
    ASSERT_TRUE(waitUntil([&] { return selection.selecting(); }, 2s));
    up(centreOf(38));
    tap(centreOf(35));
    EXPECT_EQ(picked(), (QList<qint64>{35, 38}));
    tap(centreOf(35));
    EXPECT_EQ(picked(), (QList<qint64>{38}));
    // A long press on a selected message deselects it alone and the finger then selects nothing.
    down(centreOf(38));
    ASSERT_TRUE(waitUntil([&] { return !selection.selecting(); }, 2s));
    move(centreOf(36));
    up(centreOf(36));
    EXPECT_FALSE(selection.selecting());
    settle(400ms);
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(TouchTest, ATouchOnALinkOpensTheLinkAndNotTheMenu)
{
    showChat();
    QSignalSpy links(&screen->list(), &MessageListView::linkTapped);
    const int row = screen->list().rows().rowOfSeq(39);
    QPointF textAt;
    const text::MessageText *text = screen->list().textOf(row, &textAt);
    ASSERT_NE(text, nullptr);
    std::optional<QPoint> spot;
    const QPoint origin = screen->list().rowRect(row).topLeft() + textAt.toPoint();
    for (int y = 2; !spot && y < text->height(); y += 4)
        for (int x = 1; !spot && x < text->naturalWidth(); x += 2)
            if (screen->list().tapAt(origin + QPoint(x, y)).kind == text::TextTap::Kind::link)
                spot = origin + QPoint(x, y);
    ASSERT_TRUE(spot);
    tap(*spot);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0][0].toString(), "https://example.org/page");
    settle(400ms);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_TRUE(screen->list().pressedKey().isEmpty());
}

TEST_F(TouchTest, ATouchOnAForwardLineOpensItsSourceAndNotTheMenu)
{
    showChat();
    QSignalSpy forwards(&screen->list(), &MessageListView::forwardTapped);
    const QRect line = screen->list().forwardRect(screen->list().rows().rowOfSeq(37));
    ASSERT_FALSE(line.isEmpty());
    tap(line.center());
    ASSERT_EQ(forwards.size(), 1);
    EXPECT_EQ(forwards[0][0].value<MessagePtr>()->seq, 37);
    settle(400ms);
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(TouchTest, AFingerThatMovesScrollsAndOneLandingOnAMovingListOnlyStopsIt)
{
    showChat();
    MessageSelection &selection = screen->selection();
    QScrollBar *bar = screen->list().verticalScrollBar();
    // A flick: the list follows the finger and goes on; no tap, no hold, no highlight left.
    const int before = bar->value();
    QPoint at = centreOf(30);
    down(at);
    for (int step = 0; step < 10; ++step) {
        at += QPoint(0, 25);
        QTest::qWait(8);
        move(at);
    }
    EXPECT_TRUE(screen->list().pressedKey().isEmpty());
    up(at);
    EXPECT_NE(bar->value(), before);
    ASSERT_EQ(QScroller::scroller(viewport())->state(), QScroller::Scrolling);
    // A tap on the moving list stops it and is nothing more.
    tap(centreOf(38));
    EXPECT_TRUE(screen->touch().tapStopsScroll());
    EXPECT_NE(QScroller::scroller(viewport())->state(), QScroller::Scrolling);
    settle(500ms);
    EXPECT_EQ(menu(), nullptr);
    EXPECT_FALSE(selection.selecting());

    // Within 120 ms of a scroll a finger neither dims a row nor starts a hold; later it does.
    screen->list().scrollToBottom();
    settle(300ms);
    screen->list().scrollByPixels(-30);
    down(centreOf(38));
    EXPECT_TRUE(screen->list().pressedKey().isEmpty());
    QTest::qWait(700);
    up(centreOf(38));
    settle(400ms);
    EXPECT_FALSE(selection.selecting());
    EXPECT_EQ(menu(), nullptr);
    tap(centreOf(38));
    EXPECT_FALSE(screen->touch().tapStopsScroll());
    ASSERT_TRUE(waitUntil([&] { return menu() != nullptr; }, 2s)) << "150 ms after the scroll a tap is a tap";
    closeMenu();
}

TEST_F(TouchTest, ATapOnADeletedOrServiceMessageDimsNothingAndOpensNothing)
{
    QJsonObject deleted = messageJson(3, 41, 103, "gone", 41);
    deleted.insert("deleted", true);
    QJsonObject service = messageJson(3, 42, 103, R"({"action":"joined"})", 42);
    service.insert("kind", "service");
    history.append(deleted);
    history.append(service);
    showChat();
    for (qint64 seq : {41, 42}) {
        const int row = screen->list().rows().rowOfSeq(seq);
        ASSERT_GE(row, 0) << seq;
        const QPoint at = screen->list().visualRect(row).center();
        down(at);
        EXPECT_TRUE(screen->list().pressedKey().isEmpty()) << seq;
        up(at);
        settle(400ms);
        EXPECT_EQ(menu(), nullptr) << seq;
        EXPECT_FALSE(screen->selection().selecting()) << seq;
    }
}

// The list takes the finger, yet a sideways swipe that begins on it still takes the page back.
TEST_F(TouchTest, ASidewaysSwipeOnTheListStillGoesBack)
{
    showChat();
    ASSERT_EQ(stack->depth(), 2);
    QPoint at(20, centreOf(38).y());
    down(at);
    for (int step = 0; step < 10; ++step) {
        at += QPoint(32, 0);
        move(at);
    }
    EXPECT_TRUE(stack->userGestureInProgress());
    EXPECT_TRUE(screen->list().pressedKey().isEmpty()) << "the swipe cancelled the press";
    up(at);
    EXPECT_TRUE(waitUntil([&] { return stack->depth() == 1 && !stack->isTransitioning(); }, 3s));
}
