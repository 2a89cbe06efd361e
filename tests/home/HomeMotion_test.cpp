// The compact home's motion on a stepped clock: a tab switch (the pages sliding, the strip's
// indicator gliding on the ease curve, the current label and badge changing on the way), the
// floating button's shrink and growth, the arrange list's lift, a switched-off row's fade and the
// preview's width; each standing at once under reduced motion.
// Pictures of a switch halfway and of a lifted row go to "home-shots", light and dark.
#include "home/HomeFixture.h"

#include "models/ChatSelection.h"
#include "screens/home/ArrangeTabs.h"
#include "screens/home/HomeTabStrip.h"
#include "screens/home/TabPager.h"
#include "state/HomeTab.h"
#include "state/HomeTabs.h"
#include "state/ThemeSettings.h"
#include "support/FakeMotion.h"
#include "theme/MotionCurves.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "util/Detached.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::home;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

QString shotsDir()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("home-shots");
    QDir().mkpath(path);
    return path;
}

} // namespace

class HomeMotionTest : public HomeTest {
protected:
    qint64 clock = 100000;
    MotionScope motion;

    void openSteppedHome()
    {
        chats = QJsonArray{shellChat(1, "private", "Ann", 2), shellChat(2, "group", "Team", 4),
                           shellChat(3, "channel", "News", 0)};
        folders = QJsonArray{folderJson(5, "Work", {2, 3})};
        openHome();
        homeTabs().resetTabs();
        settle();
        home()->setMotionClock([this] { return clock; });
    }
    void step(qint64 toMs)
    {
        clock = toMs;
        home()->followTabMotion();
    }
    void tapTab(const QString &key)
    {
        HomeTabStrip *strip = home()->tabStrip();
        const int index = int(strip->keys().indexOf(key));
        ASSERT_GE(index, 0);
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(index).center());
    }
};

TEST_F(HomeMotionTest, ATabSwitchSlidesThePagesAndGlidesTheIndicatorOnTheEaseCurve)
{
    openSteppedHome();
    HomeScreen &h = *home();
    HomeTabStrip &strip = *h.tabStrip();
    TabPager &pager = *h.tabPager();
    const int from = int(h.tabKeys().indexOf("all"));
    const int to = int(h.tabKeys().indexOf("group"));
    ASSERT_EQ(to - from, 3);
    const QRectF before = strip.indicatorRect();
    EXPECT_NEAR(before.left(), strip.tabRect(from).left() + 10, 0.5);

    const qint64 start = clock;
    tapTab("group");
    EXPECT_EQ(h.currentTabKey(), "group");
    EXPECT_EQ(strip.current(), to);
    ASSERT_TRUE(h.tabSwitch().running(clock));

    // The pages leave to the left and come in from the right by the eased progress; the
    // indicator stands between the two labels by the same amount, and the tab nearest the
    // switch's value is drawn as the current one.
    const int w = pager.width();
    const QEasingCurve ease = theme::motion::ease();
    for (const qint64 ms : {0, 40, 75, 150, 225, 299}) {
        SCOPED_TRACE(ms);
        step(start + ms);
        const double p = ease.valueForProgress(ms / 300.0);
        EXPECT_NEAR(h.tabSwitch().progress(clock), p, 1e-9);
        EXPECT_TRUE(pager.page(from)->isVisible());
        EXPECT_TRUE(pager.page(to)->isVisible());
        EXPECT_NEAR(pager.page(from)->x(), -p * w, 1);
        EXPECT_NEAR(pager.page(to)->x(), (1 - p) * w, 1);
        for (int other = 0; other < pager.count(); ++other) {
            if (other != from && other != to) {
                EXPECT_FALSE(pager.page(other)->isVisible()) << other;
            }
        }
        const QRectF line = strip.indicatorRect();
        const double fromLeft = strip.tabRect(from).left() + 10, toLeft = strip.tabRect(to).left() + 10;
        EXPECT_NEAR(line.left(), fromLeft + (toLeft - fromLeft) * p, 0.5);
        EXPECT_EQ(strip.shownTab(), int(std::lround(from + (to - from) * p)));
    }
    // Past 300 ms only the chosen page shows, in place, and the indicator is under its label.
    step(start + 300);
    EXPECT_FALSE(h.tabSwitch().running(clock));
    EXPECT_FALSE(pager.page(from)->isVisible());
    EXPECT_EQ(pager.page(to)->geometry(), pager.rect());
    EXPECT_EQ(strip.shownTab(), to);
    EXPECT_NEAR(strip.indicatorRect().left(), strip.tabRect(to).left() + 10, 0.5);
    EXPECT_GT(strip.indicatorRect().width(), 0);
    EXPECT_NE(strip.indicatorRect().width(), before.width()); // "Groups" is wider than "All"

    // The chosen tab's badge has turned to the accent, the one left has turned back.
    step(clock + HomeTabStrip::kBadgeFillMs);
    EXPECT_DOUBLE_EQ(strip.badgeAccent(to), 1);
    EXPECT_DOUBLE_EQ(strip.badgeAccent(from), 0);

    // Back to "All" under reduced motion: everything stands there at once.
    motion.fake->on = true;
    tapTab("all");
    EXPECT_FALSE(h.tabSwitch().running(clock));
    EXPECT_TRUE(pager.page(from)->isVisible());
    EXPECT_FALSE(pager.page(to)->isVisible());
    EXPECT_EQ(pager.page(from)->geometry(), pager.rect());
    EXPECT_EQ(strip.shownTab(), from);
    EXPECT_DOUBLE_EQ(strip.badgeAccent(from), 1);
    EXPECT_DOUBLE_EQ(strip.badgeAccent(to), 0);
    EXPECT_NEAR(strip.indicatorRect().left(), strip.tabRect(from).left() + 10, 0.5);
    motion.fake->on = false;

    // A reordered strip follows the selected tab's key with a jump, not a glide.
    tapTab("channel");
    step(clock + 300);
    homeTabs().setStripOrder({"channel", "user", "group", "bot", "folder-5"});
    settle();
    EXPECT_EQ(h.currentTabKey(), "channel");
    EXPECT_FALSE(h.tabSwitch().running(clock));
    EXPECT_EQ(pager.page(h.currentTab())->geometry(), pager.rect());
}

