// The editor's stage: adding each kind of item, selection and the tap rules, moving with the
// centre held on the stage, the centre snaps with their guides and haptic, quarter-turn snaps,
// the size limits per kind, the bin's reach, the wheel, a touchpad pinch and two touch points,
// hit tests that follow the turn, and the cards kept out of the captured layer.
#include "editor/StageFixture.h"

#include "screens/media/DrawTools.h"
#include "screens/media/StoryWidgetView.h"

#include "support/FakeHaptics.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

// Exercises the editor's stage on a 400 × 300 px area, so a centre of (0.3, 0.3) lies at pixel
// (120, 90). Some tests send mouse, wheel, touch or touchpad events to the stage widget and read
// the outcome from EditorState; others call scaleStart, scaleUpdate and scaleEnd themselves, which
// gives exact distances without pixel rounding. Both ways change the same shared items, so a test
// can set a centre, scale or angle through an ItemPtr and see the next gesture start from it.
// Adding an item also selects it, which several tests rely on or undo first.
constexpr double kPi = std::numbers::pi;

StoryWidget linkWidget()
{
    StoryWidget widget;
    widget.type = QStringLiteral("link");
    widget.url = QStringLiteral("https://example.com/menu");
    // A share of the stage width: 0.5 × 400 makes the card 200 px wide, which the hit test relies
    // on.
    widget.w = 0.5;
    return widget;
}

StoryWidget pollWidget()
{
    StoryWidget widget;
    widget.type = QStringLiteral("poll");
    widget.question = QStringLiteral("Tea or coffee?");
    widget.options = {QStringLiteral("Tea"), QStringLiteral("Coffee")};
    // The size-limit test resets polls to this same 0.72, so its expected widths depend on it.
    widget.w = 0.72;
    return widget;
}

TextLook textLook(const QString &text)
{
    TextLook look;
    look.text = text;
    return look;
}

// Adds a text through the general add(), which takes a finished Item, so the centre is set
// beforehand rather than on the returned pointer.
ItemPtr addText(EditorState &state, const QString &text, QPointF centre)
{
    Item item;
    item.kind = ItemKind::text;
    item.look = textLook(text);
    item.centre = centre;
    return state.add(std::move(item));
}

class Stage : public ::testing::Test {
protected:
    void SetUp() override { QDir(outboxDir()).removeRecursively(); }
    // A left-button drag from `from` to `to` in steps, as the mouse moves.
    void drag(QPoint from, QPoint to, int steps = 8)
    {
        QTest::mousePress(host.stage, Qt::LeftButton, {}, from);
        // Multiplying before dividing makes the last step land exactly on `to`, so the release
        // adds no further movement.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(host.stage, from + (to - from) * i / steps);
        QTest::mouseRelease(host.stage, Qt::LeftButton, {}, to);
    }
    test::StageHost host{test::outboxPhoto(), true};
    // Refers into host, so it has to be declared after it.
    EditorState &state = *host.state;
};

TEST_F(Stage, EachKindComesInAtItsPlaceSelectedAndASecondPollIsRefused)
{
    const ItemPtr emoji = state.addEmoji(QStringLiteral("😀"));
    const ItemPtr sticker = state.addSticker(StickerInfo{});
    const ItemPtr link = state.putLink(linkWidget());
    const ItemPtr poll = state.putPoll(pollWidget());
    struct Case {
        ItemPtr item;
        ItemKind kind;
        QPointF centre;
    };
    // A link and a poll start at different heights from the emoji and sticker, so that new cards
    // do not land on the middle item.
    for (const Case &c : {Case{emoji, ItemKind::emoji, {0.5, 0.5}}, Case{sticker, ItemKind::sticker, {0.5, 0.5}},
                          Case{link, ItemKind::link, {0.5, 0.3}}, Case{poll, ItemKind::poll, {0.5, 0.62}}}) {
        ASSERT_TRUE(c.item);
        EXPECT_EQ(c.item->kind, c.kind);
        EXPECT_EQ(c.item->centre, c.centre);
        EXPECT_EQ(c.item->scale, 1);
        EXPECT_EQ(c.item->angle, 0);
    }
    // The poll was added last, and each addition takes over the selection.
    EXPECT_EQ(state.selected(), poll);
    EXPECT_EQ(state.putPoll(pollWidget()), nullptr) << "one poll a story";
    // Emoji, sticker, link and one poll: the refused call left nothing behind in the list.
    EXPECT_EQ(state.items().size(), 4u);
    // Editing the poll is no second poll.
    StoryWidget edited = pollWidget();
    edited.question = QStringLiteral("Now or later?");
    // Passing the existing item turns the call into an edit. The same pointer comes back, so
    // holders of the poll see the new question.
    EXPECT_EQ(state.putPoll(edited, poll), poll);
    EXPECT_EQ(poll->storyWidget->question, QStringLiteral("Now or later?"));
    EXPECT_EQ(state.putLink(linkWidget()) != nullptr, true) << "any number of links";
}

