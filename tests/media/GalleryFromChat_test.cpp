// A chat's photo tile through to the gallery and back, over the real store and a media cache that
// downloads from the fake service: the tile loads its photo, a click on it opens the gallery on
// that photo with the photo flying from the tile into its box, and closing flies it back; the tile
// stays empty while a flight covers it, and the list at its end follows arrivals meanwhile. The
// gallery's "Reply" hands the photo back to the chat's composer.
#include "chat/ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/composer/ChatSending.h"
#include "screens/chat/composer/Composer.h"
#include "screens/chat/list/MessageList.h"
#include "screens/media/MediaGalleryScreen.h"
#include "screens/media/PhotoFlight.h"
#include "screens/media/ViewerActions.h"
#include "ui/Button.h"
#include "ui/Menu.h"

#include "support/Pictures.h"

#include <QPointer>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

class GalleryFromChatTest : public ChatStackTest {
protected:
    void SetUp() override
    {
        ChatStackTest::SetUp();
        realMedia = true;
        QJsonObject photo = messageJson(2, 3, 103, "", 3);
        photo.insert("kind", "photo");
        photo.insert("media", QJsonObject{{"id", "f3"}, {"kind", "photo"}, {"size", 900}, {"width", 400}, {"height", 300}});
        QJsonObject chat = shellChat(2, "group", "Family");
        chat.insert("last_seq", 3);
        chat.insert("last_message", photo);
        // Chat 5: an album of a green and a blue photo, side by side in one bubble.
        QJsonArray album;
        for (const auto &[seq, colour] : {std::pair{4, QColor(30, 160, 30)}, std::pair{5, QColor(30, 30, 200)}}) {
            QJsonObject m = messageJson(5, seq, 104, "", seq);
            m.insert("kind", "photo");
            m.insert("media", QJsonObject{{"id", QStringLiteral("f%1").arg(seq)}, {"kind", "photo"}, {"size", 900},
                                          {"width", 400}, {"height", 300}});
            m.insert("extra", QJsonObject{{"album", "A"}});
            album.append(m);
            service.on("GET", QStringLiteral("/v1/media/f%1").arg(seq), FakeReply::raw(200, solid(colour, 400, 300), "image/png"));
        }
        QJsonObject albumChat = shellChat(5, "group", "Trip");
        albumChat.insert("last_seq", 5);
        albumChat.insert("last_message", album.last());
        chats = QJsonArray{chat, albumChat};
        service.on("GET", "/v1/chats/5/messages", FakeReply::json(album));
        service.on("GET", "/v1/chats/2/messages",
                   FakeReply::json(QJsonArray{messageJson(2, 1, 101, "look", 1), messageJson(2, 2, 102, "at this", 2), photo}));
        service.on("GET", "/v1/media/f3", FakeReply::raw(200, solid(QColor(200, 30, 30), 400, 300), "image/png"));
        for (const int id : {2, 5}) {
            service.on("GET", QStringLiteral("/v1/chats/%1/shared").arg(id), FakeReply::json(QJsonArray()));
            service.on("GET", QStringLiteral("/v1/chats/%1/shared/counts").arg(id), FakeReply::json(QJsonObject{{"media", 1}}));
        }
    }
    // The photo tile's rectangle in the stack window, once the tile shows the photo at its own
    // colour (after a click too: the bubble lets go of the press's dimming).
    QRect loadedTile(ChatScreen &chat)
    {
        chat::MessageListView &list = chat.list();
        QRect tile;
        const bool shown = waitUntil([&] {
            const int row = list.rows().rowOfSeq(3);
            tile = row >= 0 ? list.mediaRect(row) : QRect();
            if (tile.isEmpty())
                return false;
            const QImage shot = list.viewport()->grab(tile).toImage();
            return shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(200, 30, 30);
        }, 5s);
        EXPECT_TRUE(shown) << "the tile shows the downloaded photo";
        return shown ? QRect(list.viewport()->mapTo(stackWindow.get(), tile.topLeft()), tile.size()) : QRect();
    }
    PhotoFlight *flight() const { return stackWindow->findChild<PhotoFlight *>(); }
    // A click at the middle of `tile` (window coordinates) in the chat's list.
    void clickAt(ChatScreen &chat, const QRect &tile)
    {
        QTest::mouseClick(chat.list().viewport(), Qt::LeftButton, {},
                          chat.list().viewport()->mapFrom(stackWindow.get(), tile.center()));
    }
    // Whether the list shows the photo of `colour` at the middle of `tile` (window coordinates):
    // false while a flight covers the tile and the list leaves it empty.
    bool listShows(ChatScreen &chat, const QRect &tile, const QColor &colour)
    {
        QWidget *viewport = chat.list().viewport();
        const QImage shot = viewport->grab(QRect(viewport->mapFrom(stackWindow.get(), tile.topLeft()), tile.size())).toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2) == colour;
    }
    // Whether the list leaves the middle of `tile` (window coordinates) without a photo: no colour
    // stands out there, as on an empty tile.
    bool listEmptyAt(ChatScreen &chat, const QRect &tile)
    {
        QWidget *viewport = chat.list().viewport();
        const QColor seen = viewport->grab().toImage().pixelColor(viewport->mapFrom(stackWindow.get(), tile.center()));
        return std::max({seen.red(), seen.green(), seen.blue()}) - std::min({seen.red(), seen.green(), seen.blue()}) < 40;
    }
    QString tagOf(qint64 chatId, qint64 seq) { return "media-" + store().room(chatId)->findBySeq(seq)->clientMsgId; }
};

} // namespace

