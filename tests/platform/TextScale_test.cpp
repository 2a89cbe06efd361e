// The app's text scale: the desktop's font size against the usual 10 points, never below 1, and
// one change signal per real change (held by tests, released back to the desktop's).
#include "platform/TextScale.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

TEST(TextScale, ComesFromTheDesktopsFontSizeAndSignalsEachChangeOnce)
{
    const std::pair<double, double> sizes[] = {{0, 1}, {-1, 1}, {9, 1}, {10, 1}, {12, 1.2}, {20, 2}};
    for (const auto &[points, factor] : sizes)
        EXPECT_DOUBLE_EQ(TextScale::desktopFactorFor(points), factor) << points;

    TextScale &scale = TextScale::app();
    EXPECT_EQ(scale.factor(), 1) << "the offscreen platform has no desktop fonts";
    QSignalSpy changed(&scale, &TextScale::changed);
    scale.hold(2);
    scale.hold(2);
    EXPECT_EQ(scale.factor(), 2);
    scale.hold(std::nullopt);
    EXPECT_EQ(scale.factor(), 1);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toDouble(), 2);
    EXPECT_EQ(changed[1][0].toDouble(), 1);
}

} // namespace