TEST_F(Stage, TapsSelectOpenTheEditorOfTheKindAndAnEmptyTapFirstOnlyDeselects)
{
    const ItemPtr text = addText(state, QStringLiteral("Hello"), {0.25, 0.5});
    const ItemPtr emoji = state.addEmoji(QStringLiteral("😀"));
    emoji->centre = QPointF(0.75, 0.5);
    const ItemPtr link = state.putLink(linkWidget());
    link->centre = QPointF(0.5, 0.15);
    // putLink() left the link selected; clearing that lets the first click show that it selects by
    // itself.
    state.select(nullptr);
    QSignalSpy taps(host.stage, &EditorStage::tapped);

    QTest::mouseClick(host.stage, Qt::LeftButton, {}, host.at(emoji->centre));
    EXPECT_EQ(state.selected(), emoji);
    EXPECT_EQ(taps.count(), 0) << "an emoji is only selected";

    QTest::mouseClick(host.stage, Qt::LeftButton, {}, host.at(text->centre));
    ASSERT_EQ(taps.count(), 1);
    // takeFirst() also empties the spy, so each later count starts again from zero.
    auto outcome = taps.takeFirst().at(0).value<TapOutcome>();
    EXPECT_EQ(outcome.what, TapOutcome::editText);
    EXPECT_EQ(outcome.item, text);
    EXPECT_EQ(state.selected(), text);

    QTest::mouseClick(host.stage, Qt::LeftButton, {}, host.at(link->centre));
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.takeFirst().at(0).value<TapOutcome>().what, TapOutcome::editLink);

    // Empty stage: the first tap only clears the selection, the second asks for a new text.
    const QPoint empty = host.at({0.5, 0.9});
    // The link is still selected from the click before, which is what this first empty tap uses
    // up.
    QTest::mouseClick(host.stage, Qt::LeftButton, {}, empty);
    EXPECT_EQ(state.selected(), nullptr);
    EXPECT_EQ(taps.count(), 0);
    QTest::mouseClick(host.stage, Qt::LeftButton, {}, empty);
    ASSERT_EQ(taps.count(), 1);
    EXPECT_EQ(taps.takeFirst().at(0).value<TapOutcome>().what, TapOutcome::newText);
}

TEST_F(Stage, ADragMovesTheItemUnderThePointerAndItsCentreStaysOnTheStage)
{
    const ItemPtr below = state.addEmoji(QStringLiteral("🙂"));
    below->centre = QPointF(0.3, 0.3);
    const ItemPtr other = state.addEmoji(QStringLiteral("😀"));
    other->centre = QPointF(0.7, 0.7);
    // The drag starts on the lower of the two items, although the other one is selected. It
    // therefore shows both that the item under the pointer wins and that it is raised.
    drag(host.at({0.3, 0.3}), host.at({0.2, 0.25}));
    EXPECT_NEAR(below->centre.x(), 0.2, 0.005);
    EXPECT_NEAR(below->centre.y(), 0.25, 0.005);
    EXPECT_EQ(state.items().back(), below) << "a moved item comes on top";
    EXPECT_EQ(state.selected(), below);
    EXPECT_EQ(other->centre, QPointF(0.7, 0.7));

    // Pushed 100 px past the left edge: the centre stops at the edge, and the way back first
    // takes up what went past it.
    QTest::mousePress(host.stage, Qt::LeftButton, {}, host.at({0.2, 0.25}));
    // The pointer starts at x = 80, on the item's centre, so centre and pointer stay level until
    // the edge: at pointer -100 the unclamped centre would be at -100 px too.
    for (int x = 70; x >= -100; x -= 10)
        QTest::mouseMove(host.stage, QPoint(x, 75));
    EXPECT_EQ(below->centre.x(), 0);
    QTest::mouseMove(host.stage, QPoint(-40, 75));
    EXPECT_EQ(below->centre.x(), 0) << "still 40 px beyond the edge";
    QTest::mouseMove(host.stage, QPoint(40, 75));
    QTest::mouseRelease(host.stage, Qt::LeftButton, {}, QPoint(40, 75));
    // Pointer 40 of 400 px is 0.1. Were the overshoot dropped at the edge, the 140 px back from
    // -100 would have put the centre at 0.35.
    EXPECT_NEAR(below->centre.x(), 0.1, 0.005);
}

