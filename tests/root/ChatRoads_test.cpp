// The roads by which the signed-in root opens a chat it did not open from a list (a friend link,
// a tapped notice, a share that asks for a chat), through the app's real openers: the chat shows
// in the desktop shell's pane, or as a chat page over the compact home.
#include "desktop/ShellFixture.h"

#include "root/Openers.h"
#include "screens/chat/ChatScreen.h"
#include "state/DeepLinks.h"
#include "state/PushService.h"
#include "state/ShareInbox.h"
#include "ui/Navigator.h"

#include <functional>

using namespace quillmar;
using namespace quillmar::test;

namespace {

class ChatRoads : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        const QJsonObject ann = shellChat(3, "private", "Ann Lee");
        chats = QJsonArray{shellChat(2, "group", "Family"), ann};
        service.on("GET", "/v1/chats/3", FakeReply::json(ann));
        service.on("POST", "/v1/chats/private", FakeReply::json(ann));
        service.on("POST", "/v1/friends/came-from",
                   FakeReply::json(QJsonObject{{"inviter", QJsonObject{{"id", 103}, {"name", "Ann Lee"}}}}));
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        qunsetenv("QUILLMAR_LAYOUT");
    }

    // Signs in with the app's own openers, in the desktop shell or the compact home.
    void openWith(bool compact)
    {
        if (compact)
            qputenv("QUILLMAR_LAYOUT", "compact");
        else
            qunsetenv("QUILLMAR_LAYOUT");
        tree = std::make_unique<TestTree>(folder.path());
        openers = std::make_unique<Openers>(tree->services.get());
        window = std::make_unique<QWidget>();
        window->resize(compact ? QSize(420, 760) : QSize(1180, 760));
        app = new App(*tree->services, *openers, window.get());
        app->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(waitUntil([&] { return app->gate().signedInRoot() != nullptr; }, 5s));
        ASSERT_EQ(shell() != nullptr, !compact);
        ASSERT_TRUE(waitUntil([&] { return store().chats().size() == chats.size(); }, 5s));
        settle();
    }

    // The chat screen on show: the pane's, or the root navigator's top page.
    ChatScreen *shownChat() const
    {
        ui::Navigator *navigator = shell() ? shell()->paneNavigator() : &app->navigator();
        ui::Route *top = navigator ? navigator->topRoute() : nullptr;
        return top ? qobject_cast<ChatScreen *>(top->page()) : nullptr;
    }
    void closeChat()
    {
        if (shell())
            shell()->pane().close();
        else
            app->navigator().popUntil([](ui::Route *route) { return route->isFirst(); });
        ASSERT_TRUE(waitUntil([&] { return !shownChat() && !app->navigator().isTransitioning(); }, 3s));
        ASSERT_TRUE(waitUntil([&] { return !store().openChatId; }, 3s));
    }

    std::unique_ptr<Openers> openers;
};

TEST_F(ChatRoads, EachRoadOpensTheChatInThePaneOrAsAPage)
{
    const struct {
        const char *name;
        std::function<void()> take;
    } roads[] = {
        {"a friend link", [] { DeepLinks::instance().friendCode.set(QStringLiteral("ann-friend")); }},
        {"a tapped notice", [this] { tree->services->push().setOpenChat(3); }},
        {"a share that opens a chat",
         [] {
             IncomingShare share;
             share.open = 3;
             ShareInbox::instance().pending.set(share);
         }},
    };
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact home" : "desktop shell");
        openWith(compact);
        for (const auto &road : roads) {
            SCOPED_TRACE(road.name);
            road.take();
            ASSERT_TRUE(waitUntil([&] { return shownChat() != nullptr; }, 5s));
            EXPECT_EQ(shownChat()->chatId(), 3);
            if (shell()) {
                EXPECT_EQ(shell()->pane().chatId(), std::optional<qint64>(3));
            }
            EXPECT_EQ(app->navigator().depth(), compact ? 2 : 1) << "nothing else over the root";
            closeChat();
        }
        window.reset();
        openers.reset();
        tree.reset();
        forgetDatabase();
    }
}

} // namespace
