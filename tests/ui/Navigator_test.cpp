// The navigator: the stack operations, results handed back to the pusher, observers, the first
// page that refuses to go, popup barriers, nested navigators and where Escape goes, the back swipe
// and the numbers of the glide transition.
#include "ui/GlideTransition.h"
#include "ui/Navigator.h"
#include "ui/NavigatorObserver.h"
#include "ui/ScreenSize.h"

#include "support/FakeMotion.h"
#include "support/RunTask.h"

#include <QLineEdit>
#include <QPointingDevice>
#include <QTest>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

// Both page types carry Q_OBJECT inside a .cpp file, so the moc output has to be included at the
// end of this file for them to link.
class TextPage : public QWidget {
    Q_OBJECT
public:
    explicit TextPage(QString label) : label(std::move(label))
    {
        // Qt fills the page with its palette background before painting, so whatever lies beneath
        // does not show through.
        setAutoFillBackground(true);
        // The field is a child of the page, so it is deleted with it. Tests use it as the place
        // where focus sits and where key presses start.
        field = new QLineEdit(this);
    }
    QString label;
    QLineEdit *field;
};

// qobject_cast needs a meta object of its own for this type. The recorder below uses that cast to
// tell these pages from the others.
class OtherPage : public QWidget {
    Q_OBJECT
};

// Waits up to three seconds for the running transition to end. Callers wrap it in ASSERT_TRUE, so
// a transition that hangs ends the test there instead of letting later checks read a half-finished
// state.
bool settle(Navigator &navigator)
{
    return test::waitUntil([&] { return !navigator.isTransitioning(); }, std::chrono::seconds(3));
}

// Records everything an outer widget receives as a key press.
class KeySink : public QWidget {
public:
    QList<int> keys;

protected:
    // A key that the focused widget and its parents leave unhandled climbs to this root, which
    // records it. The base class is not called, so the event stays accepted and goes no further.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

// The root must be declared before the navigator, because the navigator's initialiser takes its
// address. The navigator is a child of the root and is destroyed by it.
struct Window {
    KeySink root;
    Navigator *navigator = new Navigator(&root);
    Window()
    {
        root.resize(400, 600);
        // The navigator fills the root, so root coordinates are navigator coordinates. The 400 px
        // width is also the base of the swipe fractions further down.
        navigator->setGeometry(0, 0, 400, 600);
        root.show();
        // Qt gives keyboard focus only within the active window, so the hasFocus() checks depend
        // on this activation.
        root.activateWindow();
        QApplication::setActiveWindow(&root);
    }
};

} // namespace

TEST(Navigator, PushAndPopHandResultsToThePusher)
{
    Window window;
    Navigator &nav = *window.navigator;
    nav.push(new TextPage("home"), {.name = "home"});
    ASSERT_EQ(nav.depth(), 1);
    EXPECT_FALSE(nav.isTransitioning()) << "the first page comes in without animation";

    // The returned handle outlives the push. Its task yields an optional: a value when the route
    // was popped with one, empty otherwise.
    RouteResult withValue = nav.push(new TextPage("details"), {.name = "details"});
    EXPECT_TRUE(nav.isTransitioning());
    ASSERT_TRUE(settle(nav));
    EXPECT_EQ(nav.topRoute()->name(), "details");
    EXPECT_TRUE(nav.pop(QVariant(42)));
    EXPECT_EQ(nav.depth(), 1) << "the popped route leaves the stack at once";
    // There is no settle before this, so the result is read without first waiting for the leaving
    // animation to end.
    const auto value = test::run(withValue.task());
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->toInt(), 42);

    // This page is popped while its entrance may still be running. The pusher gets an empty
    // optional, which differs from an optional holding an empty QVariant.
    RouteResult withoutValue = nav.push(new TextPage("x"));
    nav.pop();
    EXPECT_FALSE(test::run(withoutValue.task()).has_value());

    // A route under the top that is removed hands back nothing and goes without animation.
    nav.push(new TextPage("a"), {.name = "a"});
    // The handle can also be taken from the route after the push; here it belongs to "a", which is
    // the top at this moment.
    RouteResult removed = nav.routes().back()->result();
    nav.push(new TextPage("b"), {.name = "b"});
    ASSERT_TRUE(settle(nav));
    // The stack is home, a, b, so index 1 is the covered page "a". Removing it leaves two routes,
    // and the top does not move.
    nav.removeRoute(nav.routes().at(1));
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_FALSE(nav.isTransitioning());
    EXPECT_FALSE(test::run(removed.task()).has_value());

    // Pages popped or removed are deleted.
    QPointer<QWidget> page = nav.topRoute()->page();
    // The QPointer turns null when the page is destroyed. That may come after the transition has
    // ended, so the check waits for it instead of testing once.
    nav.pop();
    ASSERT_TRUE(settle(nav));
    EXPECT_TRUE(test::waitUntil([&] { return page.isNull(); }));
}