// Movement adds up on an unsnapped position kept beside the shown centre. Without it, small steps
// could never leave the snap, since each would start again from 0.5.
TEST_F(Stage, NearTheMiddleTheCentreSnapsWithAGuideAndOneTickPerSnapStart)
{
    test::HapticsScope haptics;
    const ItemPtr item = state.addEmoji(QStringLiteral("😀"));
    item->centre = QPointF(0.3, 0.3);
    state.scaleStart();
    // x: 0.3 → 0.486 (0.014 from the middle) snaps; 0.4845 (0.0155) does not.
    state.scaleUpdate(QPointF(0.1845 * 400, 0), {}, 1, 0);
    EXPECT_NEAR(item->centre.x(), 0.4845, 1e-9);
    EXPECT_FALSE(state.guideX());
    state.scaleUpdate(QPointF(0.0015 * 400, 0), {}, 1, 0);
    EXPECT_EQ(item->centre.x(), 0.5);
    EXPECT_TRUE(state.guideX());
    EXPECT_EQ(haptics.fake->clicks, 1);
    // The unsnapped x is now 0.486 + 0.01 = 0.496, though the shown centre stays at 0.5.
    state.scaleUpdate(QPointF(0.01 * 400, 0), {}, 1, 0);
    EXPECT_EQ(item->centre.x(), 0.5) << "still within 0.015";
    EXPECT_EQ(haptics.fake->clicks, 1) << "no tick while it stays snapped";
    // y within 0.012 snaps too, with its own tick.
    state.scaleUpdate(QPointF(0, 0.189 * 300), {}, 1, 0);
    EXPECT_EQ(item->centre.y(), 0.5);
    EXPECT_TRUE(state.guideY());
    EXPECT_EQ(haptics.fake->clicks, 2);
    // Away again: the guides go, and coming back ticks again.
    state.scaleUpdate(QPointF(0.05 * 400, 0), {}, 1, 0);
    EXPECT_FALSE(state.guideX());
    // 0.496 + 0.05 = 0.546: the sum continues from the unsnapped 0.496, not from the shown 0.5,
    // which would give 0.55.
    EXPECT_NEAR(item->centre.x(), 0.546, 1e-9);
    // Back to 0.496, a fresh snap for x. y never left its own, so the count rises by one only.
    state.scaleUpdate(QPointF(-0.05 * 400, 0), {}, 1, 0);
    EXPECT_EQ(haptics.fake->clicks, 3);
    host.stage->repaint();
    const QImage shown = host.stage->grab().toImage();
    // A line at 199.5 falls between two pixel columns, so either may carry it. Row 40 is far above
    // the item, whose centre is now at y = 150.
    EXPECT_TRUE(shown.pixel(199, 40) == 0xFFFFD60A || shown.pixel(200, 40) == 0xFFFFD60A)
        << "the vertical guide at x = width ÷ 2 − 0.5";
    state.scaleEnd();
    EXPECT_FALSE(state.guideX());
    EXPECT_FALSE(state.guideY());
}

// The snap reaches 0.05 radians to either side of a quarter: 0.049 becomes 0, while 0.051 is kept.
// Turns are not folded into one circle, so 5π ÷ 2 − 0.02 ends at 5π ÷ 2 and not at π ÷ 2.
TEST_F(Stage, TurnsNearAQuarterSnapToIt)
{
    const ItemPtr item = state.addSticker(StickerInfo{});
    struct Case {
        double turn, expected;
    };
    const Case cases[] = {
        {0.049, 0}, {-0.049, 0}, {0.051, 0.051}, {kPi / 2 + 0.04, kPi / 2}, {kPi - 0.049, kPi},
        {-kPi / 2 - 0.01, -kPi / 2}, {3 * kPi / 2 + 0.03, 3 * kPi / 2}, {5 * kPi / 2 - 0.02, 5 * kPi / 2}, {1.0, 1.0},
    };
    for (const Case &c : cases) {
        // The turn is added to the angle the item has at the start, so the result of the previous
        // case must be cleared.
        item->angle = 0;
        state.scaleStart();
        state.scaleUpdate({}, {}, 1, c.turn);
        EXPECT_DOUBLE_EQ(item->angle, c.expected) << c.turn;
        state.scaleEnd();
    }
}

