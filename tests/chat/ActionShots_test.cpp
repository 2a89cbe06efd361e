// Pictures for a person to look at (build/test/menu-shots, "actions-" first), light and dark: a
// message's context menu at the pointer with its reaction strip, the message menu, the report
// dialog, a selected run with its bar, the delete sheet and the forward chooser.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/menu/ForwardMessages.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/MessageMenu.h"
#include "screens/chat/menu/Selection.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "util/Detached.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

// The single test drives one ChatScreen through six surfaces, once per brightness, and saves a
// numbered picture of each. The screen is pushed only in the first pass and reused in the second,
// so each step closes what it opened before the next one looks for its own widget. The assertions
// check that a surface is there; none compares pixels.
class ActionShots : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        // Chat 3 is the one opened; chat 4 gives the forward chooser a row to pick.
        chats = QJsonArray{shellChat(3, "private", "Ann Lee"), shellChat(4, "private", "Bo Reyes"),
                           shellChat(5, "private", "My Notes", 0, false, false, true)};
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(ridgeWalkHistory()));
    }
    void TearDown() override
    {
        // The theme is one instance for the whole process, so the dark pass would carry over into
        // later tests. Resetting it here also covers a test that returns early from a failed
        // ASSERT.
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        ChatStackTest::TearDown();
    }
    static void shot(QWidget *window, const QString &name) { saveMenuShot(*window, "actions-" + name); }
    void closeAll() { popAbove(*stack, 2); }
    // The list works by row index, so the seq is turned into a row first. The clicks pass the
    // result to the viewport unchanged.
    QRect bubble(qint64 seq) const { return screen->list().bubbleRect(screen->list().rows().rowOfSeq(seq)); }
};

} // namespace

TEST_F(ActionShots, MenusBarAndSheetsLightAndDark)
{
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A brightness change may be animated, and a picture taken midway would mix both looks.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        if (!screen) {
            pushChat(3);
            ASSERT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s));
        }
        settle(300ms);

        QTest::mouseClick(screen->list().viewport(), Qt::RightButton, {}, bubble(10).center());
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<ui::PopupMenu *>() != nullptr; }, 2s));
        shot(stackWindow.get(), "1-context-menu-" + look);
        QTest::keyClick(stackWindow->findChild<ui::PopupMenu *>(), Qt::Key_Escape);
        // Escape closes the menu, but the widget can outlive the key press. Waiting until it is
        // gone keeps it out of the next picture.
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<ui::PopupMenu *>() == nullptr; }, 2s));

        screen->openActions(store().room(3)->findBySeq(9));
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<MessageMenu *>() != nullptr; }, 2s));
        shot(stackWindow.get(), "2-message-menu-" + look);
        closeAll();

        // Started detached rather than run to its end, so the test can photograph the dialog while
        // the action is still under way.
        startDetached(screen->actions().doAction("report", store().room(3)->findBySeq(10)), "shots.report");
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<QWidget *>("report-dialog") != nullptr; }, 2s));
        shot(stackWindow.get(), "3-report-dialog-" + look);
        closeAll();

        for (qint64 seq : {9, 10, 11})
            QTest::mouseClick(screen->list().viewport(), Qt::LeftButton, Qt::ControlModifier, bubble(seq).center());
        ASSERT_TRUE(screen->selection().bar().isVisible());
        shot(stackWindow.get(), "4-selected-run-" + look);

        startDetached(screen->selection().deleteSelected(), "shots.delete");
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<QWidget *>("choice-sheet") != nullptr; }, 2s));
        shot(stackWindow.get(), "5-delete-sheet-" + look);
        closeAll();

        startDetached(screen->selection().forwardSelected(), "shots.forward");
        ForwardScreen *chooser = nullptr;
        // All top-level widgets are searched, not just stackWindow, and the picture is taken of
        // the window the chooser turns out to be in.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *found = top->findChild<ForwardScreen *>(); found && found->isVisible())
                    chooser = found;
            return chooser != nullptr;
        }, 2s));
        settle(300ms);
        clickPickRow(chooser, 4);
        shot(chooser->window(), "6-forward-chooser-" + look);
        // closeAll() works on the fixture's stack, so the chooser is popped from the navigator it
        // belongs to.
        ui::Navigator::of(chooser)->pop();
        settle(400ms);
        // The second pass uses the same screen, and its Ctrl clicks have to start from an empty
        // selection.
        screen->selection().clear();
    }
}
