// Stickers and round notes stand free in the chat, so a forward or a reply stands beside them in
// a dark side panel: what it shows for each message, where it stands, what its blocks open; the
// reaction chips under a note; and a press held on a note's face, which selects and is no tap.
#include "ChatStackFixture.h"
#include "state/ChatStoreFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/chat/list/MessageList.h"
#include "screens/chat/parts/ReplyQuote.h"
#include "screens/chat/parts/RoundNotes.h"
#include "screens/chat/parts/StickerSide.h"
#include "support/MadeBytes.h"
#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QDir>
#include <QPainter>
#include <QTest>

using namespace quillmar;
using namespace quillmar::chat;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Builds a text message in chat 4, the same id the first test gives its group and channel. The
// client id follows from the seq (seq 2 gives "c2"), so messages with different seqs differ in
// both.
ChatMessage message(qint64 seq, qint64 sender, const QString &text = {})
{
    ChatMessage m;
    m.chatId = 4;
    m.seq = seq;
    m.senderId = sender;
    m.clientMsgId = "c" + QString::number(seq);
    m.text = text;
    return m;
}

} // namespace

// Runs a table of messages through StickerSide::make: a case with no block to show must give no
// panel, the others must give just the blocks named. Each panel is then laid out in a 480 px row
// beside a 240 px sticker to check its width and stacking.
TEST(StickerSide, WhatThePanelShowsForEachMessage)
{
    Chat group;
    group.id = 4;
    group.type = "group";
    group.title = "Trail Club";
    Chat channel = group;
    channel.type = "channel";
    channel.title = "Hiking News";
    // The line break is deliberate: the reply block has one line, so the table expects "meet at
    // the gate by nine", with a space in its place.
    const ChatMessage answered = message(1, 103, "meet at the gate\nby nine");
    // A photo without text, so its excerpt has to come from its kind. It claims a preview, which
    // gives the check for no thumbnail something to catch.
    ChatMessage photo = message(1, 103);
    photo.kind = "photo";
    photo.media = MediaInfo();
    photo.media->kind = "photo";
    photo.media->hasPreview = true;

    // The variants are copied from one another: both is forwarded plus a reply, and deleted is
    // both plus the flag. The deleted case therefore shows that deletion alone hides two blocks
    // that would otherwise appear.
    ChatMessage plain = message(2, 103);
    ChatMessage forwarded = plain;
    forwarded.forward = ForwardInfo{.chatId = 50, .seq = 3, .senderId = {}, .name = "Hiking News"};
    ChatMessage replying = plain;
    replying.replyToSeq = 1;
    ChatMessage both = forwarded;
    both.replyToSeq = 1;
    ChatMessage deleted = both;
    deleted.deleted = true;

    // Knows sender 103 and no other, so a lookup with the wrong id shows up as "Someone" in the
    // title.
    const auto names = [](const ChatMessage &m) { return m.senderId == 103 ? QString("Ann") : QString("Someone"); };
    struct Case {
        const char *name;
        const ChatMessage *message;
        // Null stands for an answered message that is not loaded; the block then falls back to
        // "Message" and "Earlier message".
        const ChatMessage *replied;
        const Chat *chat;
        bool panel;
        QString forward; // empty: no forward block
        QString title, line; // empty title: no reply block
    } cases[] = {
        {"plain", &plain, nullptr, &group, false, {}, {}, {}},
        {"deleted", &deleted, &answered, &group, false, {}, {}, {}},
        {"forwarded", &forwarded, nullptr, &group, true, "Hiking News", {}, {}},
        {"loaded reply", &replying, &answered, &group, true, {}, "Ann", "meet at the gate by nine"},
        {"reply not loaded", &replying, nullptr, &group, true, {}, "Message", "Earlier message"},
        {"reply in a channel", &replying, &answered, &channel, true, {}, "Hiking News", "meet at the gate by nine"},
        {"reply to a photo", &replying, &photo, &group, true, {}, "Ann", replyExcerpt(photo)},
        {"both", &both, nullptr, &group, true, "Hiking News", "Message", "Earlier message"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto side = StickerSide::make({.message = c.message, .replied = c.replied, .chat = c.chat, .dark = false,
                                             .senderName = names});
        // Fatal on a mismatch, because the lines below dereference the panel. It ends the whole
        // test, not just this case.
        ASSERT_EQ(bool(side), c.panel);
        if (!side)
            continue;
        EXPECT_EQ(side->forwarded(), !c.forward.isEmpty());
        EXPECT_EQ(side->forwardName(), c.forward);
        ASSERT_EQ(side->reply() != nullptr, !c.title.isEmpty());
        if (side->reply()) {
            EXPECT_EQ(side->reply()->content().title, c.title);
            EXPECT_EQ(side->reply()->content().text, c.line);
            EXPECT_FALSE(side->reply()->content().thumb) << "no thumbnail beside a sticker";
        }
        // Laid out: the blocks stack inside the panel, the forward first, 5 px apart.
        const QSizeF natural = side->naturalSize(StickerSide::maxWidth(480, 240));
        side->place({100, 20}, natural.width());
        // 168 is 480 - 240 - 72, the room left in the row, which neither bound of maxWidth
        // changes.
        EXPECT_LE(side->box().width(), 168.0);
        if (side->forwarded() && side->reply()) {
            EXPECT_NEAR(side->replyBox().top() - side->forwardBox().bottom(), 5, 0.01);
            // At least 6 px must stay free under the last block; the 0.01 absorbs floating-point
            // error.
            EXPECT_LE(side->replyBox().bottom(), side->box().bottom() - 6 + 0.01);
        }
    }
    // The widest: the row less the sticker and 72, at most 260, never below 120.
    EXPECT_DOUBLE_EQ(StickerSide::maxWidth(480, 240), 168);
    // 1000 - 240 - 72 is 688, cut to 260.
    EXPECT_DOUBLE_EQ(StickerSide::maxWidth(1000, 240), 260);
    // 300 - 150 - 72 is 78, raised to 120.
    EXPECT_DOUBLE_EQ(StickerSide::maxWidth(300, 150), 120);
}

namespace {

// Group 4: Ann's text (seq 1); her still sticker, forwarded from a channel the store does not know
// and answering seq 1 (seq 2); the user's own round note answering a message not loaded, with
// reactions (seq 3); and a plain sticker of Ann's (seq 4).
class StickerSideTest : public ChatStackTest {
protected:
    // The replies are registered here, before showChat opens the chat and asks for them. A test
    // that needs other messages has to change them before that call.
    void SetUp() override
    {
        ChatStackTest::SetUp();
        chats = QJsonArray{shellChat(4, "group", "Trail Club")};
        // Both stickers share one picture address, so a single reply on the service covers them;
        // the seq doubles as the sticker's id to keep them apart.
        auto sticker = [](qint64 seq) {
            QJsonObject m = messageJson(4, seq, 103, QString(), int(seq));
            m.insert("kind", "sticker");
            m.insert("extra", QJsonObject{{"sticker", QJsonObject{{"id", seq}, {"set_id", 9}, {"emoji", "🐱"},
                                                                  {"url", "/files/s.png"}, {"format", "webp"}}}});
            return m;
        };
        QJsonObject forwarded = sticker(2);
        forwarded.insert("reply_to_seq", 1);
        forwarded.insert("forward", QJsonObject{{"chat_id", 50}, {"seq", 8}, {"name", "Hiking News"}});
        // Sender 7 is the user, which puts the note on the other side of the chat from Ann's
        // messages. It is a video whose media carries the note flag.
        QJsonObject note = messageJson(4, 3, 7, QString(), 3);
        note.insert("kind", "video");
        note.insert("media", QJsonObject{{"id", "n3"}, {"kind", "video"}, {"note", true}, {"duration_ms", 5000}});
        // No message with seq 99 is served, so the reply block has to be built without it.
        note.insert("reply_to_seq", 99);
        note.insert("reactions", QJsonArray{QJsonObject{{"emoji", "🔥"}, {"count", 2}}, QJsonObject{{"emoji", "👍"}, {"count", 1}}});
        note.insert("my_reaction", "🔥");
        service.on("GET", "/v1/chats/4/messages",
                   FakeReply::json(QJsonArray{messageJson(4, 1, 103, "meet at the gate", 1), forwarded, note, sticker(4)}));
        service.on("GET", "/files/s.png", FakeReply::raw(200, writtenPicture({256, 256}, QColor(0x3A, 0x7B, 0xD5), "png"), "image/png"));
        // The refusal gives the forward block's click a visible end: the notice that the channel
        // is private.
        service.on("GET", "/v1/channels/50", FakeReply::error(403, "private"));
        service.on("PUT", "/v1/chats/4/messages/3/reaction",
                   FakeReply::json(QJsonObject{{"reactions", QJsonArray{QJsonObject{{"emoji", "🔥"}, {"count", 1}},
                                                                        QJsonObject{{"emoji", "👍"}, {"count", 1}}}}}));
    }
    // Opens chat 4 and returns its list once the last message has a row. It uses EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    MessageListView &showChat()
    {
        pushChat(4);
        EXPECT_TRUE(waitUntil([&] { return screen->loaded() && screen->list().rows().rowOfSeq(4) >= 0; }, 5s));
        QTest::qWait(400); // slid in
        return screen->list();
    }
    // Turns a seq into a row index, looked up anew on each call, so the tests do not depend on
    // where the list puts its rows.
    int row(qint64 seq) { return screen->list().rows().rowOfSeq(seq); }
};

} // namespace

TEST_F(StickerSideTest, ThePanelStandsBesideTheStickerOrNoteAndItsBlocksOpenWhatTheyShow)
{
    MessageListView &list = showChat();
    // Ann's sticker: the panel after it, 6 px away, level with its top (under her name).
    const QRect sticker = list.stickerRect(row(2)), side = list.sideRect(row(2));
    ASSERT_FALSE(sticker.isEmpty());
    ASSERT_FALSE(side.isEmpty());
    // QRect::right() is the last pixel inside, hence the extra 1: a sticker ending at pixel 109
    // and a panel starting at 116 leave 116 - 109 - 1 = 6 px.
    EXPECT_NEAR(side.left() - sticker.right() - 1, 6, 1);
    EXPECT_NEAR(side.top(), sticker.top(), 1);
    EXPECT_LE(side.width(), StickerSide::maxWidth(list.viewport()->width(), sticker.width()) + 1);
    EXPECT_FALSE(list.sideRect(row(2), MessageListView::SideBlock::forward).isEmpty());
    EXPECT_FALSE(list.sideRect(row(2), MessageListView::SideBlock::reply).isEmpty());
    // The user's own note: the panel before it; a plain sticker has none.
    const QRectF note = list.noteRect(row(3));
    const QRect noteSide = list.sideRect(row(3));
    ASSERT_FALSE(noteSide.isEmpty());
    EXPECT_NEAR(note.left() - noteSide.right() - 1, 6, 1);
    EXPECT_NEAR(noteSide.top(), note.top(), 1);
    // The note is a reply but no forward, so its panel has the one block.
    EXPECT_TRUE(list.sideRect(row(3), MessageListView::SideBlock::forward).isEmpty());
    EXPECT_TRUE(list.sideRect(row(4)).isEmpty());

    // The row pictures are for looking at; the test itself checks only that they could be written.
    // The folders are made first because QImage::save does not create them.
    const QString dir = QCoreApplication::applicationDirPath() + "/../media-shots";
    QDir().mkpath(dir);
    QDir().mkpath("stickers");
    // A request seen by the service does not mean the picture is decoded and painted, hence the
    // further wait below.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/files/s.png").isEmpty(); }, 3s));
    QTest::qWait(200);
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        QCoreApplication::processEvents();
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        // The rows over the chat's surface colour.
        const QColor surface = theme::buildTheme(brightness, true).scheme.surface;
        // Puts a row's picture on an opaque ground. The pixel ratio is copied so both images agree
        // on scale: at ratio 2, a row drawn onto a ratio 1 image would cover just a quarter of it.
        // The temporary painter ends with its statement, before the image is returned.
        auto onSurface = [&](const QImage &rowImage) {
            QImage shot(rowImage.size(), QImage::Format_ARGB32_Premultiplied);
            shot.setDevicePixelRatio(rowImage.devicePixelRatio());
            shot.fill(surface);
            QPainter(&shot).drawImage(0, 0, rowImage);
            return shot;
        };
        EXPECT_TRUE(onSurface(list.rowImage(row(2))).save("stickers/side-" + look + ".png"));
        EXPECT_TRUE(onSurface(list.rowImage(row(3))).save(dir + "/note-side-" + look + ".png"));
    }
    // The theme is a shared instance, so the light look is put back for what runs next.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
    QCoreApplication::processEvents();

    // The reply block jumps to the answered message; the forward block asks after its channel.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.sideRect(row(2), MessageListView::SideBlock::reply).center());
    // The jump is seen through the highlight, which must land on the row of seq 1.
    EXPECT_EQ(list.highlightedKey(), list.rows().row(row(1)).key);
    // A click on the panel is no tap on the message: two in a row put no quick reaction on it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.sideRect(row(2), MessageListView::SideBlock::forward).center());
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/channels/50").isEmpty(); }, 3s));
    ASSERT_TRUE(waitUntil([&] { return snackHost->currentText() == "This channel is private"; }, 5s));
    EXPECT_TRUE(service.requestsTo("/v1/chats/4/messages/2/reaction").isEmpty());
    // Neither opens anything while messages are selected.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, list.stickerRect(row(4)).center());
    // Without a selection the next click would ask for the channel again, and the final count
    // would prove nothing.
    ASSERT_FALSE(list.selectedKeys().isEmpty());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.sideRect(row(2), MessageListView::SideBlock::forward).center());
    // A request that should not come cannot be waited for, so the test allows it some time and
    // then counts: the one request is from the earlier click.
    QTest::qWait(100);
    EXPECT_EQ(service.requestsTo("/v1/channels/50").size(), 1);
}

