// The phone's opening on a stepped clock: how it ends for a signed-in start, a signed-out start
// and reduced motion; the egg's wobble at sample times; a landing that waits for a wobble to end;
// readiness by the first real screen and by each time limit; the default start rectangle; and on
// the desktop nothing covers the app.
#include "widgets/OpeningCover.h"

#include "support/RunTask.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quillmar;
using namespace quillmar::widgets;
using namespace std::chrono_literals;

namespace {

// Steps the opening by hand through chosen times instead of waiting for a real clock. The first
// tests feed an OpeningTimeline alone, giving each tick the time, whether the app's root view is
// there and where the tile lies, and then read the resulting frame. The later ones use real
// widgets: an OpeningShow with its layer's clock stopped and moved by tickTo(), and the tiles and
// rising items that react to it. Readiness, showing, landing and the target live in the shared
// Opening instance, so it is reset around each test and wherever a new opening begins within one.
const QSizeF kScreen(412, 900);

// A nullopt for signedIn stands for an account state not yet known. The lambdas capture by value,
// so they stay valid after this function returns.
OpeningInputs inputs(std::optional<bool> signedIn, bool reduced = false)
{
    OpeningInputs made;
    made.startsSignedIn = [signedIn] { return signedIn; };
    made.reducedMotion = [reduced] { return reduced; };
    return made;
}

class OpeningTest : public ::testing::Test {
protected:
    // The instance outlives each test; a leftover ready mark or showing flag would change how the
    // next opening runs.
    void SetUp() override { Opening::instance().reset(); }
    void TearDown() override { Opening::instance().reset(); }

