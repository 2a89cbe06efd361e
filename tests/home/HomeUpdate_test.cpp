// The update strip on the compact home: away while nothing is offered, then above the Chats
// page's tab pages, pushing them down rather than covering them; pictures light and dark in
// "home-shots".
#include "home/HomeFixture.h"

#include "platform/PackageInfo.h"
#include "screens/home/TabPager.h"
#include "screens/updates/UpdateStrip.h"
#include "state/AppUpdates.h"
#include "state/ThemeSettings.h"
#include "support/Pictures.h"
#include "support/UpdateOffer.h"
#include "support/RunTask.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::home;
using namespace quillmar::test;
using namespace std::chrono_literals;

// Arranges an update offer that a test then has to fetch: the fake service is told of a newer
// desktop build before the home opens, but the strip stays away until the test runs the check
// itself.
class HomeUpdate : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        offerNewerDesktopBuild(service);
    }
    void TearDown() override
    {
        // The base fixture comes down first and the package info is forgotten last, the reverse of
        // the order in SetUp.
        HomeTest::TearDown();
        forgetPackageInfo();
    }
};

TEST_F(HomeUpdate, TheStripSitsAboveTheTabPagesAndPushesThemDown)
{
    chats = QJsonArray{shellChat(1, "private", "Ann Lee", 3), shellChat(2, "group", "Design team")};
    openHome();
    HomeScreen &h = *home();
    auto *strip = h.findChild<updates::UpdateStrip *>();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible()) << "nothing offered yet";
    TabPager &pages = *h.tabPager();
    // Taken while the strip is still hidden, because the strip must later start at exactly this
    // height on the screen.
    const int pagesTop = pages.mapTo(&h, QPoint(0, 0)).y();

    run(tree->services->updates().AppUpdates::check(true));
    // Waits for the full height and not just for visibility, since the pages' new top is compared
    // with the strip's height below.
    ASSERT_TRUE(waitUntil([&] { return strip->height() == updates::UpdateStrip::kHeight; }, 3s));
    settle();
    const int stripTop = strip->mapTo(&h, QPoint(0, 0)).y();
    EXPECT_EQ(stripTop, pagesTop) << "right under the strip of tabs";
    EXPECT_EQ(pages.mapTo(&h, QPoint(0, 0)).y(), stripTop + strip->height()) << "the pages pushed down, not covered";

    const QString shots = QDir(QCoreApplication::applicationDirPath()).filePath("home-shots");
    QDir().mkpath(shots);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        const QImage shot = window->grab().toImage();
        const QPoint at = strip->mapTo(window.get(), QPoint(0, 0));
        // The background is sampled from the picture itself, just outside the title's rectangle,
        // so the same ink check serves both the light and the dark theme.
        const QColor ground = shot.pixelColor(at + QPoint(70, 6));
        EXPECT_GT(inkIn(shot, QRect(at + QPoint(76, 14), QSize(120, 24)), ground, 60), 40) << "the title is written";
        EXPECT_TRUE(shot.save(QDir(shots).filePath(mode == ThemeMode::Dark ? "home-update-dark.png"
                                                                           : "home-update-light.png")));
    }
    theme().set(ThemeMode::Light);
}