// Stickers and texts keep their scale within 0.3 to 6. Cards change their width share instead, a
// link within 0.25 to 0.95 and a poll within 0.45 to 0.95. A poll pinched by 0.5 would be 0.72 ×
// 0.5 = 0.36 and is held at 0.45; by 0.9 it is 0.648, inside the range and left alone.
TEST_F(Stage, EachKindIsHeldWithinItsSizeLimits)
{
    const ItemPtr sticker = state.addSticker(StickerInfo{});
    const ItemPtr text = addText(state, QStringLiteral("Hi"), {0.5, 0.5});
    const ItemPtr link = state.putLink(linkWidget());
    const ItemPtr poll = state.putPoll(pollWidget());
    struct Case {
        ItemPtr item;
        double pinch, expected;
        bool width; // the card's width, not the scale
    };
    const Case cases[] = {
        {sticker, 0.1, 0.3, false}, {sticker, 10, 6, false}, {sticker, 2, 2, false},
        {text, 0.01, 0.3, false},   {text, 7, 6, false},
        {link, 0.1, 0.25, true},    {link, 3, 0.95, true},   {link, 1.2, 0.6, true},
        {poll, 0.5, 0.45, true},    {poll, 2, 0.95, true},   {poll, 0.9, 0.648, true},
    };
    for (const Case &c : cases) {
        // Several cases share one item, so size and width go back to their starting values before
        // each pinch.
        c.item->scale = 1;
        if (c.item->storyWidget)
            c.item->storyWidget->w = c.item->kind == ItemKind::poll ? 0.72 : 0.5;
        // scaleStart() names no item and works on the selected one.
        state.select(c.item);
        state.scaleStart();
        state.scaleUpdate({}, {}, c.pinch, 0);
        state.scaleEnd();
        EXPECT_NEAR(c.width ? c.item->storyWidget->w : c.item->scale, c.expected, 1e-9) << int(c.item->kind) << " × " << c.pinch;
    }
}

