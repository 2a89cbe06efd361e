// The fading caption: centred when it fits, else from the left edge fading out over the last
// 1.4 × fade pixels, checked on the painted pixels; laid out once per text, style and scale.
#include "ui/FadingLabel.h"

#include "support/HeldTextScale.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::ui;

namespace {

theme::TextStyle blockStyle()
{
    theme::TextStyle style;
    style.families = {QStringLiteral("DejaVu Sans")};
    style.size = 14;
    style.lineHeight = 1.3;
    style.color = Qt::black;
    return style;
}

// Full blocks ink every column they cover, so a column's alpha shows the fade directly.
QString blocks(int count) { return QString(count, QChar(0x2588)); }

// The caption painted into a transparent `width` × 30 image at `ratio`.
QImage painted(const FadingCaption &caption, double width, qreal ratio = 1)
{
    QImage image(QSize(int(std::ceil(width * ratio)), int(30 * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    caption.paint(painter, QRectF(0, 0, width, 30));
    return image;
}

// The highest alpha in device column `x`.
int columnAlpha(const QImage &image, int x)
{
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        best = std::max(best, qAlpha(image.pixel(x, y)));
    return best;
}

int firstInked(const QImage &image)
{
    for (int x = 0; x < image.width(); ++x)
        if (columnAlpha(image, x) > 128)
            return x;
    return -1;
}

} // namespace

TEST(FadingLabel, FitsCentredOverflowStartsLeftAndFades)
{
    struct Case {
        const char *name;
        int blocks;
        double width;   // 0: the caption's own width less half a pixel
        qreal ratio;
        bool fades;
        double span;    // the fade's length in logical pixels
    };
    const Case cases[] = {
        {"narrow caption", 3, 200, 1, false, 0},
        {"half a pixel over", 12, 0, 1, false, 0},
        {"far over a 200 label", 40, 200, 1, true, 36.4},
        {"far over a 200 label at ratio 2", 40, 200, 2, true, 36.4},
        {"over a 40 label", 10, 40, 1, true, 28},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FadingCaption caption(blocks(c.blocks), blockStyle());
        const double width = c.width > 0 ? c.width : caption.textWidth() - 0.5;
        ASSERT_EQ(caption.overflows(width), c.fades);
        const QImage image = painted(caption, width, c.ratio);
        const int right = image.width() - 1;
        if (!c.fades) {
            // Centred, and the last inked column is as dark as the first.
            const double left = (width - caption.textWidth()) / 2;
            EXPECT_NEAR(firstInked(image) / c.ratio, std::max(0.0, left), 1.5);
            if (c.width == 0) {
                EXPECT_GT(columnAlpha(image, right), 200);
            }
            continue;
        }
        EXPECT_EQ(firstInked(image), 0);
        // Opaque up to where the fade starts, half way down in its middle, clear at the edge.
        const double start = (width - c.span) * c.ratio;
        // (the best of a few columns: the seams between glyphs are lighter)
        int before = 0;
        for (int x = int(start) - 8; x <= int(start) - 2; ++x)
            before = std::max(before, columnAlpha(image, x));
        EXPECT_GT(before, 240);
        EXPECT_NEAR(columnAlpha(image, int(start + c.span * c.ratio / 2)), 128, 25);
        EXPECT_LT(columnAlpha(image, right), int(255 * 1.5 / c.span) + 8);
    }
}

TEST(FadingLabel, FadeLengthKeepsItsBoundsAndNarrowLabelsUseHalfTheirWidth)
{
    EXPECT_DOUBLE_EQ(FadingCaption::fadeLength(200), 26);
    EXPECT_DOUBLE_EQ(FadingCaption::fadeLength(40), 20);
    EXPECT_DOUBLE_EQ(FadingCaption::fadeLength(200, 4), 8);
    EXPECT_DOUBLE_EQ(FadingCaption::fadeLength(12), 6); // the lower bound of 8 would pass the middle
}

TEST(FadingLabel, LaysOutOncePerTextStyleAndScale)
{
    FadingCaption caption(QStringLiteral("Open the menu"), blockStyle());
    const QSizeF before = caption.naturalSize();
    painted(caption, 200);
    painted(caption, 20);
    EXPECT_FALSE(caption.setText(QStringLiteral("Open the menu")));
    EXPECT_FALSE(caption.setStyle(blockStyle()));
    EXPECT_FALSE(caption.setScale(1.0));
    painted(caption, 200);
    EXPECT_EQ(caption.layoutCount(), 1u);

    // A larger text scale: laid out again, and the caption grows with it.
    EXPECT_TRUE(caption.setScale(1.5));
    const QSizeF after = caption.naturalSize();
    EXPECT_EQ(caption.layoutCount(), 2u);
    EXPECT_NEAR(after.width() / before.width(), 1.5, 0.1);
    EXPECT_GT(after.height(), before.height());

    caption.setStyle(blockStyle().withWeight(700));
    caption.naturalSize();
    EXPECT_EQ(caption.layoutCount(), 3u);
}

TEST(FadingLabel, WidgetRepaintsFromItsLayoutAndFadesLeftToRightInARightToLeftWindow)
{
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto *label = new FadingLabel(blocks(40), blockStyle(), &window);
    label->setGeometry(0, 0, 120, 30);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    const QSize hint = label->sizeHint();
    EXPECT_EQ(label->accessibleName(), blocks(40));
    QImage first = label->grab().toImage();
    label->setText(blocks(40));
    label->update();
    QImage second = label->grab().toImage();
    EXPECT_EQ(label->caption().layoutCount(), 1u);
    EXPECT_EQ(first, second);
    // Starts at the left edge and fades at the right, as in a left-to-right window.
    EXPECT_LT(qGray(first.pixel(2, 15)), 60);
    EXPECT_GT(qGray(first.pixel(119, 15)), 200);

    label->setTextScale(1.25);
    EXPECT_GT(label->sizeHint().height(), hint.height());
    EXPECT_GT(label->sizeHint().width(), hint.width());
    EXPECT_EQ(label->caption().layoutCount(), 2u);
}

TEST(FadingLabel, FollowsTheAppsTextScale)
{
    test::HeldTextScale scale(1);
    FadingLabel label(QStringLiteral("Show results"), blockStyle());
    const QSize hint = label.sizeHint();
    const quint64 layouts = label.caption().layoutCount();
    scale.set(2);
    EXPECT_EQ(label.caption().scale(), 2);
    const QSize larger = label.sizeHint();
    EXPECT_EQ(label.caption().layoutCount(), layouts + 1) << "laid out again, once";
    EXPECT_GT(larger.width(), hint.width() * 1.8);
    EXPECT_GT(larger.height(), hint.height());
    // Made while the scale is 2: it starts there.
    FadingLabel later(QStringLiteral("Show results"), blockStyle());
    EXPECT_EQ(later.sizeHint(), label.sizeHint());
}
