// The names a chat shows for where a message comes from: a forwarded message's header names its
// first author as the service gives the name, and the quote of the user's own message in a
// private chat names the user (known from their notes chat), never "Someone". Pictures of both
// rows in light and dark are saved under the build folder.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "theme/Theme.h"

#include <QDir>
#include <QPainter>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// The private chat 4 with Tamsin (104): the user's question (seq 1), a message she forwarded
// from Oskar (seq 2) and her answer quoting the question (seq 3). The user (7) has a notes chat.
class MessageNamesTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        QJsonObject notes = shellChat(9, "private", "Seven", 0, false, false, true);
        notes.insert("peer", QJsonObject{{"id", 7}, {"name", "Seven Aldane"}});
        chats = QJsonArray{shellChat(4, "private", "Tamsin Rook"), notes};
        QJsonObject forwarded = messageJson(4, 2, 104, "The trail is open again from Saturday", 2);
        forwarded.insert("forward", QJsonObject{{"chat_id", 21}, {"seq", 8}, {"sender_id", 120}, {"name", "Oskar Lindqvist"}});
        QJsonObject answer = messageJson(4, 3, 104, "Yes, 9 at the station", 3);
        answer.insert("reply_to_seq", 1);
        service.on("GET", "/v1/chats/4/messages",
                   FakeReply::json(QJsonArray{messageJson(4, 1, 7, "Are we still on for Sunday?", 1), forwarded, answer}));
    }
    int row(qint64 seq) { return screen->list().rows().rowOfSeq(seq); }
};

} // namespace

TEST_F(MessageNamesTest, TheForwardHeaderAndTheQuoteOfTheUsersOwnMessageShowTheirNames)
{
    pushChat(4);
    ASSERT_TRUE(waitUntil([&] { return screen->loaded() && row(3) >= 0; }, 5s));
    QTest::qWait(400); // slid in
    MessageListView &list = screen->list();
    EXPECT_FALSE(list.forwardRect(row(2)).isEmpty());
    EXPECT_FALSE(list.quoteRect(row(3)).isEmpty());
    const MessagePtr quoted = store().room(4)->findBySeq(1);
    ASSERT_TRUE(quoted);
    EXPECT_EQ(labels::senderName(store().labelReads(), *quoted, false), "Seven Aldane") << "the quote's title";

    const QString dir = QCoreApplication::applicationDirPath() + "/../names-shots";
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QCoreApplication::processEvents();
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        const QColor surface = theme::buildTheme(brightness, true).scheme.surface;
        for (const auto &[seq, name] : {std::pair{2, "forwarded"}, std::pair{3, "own-quote"}}) {
            const QImage rowImage = list.rowImage(row(seq));
            QImage shot(rowImage.size(), QImage::Format_ARGB32_Premultiplied);
            shot.setDevicePixelRatio(rowImage.devicePixelRatio());
            shot.fill(surface);
            QPainter(&shot).drawImage(0, 0, rowImage);
            EXPECT_TRUE(shot.save(dir + "/" + name + "-" + look + ".png"));
        }
    }
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    QCoreApplication::processEvents();
}
