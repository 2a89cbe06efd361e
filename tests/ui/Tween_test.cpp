// A tween read on a stepped clock: the curve between the ends, a retarget starting where the
// value stands, and no motion for a value that never changes.
#include "ui/Tween.h"

#include <gtest/gtest.h>

using quillmar::ui::Tween;

TEST(Tween, MovesOnItsCurveAndARetargetStartsWhereTheValueStands)
{
    Tween t(0);
    EXPECT_FALSE(t.running(0));
    t.moveTo(1, 100, 200, QEasingCurve::Linear);
    EXPECT_EQ(t.at(100), 0);
    EXPECT_DOUBLE_EQ(t.at(150), 0.25);
    EXPECT_TRUE(t.running(299));
    EXPECT_EQ(t.at(300), 1);
    EXPECT_FALSE(t.running(300));

    Tween back(0);
    back.moveTo(1, 0, 100, QEasingCurve::Linear);
    back.moveTo(0, 40, 100, QEasingCurve::Linear);
    EXPECT_DOUBLE_EQ(back.at(40), 0.4) << "no jump at the turn";
    EXPECT_DOUBLE_EQ(back.at(90), 0.2);
    EXPECT_EQ(back.at(140), 0);

    Tween same(0.5);
    same.moveTo(0.5, 10, 100);
    EXPECT_FALSE(same.running(20)) << "the target it has is no change";
    same.jump(0.8);
    EXPECT_EQ(same.at(0), 0.8);
}