TEST_F(GalleryFromChatTest, AClickOnAPhotoTileOpensTheGalleryWithTheFlightInAndClosingFliesBack)
{
    ChatScreen &chat = pushChat(2);
    ASSERT_TRUE(waitUntil([&] { return chat.loaded() && root().topRoute()->value() >= 1; }, 5s));
    const QRect tile = loadedTile(chat);
    ASSERT_FALSE(tile.isEmpty());
    // Where the gallery shows the 4:3 photo in the 480 × 760 window: its page less 6 px a side.
    const QRectF box(6, (760 - 468 * 3.0 / 4) / 2, 468, 468 * 3.0 / 4);
    // A click on the tile: the gallery on that photo, which flies in from the tile.
    const auto openFrom = [&](const QRect &at) {
        QTest::mouseClick(chat.list().viewport(), Qt::LeftButton, {},
                          chat.list().viewport()->mapFrom(stackWindow.get(), at.center()));
        QPointer<MediaGalleryScreen> gallery;
        EXPECT_TRUE(waitUntil([&] { return (gallery = stackWindow->findChild<MediaGalleryScreen *>()) != nullptr; }, 2s));
        if (!gallery)
            return gallery;
        EXPECT_EQ(gallery->items().size(), 1);
        EXPECT_EQ(gallery->items().first()->seq, 3);
        QPointer<PhotoFlight> in = flight();
        EXPECT_FALSE(in.isNull()) << "the photo flies in from its tile";
        if (in) {
            const QImage picture = in->picture().toImage();
            EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(200, 30, 30))
                << "the flying picture is the photo as it is, not dimmed by the press";
            EXPECT_EQ(chat.list().hiddenMedia(), tagOf(2, 3));
            EXPECT_TRUE(listEmptyAt(chat, at)) << "the tile under the flight is empty";
            EXPECT_EQ(in->rectAt(0), QRectF(at));
            EXPECT_EQ(in->rectAt(1), box);
            EXPECT_TRUE(gallery->pageAt(0)->isHidden()) << "the flight carries the photo in";
            // Part-way, where the photo will stand and the flight does not cover yet, the
            // gallery fading in shows no photo of its own.
            const QPointF corner = box.topRight() + QPointF(-20, 20);
            EXPECT_TRUE(waitUntil([&] { return !in || in->currentRect().top() < (at.top() + box.top()) / 2; }, 1s));
            if (in && !in->currentRect().contains(corner)) {
                const QColor seen = stackWindow->grab().toImage().pixelColor(corner.toPoint());
                EXPECT_LT(seen.red() - std::max(seen.green(), seen.blue()), 60) << "one photo on screen";
            }
        }
        EXPECT_TRUE(waitUntil([&] { return in.isNull() && !root().topRoute()->isAnimating(); }, 2s))
            << "it goes once it has landed";
        EXPECT_EQ(root().topRoute()->page(), gallery.data());
        EXPECT_TRUE(gallery->pageAt(0)->isVisible()) << "the gallery's photo takes over";
        EXPECT_EQ(chat.list().hiddenMedia(), QString()) << "landed, the tile shows again";
        EXPECT_TRUE(listShows(chat, at, QColor(200, 30, 30)));
        return gallery;
    };
    int seq = 3;
    // A message comes in over the live link; the list, at its end, follows it.
    const auto arrive = [&](const QString &text) {
        ++seq;
        push(QJsonObject{{"type", "message"}, {"message", messageJson(2, seq, 101, text, seq)}});
        ASSERT_TRUE(waitUntil([&] { return chat.list().rows().rowOfSeq(seq) >= 0 && chat.list().atBottom(); }, 3s));
        settle(400ms);
    };

    // Under the gallery a message comes in and lifts the tile: the photo flies back to where
    // the tile is now.
    QPointer<MediaGalleryScreen> gallery = openFrom(tile);
    ASSERT_FALSE(gallery.isNull());
    arrive("news");
    const QRect moved = loadedTile(chat);
    ASSERT_LT(moved.top(), tile.top());
    QTest::keyClick(gallery.data(), Qt::Key_Escape);
    QPointer<PhotoFlight> back = flight();
    ASSERT_FALSE(back.isNull()) << "closing on the start photo with its tile in view flies it back";
    EXPECT_EQ(back->rectAt(0), box);
    EXPECT_EQ(back->rectAt(1), QRectF(moved));
    EXPECT_TRUE(gallery->pageAt(0)->isHidden()) << "the fading gallery leaves the photo to the flight";
    EXPECT_TRUE(listEmptyAt(chat, moved)) << "the tile it flies into is empty meanwhile";
    // Part-way, where the photo stood and the flight no longer covers, the fading gallery shows
    // no second photo.
    const QPointF corner = box.topRight() + QPointF(-20, 20);
    ASSERT_TRUE(waitUntil([&] { return back.isNull() || !back->currentRect().contains(corner); }, 1s));
    if (!back.isNull()) {
        const QColor left = stackWindow->grab().toImage().pixelColor(corner.toPoint());
        EXPECT_LT(left.red() - std::max(left.green(), left.blue()), 60) << "no photo is left in the gallery";
    }
    ASSERT_TRUE(waitUntil([&] { return back.isNull() && gallery.isNull(); }, 2s)) << "both go once landed";
    EXPECT_EQ(root().topRoute()->page(), &chat);
    EXPECT_TRUE(listShows(chat, moved, QColor(200, 30, 30))) << "landed, the tile shows the photo";

    // Opened again, and a long message pushes the tile out of view meanwhile: the gallery only
    // fades out.
    gallery = openFrom(loadedTile(chat));
    ASSERT_FALSE(gallery.isNull());
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("line %1").arg(i);
    arrive(lines.join('\n'));
    ASSERT_FALSE(chat.list().viewport()->rect().intersects(chat.list().mediaRect(chat.list().rows().rowOfSeq(3))));
    QTest::keyClick(gallery.data(), Qt::Key_Escape);
    EXPECT_EQ(flight(), nullptr);
    EXPECT_EQ(chat.list().hiddenMedia(), QString()) << "no flight, nothing hidden";
    EXPECT_FALSE(gallery->pageAt(0)->isHidden());
    EXPECT_TRUE(waitUntil([&] { return gallery.isNull(); }, 2s));
}

