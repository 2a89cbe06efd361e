// The kit's search field keeps the theme's colours, its magnifier included, across theme changes.
#include "ui/SearchLine.h"

#include "support/RunTask.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "util/Brightness.h"

#include <QAction>
#include <QImage>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

// The colour of the magnifier's most opaque pixel (its stroke).
QColor magnifierInk(const SearchLine &line)
{
    // The field must have been built with its magnifier, since the pointer is used straight away;
    // the field made with magnifier = false returns null here.
    const QImage picture = line.magnifier()->icon().pixmap(20, 20).toImage();
    QColor ink;
    // Starting at 0 with a strict comparison, fully transparent pixels never win, and among
    // equally opaque ones the first in row order is kept.
    int alpha = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (const QColor c = picture.pixelColor(x, y); c.alpha() > alpha) {
                alpha = c.alpha();
                ink = c;
            }
    return ink;
}

} // namespace

TEST(SearchLine, FollowsTheThemeAsItChanges)
{
    // Settling in light first makes the loop's opening step to dark a real change.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    ASSERT_TRUE(test::waitUntil([] { return !ThemeAnimator::instance().isAnimating(); }, std::chrono::seconds(2)));
    // Both fields are built once, before the loop, so the checks below see them follow a change
    // rather than pick up colours at construction.
    SearchLine line({.placeholder = QStringLiteral("Search emoji")});
    SearchLine plain({.magnifier = false});
    EXPECT_EQ(plain.magnifier(), nullptr);
    EXPECT_EQ(line.placeholderText(), QStringLiteral("Search emoji"));
    for (const Brightness brightness : {Brightness::Dark, Brightness::Light}) {
        SCOPED_TRACE(brightness == Brightness::Dark ? "dark" : "light");
        theme::CurrentTheme::instance().setBrightness(brightness);
        // The colours are compared only once the animation has ended, as blended values in between
        // would match neither theme.
        ASSERT_TRUE(test::waitUntil([] { return !ThemeAnimator::instance().isAnimating(); }, std::chrono::seconds(2)));
        const auto &scheme = theme::CurrentTheme::instance().theme().scheme;
        EXPECT_EQ(line.palette().color(QPalette::Base), scheme.surfaceContainerHigh);
        EXPECT_EQ(line.palette().color(QPalette::Text), scheme.onSurface);
        EXPECT_EQ(plain.palette().color(QPalette::PlaceholderText), scheme.onSurfaceVariant);
        // Comparing rgb() leaves the alpha out, so a stroke whose strongest pixel is not fully
        // opaque can still match.
        EXPECT_EQ(magnifierInk(line).rgb(), scheme.onSurfaceVariant.rgb());
    }
}