TEST(Navigator, ReplaceAndPopUntil)
{
    Window window;
    Navigator &nav = *window.navigator;
    nav.push(new TextPage("home"), {.name = "home"});
    RouteResult first = nav.push(new TextPage("one"), {.name = "one"});
    ASSERT_TRUE(settle(nav));

    // The third argument goes to whoever pushed the replaced route, here the holder of "first".
    // The new page takes that route's place, so the depth stays 2.
    nav.pushReplacement(new TextPage("two"), {.name = "two"}, QVariant("replaced"));
    ASSERT_TRUE(settle(nav));
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(nav.topRoute()->name(), "two");
    EXPECT_EQ(test::run(first.task())->toString(), "replaced");

    // Replacing works below the top as well: "two" stays in front, and the new bottom route takes
    // over the role of first page.
    nav.replace(nav.routes().front(), new TextPage("newhome"), {.name = "newhome"});
    EXPECT_EQ(nav.routes().front()->name(), "newhome");
    EXPECT_TRUE(nav.routes().front()->isFirst());

    nav.push(new TextPage("three"), {.name = "three"});
    nav.push(new TextPage("four"), {.name = "four"});
    ASSERT_TRUE(settle(nav));
    // The predicate is tried from the top down and the matching route stays. From newhome, two,
    // three, four this pops four and three and leaves "two" on top.
    nav.popUntil([](Route *route) { return route->name() == "two"; });
    EXPECT_EQ(nav.topRoute()->name(), "two");
    ASSERT_TRUE(settle(nav));

    // Popping until a route that is not there stops at the first one.
    nav.popUntil([](Route *) { return false; });
    ASSERT_TRUE(settle(nav));
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(nav.topRoute()->name(), "newhome");
}

TEST(Navigator, FirstPageRefusesToBePopped)
{
    Window window;
    Navigator &nav = *window.navigator;
    // Escape is bound here on purpose, to show that being the first page outweighs the binding.
    RouteResult home = nav.push(new TextPage("home"), {.popOnEscape = true});
    EXPECT_FALSE(nav.canPop());
    // Both ways of popping are tried, through the navigator and through the route. Neither may
    // shorten the stack or complete the result, which isDone() checks.
    EXPECT_FALSE(nav.pop(QVariant(1)));
    nav.topRoute()->pop();
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_FALSE(home.isDone());

    // Escape on the first page is not taken: it reaches the window.
    auto *page = static_cast<TextPage *>(nav.topRoute()->page());
    page->field->setFocus();
    QTest::keyClick(page->field, Qt::Key_Escape);
    EXPECT_EQ(nav.depth(), 1);
    // Exactly one entry means that the key arrived once, neither swallowed on the way nor
    // delivered twice.
    EXPECT_EQ(window.root.keys, QList<int>{Qt::Key_Escape});
}

// Logs each notification as one line of text, so a test can compare the whole sequence at once.
// With the flag set it also changes the stack from inside a notification.
class Recorder : public NavigatorObserver {
public:
    QStringList events;
    bool dropEarlierOthers = false;
    void didPush(Navigator &navigator, Route *route, Route *previous) override
    {
        const bool typed = qobject_cast<OtherPage *>(route->page()) != nullptr;
        // The line is written before removeRoute() is called. That call reports back through
        // didRemove(), so the log reads "push o2 (other)" first and "remove o1" after it.
        events << QString("push %1%2").arg(route->name(), typed ? " (other)" : "");
        // Only one OtherPage at a time: an earlier one is taken away without animation.
        if (dropEarlierOthers && typed && previous && qobject_cast<OtherPage *>(previous->page()))
            navigator.removeRoute(previous);
    }
    void didReplace(Navigator &, Route *route, Route *old) override
    {
        events << QString("replace %1 by %2").arg(old->name(), route->name());
    }
    void didPop(Navigator &, Route *route, Route *) override { events << "pop " + route->name(); }
    void didRemove(Navigator &, Route *route) override { events << "remove " + route->name(); }
};