// Finds the 👍 chip by probing chipAt pixel by pixel from the face's bottom edge down, then clicks
// it and reads the emoji from the request sent.
TEST_F(StickerSideTest, ChipsStandUnderANoteAboveItsTimeAndATapReacts)
{
    MessageListView &list = showChat();
    const QRectF face = list.noteRect(row(3));
    ASSERT_FALSE(face.isEmpty());
    const QRect rowBox = list.rowRect(row(3));
    // Both loops stop at the first hit, so this is a point on the chip's topmost pixel row, which
    // lets it measure the gap to the face.
    std::optional<QPoint> thumbs;
    for (int y = int(face.bottom()); y < rowBox.bottom() && !thumbs; ++y)
        for (int x = rowBox.left(); x < rowBox.right() && !thumbs; ++x)
            if (const auto chip = list.chipAt(QPoint(x, y)); chip && chip->second == "👍")
                thumbs = QPoint(x, y);
    ASSERT_TRUE(thumbs) << "a chip under the note";
    // A gap of 6 px, less 1 for rounding to whole pixels.
    EXPECT_GE(thumbs->y(), face.bottom() + 6 - 1);
    EXPECT_FALSE(list.chipAt(face.center().toPoint())) << "none on the face";
    // The point found lies on the chip's edge; 6 px right and down moves the click inside.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, *thumbs + QPoint(6, 6));
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/v1/chats/4/messages/3/reaction").isEmpty(); }, 3s));
    EXPECT_EQ(service.requestsTo("/v1/chats/4/messages/3/reaction").first().json().toObject().value("emoji").toString(), "👍");
}

