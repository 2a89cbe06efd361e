// The emoji panel under a chat's composer: picks go into the field at the caret, the panel's
// delete takes one whole emoji, and a sticker or a GIF picked is sent to the chat.
#include "ComposerFixture.h"

#include "screens/emoji/EmojiGrid.h"
#include "screens/emoji/EmojiPanel.h"
#include "screens/emoji/GifPanel.h"
#include "screens/emoji/StickerPanel.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Drives the panel in chat 3 with real mouse clicks and checks the effects in two places: the
// composer's text field and the requests recorded by the fake service. Opening the panel also
// waits for the emoji grid to load, so a test that needs its own replies registers them first. The
// list of posted bodies grows with each send, which lets a test wait on its size before reading an
// entry.
class ChatEmojiPanelTest : public ComposerTest {
protected:
    // Uses EXPECT throughout because gtest's ASSERT macros return without a value, which a
    // function returning a reference cannot do.
    emoji::EmojiPanel &openPanel()
    {
        open();
        screenFor(3);
        QTest::mouseClick(current->findChild<QWidget *>("composer-emoji"), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return composer().panel() != nullptr; }));
        auto *panel = qobject_cast<emoji::EmojiPanel *>(composer().panel());
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(panel->height(), emoji::EmojiPanel::kHeight);
        EXPECT_TRUE(waitUntil([&] { return !panel->grid().loading(); }, 5s));
        return *panel;
    }
    QList<QJsonObject> posted() const
    {
        QList<QJsonObject> out;
        // The path alone does not tell a send from a read of the same address, so only POST
        // requests are kept.
        for (const FakeRequest &r : service.requestsTo("/v1/chats/3/messages")) {
            if (r.method == "POST")
                out << r.json().toObject();
        }
        return out;
    }
};

} // namespace

TEST_F(ChatEmojiPanelTest, AnEmojiLandsAtTheCaretAndDeleteTakesItWhole)
{
    emoji::EmojiPanel &panel = openPanel();
    composer().setText("ab");
    // textCursor() returns a copy; moving it has no effect on the field until setTextCursor puts
    // it back.
    QTextCursor cursor = field().textCursor();
    cursor.setPosition(1);
    field().setTextCursor(cursor);

    emoji::EmojiGrid &grid = panel.grid();
    int smileys = -1;
    for (int s = 0; s < grid.sections().size(); ++s) {
        if (grid.sections()[s].name == u"Smileys")
            smileys = s;
    }
    ASSERT_GE(smileys, 0);
    grid.selectSection(smileys);
    // The section may lie too near the end to reach the top, so the target is its offset capped at
    // the scroll bar's maximum. Clicking before the scroll has settled could hit another cell.
    ASSERT_TRUE(waitUntil([&] { return grid.body().verticalScrollBar()->value() ==
                                       std::min(int(grid.offsets()[smileys]), grid.body().verticalScrollBar()->maximum()); }));
    QTest::mouseClick(grid.body().viewport(), Qt::LeftButton, {}, grid.cellCentre(smileys, 0).toPoint());
    EXPECT_EQ(field().toPlainText(), QString::fromUtf8("a😀b"));
    // Positions count UTF-16 units: one for "a" and two for the emoji's surrogate pair.
    EXPECT_EQ(composer().cursorPosition(), 3);

    // One click has to remove both units of the pair; taking only one would leave half a character
    // between "a" and "b".
    QTest::mouseClick(panel.findChild<QWidget *>("emoji-delete"), Qt::LeftButton);
    EXPECT_EQ(field().toPlainText(), "ab");
    grid.grab().save(QDir::current().filePath("emoji-panel-chat.png"));
}

TEST_F(ChatEmojiPanelTest, APickedStickerAndGifAreSent)
{
    const QJsonObject sticker{{"id", 10}, {"set_id", 1}, {"emoji", "😺"}, {"url", "/v1/media/s10"}};
    service.on("GET", "/v1/stickers/sets",
               FakeReply::json(QJsonArray{QJsonObject{{"id", 1}, {"name", "cats"}, {"title", "Cats"},
                                                      {"stickers", QJsonArray{sticker}}}}));
    service.on("GET", "/v1/gifs",
               FakeReply::json(QJsonObject{{"system", QJsonArray{QJsonObject{{"id", "q1"}, {"kind", "video"}, {"animated", true}}}}}));
    service.on("GET", "/v1/gifs/search", FakeReply::json(QJsonObject{{"enabled", false}}));
    // The reply repeats the client_msg_id from the request body, which is not known until the
    // message is sent, so a fixed reply would not do.
    service.on("POST", "/v1/chats/3/messages", [](const FakeRequest &r) {
        QJsonObject m = messageJson(3, 9, 7, "");
        m.insert("client_msg_id", r.json().toObject().value("client_msg_id"));
        return FakeReply::json(m);
    });
    emoji::EmojiPanel &panel = openPanel();

    // The page number and the cast belong together: static_cast checks nothing, so index 2 must
    // hold the sticker page and index 1 the GIF page.
    panel.go(2);
    auto *stickers = static_cast<emoji::StickerPanel *>(panel.content(2));
    ASSERT_TRUE(waitUntil([&] { return stickers->state() == emoji::StickerPanel::State::Sets; }));
    QTest::mouseClick(stickers, Qt::LeftButton, {}, stickers->stickerCentre(0).toPoint());
    // Asserted, since the next line reads the first entry and needs the list to be filled.
    ASSERT_TRUE(waitUntil([&] { return posted().size() == 1; }));
    EXPECT_EQ(posted()[0].value("sticker_id").toInt(), 10);
    // "My sticker packs" opens the packs page.
    QTest::mouseClick(stickers->findChild<QWidget *>("sticker-manage"), Qt::LeftButton);
    // Searches the top-level windows by object name, so the page is found whichever window holds
    // it.
    EXPECT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->findChild<QWidget *>("StickersScreen"))
                return true;
        return false;
    }));

    panel.go(1);
    // Lets events queued by the page switch run before the GIF page's state is read and its tiles
    // are clicked.
    QApplication::processEvents();
    auto *gifs = static_cast<emoji::GifPanel *>(panel.content(1));
    ASSERT_TRUE(waitUntil([&] { return gifs->saved() && !gifs->loading(); }));
    QTest::mouseClick(gifs->list().viewport(), Qt::LeftButton, {},
                      gifs->list().tileCentre(emoji::GifList::Source::System, 0)->toPoint());
    // The sticker's request is still in the list, so the GIF makes two and sits at index 1.
    ASSERT_TRUE(waitUntil([&] { return posted().size() == 2; }));
    EXPECT_EQ(posted()[1].value("media_id").toString(), "q1");
}