TEST(Navigator, ObserversSeeEveryChangeAndCanRemovePages)
{
    Window window;
    Navigator &nav = *window.navigator;
    Recorder recorder;
    recorder.dropEarlierOthers = true;
    nav.addObserver(&recorder);
    nav.push(new TextPage("home"), {.name = "home"});
    nav.push(new OtherPage, {.name = "o1"});
    ASSERT_TRUE(settle(nav));
    nav.push(new OtherPage, {.name = "o2"});
    // When o2 arrives the stack is home, o1, o2, and previous is o1. Its removal leaves home and
    // o2. When o1 was pushed, previous was a TextPage, so nothing was dropped.
    EXPECT_EQ(nav.depth(), 2) << "the observer took the first OtherPage away";
    ASSERT_TRUE(settle(nav));
    nav.pushReplacement(new TextPage("t"), {.name = "t"});
    ASSERT_TRUE(settle(nav));
    nav.pop();
    nav.removeObserver(&recorder);
    nav.push(new TextPage("unseen"), {.name = "unseen"});
    // A replacement shows up as a single "replace" with no push or remove beside it. The last push
    // is missing because the recorder had been taken off by then.
    EXPECT_EQ(recorder.events, (QStringList{"push home", "push o1 (other)", "push o2 (other)", "remove o1",
                                            "replace o2 by t", "pop t"}));
}

TEST(Navigator, PopupBarrierDimsClosesOnClickAndHasItsOwnTiming)
{
    Window window;
    Navigator &nav = *window.navigator;
    // A plain white page makes the blended colour under the barrier predictable in the pixel check
    // below.
    auto *home = new QWidget;
    home->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    home->setPalette(palette);
    nav.push(home);

    auto *content = new QWidget;
    content->setMinimumSize(100, 80);
    QElapsedTimer clock;
    clock.start();
    RouteResult result = nav.pushPopup(content, {.barrierColor = QColor(255, 0, 0), .barrierOpacity = 0.5,
                                                 .barrierLabel = "Dismiss menu",
                                                 .duration = std::chrono::milliseconds(60),
                                                 .reverseDuration = std::chrono::milliseconds(60)});
    ASSERT_TRUE(settle(nav));
    // The clock started before the push, so this covers the set-up as well as the 60 ms entrance.
    // The limit leaves room for a slow machine.
    EXPECT_LT(clock.elapsed(), 300) << "the popup keeps its own, shorter timing";
    EXPECT_EQ(content->geometry().center(), nav.rect().center());
    QWidget *barrier = nullptr;
    // The barrier is found through its accessible name, so this also checks that barrierLabel ends
    // up there.
    for (auto *child : nav.findChildren<QWidget *>())
        if (child->accessibleName() == "Dismiss menu")
            barrier = child;
    ASSERT_NE(barrier, nullptr);
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_TRUE(home->isVisible()) << "the page under a popup stays drawn";

    // The point (5, 5) lies far outside the small centred content, so the pixel shows barrier over
    // page. Red at 0.5 over white keeps red at 255 and halves green: 255 x 0.5 is about 128.
    const QColor corner = nav.grab().toImage().pixelColor(5, 5);
    EXPECT_NEAR(corner.red(), 255, 2);
    EXPECT_NEAR(corner.green(), 128, 3) << "white under red at half opacity";

    // The click lands in the corner, away from the content. Closing this way hands the pusher an
    // empty result.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(test::run(result.task()).has_value());
    ASSERT_TRUE(settle(nav));
    EXPECT_EQ(nav.depth(), 1);

    // A barrier that is not dismissible ignores clicks; the popup's own pop still closes it.
    RouteResult kept = nav.pushPopup(new QWidget, {.barrierLabel = "Busy", .barrierDismissible = false,
                                                   .duration = std::chrono::milliseconds(1)});
    ASSERT_TRUE(settle(nav));
    // The visibility test keeps the click to the barrier that is on screen.
    for (auto *child : nav.findChildren<QWidget *>())
        if (child->accessibleName() == "Busy" && child->isVisible())
            QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(nav.depth(), 2);
    nav.topRoute()->pop(QVariant("done"));
    EXPECT_EQ(test::run(kept.task())->toString(), "done");
}

