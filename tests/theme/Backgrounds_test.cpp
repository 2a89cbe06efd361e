// The background presets, byId's fallbacks and the painted chat backdrop.
#include "models/ChatBackground.h"
#include "state/ThemeSettings.h"
#include "theme/Theme.h"
#include "widgets/ChatBackdrop.h"
#include "widgets/PhotoBackdrop.h"

#include <QTest>

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

// Pins the preset table, the lookup by id, the accents and the painted result to literal expected
// values. The first tests read ChatBackground's table directly; the last one drives real
// ChatBackdrop widgets from settings loaded out of a temporary folder, grabs them into images and
// compares pixels. The rose preset is stored before its widget is built and the photos afterwards,
// so the widget has to follow later changes too. That test also switches the process-wide
// CurrentTheme and puts light back at its end.
TEST(Backgrounds, PresetTable)
{
    const auto all = ChatBackground::all();
    const QStringList ids = {"mint", "classic", "sand", "sage", "sky", "ocean", "lavender", "rose", "peach",
                             "lemon", "slate", "plain"};
    // An ASSERT, because the loop below indexes ids with positions taken from all: a longer table
    // would read past the end of the list.
    ASSERT_EQ(all.size(), size_t(ids.size()));
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].id, ids[qsizetype(i)]);
    EXPECT_EQ(all.front().name, "Mint teal");
    EXPECT_EQ(all.back().name, "Plain");
    for (const auto &preset : all)
        EXPECT_EQ(preset.plain, preset.id == "plain") << preset.id.toStdString();
    EXPECT_EQ(ChatBackground::darkDefault().id, "classic");
    EXPECT_EQ(ChatBackground::lightDefault().id, "sage");
}

TEST(Backgrounds, ByIdFallsBackToTheDefaultOfTheBrightness)
{
    struct Case {
        std::optional<QString> id;
        const char *dark, *light;
    };
    // Matching is exact: "Mint" differs in case and "mint " ends in a space, so both miss and give
    // classic in dark, sage in light. "photo" is no preset id and falls back the same way.
    const Case cases[] = {
        {std::nullopt, "classic", "sage"}, {QString("photo"), "classic", "sage"}, {QString("Mint"), "classic", "sage"},
        {QString("mint "), "classic", "sage"}, {QString(""), "classic", "sage"},  {QString("plain"), "plain", "plain"},
        {QString("mint"), "mint", "mint"},     {QString("lemon"), "lemon", "lemon"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChatBackground::byId(c.id, Brightness::Dark).id, c.dark) << c.id.value_or("none").toStdString();
        EXPECT_EQ(ChatBackground::byId(c.id, Brightness::Light).id, c.light) << c.id.value_or("none").toStdString();
    }
    // The table's own entries are returned, not copies.
    EXPECT_EQ(&ChatBackground::byId(QString("sky"), Brightness::Dark), &ChatBackground::all()[4]);
}

TEST(Backgrounds, OnlyClassicHasAccentsForGroups)
{
    const auto &classic = ChatBackground::byId(QString("classic"), Brightness::Light);
    EXPECT_EQ(classic.accentFor(BackdropKind::Crowd, Brightness::Light), 0xFF159C82u);
    EXPECT_EQ(classic.accentFor(BackdropKind::Crowd, Brightness::Dark), 0xFF35B59Bu);
    EXPECT_EQ(classic.accentFor(BackdropKind::Person, Brightness::Light), 0xFF3F6FE0u);
    for (const auto &preset : ChatBackground::all()) {
        if (preset.id == "classic")
            continue;
        for (auto b : {Brightness::Light, Brightness::Dark})
            EXPECT_EQ(preset.accentFor(BackdropKind::Crowd, b), preset.accentFor(BackdropKind::Person, b))
                << preset.id.toStdString();
    }
}

namespace {
// Largest difference on one channel, alpha ignored: (18, 24, 37) against (17, 24, 39) gives 2.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}
} // namespace

TEST(Backgrounds, BackdropPaintsTheChosenBackground)
{
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    QTemporaryDir dir;
    auto file = ThemeSettings::loadFrom(dir.path());
    // A borrowed pointer into file. The widgets below are declared after file, so they are
    // destroyed before it.
    Appearance *settings = &file->appearance();

    // Without a service: the light default, "sage". Base 0xFFD8E6D7 with 5% of the accent
    // 0xFF4E9A6B at the top left, 15% at the bottom right.
    ChatBackdrop bare(nullptr, BackdropKind::Person);
    bare.resize(200, 120);
    QImage image = bare.grab().toImage();
    // Red as an example: 0xD8 is 216 and 0x4E is 78, so 5% of the way gives 216 - 6.9 = 209 and
    // 15% gives 216 - 20.7 = 195.
    EXPECT_LE(distance(image.pixelColor(0, 0), QColor(209, 226, 210)), 2);
    EXPECT_LE(distance(image.pixelColor(199, 119), QColor(195, 219, 199)), 2);

    // A chat with its own preset; another chat follows the default.
    settings->setChatBackground(3, ChatBackground::byId(QString("rose"), Brightness::Light));
    ChatBackdrop own(settings, BackdropKind::Person, 3);
    own.resize(200, 120);
    EXPECT_EQ(own.choice().background->id, "rose");
    ChatBackdrop other(settings, BackdropKind::Crowd, 4);
    EXPECT_EQ(other.choice().background->id, "sage");

    // A photo in the backgrounds folder covers the area.
    QDir().mkpath(dir.path() + "/backgrounds");
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.path() + "/backgrounds/bg-1.png"));
    settings->setChatPhoto(3, BackgroundPhoto{"bg-1.png"});
    // Decoded off the UI thread: wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.photoLayer() && !own.photoLayer()->image().isNull(); }));
    image = own.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 60), QColor(Qt::red));
    // An unreadable photo leaves the preset's gradient.
    settings->setChatPhoto(3, BackgroundPhoto{"bg-missing.png"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.photoLayer() && own.photoLayer()->image().isNull(); }));
    image = own.grab().toImage();
    EXPECT_NE(image.pixelColor(100, 60), QColor(Qt::red));

    // Dark: the base comes from the theme's surface, 35% towards black.
    theme::CurrentTheme::instance().setBrightness(Brightness::Dark);
    EXPECT_EQ(bare.choice().background->id, "classic");
    const auto [start, end] = ChatBackdrop::gradientOf(ChatBackground::darkDefault(), BackdropKind::Person, true,
                                                       QColor(14, 21, 28));
    EXPECT_LE(distance(start, QColor(18, 24, 37)), 1); // base (9, 14, 18), 9% of 0xFF6C7BE8
    // The far corner fits about 4% of the accent: in blue 18 + 0.04 * (232 - 18) = 26.6, hence 27.
    EXPECT_LE(distance(end, QColor(13, 18, 27)), 1);
    // The checks since the switch to dark are EXPECTs, which do not return on failure, so this
    // line is still reached and later tests start in light.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}