    // Ticks every 10 ms from `from` to `to` (inclusive).
    static void run(OpeningTimeline &timeline, double from, double to, bool app = true,
                    std::optional<QRectF> tile = std::nullopt)
    {
        // Counts whole hundredths instead of adding 0.01 each time, so no rounding error builds
        // up: step 5 gives exactly the double written as 0.05, which lets tests compare tick times
        // with ==.
        for (long i = std::lround(from * 100); i <= std::lround(to * 100); ++i)
            timeline.tick(double(i) / 100, app, tile);
    }
};

TEST_F(OpeningTest, EndingsForASignedInStartASignedOutStartAndReducedMotion)
{
    const QRectF tile(154, 200, 104, 104);
    {
        SCOPED_TRACE("signed in: a still mark, cut in the tick the first screen is ready");
        OpeningTimeline timeline(kScreen, inputs(true));
        timeline.start();
        run(timeline, 0, 0.5);
        EXPECT_EQ(timeline.beatStart(), std::nullopt);
        EXPECT_EQ(timeline.frame().eggAngle, 0);
        Opening::markReady(Qt::white);
        // The tick returns true once the opening is over. A cut has no duration, so it begins and
        // finishes within this one tick.
        EXPECT_TRUE(timeline.tick(0.51, true, std::nullopt));
        EXPECT_EQ(timeline.ending(), OpeningEnding::cut);
        EXPECT_DOUBLE_EQ(*timeline.endTime(), 0.51);
        EXPECT_EQ(timeline.frame().coverOpacity, 0);
    }
    // Clears the ready mark of the block above; otherwise the next timeline would count as ready
    // from its start.
    Opening::instance().reset();
    {
        SCOPED_TRACE("signed out: the landing waits for the wobble under way, then lasts 0.55 s");
        OpeningTimeline timeline(kScreen, inputs(false));
        timeline.start();
        run(timeline, 0, 1.3, true, tile);
        // Wobbles start at 0.05 and repeat every 1.1 s, each lasting 0.55 s: the first runs to
        // 0.60, the second from 1.15 to 1.70.
        ASSERT_EQ(timeline.beatStart(), 0.05);
        Opening::markReady(Qt::white);
        // At 1.31 the second wobble (from 1.15) is under way: it ends at 1.70.
        timeline.tick(1.31, true, tile);
        // The end time is when the ending begins, not when it finishes. It is already fixed here,
        // while ending() and the landing flag change only when that time is reached.
        ASSERT_TRUE(timeline.endTime());
        EXPECT_NEAR(*timeline.endTime(), 0.05 + 1.1 + 0.55, 1e-9);
        EXPECT_FALSE(Opening::instance().landing());
        run(timeline, 1.32, 1.69, true, tile);
        EXPECT_EQ(timeline.ending(), std::nullopt);
        // Slightly past 1.70, so that a rounding error in 0.05 + 1.1 + 0.55 cannot leave the tick
        // just short of the start.
        timeline.tick(1.701, true, tile);
        EXPECT_EQ(timeline.ending(), OpeningEnding::intoIcon);
        EXPECT_TRUE(Opening::instance().landing());
        // The landing runs from 1.70 to 2.25, so 2.2 is still inside it and 2.26 is past it.
        EXPECT_FALSE(timeline.tick(2.2, true, tile));
        // The tile goes: the landing ends on its last box.
        EXPECT_TRUE(timeline.tick(2.26, true, std::nullopt));
        const OpeningFrame landed = timeline.frame();
        EXPECT_NEAR(landed.background.x(), tile.x(), 0.01);
        EXPECT_NEAR(landed.background.width(), 104, 0.01);
        EXPECT_NEAR(landed.radius, 24, 0.01);
        // The mark ends smaller than the tile: 104 times this factor is about 76.6, with both
        // centres on the same x.
        EXPECT_NEAR(landed.logo.width(), 104 * 0.736328125, 0.01);
        EXPECT_NEAR(landed.logo.center().x(), tile.center().x(), 0.01);
    }
    Opening::instance().reset();
    {
        SCOPED_TRACE("reduced motion: no wobble, a 0.25 s linear fade");
        OpeningTimeline timeline(kScreen, inputs(false, true));
        timeline.start();
        run(timeline, 0, 1.0, true, tile);
        EXPECT_EQ(timeline.beatStart(), std::nullopt);
        EXPECT_EQ(timeline.frame().eggAngle, 0);
        Opening::markReady(Qt::white);
        // With no wobble to wait for, the fade starts in the very tick that sees the ready mark.
        // It runs from 1.01 to 1.26, so 1.135 is its exact middle and a linear fade stands at 0.5.
        timeline.tick(1.01, true, tile);
        EXPECT_EQ(timeline.ending(), OpeningEnding::fade);
        timeline.tick(1.135, true, tile);
        EXPECT_NEAR(timeline.frame().coverOpacity, 0.5, 1e-6);
        EXPECT_TRUE(timeline.tick(1.26, true, tile));
    }
}

TEST_F(OpeningTest, TheEggWobblesHalfOfEveryCycleAndRestsBetween)
{
    OpeningTimeline timeline(kScreen, inputs(false));
    timeline.start();
    // Beat start 0.05: sample the first cycle and the rest after it.
    const std::pair<double, double> samples[] = {
        {0.05, 0},            // the first key
        {0.175, -7},          // the second key
        {0.30, 6},            // the third
        {0.425, -4},          // the fourth
        {0.525, 2},           // the fifth
        {0.60, 0},            // the last, at 0.55 into the cycle
        {0.90, 0},            // resting
        {1.275, -7},          // the next cycle's second key
    };
    for (const auto &[t, degrees] : samples) {
        // No root view is given, which shows that the wobble does not wait for the app.
        timeline.tick(t, false, std::nullopt);
        // The frame holds the angle in radians, the table has degrees.
        EXPECT_NEAR(timeline.frame().eggAngle * 180 / std::numbers::pi, degrees, 1e-6) << "t = " << t;
    }
    timeline.tick(0.175 + 1.1, false, std::nullopt);
    EXPECT_NEAR(timeline.frame().eggHop, -1.5 / 114, 1e-9);
    // Between keys the value follows the segment's curve, so halfway is not the straight mean.
    const double values[6] = {0, -7, 6, -4, 2, 0};
    // Times before the first key and after the last are accepted and give the resting value 0.
    EXPECT_DOUBLE_EQ(OpeningTimeline::keys(values, -1), 0);
    EXPECT_DOUBLE_EQ(OpeningTimeline::keys(values, 2), 0);
    // 0.0625 is halfway to the second key at 0.125. The checks ask only for a value strictly
    // between the two keys, so they hold for more than one curve shape.
    const double half = OpeningTimeline::keys(values, 0.0625);
    EXPECT_LT(half, 0);
    EXPECT_GT(half, -7);
}

TEST_F(OpeningTest, ReadinessComesFromTheFirstScreenOrEachTimeLimit)
{
    {
        SCOPED_TRACE("2.5 s after the real root view arrived");
        OpeningTimeline timeline(kScreen, inputs(true));
        timeline.start();
        // The root view is missing up to 1.0 and first seen at 1.01, so the 2.5 s run out at 3.51.
        // The tick at 3.51 itself does not count yet; the one at 3.52 does.
        run(timeline, 0, 1.0, false);
        run(timeline, 1.01, 3.51, true);
        EXPECT_EQ(timeline.readyTime(), std::nullopt);
        run(timeline, 3.52, 3.6, true);
        ASSERT_TRUE(timeline.readyTime());
        EXPECT_NEAR(*timeline.readyTime(), 3.52, 1e-9);
    }
    {
        SCOPED_TRACE("6.5 s after the clock started, without a root view");
        OpeningTimeline timeline(kScreen, inputs(true));
        timeline.start();
        run(timeline, 0, 6.4, false);
        EXPECT_EQ(timeline.readyTime(), std::nullopt);
        run(timeline, 6.41, 6.6, false);
        ASSERT_TRUE(timeline.readyTime());
        // The tolerance is a little over one tick, so readiness may fall on the tick at 6.50, 6.51
        // or 6.52.
        EXPECT_NEAR(*timeline.readyTime(), 6.51, 0.011);
    }
    {
        SCOPED_TRACE("an unknown account wobbles from 0.8 s on");
        OpeningTimeline timeline(kScreen, inputs(std::nullopt));
        timeline.start();
        run(timeline, 0, 0.8);
        EXPECT_EQ(timeline.beatStart(), std::nullopt);
        // While the account is unknown the mark keeps still; the tick at 0.8 is not enough, and
        // the first one after it starts the wobble at its own time.
        timeline.tick(0.81, true, std::nullopt);
        EXPECT_EQ(timeline.beatStart(), 0.81);
    }
}

TEST_F(OpeningTest, WhereTheMarkStartsAndHowItFadesInWithoutALaunchIcon)
{
    OpeningTimeline none(kScreen, inputs(true));
    // Without splash data the mark starts in the middle of the screen, with its height following
    // the 478 by 480 picture: 119.5 wide gives 120 high.
    EXPECT_EQ(none.startRect().size(), QSizeF(119.5, 119.5 * 480 / 478));
    EXPECT_EQ(none.startRect().center(), QPointF(206, 450));

    OpeningTimeline newer(kScreen, inputs(true));
    newer.takeSplash(QVariantMap{{"sdk", 33}}, 2.0);
    EXPECT_EQ(newer.startRect().width(), 132);

    OpeningTimeline icon(kScreen, inputs(true));
    // The splash box comes in device pixels and is divided by the ratio passed beside it: at 2.0,
    // left 300 becomes 150 and 240 wide becomes 120.
    icon.takeSplash(QVariantMap{{"left", 300}, {"top", 800}, {"width", 240}, {"height", 240}}, 2.0);
    EXPECT_EQ(icon.startRect(), QRectF(150, 400, 120, 120));

    OpeningTimeline bare(kScreen, inputs(false));
    // With no launch icon to carry on from, the mark appears by itself: over 0.22 s it fades in
    // and grows from 0.92 of its width, about 109.9, to the full 119.5.
    bare.takeSplash(QVariantMap{{"noIcon", true}}, 1.0);
    bare.start();
    bare.tick(0, true, std::nullopt);
    EXPECT_EQ(bare.frame().logoOpacity, 0);
    EXPECT_NEAR(bare.frame().logo.width(), 119.5 * 0.92, 1e-6);
    bare.tick(0.11, true, std::nullopt);
    EXPECT_GT(bare.frame().logoOpacity, 0);
    EXPECT_LT(bare.frame().logoOpacity, 1);
    bare.tick(0.22, true, std::nullopt);
    // A signed-out start would otherwise wobble from 0.05.
    EXPECT_EQ(bare.beatStart(), 0.22) << "the wobble starts no earlier than the fade-in ends";
    EXPECT_NEAR(bare.frame().logoOpacity, 1, 1e-9);
    EXPECT_NEAR(bare.frame().logo.width(), 119.5, 1e-6);
}

TEST_F(OpeningTest, TheCoverDrawsTheMarkAndTheDebugEventSaysHowItWent)
{
    const std::optional<OpeningPictures> pictures = OpeningPictures::load();
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->mark.size(), QSize(478, 480));
    EXPECT_EQ(pictures->egg.size(), QSize(478, 480));

