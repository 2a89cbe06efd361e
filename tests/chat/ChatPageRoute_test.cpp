// The chat page's wait before it slides in: the cache that is already there, one that hangs (220
// ms), a window that draws 40 frames first, and a route popped while it waits.
#include "screens/chat/ChatPageRoute.h"

#include "ui/Navigator.h"

#include "support/RunTask.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using quillmar::test::waitUntil;

namespace {

// A shown window whose navigator holds a root page and, above it, a second page whose entrance the
// wait holds. waitFor comes straight after the push, before the event loop can turn, because it
// returns nullptr for a page already in place.
struct Stack {
    QWidget window;
    ui::Navigator *navigator = nullptr;
    QWidget *page = nullptr;
    ui::Route *route = nullptr;
    ChatPageRoute *wait = nullptr;
    Stack()
    {
        window.resize(400, 600);
        navigator = new ui::Navigator(&window);
        navigator->setGeometry(window.rect());
        navigator->push(new QWidget);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        page = new QWidget;
        navigator->push(page);
        route = navigator->topRoute();
        wait = ChatPageRoute::waitFor(route, page);
    }
};

} // namespace

TEST(ChatPageRoute, TheSlideWaitsForTheCacheAtMost220MsOr40Frames)
{
    {
        Stack cached;
        ASSERT_NE(cached.wait, nullptr);
        EXPECT_TRUE(cached.route->entranceHeld());
        QElapsedTimer clock;
        clock.start();
        cached.wait->arrived();
        ASSERT_TRUE(waitUntil([&] { return cached.wait->released(); }, 1s));
        // 150 ms is well under the 220 ms limit, so passing shows that arrived() ended the wait
        // and not the timeout.
        EXPECT_LT(clock.elapsed(), 150) << "one more frame, not the whole wait";
        EXPECT_TRUE(waitUntil([&] { return cached.route->value() >= 1 && !cached.route->isAnimating(); }, 2s));
        EXPECT_EQ(ChatPageRoute::waitFor(cached.route, cached.page), nullptr) << "a page in place is not held";
    }
    {
        Stack hanging;
        ASSERT_NE(hanging.wait, nullptr);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(waitUntil([&] { return hanging.wait->released(); }, 2s));
        // The lower bound sits 20 ms below the limit to allow for timer rounding; the upper one
        // leaves room for a slow machine.
        EXPECT_GE(clock.elapsed(), 200);
        EXPECT_LT(clock.elapsed(), 700);
        EXPECT_FALSE(hanging.route->entranceHeld());
    }
    {
        Stack busy;
        ASSERT_NE(busy.wait, nullptr);
        QEvent update(QEvent::UpdateRequest);
        // Sends frames 1 to 39. sendEvent delivers each one before it returns, so no timer gets a
        // turn in between and the count alone is tested.
        for (int frame = 1; frame < ChatPageRoute::maxFrames; ++frame)
            QCoreApplication::sendEvent(&busy.window, &update);
        EXPECT_FALSE(busy.wait->ready()) << "39 frames";
        QCoreApplication::sendEvent(&busy.window, &update);
        EXPECT_TRUE(busy.wait->ready()) << "the 40th frame ends the wait";
        EXPECT_TRUE(waitUntil([&] { return busy.wait->released(); }, 1s));
    }
}

TEST(ChatPageRoute, ARoutePoppedWhileItWaitsStaysPopped)
{
    Stack stack;
    ASSERT_NE(stack.wait, nullptr);
    // The wait may be deleted along with its popped route, so it is watched through a QPointer and
    // the last check accepts either end.
    QPointer<ChatPageRoute> wait(stack.wait);
    EXPECT_TRUE(stack.navigator->pop());
    // Outlasts the 220 ms limit, so a late release that brought the page back would show in the
    // depth.
    QTest::qWait(400);
    EXPECT_EQ(stack.navigator->depth(), 1);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !wait || wait->released();
    }, 2s));
}
