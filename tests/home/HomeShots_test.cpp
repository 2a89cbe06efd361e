// Pictures of the compact home for a person to look at, light and dark, in "home-shots" beside
// the test executable: the chats with the strip, the selection mode with its bar, the selection's
// menu, the more menu and the new menu, each opened from its button as a user would.
#include "home/HomeFixture.h"

#include "models/ChatSelection.h"
#include "state/ThemeSettings.h"
#include "ui/Navigator.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::home;
using namespace quillmar::test;
using namespace std::chrono_literals;

TEST_F(HomeTest, PicturesOfTheSelectionModeAndTheMenus)
{
    QJsonObject pinned = shellChat(4, "private", "Bob Stone", 0);
    pinned.insert("pinned", true);
    chats = QJsonArray{shellChat(1, "private", "Ann Lee", 3), shellChat(2, "group", "Design team", 12),
                       shellChat(3, "channel", "Morning News", 0, /*muted*/ true), pinned,
                       shellChat(5, "group", "Weekend Hikers", 1), shellChat(6, "private", "Carla Díaz")};
    folders = QJsonArray{folderJson(10, "Work", {2, 5})};
    openHome();
    HomeScreen &h = *home();
    const QString shots = QDir(QCoreApplication::applicationDirPath()).filePath("home-shots");
    QDir().mkpath(shots);
    QWidget *bar = h.topBar();
    // The last action of the top bar: "more" without a selection, the selection's menu with one.
    const QPoint lastAction(bar->width() - 12 - 22, bar->height() / 2);
    const auto menuShown = [&] { return app->navigator().depth() == 2; };
    const auto closeMenu = [&] {
        app->navigator().topRoute()->pop();
        ASSERT_TRUE(waitUntil([&] { return app->navigator().depth() == 1; }, 3s));
        settle(300ms);
    };

    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        const QString suffix = mode == ThemeMode::Dark ? "-dark.png" : "-light.png";
        theme().set(mode);
        settle(450ms);
        window->grab().save(QDir(shots).filePath("home" + suffix));

        h.selection().setAll({2, 5});
        settle(300ms);
        EXPECT_FALSE(h.bottomBar()->isVisible());
        window->grab().save(QDir(shots).filePath("selection" + suffix));

        QTest::mouseClick(bar, Qt::LeftButton, {}, lastAction);
        ASSERT_TRUE(waitUntil(menuShown, 3s));
        settle(400ms);
        window->grab().save(QDir(shots).filePath("selection-menu" + suffix));
        closeMenu();

        h.selection().clear();
        settle(300ms);
        QTest::mouseClick(bar, Qt::LeftButton, {}, lastAction);
        ASSERT_TRUE(waitUntil(menuShown, 3s));
        settle(400ms);
        window->grab().save(QDir(shots).filePath("more-menu" + suffix));
        closeMenu();

        QTest::mouseClick(h.newButton(), Qt::LeftButton, {}, QPoint(28, 28));
        ASSERT_TRUE(waitUntil(menuShown, 3s));
        settle(400ms);
        window->grab().save(QDir(shots).filePath("new-menu" + suffix));
        closeMenu();
    }
    theme().set(ThemeMode::Light);
}