    // Declared before the show because the note callback writes into it by reference.
    QJsonObject noted;
    OpeningInputs given = inputs(false);
    given.note = [&](QJsonObject event) { noted = event; };
    OpeningShow show(pictures, given);
    show.resize(412, 900);
    EXPECT_TRUE(Opening::instance().showing());
    // Stopped before the show appears, so that from here on only tickTo() moves the time.
    show.layer()->stopClock();
    show.show();
    // The timeline starts some time after the window is shown, so ticking has to wait for it.
    ASSERT_TRUE(test::waitUntil([&] { return show.layer()->timeline().started(); }, 5s));
    auto *app = new QLabel(QStringLiteral("the app"));
    show.setApp(app);
    // 0.175 is the wobble's second key, so the saved picture has the egg at its full tilt of -7
    // degrees.
    show.layer()->tickTo(0.175);
    const QImage shot = show.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0x1A, 0x73, 0xE8)) << "the brand blue covers the app";
    int white = 0;
    const QRectF logo = show.layer()->timeline().frame().logo;
    // Counts near-white pixels inside the mark's box, roughly 120 by 120, instead of comparing
    // single points that would depend on the drawing's details.
    for (int y = int(logo.top()); y < int(logo.bottom()); ++y)
        for (int x = int(logo.left()); x < int(logo.right()); ++x)
            white += shot.pixelColor(x, y).lightness() > 240 ? 1 : 0;
    EXPECT_GT(white, 500) << "the white mark is drawn in its box";
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    shot.save(QDir(folder).filePath("opening-wobble.png"));

    Opening::markReady(Qt::white);
    show.layer()->tickTo(0.2);
    ASSERT_TRUE(test::waitUntil([&] { return show.done(); }, 2s));
    EXPECT_FALSE(Opening::instance().showing());
    EXPECT_EQ(noted.value("ev"), "opening");
    // The start is signed out, but no tile exists to land in, so the opening ends with a cut.
    EXPECT_EQ(noted.value("end"), "cut");
    EXPECT_EQ(noted.value("ready_ms"), 200);
    // isNull() is true only for a key present with a JSON null; a missing key would give an
    // undefined value and fail here.
    EXPECT_TRUE(noted.value("logo_w").isNull());
    // The layer may outlive done() for a moment. Once it is gone, the app must still be a child of
    // the show.
    ASSERT_TRUE(test::waitUntil([&] { return !show.findChild<OpeningLayer *>(); }, 2s));
    EXPECT_EQ(app->parentWidget(), &show);
}