TEST_F(GalleryFromChatTest, AnAlbumsPhotoFliesFromItsOwnCellAndBackIntoIt)
{
    ChatScreen &chat = pushChat(5);
    ASSERT_TRUE(waitUntil([&] { return chat.loaded() && root().topRoute()->value() >= 1; }, 5s));
    chat::MessageListView &list = chat.list();
    QRect block;
    ASSERT_TRUE(waitUntil([&] {
        const int row = list.rows().rowOfSeq(4);
        block = row >= 0 ? list.mediaRect(row) : QRect();
        if (block.isEmpty())
            return false;
        const QImage shot = list.viewport()->grab(block).toImage();
        const int y = shot.height() / 2;
        return shot.pixelColor(shot.width() / 4, y) == QColor(30, 160, 30)
               && shot.pixelColor(shot.width() * 3 / 4, y) == QColor(30, 30, 200);
    }, 5s)) << "the album shows both photos";
    block = QRect(list.viewport()->mapTo(stackWindow.get(), block.topLeft()), block.size());
    const QPoint blue(block.left() + block.width() * 3 / 4, block.center().y());

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.viewport()->mapFrom(stackWindow.get(), blue));
    QPointer<MediaGalleryScreen> gallery;
    ASSERT_TRUE(waitUntil([&] { return (gallery = stackWindow->findChild<MediaGalleryScreen *>()) != nullptr; }, 2s));
    EXPECT_EQ(gallery->items().value(gallery->index())->seq, 5);
    QPointer<PhotoFlight> in = flight();
    ASSERT_FALSE(in.isNull());
    // From the blue photo's cell, not the whole block.
    const QRectF cell = in->rectAt(0);
    EXPECT_TRUE(cell.contains(blue));
    EXPECT_TRUE(QRectF(block).adjusted(-1, -1, 1, 1).contains(cell));
    EXPECT_LT(cell.width(), block.width() * 0.6);
    EXPECT_TRUE(listEmptyAt(chat, cell.toRect())) << "its cell is empty under the flight";
    const QPoint green(block.left() + block.width() / 4, block.center().y());
    const QColor other = list.viewport()->grab().toImage().pixelColor(list.viewport()->mapFrom(stackWindow.get(), green));
    EXPECT_GT(other.green() - std::max(other.red(), other.blue()), 60) << "the other photo stays (still fading from the press)";
    ASSERT_TRUE(waitUntil([&] { return in.isNull() && !root().topRoute()->isAnimating(); }, 2s));

    QTest::keyClick(gallery.data(), Qt::Key_Escape);
    QPointer<PhotoFlight> back = flight();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back->rectAt(1), cell) << "back into the same cell";
    EXPECT_TRUE(waitUntil([&] { return back.isNull() && gallery.isNull(); }, 2s));
    EXPECT_TRUE(listShows(chat, cell.toRect(), QColor(30, 30, 200)));
}