// Presses the same point twice, once past the hold time and once short of it. The first must
// select the note without playing it, the second must play it without selecting.
TEST_F(StickerSideTest, AHoldOnANotesFaceSelectsItAndIsNoTap)
{
    MessageListView &list = showChat();
    const QString key = list.rows().row(row(3)).key;
    const QPoint face = list.noteRect(row(3)).center().toPoint();
    // Fetches the note already kept under the row's key; its loading and error states tell later
    // whether a play was tried.
    RoundNote *note = list.roundNotes()->existing(key);
    ASSERT_TRUE(note);

    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, face);
    QTest::qWait(int(NoteHold::kHold.count()) + 150);
    // Read while the button is still down, since the release clears the held state, as checked
    // below.
    EXPECT_TRUE(list.noteHold()->held());
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, face);
    EXPECT_TRUE(list.selectedKeys().contains("7:c-4-3")) << "held: the note is selected";
    EXPECT_FALSE(note->loading());
    EXPECT_FALSE(note->error()) << "no play was tried";
    EXPECT_FALSE(list.noteHold()->held());

    // Let go before the hold time (selection cleared first), a press is the note's tap again.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, face);
    // The Ctrl click takes the note out of the selection again. This has to finish first, or the
    // short press would meet a list still in selection mode.
    ASSERT_TRUE(waitUntil([&] { return list.selectedKeys().isEmpty(); }, 2s));
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, face);
    QTest::qWait(100);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, face);
    // Either state proves the tap reached the player, whether the video is still being fetched or
    // has already failed.
    ASSERT_TRUE(waitUntil([&] { return note->loading() || note->error(); }, 3s)) << "a tap plays";
    // Waits past the hold time after the release, so a hold timer left running from the press
    // would show up as a selection.
    QTest::qWait(int(NoteHold::kHold.count()) + 100);
    EXPECT_FALSE(list.noteHold()->held());
    EXPECT_TRUE(list.selectedKeys().isEmpty());
}