TEST_F(Stage, ReleasedWithinFortySixPixelsOfTheBinTheItemGoes)
{
    test::HapticsScope haptics;
    const QPointF bin = host.stage->binCentre();
    EXPECT_EQ(bin, QPointF(200, 300 - 18 - 25));
    struct Case {
        double distance;
        bool removed;
    };
    // The limit itself is outside: at 46 px the item stays, at 45 px it goes. The bin's centre is
    // (200, 257), so the two drags end at y = 211 and y = 212.
    for (const Case &c : {Case{46, false}, Case{45, true}}) {
        const ItemPtr poll = state.putPoll(pollWidget());
        // putPoll() gives null while another poll exists, so this also shows that the previous
        // round left none.
        ASSERT_TRUE(poll);
        const QPoint from = host.at(poll->centre);
        const QPoint to = (bin + QPointF(0, -c.distance)).toPoint();
        QTest::mousePress(host.stage, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(host.stage, from + (to - from) * i / 8);
        // Read before the release, while the drag is still under way.
        EXPECT_EQ(state.overBin(), c.removed) << c.distance;
        QTest::mouseRelease(host.stage, Qt::LeftButton, {}, to);
        const bool present = std::find(state.items().begin(), state.items().end(), poll) != state.items().end();
        EXPECT_EQ(present, !c.removed) << c.distance;
        EXPECT_EQ(state.selected() == poll, !c.removed);
        if (present)
            state.remove(poll);
    }
    // The first drag never comes nearer than 46 px, so the single impact belongs to the second.
    EXPECT_EQ(haptics.fake->ticks, 1) << "one medium impact on coming over the bin";
}

TEST_F(Stage, AGestureStartingOffEveryItemMovesTheSelectedOneOrNothing)
{
    const ItemPtr item = state.addEmoji(QStringLiteral("😀"));
    item->centre = QPointF(0.2, 0.2);
    state.select(item);
    // 40 px to the right is 0.1 of the width, which takes the item from 0.2 to 0.3 though the
    // pointer never touches it.
    drag(host.at({0.8, 0.8}), host.at({0.9, 0.8}));
    EXPECT_NEAR(item->centre.x(), 0.3, 0.005) << "the selected item follows";
    state.select(nullptr);
    drag(host.at({0.8, 0.8}), host.at({0.9, 0.8}));
    EXPECT_NEAR(item->centre.x(), 0.3, 0.005) << "nothing selected: nothing moves";
}

TEST_F(Stage, TheWheelSizesAndShiftWheelTurnsTheItemUnderThePointer)
{
    const ItemPtr under = state.addSticker(StickerInfo{});
    under->centre = QPointF(0.3, 0.5);
    const ItemPtr selected = state.addSticker(StickerInfo{});
    selected->centre = QPointF(0.8, 0.5);
    // Builds an event with a vertical angle delta and no pixel delta, as a notched mouse wheel
    // gives; 120 is one notch.
    auto wheel = [&](QPointF at, int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, host.stage->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(host.stage, &event);
    };
    wheel(QPointF(host.at(under->centre)), 240, {});
    // Each notch multiplies the size by 1.1, so two give 1.1 × 1.1 = 1.21. Turning back divides,
    // which is why one notch down gives 1 ÷ 1.1 and not 0.9.
    EXPECT_NEAR(under->scale, 1.21, 1e-9);
    EXPECT_EQ(selected->scale, 1);
    EXPECT_EQ(state.selected(), under);
    // Off every item: the selected one.
    state.select(selected);
    wheel(QPointF(host.at({0.55, 0.1})), -120, {});
    EXPECT_NEAR(selected->scale, 1 / 1.1, 1e-9);
    // Six notches with Shift: a quarter turn.
    for (int i = 0; i < 6; ++i)
        wheel(QPointF(host.at(selected->centre)), 120, Qt::ShiftModifier);
    // Each notch turns by 15 degrees, and 6 × 15 = 90.
    EXPECT_DOUBLE_EQ(selected->angle, kPi / 2);
    // A wheel step leaves no drag open behind it.
    EXPECT_EQ(state.dragged(), nullptr);
    // Over the bin's place the wheel never throws the item away.
    state.select(selected);
    wheel(host.stage->binCentre(), 120, {});
    EXPECT_EQ(state.items().size(), 2u);
}

TEST_F(Stage, ATouchpadPinchAndTwoTouchPointsSizeAndTurn)
{
    const ItemPtr item = state.addSticker(StickerInfo{});
    const QPointF centre = QPointF(host.at(item->centre));
    auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, centre, centre,
                                  host.stage->mapToGlobal(centre), value, QPointF());
        QApplication::sendEvent(host.stage, &event);
    };
    // Zoom and turn arrive between a begin and an end event, and the item counts as dragged until
    // the end.
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.5);
    // Each zoom value is a relative change on top of the last: 1 × (1 + 0.5) × (1 + 1 ÷ 3) = 2.
    gesture(Qt::ZoomNativeGesture, 1.0 / 3);
    // Rotation events carry degrees, so -30 becomes +π ÷ 6 on the item.
    gesture(Qt::RotateNativeGesture, -30);
    EXPECT_EQ(state.dragged(), item);
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_NEAR(item->scale, 2, 1e-9);
    EXPECT_NEAR(item->angle, kPi / 6, 1e-9) << "the touchpad's anticlockwise-positive turn, clockwise here";
    EXPECT_EQ(state.dragged(), nullptr);

    // Two fingers on the item, spread to twice their distance and turned a quarter.
    item->scale = 1;
    item->angle = 0;
    QPointingDevice *screen = QTest::createTouchDevice();
    const QPoint c = centre.toPoint();
    // Each statement sends its event when the temporary sequence is destroyed at the semicolon, so
    // both fingers arrive together.
    QTest::touchEvent(host.stage, screen).press(0, c + QPoint(-20, 0)).press(1, c + QPoint(20, 0));
    QTest::touchEvent(host.stage, screen).move(0, c + QPoint(-30, 0)).move(1, c + QPoint(30, 0));
    // The fingers go from 40 px apart through 60 to 80, hence a size of 2. Point 1 moves from the
    // right of the centre to below it, which is a quarter clockwise as y grows downwards.
    QTest::touchEvent(host.stage, screen).move(0, c + QPoint(0, -40)).move(1, c + QPoint(0, 40));
    QTest::touchEvent(host.stage, screen).release(0, c + QPoint(0, -40)).release(1, c + QPoint(0, 40));
    EXPECT_NEAR(item->scale, 2, 1e-9);
    EXPECT_NEAR(item->angle, kPi / 2, 1e-9);
    // The midpoint between the fingers never moved, so neither did the item.
    EXPECT_EQ(item->centre, QPointF(0.5, 0.5));
    EXPECT_EQ(state.pointers(), 0);
}