TEST(Navigator, EscapePopsOnlyWhereBoundAndOtherwisePassesOn)
{
    Window window;
    Navigator &outer = *window.navigator;
    outer.push(new TextPage("outer home"));
    auto *pane = new QWidget;
    // The inner navigator is a child of the pane, and the pane is itself a page of the outer one.
    // This nesting is the path along which an unhandled Escape travels.
    auto *inner = new Navigator(pane);
    inner->setGeometry(0, 0, 400, 600);
    outer.push(pane, {.name = "pane", .popOnEscape = true});
    ASSERT_TRUE(settle(outer));
    // of() starts with the widget itself, so a navigator is its own nearest one, while rootOf()
    // goes on to the outermost.
    EXPECT_EQ(Navigator::of(inner), inner);
    EXPECT_EQ(Navigator::rootOf(inner), &outer);

    inner->push(new TextPage("inner home"));
    auto *bound = new TextPage("bound");
    inner->push(bound, {.name = "bound", .popOnEscape = true});
    auto *unbound = new TextPage("unbound");
    inner->push(unbound, {.name = "unbound"});
    ASSERT_TRUE(settle(*inner));
    EXPECT_EQ(Navigator::of(unbound->field), inner);

    // The inner top does not bind Escape: it goes to the outer navigator, whose top does.
    unbound->field->setFocus();
    QTest::keyClick(unbound->field, Qt::Key_Escape);
    // The inner stack holds "bound" right under the top, yet stays at 3: only the top route's
    // binding counts. The outer navigator pops the pane instead, so nothing reaches the window.
    EXPECT_EQ(inner->depth(), 3);
    EXPECT_EQ(outer.depth(), 1);
    EXPECT_TRUE(window.root.keys.isEmpty());
    // The pane and the inner navigator go away with the popped route, so they must not be used
    // after this point. The next part builds new ones.
    ASSERT_TRUE(settle(outer));

    // Now a fresh nest whose inner top binds Escape: only the inner one pops.
    auto *pane2 = new QWidget;
    auto *inner2 = new Navigator(pane2);
    inner2->setGeometry(0, 0, 400, 600);
    outer.push(pane2, {.popOnEscape = false});
    inner2->push(new TextPage("a"));
    auto *top = new TextPage("b");
    inner2->push(top, {.popOnEscape = true});
    ASSERT_TRUE(settle(outer));
    ASSERT_TRUE(settle(*inner2));
    top->field->setFocus();
    QTest::keyClick(top->field, Qt::Key_Escape);
    EXPECT_EQ(inner2->depth(), 1);
    EXPECT_EQ(outer.depth(), 2);
    ASSERT_TRUE(settle(*inner2));

    // Neither binds it: the key reaches the window untouched.
    auto *rest = static_cast<TextPage *>(inner2->topRoute()->page());
    rest->field->setFocus();
    QTest::keyClick(rest->field, Qt::Key_Escape);
    // One entry in all: the two earlier Escapes were used up by the navigators that popped. Here
    // "a" is a first page and pane2 does not bind the key, so it passes both.
    EXPECT_EQ(window.root.keys, QList<int>{Qt::Key_Escape});
}

TEST(Navigator, KeyboardFocusFollowsTheTopRouteAndStaysInAPopup)
{
    Window window;
    Navigator &nav = *window.navigator;
    auto *home = new TextPage("home");
    nav.push(home);
    // Focus is placed before the popup opens, so that there is a known field to return to once it
    // closes.
    home->field->setFocus();
    auto *popup = new TextPage("popup");
    popup->resize(200, 100);
    nav.pushPopup(popup, {.duration = std::chrono::milliseconds(1)});
    ASSERT_TRUE(settle(nav));
    // Nobody asked for this focus; opening the popup moved it there.
    EXPECT_TRUE(popup->field->hasFocus());
    home->field->setFocus(); // e.g. a stray Tab
    // The attempt to focus the covered page has no lasting effect while the popup is on top.
    EXPECT_TRUE(popup->field->hasFocus());
    nav.pop();
    ASSERT_TRUE(settle(nav));
    EXPECT_TRUE(home->field->hasFocus()) << "focus returns where it was";
}

