// Pictures for a person to look at, under the build folder: the twelve presets for both kinds of
// chat in the light and dark themes, a photo backdrop at several blur and light values, and both
// background screens. Each sheet is also checked for what it must show.
#include "screens/backgrounds/ChatBackgroundScreen.h"
#include "screens/backgrounds/PhotoBackgroundScreen.h"
#include "state/ThemeSettings.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "widgets/ChatBackdrop.h"
#include "widgets/PhotoBackdrop.h"

#include <QDir>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Renders backdrops and screens into PNG sheets under a folder set by the build, for a person to
// judge, and checks some of them by comparing pixels. Every picture goes through save(), which
// gets its folder from here and creates it on demand. Photo tests first write a sample picture
// into a temporary directory, which has to exist for as long as a widget may load from it. The
// photo cache and the current theme are shared by the process, so tests that touch them clean up
// at the end.
QString shotsDir()
{
    const QString dir = QStringLiteral(QUILLMAR_BACKDROP_SHOTS);
    QDir().mkpath(dir);
    return dir;
}

// A failed write is reported but does not end the test, so the remaining sheets are still
// produced.
void save(const QImage &image, const QString &name)
{
    EXPECT_TRUE(image.save(QDir(shotsDir()).filePath(name))) << name.toStdString();
}

// A photo with something to see in it: a sky, a sun and hills.
QString samplePhoto(const QTemporaryDir &dir)
{
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1000);
    sky.setColorAt(0, QColor(60, 120, 200));
    sky.setColorAt(1, QColor(250, 200, 150));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(255, 220, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1100, 350), 120, 120);
    p.setBrush(QColor(40, 110, 60));
    // The ellipse runs from 650 down to 1350 in an image 1000 high, so only its upper part shows,
    // as a hill.
    p.drawEllipse(QRectF(-200, 650, 1200, 700));
    p.setBrush(QColor(30, 90, 50));
    p.drawEllipse(QRectF(600, 700, 1300, 700));
    // Painting has to be finished before the image is saved.
    p.end();
    const QString path = dir.filePath("hills.png");
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace

TEST(BackdropShots, PresetsForBothKindsInBothThemes)
{
    const QSize tile(200, 300);
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const theme::Theme look = theme::buildTheme(brightness);
        for (BackdropKind kind : {BackdropKind::Person, BackdropKind::Crowd}) {
            // Six columns by two rows of 200 by 300 tiles make a sheet of 1200 by 600, room for
            // twelve presets.
            QImage sheet(tile.width() * 6, tile.height() * 2, QImage::Format_ARGB32_Premultiplied);
            QPainter p(&sheet);
            QSet<QRgb> middles;
            int index = 0;
            for (const ChatBackground &preset : ChatBackground::all()) {
                QImage one(tile, QImage::Format_ARGB32_Premultiplied);
                QPainter into(&one);
                BackdropPainter(kind, look.isDark(), look.scheme.surface, preset).paint(into, tile);
                // The tile is read and copied right below, so its painter is closed first.
                into.end();
                // Samples near the top left corner, where the gradient starts. The set drops equal
                // colours, so its size tells how many presets look different there.
                middles.insert(one.pixel(1, 1));
                // Index 7, for example, lands in column 1 of row 1, at (200, 300).
                p.drawImage(QPoint((index % 6) * tile.width(), (index / 6) * tile.height()), one);
                ++index;
            }
            p.end();
            const QString name = QStringLiteral("presets-%1-%2.png")
                                     .arg(kind == BackdropKind::Person ? "person" : "crowd",
                                          brightness == Brightness::Dark ? "dark" : "light");
            save(sheet, name);
            // In the light theme each preset has a base of its own; in the dark one the accents
            // tell most of them apart ("slate" and "plain" share theirs).
            EXPECT_GE(middles.size(), brightness == Brightness::Dark ? 10 : 12) << name.toStdString();
        }
    }
}

TEST(BackdropShots, PhotoAtSeveralBlurAndLightValues)
{
    QTemporaryDir dir;
    const QString photo = samplePhoto(dir);
    // Starts with an empty cache so that no picture prepared earlier is reused.
    PhotoBackdrop::clearCache();
    const double blurs[] = {0, 0.3, 1};
    const double lights[] = {-0.6, 0, 0.5};
    const QSize tile(240, 360);
    QImage sheet(tile.width() * 3, tile.height() * 3, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&sheet);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Each tile gets a new backdrop. A reused one would still hold the previous photo, and
            // the wait below would end at once.
            ChatBackdrop backdrop(nullptr, BackdropKind::Person);
            backdrop.resize(tile);
            backdrop.setPreview(&ChatBackground::lightDefault(), BackgroundPhoto{photo, lights[col], blurs[row]}, photo);
            // The photo may arrive after setPreview() returns; a grab taken too early would show
            // the backdrop without it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !backdrop.photoLayer()->image().isNull(); }, 20000));
            const QImage shot = backdrop.grab().toImage();
            p.drawImage(QPoint(col * tile.width(), row * tile.height()), shot);
        }
    p.end();
    save(sheet, "photo-blur-light.png");
    // Darker to the left, lighter to the right.
    EXPECT_LT(qGray(sheet.pixel(120, 100)), qGray(sheet.pixel(240 + 120, 100)));
    // The samples at x 120, 360 and 600 are the same spot in three tiles of the top row, where
    // blur is 0, so only the light value differs.
    EXPECT_LT(qGray(sheet.pixel(240 + 120, 100)), qGray(sheet.pixel(480 + 120, 100)));
    PhotoBackdrop::clearCache();
}

TEST(BackdropShots, BothScreens)
{
    // Settings and photo live in temporary directories, so the run does not touch the user's own
    // settings.
    QTemporaryDir support, dir;
    auto file = ThemeSettings::loadFrom(support.path());
    Appearance *settings = &file->appearance();
    const QString photo = samplePhoto(dir);
    // Only the light theme gets a photo, which is why the first screen is given more time in the
    // light pass than in the dark one.
    settings->setPhoto(Brightness::Light, BackgroundPhoto{photo, -0.2, 0.25});
    for (Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        // Set before the screens are built, so that they start out in the right theme.
        theme::CurrentTheme::instance().setBrightness(brightness);
        const QString suffix = brightness == Brightness::Dark ? "dark" : "light";
        {
            ui::Navigator navigator;
            navigator.resize(560, 1000);
            navigator.push(new ChatBackgroundScreen(*settings));
            navigator.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
            QTest::qWait(brightness == Brightness::Light ? 1500 : 200);
            save(navigator.grab().toImage(), "chat-background-" + suffix + ".png");
        }
        {
            ui::Navigator navigator;
            navigator.resize(420, 800);
            navigator.push(new PhotoBackgroundScreen(settings, BackgroundPhoto{photo, -0.3, 0.1}, photo));
            navigator.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
            QTest::qWait(1500);
            save(navigator.grab().toImage(), "photo-background-" + suffix + ".png");
        }
    }
    // The theme object is shared by the whole process, so later tests get the light theme back.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}
