// The desktop window and the single-copy lock: the window's size, limits, title and background
// by theme, its frame following the theme, and the lock over the application-support folder.
#include "desktop/DesktopSetup.h"
#include "platform/DesktopAuth.h"
#include "platform/RunningLock.h"
#include "theme/Theme.h"

#include "support/FakeSecureStore.h"
#include "support/RunTask.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;

TEST(DesktopWindow, HasItsSizeLimitsTitleAndBackgroundByTheme)
{
    struct Row {
        bool dark;
        QColor background;
    };
    // The colours are written out here and not read from the theme, so a change to the theme's
    // background shows up as a failure.
    for (const Row &row : {Row{true, QColor(0x17, 0x21, 0x2B)}, Row{false, QColor(Qt::white)}}) {
        SCOPED_TRACE(row.dark ? "dark" : "light");
        std::unique_ptr<QWidget> window = DesktopSetup::makeWindow(row.dark);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->size(), QSize(1180, 760));
        EXPECT_EQ(window->minimumSize(), QSize(720, 520));
        EXPECT_EQ(window->windowTitle(), "Quillmar");
        EXPECT_EQ(window->palette().color(QPalette::Window), row.background);
        // The palette only says what should be painted; the grabbed pixel shows that it was.
        EXPECT_EQ(window->grab().toImage().pixelColor(10, 10), row.background);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Centres are whole pixels, so halving odd and even sizes can leave the two a pixel apart
        // in each direction. Two in all are allowed.
        EXPECT_LE((window->geometry().center() - area.center()).manhattanLength(), 2);
        // It can't be made smaller than its minimum.
        window->resize(300, 200);
        EXPECT_EQ(window->size(), QSize(720, 520));
    }
}

TEST(DesktopWindow, FrameFollowsTheThemeOncePerChange)
{
    QList<Brightness> applied;
    // The hook is static and this lambda holds a reference to a local list, so the real function
    // must be back in place before the test ends.
    WindowFollowsTheme::applyBrightness = [&](QWidget &, Brightness brightness) { applied << brightness; };
    // The theme is one object for the whole process and may still hold what an earlier test set,
    // so the start is fixed before the window is made.
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    auto window = DesktopSetup::makeWindow(false);
    new WindowFollowsTheme(new QWidget, window.get());
    window->show();
    EXPECT_EQ(applied, QList<Brightness>{Brightness::Light});
    theme::CurrentTheme::instance().setBrightness(Brightness::Dark);
    theme::CurrentTheme::instance().setBrightness(Brightness::Dark);
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
    // Three changes were asked for after the first Light, but the second Dark changed nothing and
    // adds no entry.
    EXPECT_EQ(applied, (QList<Brightness>{Brightness::Light, Brightness::Dark, Brightness::Light}));
    WindowFollowsTheme::applyBrightness = &setWindowBrightness;
    theme::CurrentTheme::instance().setBrightness(Brightness::Light);
}

TEST(RunningLock, IsHeldOnceAndGivesWayOnlyToItsHolder)
{
    QTemporaryDir folder;
    auto first = RunningLock::take(folder.path());
    ASSERT_EQ(first->outcome(), RunningLock::Outcome::Held);
    EXPECT_TRUE(QFile::exists(folder.filePath("running.lock")));
    // The second attempt comes from the same process, so the lock has to keep out another holder
    // there as well as another program.
    auto second = RunningLock::take(folder.path());
    EXPECT_EQ(second->outcome(), RunningLock::Outcome::OtherCopy);
    // The lock lasts as long as its object; destroying it is the release.
    first.reset();
    EXPECT_EQ(RunningLock::take(folder.path())->outcome(), RunningLock::Outcome::Held);
}

TEST(RunningLock, AFolderThatCannotBeMadeIsAFailureWithItsReason)
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder cannot be made beneath a plain file, whatever rights the user running the test has.
    auto lock = RunningLock::take(folder.filePath("file/home"));
    EXPECT_EQ(lock->outcome(), RunningLock::Outcome::Failed);
    EXPECT_TRUE(lock->error().contains("can't be created")) << lock->error().toStdString();
}

TEST(DesktopSetup, ASecondCopyStopsBeforeAnyWindow)
{
    DesktopAuth::useStore(std::make_shared<test::FakeSecureStore>());
    QTemporaryDir home;
    const QByteArray before = qgetenv("QUILLMAR_HOME");
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    // The lock is taken on the very folder QUILLMAR_HOME names, so prepare() below runs into it.
    auto holder = RunningLock::take(home.path());
    ASSERT_EQ(holder->outcome(), RunningLock::Outcome::Held);
    // Earlier tests may have left widgets behind, so the count is compared with this one and not
    // with zero.
    const int windowsBefore = int(QApplication::topLevelWidgets().size());

    DesktopSetup::Prepared prepared = test::run(DesktopSetup::prepare(false));
    EXPECT_EQ(prepared.result, DesktopSetup::Result::OtherCopy);
    EXPECT_EQ(prepared.window, nullptr);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windowsBefore);
    // The second copy must stop before it touches the data the first one is using.
    EXPECT_FALSE(QFile::exists(home.filePath("databases")));

    // With the holder gone, the same home can be prepared, which shows that the lock alone stopped
    // the first attempt.
    holder.reset();
    prepared = test::run(DesktopSetup::prepare(true));
    EXPECT_EQ(prepared.result, DesktopSetup::Result::Ready);
    ASSERT_NE(prepared.window, nullptr);
    EXPECT_TRUE(QFile::exists(home.filePath("databases")));
    EXPECT_EQ(prepared.window->property("quillmarBrightness").toString(), "dark");
    EXPECT_TRUE(test::waitUntil([&] { return prepared.window->isVisible(); }, std::chrono::seconds(2)));
    qputenv("QUILLMAR_HOME", before);
}