TEST(Navigator, APageGetsTheFieldItFocusedWhileBeingBuilt)
{
    Window window;
    Navigator &nav = *window.navigator;
    nav.push(new TextPage("home"));
    auto *form = new TextPage("form");
    // The page's own field was created first and so comes first in the focus order. Only the early
    // request can make the second field win.
    auto *second = new QLineEdit(form);
    second->move(0, 40);
    // The form has no parent and is hidden here. Qt remembers such a request, and the navigator
    // has to respect it when it shows the page.
    second->setFocus(); // asked before the page is shown
    nav.push(form);
    ASSERT_TRUE(settle(nav));
    EXPECT_TRUE(second->hasFocus()) << "not the first field";
}

TEST(Navigator, BackSwipeFollowsTheFingerAndGoesBackOnlyWhereAsked)
{
    Window window;
    Navigator &nav = *window.navigator;
    nav.push(new QWidget);
    nav.push(new QWidget, {.name = "swipe", .swipeBack = true});
    ASSERT_TRUE(settle(nav));
    // The caller owns the created device, so the smart pointer frees it at the end of the test.
    std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());

    // Presses at (20, 300) and moves in ten equal steps, without releasing, so callers can look at
    // the state in mid-drag. toX is an absolute position while toY is a distance: drag(100, 0)
    // goes 28, 36 and so on to 100. A pause per step makes the drag slow.
    auto drag = [&](int toX, int toY, int pauseMs = 0) {
        QTest::touchEvent(&window.root, touch.get()).press(0, QPoint(20, 300));
        for (int step = 1; step <= 10; ++step) {
            if (pauseMs)
                QTest::qWait(pauseMs);
            // Each touch sequence is a temporary that sends its event when it is destroyed at the
            // end of the statement, so every step arrives as a separate move. Multiplying before
            // dividing keeps the whole-number steps even.
            QTest::touchEvent(&window.root, touch.get()).move(0, QPoint(20 + (toX - 20) * step / 10, 300 + toY * step / 10));
        }
    };

    drag(100, 0, 40);
    EXPECT_TRUE(nav.userGestureInProgress());
    // The finger moved from 20 to 100, which is 80 of 400 px, so the value falls from 1 to 0.8.
    EXPECT_NEAR(nav.topRoute()->value(), 1 - 80.0 / 400, 0.01) << "the page follows the finger";
    QTest::touchEvent(&window.root, touch.get()).release(0, QPoint(100, 300));
    ASSERT_TRUE(settle(nav));
    EXPECT_EQ(nav.depth(), 2) << "a short slow drag springs back";

    // 310 of 400 px brings the value to about 0.22, well past the middle.
    drag(330, 0);
    QTest::touchEvent(&window.root, touch.get()).release(0, QPoint(330, 300));
    ASSERT_TRUE(settle(nav));
    EXPECT_EQ(nav.depth(), 1) << "past half way it goes back";

    // Leftward or vertical drags, and pages that did not ask for it, never start a back swipe.
    nav.push(new QWidget, {.swipeBack = true});
    ASSERT_TRUE(settle(nav));
    drag(-200, 0);
    EXPECT_FALSE(nav.userGestureInProgress());
    QTest::touchEvent(&window.root, touch.get()).release(0, QPoint(0, 300));
    // Only 5 px to the right but 200 px down, so the motion counts as vertical.
    drag(25, 200);
    EXPECT_FALSE(nav.userGestureInProgress());
    QTest::touchEvent(&window.root, touch.get()).release(0, QPoint(25, 500));
    nav.push(new QWidget, {.swipeBack = false});
    ASSERT_TRUE(settle(nav));
    // The page under the top does allow swiping, but the top one decides, so the depth stays 3.
    drag(330, 0);
    EXPECT_FALSE(nav.userGestureInProgress());
    QTest::touchEvent(&window.root, touch.get()).release(0, QPoint(330, 300));
    EXPECT_EQ(nav.depth(), 3);

    // A mouse drag is not a back swipe.
    nav.pop();
    ASSERT_TRUE(settle(nav));
    QTest::mousePress(&window.root, Qt::LeftButton, {}, QPoint(20, 300));
    QTest::mouseMove(&window.root, QPoint(350, 300));
    QTest::mouseRelease(&window.root, Qt::LeftButton, {}, QPoint(350, 300));
    EXPECT_EQ(nav.depth(), 2);
}