TEST_F(HomeMotionTest, ABadgeTurnsAsTheSwitchPassesHalfway)
{
    openSteppedHome();
    HomeScreen &h = *home();
    HomeTabStrip &strip = *h.tabStrip();
    const int user = int(h.tabKeys().indexOf("user"));
    ASSERT_EQ(user, 1);
    ASSERT_GT(strip.countOf("user"), 0);
    const qint64 start = clock;
    tapTab("user");
    // The first millisecond at which the eased value passes halfway.
    const QEasingCurve ease = theme::motion::ease();
    qint64 half = 0;
    while (ease.valueForProgress(half / 300.0) < 0.5)
        ++half;
    ASSERT_GT(half, 50);
    ASSERT_LT(half, 250);
    step(start + half - 1);
    EXPECT_EQ(strip.shownTab(), 0);
    EXPECT_DOUBLE_EQ(strip.badgeAccent(user), 0);
    step(start + half);
    ASSERT_EQ(strip.shownTab(), user);
    const qint64 turned = clock;
    EXPECT_DOUBLE_EQ(strip.badgeAccent(user), 0);
    step(turned + 100);
    EXPECT_NEAR(strip.badgeAccent(user), 0.5, 1e-9);
    step(turned + HomeTabStrip::kBadgeFillMs);
    EXPECT_DOUBLE_EQ(strip.badgeAccent(user), 1);
}

TEST_F(HomeMotionTest, PicturesOfATabSwitchHalfway)
{
    openSteppedHome();
    HomeScreen &h = *home();
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        tapTab(mode == ThemeMode::Dark ? "all" : "group");
        step(clock + 120); // about half the way
        settle(50ms);      // the clock stands still: the pages stay where they are
        window->grab().save(QDir(shotsDir()).filePath(mode == ThemeMode::Dark ? "tab-switch-dark.png"
                                                                              : "tab-switch-light.png"));
        step(clock + 300);
    }
    theme().set(ThemeMode::Light);
    EXPECT_FALSE(h.tabSwitch().running(clock));
}