TEST_F(GalleryFromChatTest, ClosedBeforeThePhotoLandsItTurnsBackFromWhereItIs)
{
    ChatScreen &chat = pushChat(2);
    ASSERT_TRUE(waitUntil([&] { return chat.loaded() && root().topRoute()->value() >= 1; }, 5s));
    const QRect tile = loadedTile(chat);
    ASSERT_FALSE(tile.isEmpty());
    clickAt(chat, tile);
    QPointer<PhotoFlight> in = flight();
    ASSERT_FALSE(in.isNull());
    ASSERT_TRUE(waitUntil([&] { return in.isNull() || in->currentRect().width() > tile.width() + 40; }, 1s));
    ASSERT_FALSE(in.isNull()) << "still on its way";
    const QRectF there = in->currentRect();
    auto *gallery = stackWindow->findChild<MediaGalleryScreen *>();
    ASSERT_NE(gallery, nullptr);
    QTest::keyClick(gallery, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(in.isNull()) << "one picture in the air";
    QPointer<PhotoFlight> back = flight();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back->rectAt(0), there);
    EXPECT_EQ(back->rectAt(1), QRectF(tile));
    EXPECT_EQ(chat.list().hiddenMedia(), tagOf(2, 3)) << "the turned flight still covers the tile";
    EXPECT_TRUE(listEmptyAt(chat, tile));
    EXPECT_TRUE(waitUntil([&] { return back.isNull() && stackWindow->findChild<MediaGalleryScreen *>() == nullptr; }, 2s));
    EXPECT_TRUE(listShows(chat, tile, QColor(200, 30, 30))) << "landed, the tile shows again";
}