TEST(Navigator, ScreenSizeContextCanBeSetByAHost)
{
    Window window;
    auto *page = new QWidget;
    auto *pane = new Navigator(page);
    pane->setGeometry(0, 0, 300, 600);
    auto *inner = new QWidget;
    window.navigator->push(page);
    pane->push(inner);
    // The pane is only 300 px wide, yet without an override its width plays no part.
    EXPECT_EQ(screenSizeOf(inner), QSize(400, 600)) << "by default the window's size";
    setScreenSizeOverride(pane, QSize(300, 600));
    EXPECT_EQ(screenSizeOf(inner), QSize(300, 600));
    // This page contains the pane and is not inside it, so the lookup from here does not meet the
    // override.
    EXPECT_EQ(screenSizeOf(page), QSize(400, 600)) << "the override holds only inside the host";
    // An empty optional takes the override away again, and the lookup falls back to the window.
    setScreenSizeOverride(pane, std::nullopt);
    EXPECT_EQ(screenSizeOf(inner), QSize(400, 600));
}

TEST(GlideTransition, FramesAtTheEdgesAndUnderTheFinger)
{
    const QSizeF size(400, 800);
    // The inputs are how far the page itself is in, how far a page above covers it, and the finger
    // and dialog flags. A negative y or shade in the expectations means that this number is not
    // checked.
    struct Case {
        const char *what;
        double primary, secondary;
        bool finger, dialog;
        double x, y, shadow, shade;
    };
    // Offsets follow from the 400 x 800 size: half in under the finger is 0.5 x 400 = 200, and
    // fully covered is a quarter of 400 to the left, -100. At 1e-9 the offset differs from 400 by
    // 4e-7, within the tolerance, but the shadow is already 0.28, whereas at exactly 0 it is 0.
    const Case cases[] = {
        {"at rest", 1, 0, false, false, 0, 0, 0, 0},
        {"fully out", 0, 0, false, false, 400, 0, 0, 0},
        {"half way under the finger is linear", 0.5, 0, true, false, 200, 0, 0.21, 0},
        {"shadow at the start of the motion", 1e-9, 0, true, false, 400, 0, 0.28, 0},
        {"covered page sits a quarter to the left", 1, 1, false, false, -100, 0, 0, 0.12},
        {"covered page under the finger moves linearly", 1, 0.5, true, false, -50, 0, 0, -1},
        {"full-screen dialog rises from below, no shadow", 0, 0, false, true, 0, 800, 0, 0},
        {"full-screen dialog half way has no shadow", 0.5, 0, false, true, 0, -1, 0, 0},
    };
    for (const Case &c : cases) {
        const GlideFrame frame = glideFrame(c.primary, c.secondary, c.finger, c.dialog, size);
        EXPECT_NEAR(frame.offset.x(), c.x, 1e-6) << c.what;
        if (c.y >= 0) {
            EXPECT_NEAR(frame.offset.y(), c.y, 1e-6) << c.what;
        }
        EXPECT_NEAR(frame.shadowOpacity, c.shadow, 1e-6) << c.what;
        if (c.shade >= 0) {
            EXPECT_NEAR(frame.shadeOpacity, c.shade, 1e-6) << c.what;
        }
    }
    // Eased (not finger-driven) motion runs ahead of linear at the start.
    EXPECT_LT(glideFrame(0.3, 0, false, false, size).offset.x(), glideFrame(0.3, 0, true, false, size).offset.x());
}