namespace {

// Presses a row of the arrange list on its handle, drags it by `rows`, optionally releases it.
struct RowDrag {
    QWidget *row;
    QPointF start;

    explicit RowDrag(QWidget *pressed) : row(pressed), start(pressed->mapToGlobal(QPointF(10, 30)))
    {
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(10, 30));
    }
    void moveBy(double dy)
    {
        const QPointF global = start + QPointF(0, dy);
        QMouseEvent move(QEvent::MouseMove, row->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(row, &move);
    }
    void release(double dy)
    {
        const QPointF global = start + QPointF(0, dy);
        QMouseEvent up(QEvent::MouseButtonRelease, row->mapFromGlobal(global), global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(row, &up);
    }
};

} // namespace

TEST_F(HomeMotionTest, ADraggedRowLiftsTheOthersMakeRoomAndItSettlesOnTheDrop)
{
    openSteppedHome();
    startDetached(home()->arrangeTabs(), QStringLiteral("test arrange"));
    ArrangeSheet *found = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (found = window->findChild<ArrangeSheet *>()) != nullptr; }, 3s));
    settle(400ms);
    ArrangeSheet &sheet = *found;
    sheet.setClock([this] { return clock; });
    ArrangeList &list = *sheet.list();
    const auto row = [&](const QString &key) { return sheet.findChild<QWidget *>("arrange-" + key); };
    ASSERT_EQ(sheet.rowKeys().mid(0, 3), (QStringList{"user", "channel", "group"}));
    const int h = ArrangeList::kRowHeight;

    // The press lifts the row: its elevation rises to 6 over 200 ms on the ease-out curve.
    const qint64 pressed = clock;
    RowDrag drag(row("user"));
    const QEasingCurve easeOut = theme::motion::easeOut();
    for (const qint64 ms : {0, 50, 100, 200, 260}) {
        SCOPED_TRACE(ms);
        clock = pressed + ms;
        list.follow();
        EXPECT_NEAR(list.elevationOf("user"), 6 * easeOut.valueForProgress(std::min(ms, qint64(200)) / 200.0), 1e-9);
        EXPECT_DOUBLE_EQ(list.elevationOf("channel"), 0);
    }

    // Past the middle of the next row, that row glides up into the place left (200 ms, ease in
    // and out) while the dragged one stays under the pointer.
    const qint64 moved = clock;
    drag.moveBy(0.7 * h);
    const QEasingCurve glide = theme::motion::easeInOutCubic();
    for (const qint64 ms : {0, 60, 100, 200}) {
        SCOPED_TRACE(ms);
        clock = moved + ms;
        list.follow();
        EXPECT_NEAR(row("channel")->y(), h - h * glide.valueForProgress(ms / 200.0), 1);
        EXPECT_NEAR(row("user")->y(), 0.7 * h, 1);
    }
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        list.follow();
        window->grab().save(QDir(shotsDir()).filePath(mode == ThemeMode::Dark ? "arrange-lift-dark.png"
                                                                              : "arrange-lift-light.png"));
    }
    theme().set(ThemeMode::Light);
    settle(450ms);

    // The drop stores the order; the row (rebuilt by the sheet under the same name) settles from
    // under the pointer into its place and comes down over 200 ms.
    const qint64 dropped = clock;
    drag.release(0.7 * h);
    EXPECT_EQ(sheet.rowKeys().mid(0, 2), (QStringList{"channel", "user"}));
    for (const qint64 ms : {0, 100, 200}) {
        SCOPED_TRACE(ms);
        clock = dropped + ms;
        list.follow();
        const double p = easeOut.valueForProgress(ms / 200.0);
        EXPECT_NEAR(row("user")->y(), 0.7 * h + (h - 0.7 * h) * p, 1);
        EXPECT_NEAR(list.elevationOf("user"), 6 * (1 - p), 1e-9);
    }
    EXPECT_EQ(row("channel")->y(), 0);

    // Under reduced motion a press stands lifted at once and the rows jump to their places.
    motion.fake->on = true;
    RowDrag quick(row("group"));
    EXPECT_DOUBLE_EQ(list.elevationOf("group"), 6);
    quick.moveBy(-0.7 * h);
    list.follow();
    EXPECT_EQ(row("user")->y(), 2 * h);
    quick.release(-0.7 * h);
    list.follow();
    EXPECT_DOUBLE_EQ(list.elevationOf("group"), 0);
    EXPECT_EQ(row("group")->y(), h);
    motion.fake->on = false;
}

