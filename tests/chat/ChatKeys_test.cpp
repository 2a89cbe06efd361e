// The chat's desktop keys driven from the composer's field: the table row by row with its
// modifiers, Ctrl+Up and Ctrl+Down stepping the reply target, Page Up paging the list from the
// field; and, against toys, why the candidates skip service and deleted messages and why the keys
// are not window shortcuts.
#include "desktop/ShellFixture.h"
#include "support/Press.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatKeys.h"
#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/composer/KeyboardSpace.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/menu/Selection.h"
#include "screens/search/ChatSearchScreen.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;

namespace {

// Chat 3 with Ann (user 103): `count` messages, the newest five being: Ann's seq N-4, the user's
// own N-3, a deleted one N-2, a service message N-1 and Ann's N.
class KeysTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee")};
        service.on("GET", "/v1/chats/3/messages", [this](const FakeRequest &request) {
            if (request.path.contains("before_seq"))
                return FakeReply::json(QJsonArray());
            return FakeReply::json(history);
        });
    }
    void TearDown() override
    {
        stackWindow.reset();
        ShellTest::TearDown();
    }
    void serve(int count)
    {
        history = QJsonArray();
        for (int seq = 1; seq <= count; ++seq) {
            QJsonObject m = messageJson(3, seq, seq == count - 3 ? 7 : 103, QStringLiteral("line %1").arg(seq), seq % 60);
            if (seq == count - 2)
                m.insert("deleted", true);
            if (seq == count - 1) {
                m.insert("kind", "service");
                m.insert("text", "");
                m.insert("extra", QJsonObject{{"service", QJsonObject{{"action", "joined"}}}});
            }
            if (seq == count - 3)
                m.insert("created_at", QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate));
            history.append(m);
        }
    }
    ChatScreen &showChat()
    {
        open();
        stackWindow = std::make_unique<QWidget>();
        stackWindow->resize(480, 760);
        stack = new ui::Navigator(stackWindow.get());
        stack->setGeometry(0, 0, 480, 720);
        stack->push(new QWidget);
        outside = new QLineEdit(stackWindow.get());
        outside->setGeometry(0, 720, 480, 40);
        new ui::SnackBarHost(stackWindow.get());
        stackWindow->show();
        screen = new ChatScreen(*tree->services, 3);
        stack->push(screen, {.name = "chat"});
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 5s));
        screen->composer().field().setFocus();
        return *screen;
    }
    QPlainTextEdit &field() const { return screen->composer().field(); }
    std::optional<qint64> replySeq() const
    {
        const MessagePtr reply = screen->sending().replyTo();
        return reply ? reply->seq : std::nullopt;
    }
    qsizetype olderPages() const
    {
        qsizetype n = 0;
        for (const FakeRequest &request : service.requestsTo("/v1/chats/3/messages"))
            n += request.path.contains("before_seq");
        return n;
    }

    std::unique_ptr<QWidget> stackWindow;
    ui::Navigator *stack = nullptr;
    QLineEdit *outside = nullptr;
    ChatScreen *screen = nullptr;
    QJsonArray history;
};

} // namespace

TEST_F(KeysTest, TheTableRowByRowFromTheField)
{
    serve(8);
    showChat();
    struct Row {
        const char *what;
        int key;
        Qt::KeyboardModifiers mods;
        bool selecting;
        bool handled;
    };
    const Row rows[] = {
        {"Escape with a selection", Qt::Key_Escape, {}, true, true},
        {"Escape with Ctrl", Qt::Key_Escape, Qt::ControlModifier, true, false},
        {"Escape without a selection", Qt::Key_Escape, {}, false, false},
        {"Delete with a selection", Qt::Key_Delete, {}, true, true},
        {"Delete with Alt", Qt::Key_Delete, Qt::AltModifier, true, false},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, false, true},
        {"Ctrl+Shift+F", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {"Ctrl+C with a selection", Qt::Key_C, Qt::ControlModifier, true, true},
        {"Ctrl+C without one: the field's", Qt::Key_C, Qt::ControlModifier, false, false},
        {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier, false, true},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, false, true},
        {"Ctrl+Alt+Up", Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, false, false},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, false, true},
        {"Page Up", Qt::Key_PageUp, {}, false, true},
        {"Shift+Page Up", Qt::Key_PageUp, Qt::ShiftModifier, false, true},
        {"Page Down", Qt::Key_PageDown, {}, false, true},
        {"Ctrl+Page Up", Qt::Key_PageUp, Qt::ControlModifier, false, false},
        {"Alt+Page Down", Qt::Key_PageDown, Qt::AltModifier, false, false},
        {"a letter", Qt::Key_A, {}, false, false},
    };
    const MessagePtr any = store().room(3)->findBySeq(1);
    for (const Row &row : rows) {
        screen->selection().clear();
        if (row.selecting)
            screen->selection().toggle(any);
        const QKeyEvent event(QEvent::KeyPress, row.key, row.mods);
        EXPECT_EQ(screen->keys().key(&field(), event, false), row.handled) << row.what;
    }
    screen->selection().clear();
    // Key-up events are never the table's.
    const QKeyEvent up(QEvent::KeyRelease, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(screen->keys().key(&field(), up, false));

    // Ctrl+F from the field opens the in-chat search (a compact page, wherever those open).
    QTest::keyClick(&field(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] {
        const QList<QWidget *> all = QApplication::allWidgets();
        return std::any_of(all.cbegin(), all.cend(), [](QWidget *w) { return qobject_cast<ChatSearchScreen *>(w) && w->isVisible(); });
    }, 3s));
}

