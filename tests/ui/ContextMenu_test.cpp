// The menu at the pointer: placement, keys, groups and dividers, and the right-click watcher.
#include "ui/Menu.h"

#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "theme/Palettes.h"

#include "support/RunTask.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmar;
using namespace quillmar::ui;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// The id and the label come from one string: item("a") has the id "a" and the label "Entry a". A
// test can therefore compare a menu's answer with the short id alone.
ContextItem item(const QString &id)
{
    return {id, QStringLiteral("folder"), QStringLiteral("Entry ") + id};
}

// A shown window with a navigator and one page on it, so the navigator's depth is 1 until a menu
// opens. The root is declared before the navigator because members are initialised in that order
// and the navigator's initialiser takes its address.
struct Window {
    QWidget root;
    ui::Navigator *navigator = new ui::Navigator(&root);
    QWidget *page = new QWidget; // the view the menus are opened from
    explicit Window(QSize size = {800, 600})
    {
        root.resize(size);
        // The navigator has no layout to size it, so it gets the window's full size at the origin.
        // A point on the page is then the same point in the window, and the tests can use one set
        // of coordinates for both.
        navigator->setGeometry(QRect(QPoint(0, 0), size));
        navigator->push(page);
        root.show();
        root.activateWindow();
        QApplication::setActiveWindow(&root);
        QCoreApplication::processEvents();
    }
    // The menu on top, if the top route is one.
    PopupMenu *menu() const
    {
        // Answers null both when there is no top route and when its page is something other than a
        // PopupMenu. The waits below rely on this and test the pointer before they ask whether it
        // is visible.
        ui::Route *top = navigator->topRoute();
        return top ? qobject_cast<PopupMenu *>(top->page()) : nullptr;
    }
};

} // namespace

TEST(ContextMenu, PlacementAtThePointer)
{
    // The expected corners follow from a gap of 2 to the pointer and a margin of 6. At x = 750 the
    // menu would end at 750 + 2 + 200 = 952, past 800, so it flips to 750 - 2 - 200 = 548. At y =
    // 560 it flips likewise to 560 - 2 - 150 = 408. With the height of 590 neither side has room,
    // since 10 + 2 + 590 is 602, so the top is held at the inset plus the margin, 30 + 6 = 36.
    const struct {
        QPoint click;
        QSize window, menu;
        int inset;
        QPoint at;
    } cases[] = {
        {{100, 100}, {800, 600}, {200, 150}, 0, {102, 102}},  // right of and below
        {{750, 100}, {800, 600}, {200, 150}, 0, {548, 102}},  // 50 from the right edge: to the left
        {{100, 560}, {800, 600}, {200, 150}, 0, {102, 408}},  // near the bottom: above
        {{100, 10}, {800, 600}, {200, 590}, 30, {102, 36}},   // taller than the room: kept below the inset
        {{3, 3}, {150, 100}, {200, 150}, 0, {6, 6}},          // larger than the window: pinned at 6
    };
    for (const auto &c : cases)
        EXPECT_EQ(placeAtMouse(c.click, c.window, c.menu, c.inset), c.at) << c.click.x() << "," << c.click.y();
}

TEST(ContextMenu, EmptyGroupsAndDividers)
{
    // Nothing to show and no header: answered at once, nothing shown.
    Window w;
    // Two groups without entries count as nothing to show, just as no groups would. Readiness is
    // checked before the task is run, because run takes the task over and could itself wait for an
    // answer.
    auto none = showContextMenu(w.page, {{}, {}}, QPoint(10, 10));
    EXPECT_TRUE(none.isReady());
    EXPECT_EQ(run(std::move(none)), std::nullopt);
    EXPECT_EQ(w.menu(), nullptr);

    // An empty group between two others adds no second divider.
    const MenuMetrics &desktop = MenuMetrics::of(MenuStyle::desktop);
    // The groups become one flat list, so the row of the third group has index 1. The menu here is
    // never shown, so it is resized by hand before its rows are measured.
    PopupMenu menu(contextItems({{item("a")}, {}, {item("b")}}), MenuStyle::desktop);
    menu.resize(menu.sizeHint());
    EXPECT_EQ(menu.items().size(), 2);
    // The 9 is what one divider adds between two rows. A second divider for the empty group would
    // make the step larger by another 9, and the total below 96 instead of 87.
    EXPECT_EQ(menu.itemRect(1).top() - menu.itemRect(0).top(), desktop.rowHeight + 9);
    EXPECT_EQ(menu.sizeHint().height(), 5 + 34 + 9 + 34 + 5);
    EXPECT_GE(menu.sizeHint().width(), desktop.minWidth);
    // Two hundred wide letters need far more than the maximum, so the width must equal the limit
    // exactly and not merely stay under it.
    PopupMenu wide(contextItems({{{"x", "folder", QString(200, QLatin1Char('w'))}}}), MenuStyle::desktop);
    EXPECT_EQ(wide.sizeHint().width(), desktop.maxWidth);
}

