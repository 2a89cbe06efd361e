// The dust on the chat screen: a message hidden on screen leaves as a cloud over the list (its
// row draws nothing while its room closes), one deleted in place crumbles while its new look
// fades in, and the layer stops ticking once its clouds are gone. Pictures of the crumbling chat
// go to build/test/dust-shots.
#include "desktop/ShellFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/Dust.h"
#include "screens/chat/list/DustField.h"
#include "screens/chat/list/MessageList.h"
#include "ui/Navigator.h"

#include <QDir>

using namespace quillmar;
using namespace quillmar::test;

namespace {

class DustScreenTest : public ShellTest {
protected:
    void TearDown() override
    {
        window.reset();
        ShellTest::TearDown();
    }
    ChatScreen *openScreen(qint64 chatId)
    {
        window = std::make_unique<QWidget>();
        window->resize(480, 640);
        auto *stack = new ui::Navigator(window.get());
        stack->setGeometry(window->rect());
        stack->push(new QWidget);
        window->show();
        auto *screen = new ChatScreen(*tree->services, chatId);
        stack->push(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && !stack->isTransitioning(); }, 3s));
        settle(300ms);
        return screen;
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(DustScreenTest, AHiddenMessageCrumblesAndADeletedOneCrumblesInPlace)
{
    chats = QJsonArray{shellChat(2, "group", "Family")};
    service.on("GET", "/v1/chats/2/messages", [](const FakeRequest &) {
        QJsonArray page;
        for (qint64 seq = 1; seq <= 10; ++seq)
            page.append(messageJson(2, seq, 100 + seq % 2, QStringLiteral("message number %1 of the family chat").arg(seq)));
        return FakeReply::json(page);
    });
    open();
    ChatScreen *screen = openScreen(2);
    chat::DustController &dust = screen->dust();
    ASSERT_TRUE(dust.isEmpty());
    const int row = screen->list().rows().rowOfSeq(9);
    ASSERT_GE(row, 0);
    const QRect bubble = screen->list().bubbleRect(row);
    ASSERT_FALSE(bubble.isEmpty());
    const QRect rowRect = screen->list().visualRect(row);
    const QPoint rowOnScreen = screen->list().viewport()->mapToGlobal(rowRect.topLeft());
    const QString key = "m:" + chat::messageKey(*screen->list().rows().row(row).message);

    // Hidden for the user: one cloud where the bubble was, in the screen's coordinates.
    push(QJsonObject{{"type", "messages_hidden"}, {"chat_id", 2}, {"seqs", QJsonArray{9}}});
    ASSERT_TRUE(waitUntil([&] { return !dust.isEmpty(); }, 3s));
    ASSERT_EQ(dust.clouds().size(), 1u);
    const chat::DustCloud &cloud = *dust.clouds()[0];
    EXPECT_EQ(cloud.part.toRect(), bubble.translated(0, -rowRect.top()));
    EXPECT_GE(cloud.pixelRatio, 1.0);
    EXPECT_EQ(cloud.image.size(), (cloud.rowRect.size() * cloud.pixelRatio).toSize());
    EXPECT_EQ(cloud.rowRect.topLeft().toPoint(), rowOnScreen);
    EXPECT_TRUE(screen->list().transitions().running(key, chat::RowTransitions::Channel::dust))
        << "the leaving row draws nothing while its dust flies";
    ASSERT_TRUE(waitUntil([&] { return screen->dustField().ticks() > 3; }, 3s));
    EXPECT_TRUE(cloud.start.has_value());
    EXPECT_EQ(cloud.paintRect.topLeft().toPoint(), screen->dustField().mapFromGlobal(rowOnScreen));

    const QString folder = QStringLiteral(QUILLMAR_DUST_SHOTS_DIR);
    QDir().mkpath(folder);
    settle(180ms);
    EXPECT_TRUE(window->grab().save(folder + "/chat-hidden-crumbles.png"));

    // Gone within 1.15 s; the layer stops ticking.
    ASSERT_TRUE(waitUntil([&] { return dust.isEmpty(); }, 3s));
    settle(100ms);
    EXPECT_FALSE(screen->dustField().ticking());
    ASSERT_TRUE(waitUntil([&] { return screen->list().rows().rowOfSeq(9) < 0; }, 3s));

    // Deleted in place: the old look crumbles while the new one fades in over 600 ms.
    QJsonObject deleted = messageJson(2, 8, 100, "");
    deleted.insert("deleted", true);
    push(QJsonObject{{"type", "message_deleted"}, {"message", deleted}});
    ASSERT_TRUE(waitUntil([&] { return !dust.isEmpty(); }, 3s));
    const int kept = screen->list().rows().rowOfSeq(8);
    ASSERT_GE(kept, 0);
    EXPECT_TRUE(screen->list().rows().row(kept).message->deleted);
    settle(200ms);
    EXPECT_TRUE(window->grab().save(folder + "/chat-deleted-in-place.png"));
    ASSERT_TRUE(waitUntil([&] { return dust.isEmpty(); }, 3s));
}