TEST_F(HomeMotionTest, ASwitchedOffKindFadesItsRowAndThePreviewGlidesToItsNewWidth)
{
    openSteppedHome();
    ArrangeSheet sheet(homeTabs(), &store(), nullptr);
    sheet.setClock([this] { return clock; });
    sheet.resize(400, 700);
    const double full = sheet.previewWidth();
    EXPECT_GT(full, 0);
    EXPECT_DOUBLE_EQ(sheet.previewTargetWidth(), full);

    // A switched-off kind takes its label out: the row narrows over 220 ms, ease-out cubic.
    const qint64 start = clock;
    homeTabs().setTabHidden(HomeTab::Channel, true);
    const double narrow = sheet.previewTargetWidth();
    EXPECT_LT(narrow, full - 40);
    const QEasingCurve curve = theme::motion::easeOutCubic();
    for (const qint64 ms : {0, 55, 90, 110, 180, 220, 300}) {
        SCOPED_TRACE(ms);
        clock = start + ms;
        EXPECT_NEAR(sheet.previewWidth(), full + (narrow - full) * curve.valueForProgress(std::min(ms, qint64(220)) / 220.0),
                    1e-6);
        // The kind's row (built anew for the change) fades to its switched-off look, linearly.
        EXPECT_NEAR(sheet.list()->offFadeOf("channel"), std::min(ms, qint64(180)) / 180.0, 1e-9);
        EXPECT_DOUBLE_EQ(sheet.list()->offFadeOf("user"), 0);
    }
    // Under reduced motion it stands at its width at once.
    motion.fake->on = true;
    homeTabs().setTabHidden(HomeTab::Channel, false);
    EXPECT_DOUBLE_EQ(sheet.previewWidth(), full);
    EXPECT_DOUBLE_EQ(sheet.list()->offFadeOf("channel"), 0);
    motion.fake->on = false;
}

TEST_F(HomeMotionTest, TheFloatingButtonShrinksAwayWithASelectionAndGrowsBack)
{
    openSteppedHome();
    HomeScreen &h = *home();
    QWidget &button = *h.newButton();
    ASSERT_TRUE(button.isVisible());
    const QEasingCurve back = theme::motion::easeOutBack();

    // Away over 180 ms on the ease-out-back curve (its dip below 0 is held at 0), taking no press
    // on the way; then it goes from view.
    const qint64 selected = clock;
    h.selection().toggle(1);
    EXPECT_TRUE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    for (const qint64 ms : {0, 45, 90, 135}) {
        SCOPED_TRACE(ms);
        clock = selected + ms;
        h.followButtons();
        EXPECT_NEAR(h.newButtonScale(), std::max(0.0, 1 - back.valueForProgress(ms / 180.0)), 1e-9);
        EXPECT_TRUE(button.isVisible());
    }
    clock = selected + 180;
    h.followButtons();
    EXPECT_DOUBLE_EQ(h.newButtonScale(), 0);
    EXPECT_FALSE(button.isVisible());

    // Back in when the selection empties, overshooting a little before it stands at 1.
    const qint64 cleared = clock;
    h.selection().clear();
    EXPECT_TRUE(button.isVisible());
    EXPECT_FALSE(button.testAttribute(Qt::WA_TransparentForMouseEvents));
    clock = cleared + 120;
    h.followButtons();
    EXPECT_GT(h.newButtonScale(), 1);
    clock = cleared + 180;
    h.followButtons();
    EXPECT_DOUBLE_EQ(h.newButtonScale(), 1);

    // Under reduced motion it goes and comes at once.
    motion.fake->on = true;
    h.selection().toggle(1);
    EXPECT_FALSE(button.isVisible());
    h.selection().clear();
    EXPECT_TRUE(button.isVisible());
    EXPECT_DOUBLE_EQ(h.newButtonScale(), 1);
    motion.fake->on = false;
}