TEST(ContextMenu, KeysMoveTheHighlightAndPick)
{
    Window w;
    // The call returns while the menu is still open, so the test can send keys and collect the
    // answer from the task at the end. Highlight indices run on across the groups: a is 0, b is 1
    // and c is 2.
    auto task = showContextMenu(w.page, {{item("a"), item("b")}, {item("c")}}, QPoint(100, 100));
    ASSERT_TRUE(waitUntil([&] { return w.menu() && w.menu()->isVisible(); }, 2s));
    PopupMenu *menu = w.menu();
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(102, 102));
    EXPECT_EQ(menu->highlighted(), std::nullopt);
    // Enter with nothing highlighted does not close the menu.
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(task.isReady());
    // From no highlight, Up goes to the last entry, 2. Down then wraps round to 0, and the next
    // Down reaches 1, so Space answers "b".
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(menu->highlighted(), 2);
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->highlighted(), 0);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Space);
    EXPECT_EQ(run(std::move(task)), "b");

    // Escape answers none; so does a click outside on the barrier.
    auto escaped = showContextMenu(w.page, {{item("a")}}, QPoint(100, 100));
    ASSERT_TRUE(waitUntil([&] { return w.menu() && w.menu()->isVisible(); }, 2s));
    QTest::keyClick(w.menu(), Qt::Key_Escape);
    EXPECT_EQ(run(std::move(escaped)), std::nullopt);
    // The answer can arrive before the route has left the navigator. Without this wait, the next
    // wait for a visible menu could be met by the old one.
    ASSERT_TRUE(waitUntil([&] { return w.navigator->depth() == 1; }, 2s));

    auto outside = showContextMenu(w.page, {{item("a")}}, QPoint(100, 100));
    ASSERT_TRUE(waitUntil([&] { return w.menu() && w.menu()->isVisible(); }, 2s));
    QWidget *barrier = nullptr;
    for (auto *child : w.navigator->findChildren<QWidget *>())
        if (child->accessibleName() == "Close menu" && child->isVisible())
            barrier = child;
    ASSERT_NE(barrier, nullptr);
    // The point is chosen in window coordinates, well away from the menu that opens near (102,
    // 102), and is then turned into the barrier's own coordinates, which mouseClick expects.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(700, 500) - barrier->mapTo(&w.root, QPoint(0, 0)));
    EXPECT_EQ(run(std::move(outside)), std::nullopt);

    // A click on a row picks it; hovering highlights it.
    auto clicked = showContextMenu(w.page, {{item("a"), item("b")}}, QPoint(100, 100));
    ASSERT_TRUE(waitUntil([&] { return w.navigator->depth() == 2; }, 2s));
    menu = qobject_cast<PopupMenu *>(w.navigator->topRoute()->page());
    ASSERT_NE(menu, nullptr);
    // The mouse steps wait for the opening transition to end as well, while the key steps above
    // need only a visible menu.
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible() && !w.navigator->isTransitioning(); }, 2s));
    QTest::mouseMove(menu, menu->itemRect(1).center());
    EXPECT_EQ(menu->highlighted(), 1);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(1).center());
    EXPECT_EQ(run(std::move(clicked)), "b");
}

TEST(ContextMenu, ALongMenuScrollsInsideTheWindow)
{
    Window w({400, 300});
    QList<ContextItem> many;
    for (int i = 0; i < 30; ++i)
        many.append(item(QString::number(i)));
    // Thirty entries cannot fit in a window 300 high: at the allowed height of 284 each would get
    // less than 10 pixels, so the menu has to scroll.
    auto task = showContextMenu(w.page, {many}, QPoint(100, 200));
    ASSERT_TRUE(waitUntil([&] { return w.menu() && w.menu()->isVisible(); }, 2s));
    PopupMenu *menu = w.menu();
    EXPECT_LE(menu->height(), 300 - 16);
    EXPECT_GE(menu->y(), 6);
    // Up from nothing goes to the last entry, which scrolls into view.
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(menu->highlighted(), 29);
    // itemRect gives the row's place after scrolling, in the menu's coordinates. Checking both
    // edges shows that the whole row is in view, not just a part of it.
    EXPECT_LE(menu->itemRect(29).bottom(), menu->height());
    EXPECT_GE(menu->itemRect(29).top(), 0);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(run(std::move(task)), "29");
}

TEST(ContextMenu, RightClickWatchesAViewAndLeavesItsEvents)
{
    QWidget window;
    window.resize(300, 300);
    auto *view = new QWidget(&window);
    view->setGeometry(50, 40, 100, 100);
    window.show();
    QList<QPoint> calls;
    new RightClick(view, [&](QPoint at) { calls.append(at); }, false);
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 20));
    // The point is reported in the window's coordinates: the view's corner (50, 40) plus the click
    // at (10, 20) gives (60, 60).
    EXPECT_EQ(calls, QList<QPoint>({QPoint(60, 60)}));
    // A long press does nothing without longPress; with it, it reports where the press began.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(5, 5));
    // The button is held 100 ms past the threshold, so a long press would have been reported
    // before the release.
    QTest::qWait(RightClick::kLongPressMs + 100);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(calls.size(), 1);
    auto *other = new QWidget(&window);
    other->setGeometry(150, 150, 100, 100);
    other->show();
    new RightClick(other, [&](QPoint at) { calls.append(at); }, true);
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(RightClick::kLongPressMs + 100);
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(calls.last(), QPoint(155, 155));
    // Without onMenu, a right click does nothing.
    new RightClick(view, nullptr, true);
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 20));
    // Two calls were recorded so far, the right click and the long press. The third comes from the
    // first watcher on this view; the one with a null callback adds none.
    EXPECT_EQ(calls.size(), 3); // the first watcher still reports
}