TEST(Navigator, AHeldEntranceWaitsAtZeroUntilReleased)
{
    Window window;
    Navigator &nav = *window.navigator;
    nav.push(new TextPage("home"));
    auto *chat = new TextPage("chat");
    nav.push(chat, {.holdEntrance = true});
    Route *route = nav.topRoute();
    QTest::qWait(400); // longer than the push would take
    EXPECT_TRUE(route->entranceHeld());
    EXPECT_EQ(route->value(), 0.0) << "the page waits off screen";
    // A held route counts as being in transition, so settle() would run into its limit if it were
    // called before the release.
    EXPECT_TRUE(nav.isTransitioning());
    EXPECT_FALSE(route->canSwipeBack());

    route->releaseEntrance();
    EXPECT_FALSE(route->entranceHeld());
    ASSERT_TRUE(settle(nav));
    EXPECT_EQ(route->value(), 1.0);

    // Holding after the push stops the running entrance where it is; a pop while held just leaves.
    nav.push(new TextPage("third"));
    Route *third = nav.topRoute();
    third->holdEntrance();
    // The value is read once and compared exactly after a wait, so even a small further step of
    // the animation would show.
    const double stoppedAt = third->value();
    QTest::qWait(100);
    EXPECT_EQ(third->value(), stoppedAt);
    // The pop does not wait for a release: the held page leaves and the transition ends by itself.
    EXPECT_TRUE(nav.pop());
    ASSERT_TRUE(settle(nav));
    EXPECT_EQ(nav.topRoute(), route);
    third->releaseEntrance(); // a popped route does not come back
}

TEST(Navigator, APageCanRefuseTheUsersPopAndHearsOfEveryAttempt)
{
    Window window;
    Navigator &nav = *window.navigator;
    nav.push(new TextPage("home"));
    nav.push(new TextPage("chat"), {.popOnEscape = true, .swipeBack = true});
    ASSERT_TRUE(settle(nav));
    Route *route = nav.topRoute();
    bool selecting = true;
    QList<bool> heard;
    // The first callback answers whether the route may go, the second is told after each attempt
    // whether it went. Because the second clears the flag, a refused attempt lets the next one
    // through unless the test sets the flag again.
    route->setPopGuard([&] { return !selecting; }, [&](bool popped) {
        heard.append(popped);
        selecting = false; // the attempt clears the selection
    });

    // Asking whether a swipe could start is no attempt: the list of heard results gets no entry
    // from it.
    EXPECT_FALSE(route->canSwipeBack()) << "no swipe while the page refuses";
    EXPECT_FALSE(nav.pop());
    EXPECT_EQ(nav.depth(), 2);
    // The refused pop() above cleared the flag, so it is set again for Escape to be refused too.
    selecting = true;
    QTest::keyClick(nav.topRoute()->page(), Qt::Key_Escape);
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(heard, QList<bool>({false, false}));

    EXPECT_TRUE(route->canSwipeBack());
    QTest::keyClick(nav.topRoute()->page(), Qt::Key_Escape);
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(heard, QList<bool>({false, false, true}));

    // Code that pops the route itself is not asked.
    nav.push(new TextPage("again"));
    ASSERT_TRUE(settle(nav));
    // Navigator::pop() and Escape ask the guard, Route::pop() does not, so this route goes even
    // though its guard refuses.
    nav.topRoute()->setPopGuard([] { return false; });
    nav.topRoute()->pop();
    EXPECT_EQ(nav.depth(), 1);
}

