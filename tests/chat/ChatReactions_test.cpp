// Reaction chips in the chat screen: a tap toggles the reaction through the chat's one reaction
// path, a right click lists who reacted in a sheet over the chat.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"

#include <QTest>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Chat 3 with Ann (user 103): her message (seq 1) with 🔥 2 and 👍 1.
class ChatReactionsTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(3, "private", "Ann Lee")};
        QJsonObject theirs = messageJson(3, 1, 103, "dinner at eight?", 0);
        theirs.insert("reactions", QJsonArray{QJsonObject{{"emoji", "🔥"}, {"count", 2}}, QJsonObject{{"emoji", "👍"}, {"count", 1}}});
        service.on("GET", "/v1/chats/3/messages", FakeReply::json(QJsonArray{theirs}));
        // The reply carries the counts after the tap: 🔥 goes from 2 to 3 and 👍 stays at 1.
        service.on("PUT", "/v1/chats/3/messages/1/reaction",
                   FakeReply::json(QJsonObject{{"reactions", QJsonArray{QJsonObject{{"emoji", "🔥"}, {"count", 3}},
                                                                        QJsonObject{{"emoji", "👍"}, {"count", 1}}}}}));
        service.on("GET", "/v1/chats/3/messages/1/reactions",
                   FakeReply::json(QJsonArray{QJsonObject{{"emoji", "🔥"}, {"user", QJsonObject{{"id", 103}, {"name", "Ann Lee"}}}}}));
    }
    ChatScreen &showChat()
    {
        pushChat(3);
        // A tap needs a row to aim at, so loading alone is not enough: the message's row must be
        // in the list too.
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && screen->list().rows().rowOfSeq(1) >= 0; }, 5s));
        QTest::qWait(400); // slid in
        return *screen;
    }
    // Chips are found by asking chipAt about the pixels of the message's row, line by line from
    // the top left. The first hit lies on the chip's upper edge, so the click goes 6 pixels
    // further in and down. Call it after showChat(), when the row is in place and no longer
    // moving.
    QPoint chip(const QString &emoji)
    {
        chat::MessageListView &list = screen->list();
        const QRect row = list.rowRect(list.rows().rowOfSeq(1));
        for (int y = row.top(); y < row.bottom(); ++y)
            for (int x = row.left(); x < row.right(); ++x)
                if (const auto found = list.chipAt(QPoint(x, y)); found && found->second == emoji)
                    return QPoint(x + 6, y + 6);
        // ADD_FAILURE records the failure without leaving, which the ASSERT macros could not do in
        // a function that returns a value. The test then goes on with a null point.
        ADD_FAILURE() << "no chip";
        return {};
    }
};

} // namespace

TEST_F(ChatReactionsTest, ATapReactsAndARightClickListsWhoReacted)
{
    ChatScreen &chat = showChat();
    QTest::mouseClick(chat.list().viewport(), Qt::LeftButton, {}, chip("🔥"));
    // The request leaves some time after the click returns, so it is polled for; the list must be
    // non-empty before first() is called on it.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/3/messages/1/reaction").isEmpty(); }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/3/messages/1/reaction").first().json().toObject().value("emoji").toString(), "🔥");
    // value(0) gives a null pointer for an empty list, hence the check before it is dereferenced.
    ASSERT_TRUE(waitUntil([&] { return store().room(3)->messages().value(0) && store().room(3)->messages().value(0)->myReaction == QString("🔥"); }, 3s));

    QTest::mouseClick(chat.list().viewport(), Qt::RightButton, {}, chip("👍"));
    ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<QWidget *>("reactor-row") != nullptr; }, 3s));
    // The name comes from the user object in the reactions reply, so the row shows that the reply
    // reached the sheet.
    EXPECT_EQ(stackWindow->findChild<QWidget *>("reactor-row")->accessibleName(), "Ann Lee");
    EXPECT_EQ(stackWindow->findChild<ui::PopupMenu *>(), nullptr) << "no message menu on a chip";
}