TEST(ContextMenu, IsAsWideAsItsLongestLabelInEitherStyle)
{
    const QStringList labels{QStringLiteral("Open"), QStringLiteral("Remove from \u00ABWork\u00BB"),
                             QStringLiteral("Mark as unread"), QStringLiteral("Remove from \u00ABFamily\u00BB")};
    for (const MenuStyle style : {MenuStyle::desktop, MenuStyle::standard}) {
        for (const QString &label : labels) {
            // The first row's label is short, so the width has to come from the second row. A menu
            // sized by its first entry would fail here.
            std::vector<MenuItem> items{{.id = "a", .label = "Pin", .icon = "push_pin"},
                                        {.id = "b", .label = label, .icon = "folder_off"}};
            PopupMenu menu(items, style);
            menu.resize(menu.sizeHint());
            const QRectF box = menu.labelRect(1);
            // The label must be laid out in the same text style that the menu uses for it, or the
            // check would measure another font. The desktop style has a fixed one, while the
            // standard style takes it from the menu's look.
            const theme::TextStyle text = style == MenuStyle::desktop ? theme::DesktopType::menuLabel()
                                                                      : ui::lookOf(&menu).popupMenu.text;
            EXPECT_FALSE(layText(text, label, box.width(), 1)->isElided()) << label.toStdString();
            // A label rectangle running past the menu's edge would pass the elision check and
            // still be cut off, so its right side is checked too.
            EXPECT_LE(box.right(), menu.width());
        }
    }
}

// The one card painter: every menu card's frame, the popup's and the slash suggestions'.
TEST(MenuCard, FramePaintsItsShapeShadowAndHairline)
{
    const QColor fill(0x20, 0x40, 0x60);
    const QColor shadow(0, 0, 0, 24);
    const QColor hairline(Qt::red);
    // Each frame is probed at three pixels of a 100 × 60 image. An invalid QColor as the expected
    // value means that the pixel must be fully transparent.
    struct Case {
        const char *name;
        MenuCardFrame frame;
        QPoint topLeft, bottomLeft, topMiddle; // what each of these shows
        QColor topLeftIs, bottomLeftIs, topMiddleIs;
    };
    const Case cases[] = {
        {"rounded all round", {.radius = 16, .fill = fill}, {0, 0}, {0, 59}, {50, 0}, QColor(), QColor(), fill},
        {"rounded at the top, shadow above", {.radius = 18, .topCornersOnly = true, .fill = fill, .topShadow = shadow},
         {0, 0}, {0, 59}, {50, 0}, QColor(), fill, shadow},
        {"hairline", {.radius = 16, .hairlineInset = true, .fill = fill, .outline = hairline}, {0, 0}, {0, 59}, {50, 0},
         QColor(), QColor(), hairline},
    };
    for (const Case &c : cases) {
        QImage image(100, 60, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainterPath shape;
        {
            // The painter lives in its own block so that painting has ended before the pixels are
            // read. The shape is declared outside it because the checks below need it.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            shape = paintMenuCard(painter, QRectF(0, 0, 100, 60), c.frame);
        }
        const auto near = [&](QPoint at, QColor want) {
            const QColor got = image.pixelColor(at);
            if (!want.isValid())
                return got.alpha() == 0;
            // Edge pixels are blended by antialiasing, so each channel may differ by 40. The
            // centre pixel has no edge near it and must match the fill exactly.
            return std::abs(got.red() - want.red()) <= 40 && std::abs(got.green() - want.green()) <= 40
                && std::abs(got.blue() - want.blue()) <= 40 && std::abs(got.alpha() - want.alpha()) <= 40;
        };
        EXPECT_TRUE(near(c.topLeft, c.topLeftIs)) << c.name;
        EXPECT_TRUE(near(c.bottomLeft, c.bottomLeftIs)) << c.name;
        EXPECT_TRUE(near(c.topMiddle, c.topMiddleIs)) << c.name;
        EXPECT_EQ(image.pixelColor(50, 30), fill) << c.name;
        // The shape answered is the fill's, for the rows to be clipped to.
        EXPECT_TRUE(shape.contains(QPointF(50, 30))) << c.name;
        // For radius 16 the corner's centre is (16, 16), and (0.5, 0.5) lies about 21.9 from it,
        // outside the curve. The top corners are rounded in all three cases.
        EXPECT_FALSE(shape.contains(QPointF(0.5, 0.5))) << c.name;
    }
}
