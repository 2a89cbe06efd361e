// Pictures for a person to look at (build/test/menu-shots), light and dark: the message menu below
// a bubble, above one and scrolling in a small window, a group admin's chat menu, the block
// question and the quick-reaction sheet.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/header/ChatHeader.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/MessageMenu.h"
#include "screens/chat/menu/QuickReactionSheet.h"
#include "theme/Theme.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/Look.h"
#include "util/Detached.h"

#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

// One window at a time shows a navigator with a chat in it. stackWindow owns that window and stack
// is its child, so after a reset neither stack nor screen may be used until showChat sets them
// again.
class MenuShots : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QJsonObject group = shellChat(6, "group", "Weekend Hikers");
        group.insert("my_role", "admin");
        // The chats and the answers are set here, before the test body calls open().
        chats = QJsonArray{shellChat(3, "private", "Ann Lee"), group};
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(ridgeWalkHistory()));
        // Chat 6 can stay empty, since its one picture is of the chat's own menu and needs no
        // message.
        service.on("GET", "/v1/chats/6/messages", FakeReply::json(QJsonArray()));
    }
    void TearDown() override
    {
        // The window goes before the base teardown, because the screen in it was built from
        // tree->services. The theme is shared by the whole process and the last pass leaves it
        // dark, so it is set back to light for the tests that follow.
        stackWindow.reset();
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        ShellTest::TearDown();
    }
    void showChat(qint64 chatId, QSize size = {480, 760})
    {
        stackWindow = std::make_unique<QWidget>();
        stackWindow->resize(size);
        stack = new ui::Navigator(stackWindow.get());
        stack->setGeometry(stackWindow->rect());
        // The empty page and the chat make two pages, the 2 that closeAll passes to popAbove. A
        // page added here changes that number too.
        stack->push(new QWidget);
        new ui::SnackBarHost(stackWindow.get());
        stackWindow->show();
        screen = new ChatScreen(*tree->services, chatId);
        stack->push(screen, {.name = "chat"});
        // Waits for the page change as well as the messages, so that no picture catches the chat
        // on its way in.
        ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s));
    }
    void shot(const QString &name) { saveMenuShot(*stackWindow, name); }
    void closeAll() { popAbove(*stack, 2); }
    std::unique_ptr<QWidget> stackWindow;
    ui::Navigator *stack = nullptr;
    ChatScreen *screen = nullptr;
};

} // namespace

TEST_F(MenuShots, MenusAndSheetsLightAndDark)
{
    open();
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        // The look ends each picture's name, as in "1-menu-above-light" and "1-menu-above-dark",
        // so the second pass doesn't write over the first.
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A picture taken while the colours still change would show neither theme.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));

        showChat(3);
        MessageListView &list = screen->list();
        // The newest message stands near the bottom: the menu goes above it.
        screen->openActions(store().room(3)->findBySeq(11));
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<MessageMenu *>() != nullptr; }, 2s));
        shot("1-menu-above-" + look);
        closeAll();
        // A message higher up: below it.
        const std::vector<int> rows = list.visibleRows();
        ASSERT_FALSE(rows.empty());
        MessagePtr high;
        // Takes the first visible row that has a message, a bubble and a top edge more than 20 px
        // down. Rows without a message are passed over.
        for (int row : rows)
            if (!high && list.rows().row(row).message && !list.bubbleRect(row).isEmpty()
                && list.bubbleRect(row).top() > 20)
                high = list.rows().row(row).message;
        ASSERT_TRUE(high);
        screen->openActions(high);
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<MessageMenu *>() != nullptr; }, 2s));
        shot("2-menu-below-" + look);
        closeAll();
        stackWindow.reset();

        // A small window: the card is cut and scrolls.
        showChat(3, {480, 420});
        // The point is given here, while the calls above leave the place of the menu to the
        // screen.
        screen->openActions(store().room(3)->findBySeq(10), QPointF(120, 200));
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<MessageMenu *>() != nullptr; }, 2s));
        shot("3-menu-scrolling-" + look);
        closeAll();
        stackWindow.reset();

        // The group admin's chat menu, the block question and the quick-reaction sheet.
        showChat(6);
        screen->openMenu();
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<ui::PopupMenu *>() != nullptr; }, 2s));
        shot("4-admin-chat-menu-" + look);
        closeAll();
        stackWindow.reset();

        showChat(3);
        // The question waits for an answer, so it runs detached and the test goes on to photograph
        // it.
        startDetached(screen->header().block(), "shots.block");
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<QWidget *>("block-dialog") != nullptr; }, 2s));
        shot("5-block-dialog-" + look);
        // The dialog must be gone before the sheet opens, as both pictures come from the same
        // window.
        closeAll();
        startDetached(pickQuickReaction(screen), "shots.sheet");
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<QuickReactionSheet *>() != nullptr; }, 2s));
        shot("6-quick-reaction-sheet-" + look);
        closeAll();
        stackWindow.reset();
    }
}
