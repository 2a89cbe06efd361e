// Where the keys go in the shell: an opened chat takes them into its composer, keys typed while
// no field has the focus follow them there, Escape closes the emoji panel before the chat; and the
// top notice, which pushes the whole window down instead of covering the rail and the chat.

#include "desktop/ShellFixture.h"

#include "state/ThemeSettings.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "screens/home/ChatListView.h"
#include "ui/ListView.h"
#include "ui/Navigator.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Where the keys the user types go: the focused widget, or the active window without one.
QWidget *focused()
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
}

class ShellFocus : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        chats = QJsonArray{shellChat(2, "group", "Family", 3), shellChat(3, "private", "Ann Lee")};
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(QJsonArray{}));
    }
    ChatScreen *shown() const
    {
        ui::Navigator *nav = shell()->paneNavigator();
        return nav && nav->topRoute() ? qobject_cast<ChatScreen *>(nav->topRoute()->page()) : nullptr;
    }
    // A click on the chat's row of the list, as the user opens it.
    ChatScreen &clickChat(qint64 id)
    {
        home::ChatListView &list = *shell()->chatList();
        QTest::mouseClick(list.listView()->viewport(), Qt::LeftButton, {},
                          list.listView()->visualRect(list.rowOfChat(id)).center());
        EXPECT_TRUE(waitUntil([&] { return shown() && shown()->chatId() == id; }, 2s));
        settle();
        return *shown();
    }
    QPlainTextEdit &field() const { return shown()->composer().field(); }
    // Keys as the user types them: each to whatever has the focus then.
    static void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(focused(), c.toLatin1());
    }
};

} // namespace

TEST_F(ShellFocus, AChatOpenedByAClickOnItsRowTakesWhatIsTypedAtOnce)
{
    open();
    clickChat(3);
    EXPECT_EQ(QApplication::focusWidget(), &field()) << "the composer, not the list";
    type("hi Ann");
    EXPECT_EQ(field().toPlainText(), "hi Ann");

    // The next chat opened takes the keys the same way.
    clickChat(2);
    EXPECT_EQ(QApplication::focusWidget(), &field());
}

TEST_F(ShellFocus, KeysTypedWhileNoFieldHasTheFocusGoIntoTheComposer)
{
    open();
    clickChat(3);
    const struct Row {
        const char *what;
        std::function<QWidget *()> focus;
        std::function<void()> keys;
        const char *composer; // what the composer holds afterwards
    } rows[] = {
        {"letters with the focus in the chat list", [&] { return shell()->chatList()->listView(); },
         [] { type("ok"); }, "ok"},
        {"a paste with the focus on the shell", [&] { return static_cast<QWidget *>(shell()); },
         [] {
             QApplication::clipboard()->setText("pasted");
             QTest::keyClick(focused(), Qt::Key_V, Qt::ControlModifier);
         },
         "pasted"},
        {"letters with nothing focused", [] { return nullptr; }, [] { type("x"); }, "x"},
        {"letters in a field of the shell stay there",
         [&] {
             auto *toy = new QLineEdit(shell()->searchField());
             toy->show();
             return toy;
         },
         [] { type("ann"); }, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        field().clear();
        if (QWidget *target = row.focus()) {
            target->setFocus();
            ASSERT_TRUE(waitUntil([&] { return target->hasFocus(); }, 2s));
        } else if (QApplication::focusWidget()) {
            QApplication::focusWidget()->clearFocus();
        }
        row.keys();
        EXPECT_EQ(field().toPlainText(), QString::fromUtf8(row.composer));
        if (*row.composer) {
            EXPECT_TRUE(field().hasFocus()) << "the keys stay with the composer";
        }
    }
}

TEST_F(ShellFocus, EscapeWithTheEmojiPanelOpenClosesThePanelNotTheChat)
{
    open();
    clickChat(3);
    shown()->sending().togglePanel();
    settle();
    ASSERT_TRUE(shown()->sending().panelOpen());
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(shell()->pane().chatId(), std::optional<qint64>(3)) << "the chat stays open";
    ASSERT_NE(shown(), nullptr);
    EXPECT_FALSE(shown()->sending().panelOpen());
    EXPECT_TRUE(field().hasFocus());

    // The next Escape closes the chat, as before.
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_TRUE(shell()->pane().isEmpty());
}

TEST_F(ShellFocus, ATopNoticePushesTheWindowDownWhileItShowsInLightAndDark)
{
    open();
    clickChat(3);
    QTest::mouseMove(window.get(), QPoint(800, 400)); // no hover in the pictures
    const QString folderPath = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folderPath);
    widgets::TopNoticeMessenger &notices = app->notices();
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        theme().set(mode);
        settle(450ms);
        widgets::say(shown(), "Message deleted", 6s, widgets::NoticeAction{"Undo", [] {}});
        widgets::NoticeStrip *strip = notices.currentStrip();
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(waitUntil([&] { return strip->reveal() == 1.0; }, 2s));
        const QRect stripRect(strip->mapTo(window.get(), QPoint(0, 0)), strip->size());
        EXPECT_EQ(stripRect.top(), 0);
        // The rail's first place and the chat's header start under the strip.
        const QWidget *firstPlace = shell()->placeItems().first();
        EXPECT_GE(firstPlace->mapTo(window.get(), QPoint(0, 0)).y(), stripRect.bottom() + 1);
        EXPECT_GE(shown()->mapTo(window.get(), QPoint(0, 0)).y(), stripRect.bottom() + 1);
        EXPECT_EQ(app->gate().mapTo(window.get(), QPoint(0, 0)).y(), strip->height());
        EXPECT_EQ(app->gate().height(), window->height() - strip->height()) << "the window's content shrinks to fit";
        const QString name = mode == ThemeMode::Dark ? "shell-notice-dark.png" : "shell-notice-light.png";
        EXPECT_TRUE(window->grab().save(QDir(folderPath).filePath(name)));
        notices.hideCurrentNotice();
        ASSERT_TRUE(waitUntil([&] { return app->gate().mapTo(window.get(), QPoint(0, 0)).y() == 0; }, 2s))
            << "the room goes with the notice";
    }
}
