// The crop page's algebra: which edges a drag holds, how a drag moves them (the minimum size, the
// aspect), the presets, turns and flips, and the rendered result pixel by pixel.
#include "screens/media/CropEdit.h"

#include "EditorFixtures.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Compares the four edges with a tolerance of 1e-9, since fractions such as 0.1 are not exact in
// binary. EXPECT rather than ASSERT lets one run report every edge that is off, and the case's
// text tells which table row it was.
void expectFrame(const CropFrame &actual, const CropFrame &expected, const std::string &what = {})
{
    EXPECT_NEAR(actual.left, expected.left, 1e-9) << what;
    EXPECT_NEAR(actual.top, expected.top, 1e-9) << what;
    EXPECT_NEAR(actual.right, expected.right, 1e-9) << what;
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-9) << what;
}

TEST(CropAlgebra, AGrabHoldsTheEdgesWithinThirtyOfThePoint)
{
    // The frame covers 100..400 of a 500 × 500 stage both ways.
    const CropFrame frame{0.2, 0.2, 0.8, 0.8};
    const QSizeF stage(500, 500);
    // In a grab the first number is the horizontal edge (-1 left, 1 right, 0 none), the second the
    // vertical one (-1 top, 1 bottom, 0 none), and the flag means the whole frame moves. Two zeros
    // with false hold nothing.
    struct Case {
        QPointF point;
        CropGrab grab;
        const char *what;
    };
    // The reach is strict: 130 is exactly 30 from the left edge at 100 and so moves the frame,
    // while 71 is 29 away and holds the edge. Past the reach, inside the frame means move and
    // outside means nothing.
    const Case cases[] = {
        {{110, 110}, {-1, -1, false}, "10 inside the top left corner holds both edges"},
        {{395, 395}, {1, 1, false}, "the bottom right corner"},
        {{395, 250}, {1, 0, false}, "the right edge"},
        {{250, 105}, {0, -1, false}, "the top edge"},
        {{250, 395}, {0, 1, false}, "the bottom edge"},
        {{250, 250}, {0, 0, true}, "the middle moves the frame"},
        {{130, 250}, {0, 0, true}, "exactly 30 from an edge is inside"},
        {{71, 250}, {-1, 0, false}, "29 outside the left edge still holds it"},
        {{69, 250}, {0, 0, false}, "31 outside does nothing"},
        {{250, 460}, {0, 0, false}, "far below does nothing"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cropGrab(frame, c.point, stage), c.grab) << c.what;

    // A narrow frame: the left edge wins over the right, the top over the bottom.
    const CropFrame narrow{0.45, 0.45, 0.5, 0.5}; // 225..250
    // Both edges are within reach on each axis: 240 is 15 from 225 but only 10 from 250. The
    // winner is therefore set by a fixed order, not by which edge is nearer.
    EXPECT_EQ(cropGrab(narrow, {240, 240}, stage), (CropGrab{-1, -1, false}));
}

TEST(CropAlgebra, ADragMovesTheHeldEdgesWithinTheMinimumSize)
{
    const CropFrame frame{0.2, 0.2, 0.8, 0.8};
    const QSizeF stage(500, 500);
    // The delta is in stage pixels and the frames are fractions, so 25 on a stage of 500 moves an
    // edge by 0.05.
    struct Case {
        CropGrab grab;
        QPointF delta;
        CropFrame expected;
        const char *what;
    };
    // A move is clamped without shrinking the frame: 200 right would be 0.4, but only 0.2 is free,
    // so it ends at 0.4..1. A held edge stops 0.12 short of the opposite one, as in 0.8 - 0.12 =
    // 0.68.
    const Case cases[] = {
        {{0, 0, true}, {50, -25}, {0.3, 0.15, 0.9, 0.75}, "moving keeps the size"},
        {{0, 0, true}, {200, -400}, {0.4, 0, 1, 0.6}, "moving stops at the photo's edges"},
        {{0, 0, false}, {50, 50}, frame, "no grab does nothing"},
        {{-1, -1, false}, {25, 50}, {0.25, 0.3, 0.8, 0.8}, "a corner moves both its edges"},
        {{-1, 0, false}, {-500, 0}, {0, 0.2, 0.8, 0.8}, "the left edge stops at 0"},
        {{-1, 0, false}, {500, 0}, {0.68, 0.2, 0.8, 0.8}, "the left edge keeps 0.12 of width"},
        {{1, 0, false}, {-500, 0}, {0.2, 0.2, 0.32, 0.8}, "the right edge keeps 0.12 of width"},
        {{0, -1, false}, {0, 500}, {0.2, 0.68, 0.8, 0.8}, "the top edge keeps 0.12 of height"},
        {{0, 1, false}, {0, -500}, {0.2, 0.2, 0.8, 0.32}, "the bottom edge keeps 0.12 of height"},
        {{1, 1, false}, {500, 500}, {0.2, 0.2, 1, 1}, "the bottom right corner stops at 1"},
    };
    // Without an aspect the two axes are independent, and an edge that is not held stays where it
    // was.
    for (const Case &c : cases)
        expectFrame(cropDrag(frame, c.grab, c.delta, stage, std::nullopt), c.expected, c.what);
}

TEST(CropAlgebra, WithAnAspectTheDragKeepsTheRatioInPixels)
{
    // A 500 × 400 stage: a square frame is 0.8 of its height wide in fractions.
    const QSizeF stage(500, 400);
    // The frame starts square in pixels: 0.4 of 500 and 0.5 of 400 are both 200.
    const CropFrame frame{0.1, 0.1, 0.5, 0.6};
    struct Case {
        CropGrab grab;
        QPointF delta;
        double aspect;
        CropFrame expected;
        const char *what;
    };
    // First case: the right edge goes to 0.6, so the width is 250 pixels and the height 250 / 400
    // = 0.625, centred on 0.35. Second: the width would be 450 pixels, but below the top at 0.1
    // only 0.9 of the height, 360 pixels, is left; 360 / 500 = 0.72 puts the right edge at 0.82.
    // In the last, 360 pixels of height would need 640 of width, so the width stops at 500 and the
    // height shrinks to fit.
    const Case cases[] = {
        {{1, 0, false}, {50, 0}, 1.0, {0.1, 0.0375, 0.6, 0.6625}, "a side edge leads, centred on the old middle"},
        {{1, 1, false}, {250, 0}, 1.0, {0.1, 0.1, 0.82, 1.0}, "a corner pulls the side back when the height runs out"},
        {{-1, -1, false}, {-50, 0}, 1.0, {0.02, 0.0, 0.5, 0.6}, "the top left corner keeps the bottom and gives back width"},
        {{0, -1, false}, {0, -40}, 1.0, {0.06, 0.0, 0.54, 0.6}, "the top edge leads the width"},
        {{0, 1, false}, {0, 160}, 16.0 / 9, {0.0, 0.1, 1.0, 0.1 + 1 / (16.0 / 9 * 0.8)}, "too wide: the bottom comes back"},
    };
    for (const Case &c : cases) {
        const CropFrame f = cropDrag(frame, c.grab, c.delta, stage, c.aspect);
        expectFrame(f, c.expected, c.what);
        // Checks the ratio from the result itself, in pixels, so it does not lean on the
        // hand-worked frames in the table.
        EXPECT_NEAR((f.right - f.left) * stage.width() / ((f.bottom - f.top) * stage.height()), c.aspect, 1e-9) << c.what;
    }
}

TEST(CropAlgebra, EveryPresetGivesTheLargestFrameOfItsRatioAndAHeldEdgeKeepsIt)
{
    const QSize image(4000, 3000);
    const QSizeF stage(400, 300); // the stage has the photo's shape
    for (const CropPreset &preset : cropPresets()) {
        // A fresh edit for each preset, so no shape carries over from the one before.
        CropEdit edit;
        edit.crop = {0.1, 0.1, 0.9, 0.9};
        edit.setShape(preset.ratio, image);
        const std::string what = preset.label;
        // A preset without a ratio must leave here, because the checks below dereference it.
        if (!preset.ratio) {
            expectFrame(edit.crop, {0.1, 0.1, 0.9, 0.9}, what + ": Free keeps the frame");
            continue;
        }
        const CropFrame &f = edit.crop;
        const double pixelRatio = (f.right - f.left) * 4000 / ((f.bottom - f.top) * 3000);
        EXPECT_NEAR(pixelRatio, *preset.ratio, 1e-9) << what;
        // The largest frame of a ratio fills the photo in at least one direction.
        EXPECT_TRUE(std::abs(f.right - f.left - 1) < 1e-9 || std::abs(f.bottom - f.top - 1) < 1e-9) << what;
        // The starting frame is centred on 0.5, and the new shape has to keep that centre.
        EXPECT_NEAR((f.left + f.right) / 2, 0.5, 1e-9) << what;
        EXPECT_NEAR((f.top + f.bottom) / 2, 0.5, 1e-9) << what;
        // A held right edge dragged inwards keeps the ratio.
        const CropFrame dragged = cropDrag(f, {1, 0, false}, {-60, 0}, stage, edit.aspect);
        // The drag takes 60 of 400, or 0.15, off the width, and the height has to follow. It was
        // given edit.aspect, so this also shows that setShape stored the ratio for later drags.
        EXPECT_NEAR((dragged.right - dragged.left) * 400 / ((dragged.bottom - dragged.top) * 300), *preset.ratio, 1e-9)
            << what;
        EXPECT_GE(dragged.top, -1e-12);
        EXPECT_LE(dragged.bottom, 1 + 1e-12);
    }

    // Square on a landscape 4000 × 3000: 0.75 wide and 1 high, shifted back inside.
    CropEdit edit;
    // The centre is at 0.8, so a width of 0.75 would reach from 0.425 to 1.175; moving it back by
    // 0.175 gives 0.25..1.
    edit.crop = {0.6, 0.2, 1.0, 0.6};
    edit.setShape(1.0, image);
    expectFrame(edit.crop, {0.25, 0, 1, 1});
    // Square on a square photo is no change.
    CropEdit square;
    // The full frame is already square here, and the stored aspect alone does not count as a
    // change.
    square.setShape(1.0, QSize(500, 500));
    EXPECT_FALSE(square.changed());
}

TEST(CropAlgebra, TurnsAndFlipsMoveTheFrameWithThePhoto)
{
    CropEdit edit;
    // A clockwise quarter turn makes the old bottom the new left: left = 1 - 0.9 = 0.1, top = old
    // left 0.1, right = 1 - 0.2 = 0.8, bottom = old right 0.5. Width and height swap, so the
    // aspect becomes 1 / 0.8 = 1.25.
    edit.crop = {0.1, 0.2, 0.5, 0.9};
    edit.aspect = 0.8;
    edit.turn();
    EXPECT_EQ(edit.turns, 1);
    expectFrame(edit.crop, {0.1, 0.1, 0.8, 0.5});
    EXPECT_NEAR(*edit.aspect, 1.25, 1e-12);
    for (const CropPreset &preset : cropPresets())
        EXPECT_FALSE(aspectMatches(preset.ratio, edit.aspect)) << "a turned 4:5 frame matches no chip";
    // Three more turns complete the circle: the count wraps to 0 rather than reaching 4, and frame
    // and aspect return to their start.
    for (int i = 0; i < 3; ++i)
        edit.turn();
    EXPECT_EQ(edit.turns, 0);
    expectFrame(edit.crop, {0.1, 0.2, 0.5, 0.9});
    EXPECT_NEAR(*edit.aspect, 0.8, 1e-12);

    // 3:4 and 4:3 turn into each other.
    CropEdit tall;
    tall.aspect = 0.75;
    tall.turn();
    EXPECT_TRUE(aspectMatches(4.0 / 3, tall.aspect));

    // Four turns of an untouched photo: no change; flip after one turn: three turns, mirrored.
    CropEdit untouched;
    for (int i = 0; i < 4; ++i)
        untouched.turn();
    EXPECT_FALSE(untouched.changed());
    untouched.turn();
    // A flip applies to the picture as shown, but the render mirrors before it turns. Mirroring
    // after one quarter turn equals mirroring first and then turning three quarters, so the count
    // goes from 1 to 3.
    untouched.mirror();
    EXPECT_EQ(untouched.turns, 3);
    EXPECT_TRUE(untouched.mirrored);

    CropEdit flipped;
    flipped.crop = {0.1, 0.2, 0.5, 0.9};
    flipped.mirror();
    // The flip swaps the sides: left = 1 - 0.5 and right = 1 - 0.1, with top and bottom untouched.
    expectFrame(flipped.crop, {0.5, 0.2, 0.9, 0.9});
}

TEST(CropAlgebra, ChangedAndReset)
{
    struct Case {
        CropEdit edit;
        bool changed;
    };
    // An aspect only constrains later drags; it alters no pixel, so it is not a change.
    CropEdit aspectOnly;
    aspectOnly.aspect = 1.0;
    CropEdit turned;
    turned.turns = 2;
    CropEdit mirrored;
    mirrored.mirrored = true;
    CropEdit cropped;
    // Even a crop of a thousandth counts as a change.
    cropped.crop.bottom = 0.999;
    for (const Case &c : {Case{CropEdit{}, false}, Case{aspectOnly, false}, Case{turned, true}, Case{mirrored, true},
                          Case{cropped, true}}) {
        EXPECT_EQ(c.edit.changed(), c.changed);
        CropEdit reset = c.edit;
        reset.reset();
        EXPECT_FALSE(reset.changed());
        // Needs its own check, since changed() ignores the aspect and would not reveal one left
        // behind.
        EXPECT_FALSE(reset.aspect.has_value());
    }
}

TEST(CropAlgebra, TheOutputSizeRoundsTheFrameInShownPixels)
{
    CropEdit edit;
    // 0.3 of 1000 is 300 and 0.4 of 800 is 320.
    edit.crop = {0.2, 0.1, 0.5, 0.5};
    EXPECT_EQ(edit.outputSize(QSize(1000, 800)), QSize(300, 320));
    // The frame refers to the turned picture, so an odd turn swaps the image's sides before the
    // fractions are applied.
    edit.turns = 1; // an 800 × 1000 picture shown turned is 1000 × 800
    EXPECT_EQ(edit.outputSize(QSize(800, 1000)), QSize(300, 320));
    // 0.0001 of 100 is 0.01 and would round to nothing; each side is kept to at least one pixel.
    edit.crop = {0.5, 0.5, 0.5001, 0.5001};
    EXPECT_EQ(edit.outputSize(QSize(100, 100)), QSize(1, 1));
}

// Every turn count, with and without a flip after it, against the fixture turned and then
// mirrored as shown: a flip that leaves the turns alone, or a render that turns before it mirrors,
// gets the odd turns wrong.
TEST(CropAlgebra, TheRenderMatchesEveryTurnAndMirrorPixelByPixel)
{
    const QImage fixture = test::quadrants();
    for (int turns = 0; turns < 4; ++turns) {
        for (bool flip : {false, true}) {
            CropEdit edit;
            // The turns come first and the flip second, in the edit and in the expected image
            // alike, because the two do not commute for odd turns.
            for (int i = 0; i < turns; ++i)
                edit.turn();
            QImage expected = test::turned(fixture, turns);
            if (flip) {
                edit.mirror();
                expected = expected.mirrored(true, false);
            }
            const QImage actual = edit.render(fixture).convertToFormat(QImage::Format_ARGB32);
            // Stops on a wrong size before the loops read pixels that one of the images does not
            // have.
            ASSERT_EQ(actual.size(), expected.size()) << turns << flip;
            for (int y = 0; y < actual.height(); ++y)
                for (int x = 0; x < actual.width(); ++x)
                    ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << "turns " << turns << " flip " << flip
                                                                         << " at " << x << "," << y;
        }
    }
    // A frame on the right half of the shown picture cuts that half.
    CropEdit half;
    // The cut is 3 columns by all 4 rows, and the two pixels checked are its opposite corners.
    half.crop = {0.5, 0, 1, 1};
    const QImage right = half.render(fixture).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(right.size(), QSize(3, 4));
    EXPECT_EQ(right.pixel(0, 0), test::kTopRight);
    EXPECT_EQ(right.pixel(2, 3), test::kBottomRight);
}

} // namespace
