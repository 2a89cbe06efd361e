// The compact page set on the desktop (QUILLMAR_LAYOUT=compact): a chat or another page opened
// from the home has its back arrow, and every way back a desktop user has (the arrow, Escape,
// Alt+Left, the mouse's back button) returns to the home.

#include "desktop/ShellFixture.h"

#include "state/ThemeSettings.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "screens/home/HomeScreen.h"
#include "ui/Navigator.h"
#include "widgets/Opening.h"
#include "widgets/SeamPage.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Where the keys the user types go: the focused widget, or the active window without one.
QWidget *focused()
{
    // Asked again for each key press, since the focus moves as pages open and close. It is null
    // when the program has neither a focused widget nor an active window.
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
}

// SetUp() prepares the layout variable and the fake data, and openCompact() then builds the app. A
// test calls openCompact() first, because root() goes through app without a check, while home()
// copes with a missing app.
class CompactLayout : public ShellTest {
protected:
    // The variable has to be in place before openCompact() creates the App, so that the home comes
    // up in the compact layout.
    void SetUp() override
    {
        ShellTest::SetUp();
        qputenv("QUILLMAR_LAYOUT", "compact");
        chats = QJsonArray{shellChat(3, "private", "Ann Lee")};
        QJsonArray history;
        // Six messages with alternating senders: odd numbers come from 103, even ones from 7.
        // Message 1 is stamped 10:01 and message 6 10:06; the "0%1" pattern makes a valid minute
        // up to seq 9.
        for (int seq = 1; seq <= 6; ++seq)
            history.append(QJsonObject{{"chat_id", 3}, {"client_msg_id", QStringLiteral("c-3-%1").arg(seq)},
                                       {"sender_id", seq % 2 ? 103 : 7}, {"seq", seq}, {"kind", "text"},
                                       {"text", QStringLiteral("Message %1 of the walk").arg(seq)},
                                       {"created_at", QStringLiteral("2026-01-02T10:0%1:00Z").arg(seq)}});
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(history));
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the variable is removed again or later
        // tests would start in the compact layout too.
        ShellTest::TearDown();
        qunsetenv("QUILLMAR_LAYOUT");
    }
    void openCompact()
    {
        // The tree comes before the App, which is built on its services and openers.
        tree = std::make_unique<TestTree>(folder.path(), Accounts::AuthOf(), realContacts, realMedia);
        window = std::make_unique<QWidget>();
        window->resize(480, 760);
        app = new App(*tree->services, *tree->openers, window.get());
        // No layout holds the app, so it gets the window's 480 by 760 rectangle by hand.
        app->setGeometry(window->rect());
        window->show();
        // Two waits in turn: the home appears once the sign-in is through, and the store then has
        // to hold as many chats as the fake service offers, here one.
        ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }, 5s));
        ASSERT_TRUE(waitUntil([&] { return store().chats().size() == chats.size(); }, 5s));
        settle();
    }
    home::HomeScreen *home() const
    {
        // Null while there is no app, while nobody is signed in, or when the signed-in root shows
        // something other than the compact home.
        ChatsRunning *root = app ? app->gate().signedInRoot() : nullptr;
        return root ? qobject_cast<home::HomeScreen *>(root->child()) : nullptr;
    }
    ui::Navigator &root() const { return app->navigator(); }
    // Opens chat 3 from the home, as a tap on its row does, and waits for the page to stand.
    ChatScreen &openChat()
    {
        auto *screen = new ChatScreen(*tree->services, 3);
        // The qualifier is needed: inside this class the plain name would find the member
        // openChat(), which takes no arguments, and not the function that puts the page on the
        // navigator.
        quillmar::openChat(home(), screen);
        // Waits for the history and for the end of the page transition, so that a test does not
        // press keys or click while the page is still moving.
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && !root().isTransitioning(); }, 5s));
        // The window takes the keys once the window system has made it active.
        EXPECT_TRUE(waitUntil([&] { return screen->composer().field().hasFocus(); }, 2s)) << "the composer has the keys";
        return *screen;
    }
};

} // namespace

// Two pages times four ways back make eight rounds. Each round opens its page anew, because the
// way back before it has closed the last one.
TEST_F(CompactLayout, EveryPageHasItsBackArrowAndEveryWayBackLeadsHome)
{
    openCompact();
    struct Shown {
        // Both pointers are meant for the time the page is open; the loop does not touch them once
        // the way back has been taken.
        QWidget *page;
        QWidget *arrow;
    };
    // Each entry opens its page and waits until it stands, so the loop can go back at once.
    const struct Page {
        const char *what;
        std::function<Shown()> open;
    } pages[] = {
        {"a chat",
         [&] {
             ChatScreen &chat = openChat();
             return Shown{&chat, &chat.backButton()};
         }},
        {"a page opened from the home",
         [&] {
             auto *page = new SeamPage("Search", "Search comes with its own screen.");
             quillmar::openCompact(home(), page);
             // Depth 2 is the home with one page above it; depth 1 is the home alone.
             EXPECT_TRUE(waitUntil([&] { return root().depth() == 2 && !root().isTransitioning(); }, 3s));
             return Shown{page, &page->backButton()};
         }},
    };
    // The arrow and the mouse need a widget to click, so they use Shown. The two keys ignore it
    // and go to whatever has the focus, as a user's typing would.
    const struct Way {
        const char *what;
        std::function<void(const Shown &)> back;
    } ways[] = {
        {"the back arrow", [](const Shown &shown) { QTest::mouseClick(shown.arrow, Qt::LeftButton); }},
        {"Escape", [](const Shown &) { QTest::keyClick(focused(), Qt::Key_Escape); }},
        {"Alt+Left", [](const Shown &) { QTest::keyClick(focused(), Qt::Key_Left, Qt::AltModifier); }},
        {"the mouse's back button",
         [](const Shown &shown) { QTest::mouseClick(shown.page, Qt::BackButton, {}, shown.page->rect().center()); }},
    };
    for (const Page &page : pages) {
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(page.what) + ", " + way.what);
            const Shown shown = page.open();
            EXPECT_EQ(root().depth(), 2);
            EXPECT_TRUE(shown.arrow->isVisible());
            way.back(shown);
            // The depth alone is not enough: the next round must not start while the page is still
            // sliding out.
            EXPECT_TRUE(waitUntil([&] { return root().depth() == 1 && !root().isTransitioning(); }, 4s));
            // Home again for the next way, whatever happened.
            root().popUntil([](ui::Route *route) { return route->isFirst(); });
            // Fatal, unlike the check above: a round that does not begin at the home would tell
            // nothing about its own way back.
            ASSERT_TRUE(waitUntil([&] { return root().depth() == 1 && !root().isTransitioning(); }, 2s));
        }
    }
}

TEST_F(CompactLayout, PicturesOfAChatPageWithItsBackArrowInLightAndDark)
{
    openCompact();
    ChatScreen &chat = openChat();
    QTest::mouseMove(window.get(), QPoint(window->width() / 2, window->height() / 2)); // no hover in the pictures
    const QString folderPath = QDir(QCoreApplication::applicationDirPath()).filePath("screenshots");
    QDir().mkpath(folderPath);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        // The chat stays open while the theme changes, so both pictures show the same page, and
        // the pause lets the new colours settle before the window is grabbed.
        theme().set(mode);
        settle(450ms);
        EXPECT_TRUE(chat.backButton().isVisible());
        const QString name = mode == ThemeMode::Dark ? "compact-chat-dark.png" : "compact-chat-light.png";
        EXPECT_TRUE(window->grab().save(QDir(folderPath).filePath(name)));
    }
}