TEST_F(OpeningTest, OnTheDesktopTheTileAndTheRisingItemsShowAtOnce)
{
    ASSERT_FALSE(Opening::instance().showing());
    auto *tile = new QLabel(QStringLiteral("tile"));
    // Made while no opening is showing, the target leaves its tile visible and does not register
    // itself.
    OpeningTarget target(tile);
    OpeningRise rise(new QLabel(QStringLiteral("Welcome")), 200);
    // Already at its end value, so the delay of 200 plays no part here.
    EXPECT_EQ(rise.value(), 1);
    EXPECT_FALSE(tile->isHidden());
    EXPECT_EQ(Opening::instance().target(), nullptr);
}

TEST_F(OpeningTest, ATargetHidesUnderTheCoverAndItemsRiseAfterTheLanding)
{
    // Must come before the target and the rising items are made: a target hides its tile and
    // registers, and an item starts at 0, because an opening is showing at that moment.
    Opening::instance().setShowing(true);
    auto *tile = new QLabel(QStringLiteral("tile"));
    // Held by pointer so that the test can destroy it early and see it withdraw from the shared
    // instance.
    auto target = std::make_unique<OpeningTarget>(tile);
    EXPECT_EQ(Opening::instance().target(), target.get());
    EXPECT_TRUE(tile->isHidden());
    OpeningRise first(new QLabel(QStringLiteral("Welcome")), 200);
    OpeningRise later(new QLabel(QStringLiteral("Start")), 400);
    EXPECT_EQ(first.value(), 0);
    // Both delays count from here. The gap between 200 and 400 leaves room to catch the first item
    // moving while the second is still at 0.
    Opening::instance().setLanding();
    ASSERT_TRUE(test::waitUntil([&] { return first.value() > 0; }, 2s));
    EXPECT_EQ(later.value(), 0) << "a longer delay rises later";
    ASSERT_TRUE(test::waitUntil([&] { return later.value() == 1; }, 3s));
    Opening::instance().setShowing(false);
    EXPECT_FALSE(tile->isHidden());
    target.reset();
    EXPECT_EQ(Opening::instance().target(), nullptr);
}