TEST_F(KeysTest, CtrlUpAndDownStepTheReplyTargetOverRepliableMessagesOnly)
{
    serve(8); // candidates newest first: 8, 5 (own), 4, 3, 2, 1; 7 is a service message, 6 deleted
    showChat();
    const qsizetype pagesBefore = olderPages();
    // Editing the own message: the first step leaves the edit.
    screen->sending().startEdit(store().room(3)->findBySeq(5));
    ASSERT_TRUE(screen->sending().editing());
    QTest::keyClick(&field(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_FALSE(screen->sending().editing()) << "stepping leaves the edit";
    EXPECT_EQ(replySeq(), 8) << "the newest repliable message";
    QTest::keyClick(&field(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(replySeq(), 5) << "past the service and the deleted message";
    QTest::keyClick(&field(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(replySeq(), 8);
    QTest::keyClick(&field(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(replySeq(), std::nullopt) << "newer than the newest clears it";
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(&field(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(replySeq(), std::nullopt) << "older than the oldest loaded clears it";
    settle(200ms);
    EXPECT_EQ(olderPages(), pagesBefore) << "no older page is loaded for it";
    EXPECT_TRUE(field().hasFocus());

    // A toy that steps over every loaded message lands on the service message after seq 8.
    QList<MessagePtr> all = store().room(3)->messages();
    std::sort(all.begin(), all.end(), [](const MessagePtr &a, const MessagePtr &b) { return *a->seq > *b->seq; });
    ASSERT_TRUE(all[1]->isService());
    QTest::keyClick(&field(), Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(&field(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_NE(replySeq(), all[1]->seq);
}

TEST_F(KeysTest, PageUpPagesTheListFromTheFieldAndCtrlPageUpDoesNot)
{
    serve(60);
    showChat();
    MessageListView &list = screen->list();
    ASSERT_TRUE(waitUntil([&] { return list.atBottom(); }, 3s));
    const int page = int(ChatKeys::kPageFraction * list.viewport()->height());
    QTest::keyClick(&field(), Qt::Key_PageDown);
    settle(300ms);
    EXPECT_EQ(list.distanceToEnd(10), 0) << "Page Down at the newest end stays there";

    QTest::keyClick(&field(), Qt::Key_PageUp, Qt::ControlModifier);
    settle(300ms);
    EXPECT_EQ(list.distanceToEnd(10), 0) << "Ctrl+Page Up is not the table's";

    QTest::keyClick(&field(), Qt::Key_PageUp);
    ASSERT_TRUE(waitUntil([&] { return !list.isScrollAnimating(); }, 2s));
    EXPECT_NEAR(list.distanceToEnd(5000), page, 2) << "0.85 of the viewport toward older messages";
    QTest::keyClick(&field(), Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return !list.isScrollAnimating(); }, 2s));
    EXPECT_NEAR(list.distanceToEnd(5000), 2 * page, 3) << "Shift does not matter";
    QTest::keyClick(&field(), Qt::Key_PageDown);
    ASSERT_TRUE(waitUntil([&] { return !list.isScrollAnimating(); }, 2s));
    EXPECT_NEAR(list.distanceToEnd(5000), page, 3);
}

// The "Newest messages" button brings the end back and leaves the typing where it was: a press
// with the mouse does not take the focus, and the keyboard's press hands it back to the field as
// the button goes.
TEST_F(KeysTest, TheNewestButtonKeepsTheFocusInTheField)
{
    serve(60);
    showChat();
    MessageListView &list = screen->list();
    ASSERT_TRUE(waitUntil([&] { return list.atBottom(); }, 3s));
    QWidget &newest = screen->newestButton();
    for (const bool byKeyboard : {false, true}) {
        SCOPED_TRACE(byKeyboard ? "by the keyboard" : "by the mouse");
        list.scrollToTop();
        ASSERT_TRUE(waitUntil([&] { return newest.isVisible(); }, 3s));
        ASSERT_TRUE(field().hasFocus());
        if (byKeyboard) {
            newest.setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(newest.hasFocus());
            QTest::keyClick(&newest, Qt::Key_Space);
        } else {
            test::clickAsUser(&newest);
        }
        ASSERT_TRUE(waitUntil([&] { return list.atBottom() && !newest.isVisible(); }, 3s));
        EXPECT_TRUE(field().hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

// The panel under the composer pushes the list up; the "Newest messages" button goes with the
// list's lower corner instead of staying over the panel.
TEST_F(KeysTest, TheNewestButtonFollowsTheListsCornerWhenThePanelOpensAndCloses)
{
    serve(60);
    showChat();
    MessageListView &list = screen->list();
    ASSERT_TRUE(waitUntil([&] { return list.atBottom(); }, 3s));
    list.scrollToTop();
    QWidget &newest = screen->newestButton();
    ASSERT_TRUE(waitUntil([&] { return newest.isVisible(); }, 3s));
    auto atCorner = [&] {
        const QRect area = list.geometry();
        return newest.geometry().bottomRight() == area.bottomRight() - QPoint(12, 12);
    };
    ASSERT_TRUE(atCorner());
    QWidget *emojiButton = screen->findChild<QWidget *>("composer-emoji");
    ASSERT_TRUE(emojiButton);
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "panel open" : "panel closed");
        const int listBottom = list.geometry().bottom();
        test::clickAsUser(emojiButton);
        ASSERT_TRUE(waitUntil([&] { return open ? list.geometry().bottom() < listBottom : list.geometry().bottom() > listBottom; }, 3s));
        QTest::qWait(50);
        EXPECT_TRUE(atCorner()) << "button " << newest.geometry().bottom() << ", list " << list.geometry().bottom();
    }
}

// Escape closes the panel under the composer there and then: it slides away without waiting for
// an on-screen keyboard, and the chat stays with the typing in its field.
TEST_F(KeysTest, EscapeSlidesThePanelAwayAtOnce)
{
    serve(8);
    showChat();
    chat::KeyboardSpace &space = screen->composer().keyboardSpace();
    test::clickAsUser(screen->findChild<QWidget *>("composer-emoji"));
    ASSERT_TRUE(waitUntil([&] { return space.openness() == 1 && !space.moving(); }, 3s));
    ASSERT_TRUE(field().hasFocus());
    QTest::keyClick(&field(), Qt::Key_Escape);
    EXPECT_FALSE(screen->sending().panelOpen());
    EXPECT_TRUE(waitUntil([&] { return space.spaceHeight() == 0; }, 450ms)) << "still " << space.spaceHeight();
    EXPECT_TRUE(field().hasFocus());
    EXPECT_EQ(stack->topRoute()->page(), screen) << "the chat stays";
}

// Keys bound to the window fire wherever its focus is; the chat's keys only inside the chat.
TEST_F(KeysTest, WindowShortcutsFireOutsideTheChatTheChatsKeysDoNot)
{
    serve(8);
    showChat();
    int fired = 0;
    auto *toy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up), stackWindow.get());
    QObject::connect(toy, &QShortcut::activated, [&] { ++fired; });
    outside->setFocus();
    ASSERT_TRUE(waitUntil([&] { return outside->hasFocus(); }, 2s));
    QTest::keyClick(outside, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(fired, 1) << "the toy took the key outside the chat";
    EXPECT_EQ(replySeq(), std::nullopt) << "the chat did not";
    // Inside the chat, the chat's keys win over the same shortcut.
    field().setFocus();
    QTest::keyClick(&field(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(replySeq(), 8);
}