// Lays out a formatted quote at 220 px with a text that fits and one that does not. The excerpt
// must take the smaller of the text's full width and the room between the paddings, on one line.
TEST(ReplyQuoteExcerpt, AFormattedExcerptTakesItsLineUpToTheRoomAndIsCutThere)
{
    // Has to match the style the quote gives its excerpt, because the expected width is measured
    // with it.
    const theme::TextStyle style = theme::ChatType::message(Qt::black).withSize(14).withLineHeight(1.3);
    const QString longer = "meet at the gate by nine, bring water, a map and something warm for the top";
    for (const QString &text : {QString("meet at the gate"), longer}) {
        SCOPED_TRACE(text.toStdString());
        ReplyQuoteContent content;
        content.title = "Ann";
        content.text = text;
        content.formatted = true;
        content.accent = Qt::blue;
        ReplyQuote quote(content, Qt::black, nullptr);
        quote.layout(220);
        ASSERT_TRUE(quote.excerpt());
        const double room = 220 - quote.look().spacing().left() - quote.look().spacing().right();
        const double whole = ui::textSize(style, text).width();
        // Loose on purpose, since a cut line can end well short of the edge: with 200 px of room,
        // 160 would still pass. The next check keeps the upper side tight, at half a pixel over.
        EXPECT_NEAR(quote.excerpt()->naturalWidth(), std::min(whole, room), 0.2 * room);
        EXPECT_LE(quote.excerpt()->naturalWidth(), room + 0.5);
        EXPECT_EQ(quote.excerpt()->lineCount(), 1);
    }
}
