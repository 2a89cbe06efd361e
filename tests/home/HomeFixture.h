/*
 * Brings up a signed-in compact home and waits until it can be tested. A test fills chats and
 * folders first, then calls openHome(), which builds the tree, window and app and waits for the
 * home and the filled store. home() looks the screen up through the app on each call, so it also
 * finds a reopened one.
 */
#pragma once
// The compact home signed in against the fake service: the real app root with
// QUILLMAR_LAYOUT=compact, its store filled from the fixture's chats and folders.
#include "desktop/ShellFixture.h"

#include "screens/home/HomeScreen.h"

#include <QTest>

namespace quillmar::test {

using home::HomeScreen;

class HomeTest : public ShellTest {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_LAYOUT", "compact");
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        qunsetenv("QUILLMAR_LAYOUT");
    }

    void openHome(QSize size = {420, 760}, int listed = -1)
    {
        tree = std::make_unique<TestTree>(folder.path(), Accounts::AuthOf(), realContacts);
        window = std::make_unique<QWidget>();
        window->resize(size);
        app = new App(*tree->services, *tree->openers, window.get());
        app->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }, 5s));
        // Without `listed` every chat is expected; a test with an archived chat passes the smaller
        // count, such as 6 of 7.
        const int expected = listed >= 0 ? listed : int(chats.size());
        ASSERT_TRUE(waitUntil([&] { return store().chats().size() == expected; }, 5s));
        ASSERT_TRUE(waitUntil([&] { return store().folders().size() == folders.size(); }, 5s));
        settle();
    }

    HomeScreen *home() const
    {
        ChatsRunning *root = app ? app->gate().signedInRoot() : nullptr;
        return root ? qobject_cast<HomeScreen *>(root->child()) : nullptr;
    }

    void click(QWidget *widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }
    void clickPage(int page)
    {
        QWidget *bar = home()->bottomBar();
        // Four equal destinations: at width 420, page 2 is clicked at x = 2 * 105 + 52 = 262.
        const int w = bar->width() / 4;
        click(bar, QPoint(page * w + w / 2, bar->height() / 2));
    }
};


} // namespace quillmar::test
