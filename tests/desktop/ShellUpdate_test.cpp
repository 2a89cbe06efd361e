// The update strip in the desktop shell: below the search field and above the list while a newer
// build is offered, away while searching, and a press opens the service's download page.
#include "desktop/ShellFixture.h"

#include "config/AppConfig.h"
#include "platform/PackageInfo.h"
#include "screens/updates/UpdateStrip.h"
#include "state/AppUpdates.h"

#include "support/FakeUrlLauncher.h"
#include "support/Pictures.h"
#include "support/UpdateOffer.h"
#include "screens/home/ChatListView.h"
#include "ui/Button.h"
#include "widgets/TopNotice.h"

#include <QDir>

namespace {

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

// Runs the update strip's whole life in one shell window. SetUp gives the fake service its chats
// and a newer build before any window exists, but the strip stays hidden until checkNow() forces a
// check. The test then follows the same strip through layout, painting, a press, a search, a
// failed launch and closing. The steps build on each other, so their order matters.
class ShellUpdate : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        chats = {shellChat(1, "private", "Ada"), shellChat(2, "private", "Grace", 2)};
        offerNewerDesktopBuild(service);
    }
    void TearDown() override
    {
        // The shell is torn down first, so the package info is still there while the fixture shuts
        // down.
        ShellTest::TearDown();
        forgetPackageInfo();
    }
    // The tree's update service counts unforced checks; the real check runs through its base.
    void checkNow() { run(tree->services->updates().AppUpdates::check(true)); }
};

TEST_F(ShellUpdate, TheStripSitsBetweenTheSearchFieldAndTheListAndOpensTheDownloadPage)
{
    // Nothing clears its list of opened URLs, so the first press leaves one entry and the later,
    // failing one makes two.
    FakeUrlLauncher launcher;
    open();
    updates::UpdateStrip *strip = shell()->updateStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible()) << "nothing offered yet";
    checkNow();
    // Visibility alone would not do: the positions compared below need the strip at its full
    // height.
    ASSERT_TRUE(waitUntil([&] { return strip->height() == updates::UpdateStrip::kHeight; }, 3s));
    settle();
    QWidget *field = shell()->searchField();
    // Both edges are mapped into the window's coordinates, as each widget's own start at zero.
    // Touching edges pass.
    EXPECT_GE(strip->mapTo(window.get(), QPoint(0, 0)).y(), field->mapTo(window.get(), QPoint(0, field->height())).y());
    auto *list = window->findChild<home::ChatListView *>();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->mapTo(window.get(), QPoint(0, 0)).y(), strip->mapTo(window.get(), QPoint(0, strip->height())).y())
        << "the list is pushed down, not covered";

    const QString folderPath = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folderPath);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        // The theme change animates, and an earlier grab could catch blended colours.
        settle(450ms);
        const QImage shot = window->grab().toImage();
        const QPoint at = strip->mapTo(window.get(), QPoint(0, 0));
        const QColor ground = shot.pixelColor(at + QPoint(70, 6));
        // The title's area covers x 76 to 195 and y 14 to 37 of the strip, so the ground pixel at
        // (70, 6) lies outside it.
        EXPECT_GT(inkIn(shot, QRect(at + QPoint(76, 14), QSize(120, 24)), ground, 60), 40) << "the title is written";
        EXPECT_EQ(ground, shot.pixelColor(list->mapTo(window.get(), QPoint(70, 2)))) << "on the list's own ground";
        EXPECT_TRUE(window->grab().save(
            QDir(folderPath).filePath(QStringLiteral("update-strip-") + (mode == ThemeMode::Dark ? "dark" : "light") + ".png")));
    }
    theme().set(ThemeMode::Light);

    strip->updateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !launcher.opened.isEmpty(); }, 3s));
    // Comparing the whole list also catches a press that opens the page twice.
    EXPECT_EQ(launcher.opened, QList<QUrl>({QUrl("https://quillmar.example/download")}));

    // Searching takes the strip away; ending the search brings it back.
    shell()->startSearching();
    ASSERT_TRUE(waitUntil([&] { return !strip->isVisible(); }, 3s));
    shell()->endSearching();
    // The pointer taken at the start is used again, so the shell has to hide and show one strip,
    // not build another.
    ASSERT_TRUE(waitUntil([&] { return strip->height() == updates::UpdateStrip::kHeight; }, 3s));

    // A launcher that cannot open it: the notice says why.
    launcher.succeeds = false;
    // This presses the strip itself, not its button, which must launch too.
    strip->click();
    ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 2; }, 3s));
    auto *notices = widgets::TopNoticeMessenger::maybeOf(strip);
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] { return notices->currentText() == "Couldn't download the update. Check your connection and try again."; }, 3s));

    strip->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !strip->isVisible(); }, 3s));
}

} // namespace
