// The round video's geometry: the ring on the circle, a point and an arc at a fraction, and the
// fraction at which a point lies.
#include "media/QuickVideoShape.h"

#include <QPainterPath>

#include <cmath>

#include <gtest/gtest.h>

using namespace quillmar;

TEST(QuickVideoShape, TheRingLiesOnTheInsetCircleFromTheTopClockwise)
{
    const QPolygonF &unit = quickVideoUnitRing();
    ASSERT_EQ(unit.size(), 360);
    for (const QPointF &p : unit)
        EXPECT_NEAR(std::hypot(p.x() - 0.5, p.y() - 0.5), 0.5, 1e-3);
    const QPolygonF ring = quickVideoRing(203); // a circle of diameter 200 inset 1.5
    struct Case {
        int index;
        QPointF at;
    };
    for (const Case &c : {Case{0, {101.5, 1.5}}, Case{90, {201.5, 101.5}}, Case{180, {101.5, 201.5}},
                          Case{270, {1.5, 101.5}}}) {
        EXPECT_NEAR(ring[c.index].x(), c.at.x(), 0.01) << c.index;
        EXPECT_NEAR(ring[c.index].y(), c.at.y(), 0.01) << c.index;
    }
}

TEST(QuickVideoShape, PointsAndArcsAtFractions)
{
    const QPolygonF ring = quickVideoRing(203);
    struct Case {
        double fraction;
        QPointF at;
    };
    // Between two ring points the point lies on their chord; out of range fractions clamp; 1 is
    // the top again.
    const QPointF half = (ring[45] + ring[46]) / 2;
    for (const Case &c : {Case{0, ring[0]}, Case{0.25, ring[90]}, Case{0.5, ring[180]}, Case{45.5 / 360, half},
                          Case{1, ring[0]}, Case{-2, ring[0]}, Case{7, ring[0]}}) {
        const QPointF at = quickVideoAt(ring, c.fraction);
        EXPECT_NEAR(at.x(), c.at.x(), 1e-9) << c.fraction;
        EXPECT_NEAR(at.y(), c.at.y(), 1e-9) << c.fraction;
    }

    EXPECT_TRUE(quickVideoArc(ring, 0).isEmpty());
    EXPECT_TRUE(quickVideoArc(ring, -0.1).isEmpty());
    const QPainterPath half0 = quickVideoArc(ring, 0.5);
    EXPECT_EQ(half0.elementAt(0), ring[0]);
    EXPECT_NEAR(half0.currentPosition().y(), 201.5, 1e-9) << "half way ends at the bottom";
    EXPECT_NEAR(half0.boundingRect().left(), 101.5, 1e-9) << "clockwise: the right half only";
    const QPainterPath whole = quickVideoArc(ring, 1);
    EXPECT_EQ(whole.currentPosition(), ring[0]) << "the whole ring closes at the top";
    EXPECT_NEAR(whole.boundingRect().width(), 200, 0.01);
    EXPECT_NEAR(whole.length(), M_PI * 200, 0.5);
}

TEST(QuickVideoShape, TheFractionOfAPointGrowsClockwiseFromTheTop)
{
    struct Case {
        QPointF point;
        double fraction;
    };
    // A box of side 100: the distance from the centre does not count.
    for (const Case &c : {Case{{100, 50}, 0.25}, Case{{60, 50}, 0.25}, Case{{50, 100}, 0.5}, Case{{50, 0}, 0},
                          Case{{50, 49}, 0}, Case{{0, 50}, 0.75}, Case{{100, 0}, 0.125},
                          Case{{49.9, 0}, 0.9997}}) {
        const double f = quickVideoRound(c.point, 100);
        EXPECT_NEAR(f, c.fraction, 1e-3) << c.point.x() << "," << c.point.y();
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 1);
    }
}