TEST_F(Stage, HitTestsFollowTheTurnNotTheUnturnedBox)
{
    // A link card 200 px wide and a few tens high, turned a quarter: standing upright.
    const ItemPtr card = state.putLink(linkWidget());
    card->centre = QPointF(0.5, 0.5);
    const QSizeF size = ItemGeometry::sizeOf(*card, 400);
    // Guards the two probes below: with a height under a third of the width, a point 10 px inside
    // the long end lies well outside the short side.
    ASSERT_GT(size.width(), 3 * size.height());
    const QPointF c(200, 150);
    const QPointF alongUnturned = c + QPointF(size.width() / 2 - 10, 0);
    const QPointF alongTurned = c + QPointF(0, size.width() / 2 - 10);
    EXPECT_EQ(host.stage->itemAt(alongUnturned), card);
    EXPECT_EQ(host.stage->itemAt(alongTurned), nullptr);
    card->angle = kPi / 2;
    EXPECT_EQ(host.stage->itemAt(alongTurned), card) << "inside the turned shape, outside the unturned box";
    EXPECT_EQ(host.stage->itemAt(alongUnturned), nullptr) << "inside the unturned box, outside the turned shape";
}

TEST_F(Stage, LinkAndPollCardsLieOutsideTheCapturedLayer)
{
    const ItemPtr emoji = state.addEmoji(QStringLiteral("😀"));
    emoji->centre = QPointF(0.2, 0.2);
    // Both layers are rendered at the same ratio, as images of different sizes would never be
    // equal.
    const double r = state.ratioFor(state.stageSize());
    const QImage without = EditorState::renderLayer(host.stage->overlay(), r);
    state.putLink(linkWidget());
    state.putPoll(pollWidget());
    // Lets pending events run first, so that the comparison is made after the cards have been
    // taken up by the stage.
    QApplication::processEvents();
    const QImage with = EditorState::renderLayer(host.stage->overlay(), r);
    EXPECT_EQ(with, without);
    EXPECT_FALSE(host.stage->overlay()->isAncestorOf(host.stage->cardsLayer()));
    // They do show on the stage.
    const QSizeF chip = ItemGeometry::sizeOf(*state.items()[1], 400);
    host.stage->repaint();
    const QImage shown = host.stage->grab().toImage();
    // The link's centre is at y = 0.3 × 300 = 90; the probe is 2 px below the chip's top edge,
    // clear of its label.
    EXPECT_EQ(shown.pixel(200, int(90 - chip.height() / 2 + 2)), 0xFFFFFFFF) << "the white link chip at (0.5, 0.3)";
}

TEST_F(Stage, MovingAnItemOverStrokesDoesNotDrawTheStrokesAgain)
{
    state.drawDown({40, 40}, 1);
    state.drawMove({300, 200}, 1);
    state.drawUp(1);
    state.addEmoji(QStringLiteral("😀"));
    auto *strokes = host.stage->findChild<StrokesPainter *>();
    ASSERT_NE(strokes, nullptr);
    // repaint() draws at once, unlike update(), so the counter read next already includes the
    // first stroke.
    host.stage->repaint();
    const int drawn = strokes->rasters();
    EXPECT_GE(drawn, 1);
    state.scaleStart();
    for (int i = 0; i < 5; ++i) {
        // The emoji was added last and is selected, so these steps move it and repaint the stage
        // above the strokes five times.
        state.scaleUpdate({4, 2}, {}, 1, 0);
        host.stage->repaint();
    }
    state.scaleEnd();
    EXPECT_EQ(strokes->rasters(), drawn) << "the kept layer is drawn again, not the strokes";
    state.drawDown({50, 50}, 1);
    state.drawUp(1);
    // Pressing and lifting were not painted separately, so the finished stroke costs exactly one
    // new drawing.
    host.stage->repaint();
    EXPECT_EQ(strokes->rasters(), drawn + 1) << "a new stroke does draw them";
}

} // namespace
