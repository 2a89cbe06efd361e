// The quick reactions of the message menu's strip and of the quick-reaction sheet are drawn in
// the colour emoji font, text-default ones (a heart or a frowning face without U+FE0F) included,
// in light and dark; the strip's pictures go to build/test/menu-shots.
#include "screens/chat/menu/QuickReactionSheet.h"
#include "screens/chat/menu/ReactionStrip.h"
#include "theme/Theme.h"
#include "ui/Look.h"

#include "support/RunTask.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

using namespace quillmar;
using namespace quillmar::chat;

namespace {

// Colour emoji fill many pixels with bright, saturated colour; an outline in the text colour over
// the surface has only tinted greys.
bool hasColour(const QImage &image)
{
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 120 && c.value() > 120)
                ++coloured;
        }
    return coloured > 40;
}

// `widget` drawn over the theme's surface.
QImage onSurface(QWidget &widget)
{
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(ui::schemeOf(&widget).surface);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

class EmojiColour : public ::testing::TestWithParam<theme::Brightness> {
protected:
    void SetUp() override
    {
        // The desktop's default family, as the program gets it on a display: its fallback for a
        // heart or a thumb is a monochrome symbol font.
        m_font = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("Sans Serif")));
        theme::CurrentTheme::instance().setBrightness(GetParam());
        ASSERT_TRUE(test::waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, std::chrono::seconds(2)));
    }
    void TearDown() override
    {
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        QApplication::setFont(m_font);
    }
    QString look() const { return GetParam() == theme::Brightness::Dark ? "dark" : "light"; }

private:
    QFont m_font;
};

} // namespace

TEST_P(EmojiColour, EveryReactionOfTheStripIsInColour)
{
    // The reactions a new user saw drawn as outlines: two of them text-default without U+FE0F.
    const QStringList reactions{"\u2764", "👍", "😭", "\u2639", "😁", "😮", "😢", "👌", "\u2764\uFE0F", "\u2639\uFE0F"};
    ReactionStrip strip(reactions, std::nullopt, true, {});
    strip.resize(strip.sizeHint());
    const QImage image = onSurface(strip);
    for (int i = 0; i < reactions.size(); ++i) {
        const QRect cell = strip.cellRect(i);
        EXPECT_TRUE(hasColour(image.copy(QRect(cell.topLeft() * 2, cell.size() * 2)))) << reactions[i].toStdString();
    }
    const QString folder = QStringLiteral(QUILLMAR_MENU_SHOTS_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/reaction-strip-" + look() + ".png"));
}

TEST_P(EmojiColour, EveryChoiceOfTheQuickReactionSheetIsInColour)
{
    QuickReactionSheet sheet([](const QString &) {});
    sheet.resize(420, 640);
    ASSERT_FALSE(sheet.choices().isEmpty());
    for (const QString &emoji : sheet.choices()) {
        auto *choice = sheet.findChild<QWidget *>("quick-reaction-" + emoji);
        ASSERT_NE(choice, nullptr) << emoji.toStdString();
        if (choice->size().isEmpty())
            choice->resize(56, 56);
        EXPECT_TRUE(hasColour(onSurface(*choice))) << emoji.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, EmojiColour, ::testing::Values(theme::Brightness::Light, theme::Brightness::Dark),
                         [](const auto &info) { return info.param == theme::Brightness::Dark ? "dark" : "light"; });