TEST_F(OpeningTest, PicturesOfASignedOutOpeningLandingInItsTile)
{
    // Over an app of each brightness with the welcome tile in the middle: the mark fading in, the
    // egg wobbling, and the landing on its way and near its end, as "opening-<frame>-<look>.png".
    const std::optional<OpeningPictures> pictures = OpeningPictures::load();
    ASSERT_TRUE(pictures);
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The first round leaves its ready mark and landing flag behind, which would end the
        // second opening too early.
        Opening::instance().reset();
        OpeningShow show(pictures, inputs(false));
        show.resize(412, 900);
        show.layer()->stopClock();
        show.show();
        ASSERT_TRUE(test::waitUntil([&] { return show.layer()->timeline().started(); }, 5s));
        auto *app = new QWidget;
        app->setAutoFillBackground(true);
        QPalette palette = app->palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x12, 0x18, 0x20) : QColor(0xF7, 0xF9, 0xFB));
        app->setPalette(palette);
        auto *column = new QVBoxLayout(app);
        auto *tile = new QLabel;
        tile->setFixedSize(104, 104);
        tile->setAutoFillBackground(true);
        QPalette tilePalette = tile->palette();
        // The same blue as the cover, so the shrinking background ends on a tile of its own
        // colour.
        tilePalette.setColor(QPalette::Window, QColor(0x1A, 0x73, 0xE8));
        tile->setPalette(tilePalette);
        // One part of the spare height goes above the tile and two below, which puts it above the
        // middle and gives the landing a way to travel.
        column->addStretch(1);
        column->addWidget(new OpeningTarget(tile), 0, Qt::AlignHCenter);
        column->addStretch(2);
        show.setApp(app);
        // Lets the layout place the tile before the ticks begin.
        QCoreApplication::processEvents();
        const auto save = [&](const QString &frame) {
            EXPECT_TRUE(show.grab().save(
                QDir(folder).filePath("opening-" + frame + (dark ? "-dark" : "-light") + ".png")));
        };
        show.layer()->tickTo(0.1);
        save("fade-in");
        // Goes in steps of 10 ms, as a running clock would, instead of jumping straight to 0.50.
        for (int i = 11; i <= 50; ++i)
            show.layer()->tickTo(i / 100.0);
        save("wobble");
        Opening::markReady(Qt::white);
        double t = 0.51;
        // Stops as soon as the landing has its start time. The limit of 3 keeps the loop from
        // running on if that does not happen, and the ASSERT below then reports it.
        for (; t < 3 && !show.layer()->timeline().endTime(); t += 0.01)
            show.layer()->tickTo(t);
        ASSERT_TRUE(show.layer()->timeline().endTime());
        // The landing starts once the wobble under way has ended and lasts 0.55 s.
        const double landing = *show.layer()->timeline().endTime();
        for (; t < landing + 0.2; t += 0.01)
            show.layer()->tickTo(t);
        save("landing");
        // 0.45 of the landing's 0.55 s is near its end but before the cover goes, so the cover is
        // still in the picture.
        for (; t < landing + 0.45; t += 0.01)
            show.layer()->tickTo(t);
        save("landed");
        // Runs past the landing's end. The layer is asked for again before each tick because it
        // can be gone once the opening is over, and ticking it then would go through a null
        // pointer.
        for (; t < landing + 0.7 && show.layer(); t += 0.01)
            show.layer()->tickTo(t);
        ASSERT_TRUE(test::waitUntil([&] { return show.done(); }, 2s));
    }
}

} // namespace