TEST(Navigator, ARoutesOwnSwipeBackRuleDecidesAndTimesTheEnding)
{
    Window window;
    Navigator &nav = *window.navigator;
    nav.push(new TextPage("home"));
    nav.push(new TextPage("chat"));
    ASSERT_TRUE(settle(nav));
    Route *route = nav.topRoute();
    struct Call {
        double value, velocity;
    };
    std::vector<Call> calls;
    bool allowed = true;
    // mayStart is asked before a swipe may begin, and end is called at the release with the
    // route's value and the finger's velocity. It answers whether to pop, how long the ending
    // takes and on which curve.
    route->setSwipeBackRule({.mayStart = [&] { return allowed; },
                             .end = [&](double value, double velocity) {
                                 calls.push_back({value, velocity});
                                 // A fling of at least 1 in either direction decides by its sign,
                                 // anything slower by whether the page is more than half out. The
                                 // time grows with the way left: settling from 0.2 takes 0.8 x 260
                                 // + 60 = 268 ms.
                                 const bool pop = std::abs(velocity) >= 1 ? velocity > 0 : value < 0.5;
                                 const auto ms = pop ? value * 240 + 60 : (1 - value) * 260 + 60;
                                 return SwipeBackEnding{pop, std::chrono::milliseconds(qint64(std::lround(ms))),
                                                        QEasingCurve::OutCubic};
                             }});
    // The page was pushed without swipeBack; setting a rule switches it on.
    EXPECT_TRUE(route->pageOptions().swipeBack);
    allowed = false;
    EXPECT_FALSE(route->canSwipeBack());
    allowed = true;
    ASSERT_TRUE(route->canSwipeBack());

    // A leftward fling settles even when dragged far; the gesture lasts until the page is back.
    ASSERT_TRUE(nav.startUserGesture());
    nav.updateUserGesture(0.8);
    // The 0.8 dragged leaves the value at 0.2, which by position alone would pop. The velocity of
    // -1.5 outweighs that and sends the page back in.
    nav.endUserGesture(-1.5);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].value, 0.2, 1e-9);
    EXPECT_TRUE(nav.userGestureInProgress()) << "the settle runs under the gesture";
    EXPECT_FALSE(route->canSwipeBack());
    ASSERT_TRUE(settle(nav));
    EXPECT_FALSE(nav.userGestureInProgress());
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(route->value(), 1.0);

    // A slow release a little way out pops by position, in the rule's time.
    ASSERT_TRUE(nav.startUserGesture());
    nav.updateUserGesture(0.6);
    QElapsedTimer clock;
    clock.start();
    // The value is 1 - 0.6 = 0.4 and the velocity is below 1, so position decides, and 0.4 < 0.5
    // pops. The stack is shorter at once, while the page still takes its time to leave.
    nav.endUserGesture(0.2);
    EXPECT_EQ(nav.depth(), 1);
    ASSERT_TRUE(settle(nav));
    EXPECT_GE(clock.elapsed(), 150); // 0.4 x 240 + 60 = 156 ms
    EXPECT_FALSE(nav.userGestureInProgress());
}

TEST(Navigator, APopupGrowsFromItsChosenPointAndOnlyFadesUnderReducedMotion)
{
    test::MotionScope scope;
    test::FakeMotion &motion = *scope.fake;
    QWidget content;
    content.resize(100, 60);
    const QRect place(50, 40, 100, 60);
    PopupOptions centred;
    centred.scaleFrom = 0.8;
    PopupOptions corner = centred;
    // The point is given in the content's own coordinates, here (100, 60). With the content placed
    // at (50, 40) it stands for (150, 100).
    corner.scaleAbout = [](QWidget *shown) { return QPointF(shown->width(), shown->height()); };
    struct Row {
        const char *what;
        const PopupOptions *options;
        bool reduced;
        double t;
        QRectF drawn; // where the content's rectangle is drawn
    };
    // The scale runs from 0.8 at t = 0 to 1 at t = 1, so halfway it is 0.9. Centred, the start is
    // 80 x 48 around (100, 70), which puts its left top at (60, 46). From the corner it is 150 -
    // 80 = 70 and 100 - 48 = 52.
    const QList<Row> rows{
        {"centre, start", &centred, false, 0, QRectF(60, 46, 80, 48)},
        {"centre, halfway", &centred, false, 0.5, QRectF(55, 43, 90, 54)},
        {"corner, start: the bottom-right stays put", &corner, false, 0, QRectF(70, 52, 80, 48)},
        {"corner, halfway", &corner, false, 0.5, QRectF(60, 46, 90, 54)},
        {"corner, in", &corner, false, 1, QRectF(place)},
        {"reduced motion: no growth at the start", &corner, true, 0, QRectF(place)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The fake motion setting is switched per row, so each row must set it, including those
        // that want it off.
        motion.on = row.reduced;
        const QRectF drawn = popupScaleTransform(*row.options, place, &content, row.t).mapRect(QRectF(place));
        EXPECT_NEAR(drawn.left(), row.drawn.left(), 1e-9);
        EXPECT_NEAR(drawn.top(), row.drawn.top(), 1e-9);
        EXPECT_NEAR(drawn.width(), row.drawn.width(), 1e-9);
        EXPECT_NEAR(drawn.height(), row.drawn.height(), 1e-9);
    }
}

#include "Navigator_test.moc"