TEST_F(GalleryFromChatTest, AChatAtItsEndFollowsArrivalsUnderTheGalleryAPageOrNothing)
{
    // Messages pushed one after another (each still growing in as the next comes) well past
    // the screenful: the list at its end keeps its newest message at the bottom throughout.
    enum class Over { gallery, page, nothing };
    for (const Over over : {Over::gallery, Over::page, Over::nothing}) {
        SCOPED_TRACE(int(over));
        if (!tree) {
            pushChat(2);
        } else {
            screen = new ChatScreen(*tree->services, 2);
            root().push(screen, {.name = "chat"});
        }
        ChatScreen &chat = *screen;
        ASSERT_TRUE(waitUntil([&] { return chat.loaded() && root().topRoute()->value() >= 1; }, 5s));
        if (over == Over::gallery) { // first, while the photo is in view
            const QRect tile = loadedTile(chat);
            ASSERT_FALSE(tile.isEmpty());
            QTest::mouseClick(chat.list().viewport(), Qt::LeftButton, {},
                              chat.list().viewport()->mapFrom(stackWindow.get(), tile.center()));
        } else if (over == Over::page) {
            root().push(new QWidget);
        }
        settle(400ms);
        ASSERT_TRUE(chat.list().atBottom());
        chat::MessageListView &list = chat.list();
        const qint64 last = store().chat(2)->lastSeq;
        for (qint64 seq = last + 1; seq <= last + 18; ++seq) {
            push(QJsonObject{{"type", "message"}, {"message", messageJson(2, seq, 101, QStringLiteral("news %1").arg(seq), seq)}});
            ASSERT_TRUE(waitUntil([&] { return list.rows().rowOfSeq(seq) >= 0; }, 3s));
            settle(std::chrono::milliseconds(seq % 4 * 30)); // some come while the last still grows in
            ASSERT_TRUE(list.atBottom()) << "after " << seq - last << " arrivals";
        }
        settle(400ms);
        EXPECT_TRUE(list.atBottom());
        EXPECT_EQ(list.endAnchorKey(), list.rows().row(list.rows().rowCount() - 1).key) << "the newest is the anchor";
        EXPECT_GT(list.distanceToStart(1), 0) << "the messages fill more than the screen";
        // Back to the chat: its newest message stands at the bottom.
        while (root().topRoute()->page() != &chat) {
            root().pop();
            settle(400ms);
        }
        EXPECT_EQ(list.rowRect(list.rows().rowCount() - 1).bottom() + 1, list.viewport()->height());
        root().pop();
        ASSERT_TRUE(waitUntil([&] { return stackWindow->findChild<ChatScreen *>() == nullptr; }, 3s));
    }
}

TEST_F(GalleryFromChatTest, ReplyInTheGalleryClosesItAndStartsAReplyToThatPhotoInTheComposer)
{
    ChatScreen &chat = pushChat(2);
    ASSERT_TRUE(waitUntil([&] { return chat.loaded() && root().topRoute()->value() >= 1; }, 5s));
    const QRect tile = loadedTile(chat);
    ASSERT_FALSE(tile.isEmpty());
    clickAt(chat, tile);
    QPointer<MediaGalleryScreen> gallery;
    ASSERT_TRUE(waitUntil([&] { return (gallery = stackWindow->findChild<MediaGalleryScreen *>()) != nullptr; }, 2s));
    ASSERT_TRUE(waitUntil([&] { return flight() == nullptr && !root().topRoute()->isAnimating(); }, 2s));
    ASSERT_EQ(chat.sending().replyTo(), nullptr);

    // The More menu, opened as a user does, offers "Reply"; a click on it.
    QTest::mouseClick(gallery->actions()->moreButton(), Qt::LeftButton);
    ui::PopupMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = stackWindow->findChild<ui::PopupMenu *>()) != nullptr; }, 2s));
    int reply = -1;
    for (int i = 0; i < int(menu->items().size()); ++i)
        if (menu->items()[i].id == QStringLiteral("reply"))
            reply = i;
    ASSERT_GE(reply, 0) << "the gallery opened from the chat offers Reply";
    EXPECT_EQ(menu->items()[reply].label, "Reply");
    settle(300ms); // the menu's opening
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->itemRect(reply).center());

    EXPECT_TRUE(waitUntil([&] { return gallery.isNull(); }, 2s)) << "the gallery closes";
    EXPECT_EQ(root().topRoute()->page(), &chat);
    ASSERT_NE(chat.sending().replyTo(), nullptr) << "the composer replies";
    EXPECT_EQ(chat.sending().replyTo()->seq, 3) << "to the photo shown";
    EXPECT_TRUE(waitUntil([&] { return chat.composer().field().hasFocus(); }, 1s)) << "ready to type";
}
