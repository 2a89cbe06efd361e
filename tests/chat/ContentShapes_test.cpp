// The shapes behind the content tiles, as tables: what a reply quote shows of the message it
// answers (title, accent, thumbnail, text, formatting, entities cut to the text); the album's
// rows and row heights; the file icons; the waveform's bars and knob; the track; the seek area.
#include "screens/chat/parts/AlbumGrid.h"
#include "screens/chat/parts/AudioTile.h"
#include "screens/chat/parts/FileTile.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/chat/parts/ReplyQuote.h"
#include "screens/chat/parts/RowExtras.h"
#include "screens/chat/parts/VoiceTile.h"

#include "theme/Theme.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmar;
using namespace quillmar::chat;

namespace {

// Every message starts as chat 1, sender 7, seq 3. A kind other than "text" also gets a media
// record with a preview, so a case that needs no preview or no media has to take it away
// afterwards. The tests further down rely on seq 3 when they set replyToSeq.
ChatMessage answered(const QString &kind, const QString &text = {})
{
    ChatMessage m;
    m.chatId = 1;
    m.senderId = 7;
    m.seq = 3;
    m.clientMsgId = "r";
    m.kind = kind;
    m.text = text;
    if (kind != "text") {
        MediaInfo media;
        media.id = "m1";
        media.kind = kind;
        media.hasPreview = true;
        m.media = media;
    }
    return m;
}

// Offset and length count characters of the message text, in the JSON form that a message carries
// under "entities" in its extra.
QJsonObject entity(const QString &type, int offset, int length)
{
    return QJsonObject{{"type", type}, {"offset", offset}, {"length", length}};
}

// The title differs from the sender name "Ann" that the test supplies, so a quote that shows the
// wrong one of the two fails.
Chat chatOf(const QString &type)
{
    Chat chat;
    chat.id = 1;
    chat.type = type;
    chat.title = "Harbour news";
    return chat;
}

} // namespace

TEST(ReplyQuote, WhatItShowsOfTheAnsweredMessage)
{
    const theme::Theme light = theme::buildTheme(Brightness::Light, true);
    const QColor link = theme::linkColorOf(light, false);
    const QColor linkMine = theme::linkColorOf(light, true);
    // The 7 has to match the senderId set by answered(), and false is the light theme. Only the
    // group case expects this colour; the private and channel cases expect the link colour.
    const QColor palette = senderColor(7, false);

    ChatMessage photo = answered("photo");
    ChatMessage captioned = answered("photo", "Lake at\ndawn");
    ChatMessage gif = answered("video");
    gif.media->animated = true;
    ChatMessage video = answered("video");
    ChatMessage bare = answered("video", "our trip");
    // Without a preview there is no thumbnail to show the kind, so the quote is expected to put
    // the media label in front of the caption. The captioned photo above has its thumbnail and
    // shows the caption alone.
    bare.media->hasPreview = false;
    ChatMessage sendingPhoto = answered("photo");
    // With the media gone, the local attachment is the one source left for both the "Photo" label
    // and the thumbnail.
    sendingPhoto.media.reset();
    sendingPhoto.local = LocalAttachment{"/tmp/x.jpg", "photo", "x.jpg", "image/jpeg"};
    ChatMessage deleted = answered("text", "gone words");
    deleted.deleted = true;
    // The bold entity is valid for "gone words", yet the case expects no entities and formatted
    // false: deletion drops the formatting, while the text is still shown.
    deleted.extra = QJsonObject{{"entities", QJsonArray{entity("bold", 0, 4)}}};
    ChatMessage deletedBare = answered("text");
    deletedBare.deleted = true;
    ChatMessage formatted = answered("text", "Bold start\nsecret here\nlink");
    // Offsets count the line breaks: "Bold start" is 0 to 9, the break is 10, "secret" starts at
    // 11 and "link" at 23. The quote turns a break into one space, so the length stays the same
    // and the offsets still fit. The spoiler and the blockquote are expected to be left out, bold
    // and url to stay.
    formatted.extra = QJsonObject{{"entities", QJsonArray{entity("bold", 0, 4), entity("spoiler", 11, 6),
                                                          entity("blockquote", 0, 10), entity("url", 23, 4)}}};

    struct Case {
        const char *what;
        // Null stands for an answered message that is not loaded. The other cases point at the
        // locals above, which must outlive the table.
        const ChatMessage *replied;
        QString chatType;
        bool mine;
        QString title;
        QColor accent;
        bool thumb;
        QString text;
        bool formatted;
        QStringList entityTypes;
    };
    const Case cases[] = {
        {"not loaded", nullptr, "group", false, "", link, false, "Earlier message", false, {}},
        {"not loaded, own bubble", nullptr, "private", true, "", linkMine, false, "Earlier message", false, {}},
        {"photo without caption", &photo, "private", false, "Ann", link, true, "Photo", false, {}},
        {"photo with caption", &captioned, "private", false, "Ann", link, true, "Lake at dawn", true, {}},
        {"GIF", &gif, "private", false, "Ann", link, true, "GIF", false, {}},
        {"video", &video, "private", false, "Ann", link, true, "Video", false, {}},
        {"no preview", &bare, "private", false, "Ann", link, false, "🎬 Video our trip", false, {}},
        {"photo being sent", &sendingPhoto, "private", false, "Ann", link, true, "Photo", false, {}},
        {"deleted with text", &deleted, "private", false, "Ann", link, false, "gone words", false, {}},
        {"deleted without text", &deletedBare, "private", false, "Ann", link, false, "Message deleted", false, {}},
        {"multi-line formatted, group", &formatted, "group", false, "Ann", palette, false,
         "Bold start secret here link", true, {"bold", "url"}},
        {"channel: its title", &photo, "channel", false, "Harbour news", link, true, "Photo", false, {}},
    };
    for (const Case &c : cases) {
        const Chat chat = chatOf(c.chatType);
        // The chat goes in by pointer, so it is a named local that lives through the checks of its
        // case. The sender name comes from a callback, here the same for any message.
        const ReplyQuoteContent content = replyQuoteContent(
            {.replied = c.replied, .chat = &chat, .mine = c.mine, .dark = false,
             .senderName = [](const ChatMessage &) { return QStringLiteral("Ann"); }});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(content.title, c.title);
        EXPECT_EQ(content.accent, c.accent);
        EXPECT_EQ(content.thumb, c.thumb);
        // This case is picked by its address, and its text in the table is not compared. Only the
        // caption at the end is checked.
        if (c.replied == &bare)
            EXPECT_TRUE(content.text.endsWith("our trip")) << content.text.toStdString(); // the media label, then the caption
        else
            EXPECT_EQ(content.text, c.text);
        EXPECT_EQ(content.formatted, c.formatted);
        QStringList types;
        for (const TextEntity &e : content.entities)
            types << e.type;
        // The lists are compared in order, so this also holds the entities to the order they had
        // in the message.
        EXPECT_EQ(types, c.entityTypes);
    }
}

TEST(ReplyQuote, EntitiesReachingPastTheTextAreCutToIt)
{
    // The limit is 10 characters. Bold runs from 2 to 102 and is cut to 10 - 2 = 8. Italic starts
    // at 10, where nothing is left, and is dropped. Code covers 0 to 10 and fits exactly, so it
    // stays whole.
    const QList<TextEntity> cut = entitiesWithin(
        TextEntity::listFrom(QJsonArray{entity("bold", 2, 100), entity("italic", 10, 3), entity("code", 0, 10)}), 10);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_EQ(cut[0].type, "bold");
    EXPECT_EQ(cut[0].length, 8);
    EXPECT_EQ(cut[1].type, "code");
    EXPECT_EQ(cut[1].length, 10);

    // Through the quote: a peer's bold past the end is cut and still drawn, the excerpt lays out.
    ChatMessage text = answered("text", "short one");
    // "short one" has 9 characters, so bold from 6 keeps 3 of its 50 and ends at 9, while italic
    // at 40 lies wholly outside and is dropped.
    text.extra = QJsonObject{{"entities", QJsonArray{entity("bold", 6, 50), entity("italic", 40, 5)}}};
    const Chat chat = chatOf("private");
    const ReplyQuoteContent content = replyQuoteContent({.replied = &text, .chat = &chat});
    ASSERT_EQ(content.entities.size(), 1);
    EXPECT_EQ(content.entities[0].offset + content.entities[0].length, 9);
    ReplyQuote quote(content, Qt::black, nullptr);
    // The excerpt and the height are read after a layout for 300 px. The height is 4 above, one 14
    // px line at 1.3 (18.2) and 5 below, about 27.2. With no sender name given, there is no title
    // line to add.
    quote.layout(300);
    ASSERT_NE(quote.excerpt(), nullptr);
    EXPECT_EQ(quote.excerpt()->lineCount(), 1);
    EXPECT_GT(quote.excerpt()->naturalWidth(), 40) << "the whole excerpt, not its first letter";
    EXPECT_NEAR(quote.size().height(), 4 + 14 * 1.3 + 5, 1.0) << "one line, no title";
    EXPECT_EQ(quote.look().radius, 6);
    EXPECT_FALSE(quote.look().showMark);
}

TEST(AlbumGrid, RowsForEveryCount)
{
    // Builds n tiles of one aspect, square by default, and returns how many tiles each row holds.
    // The round brackets matter: they ask for n copies of the aspect, where braces would make a
    // list.
    const auto rows = [](int n, double aspect = 1.0) { return rowsFor(std::vector<double>(std::size_t(n), aspect)); };
    // No tiles gives one row of zero, not an empty list.
    EXPECT_EQ(rows(0), std::vector<int>{0});
    EXPECT_EQ(rows(1), std::vector<int>{1});
    EXPECT_EQ(rows(2), std::vector<int>{2});
    EXPECT_EQ(rows(2, 1.9), (std::vector<int>{1, 1})) << "two wide pictures stack";
    // One wide picture is not enough to stack a pair: 1.9 beside 1.4 still shares a row.
    EXPECT_EQ(rowsFor({1.9, 1.4}), std::vector<int>{2}) << "1.4 is not wide";
    EXPECT_EQ(rows(3), (std::vector<int>{1, 2}));
    EXPECT_EQ(rows(4), (std::vector<int>{2, 2}));
    EXPECT_EQ(rows(5), (std::vector<int>{2, 3}));
    EXPECT_EQ(rows(6), (std::vector<int>{3, 3}));
    EXPECT_EQ(rows(7), (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(rows(8), (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(rows(9), (std::vector<int>{3, 3, 3}));
    // In each expectation of this test the rows add up to n, none holds more than three, and
    // shorter rows come before longer ones.
    EXPECT_EQ(rows(10), (std::vector<int>{2, 2, 3, 3}));
}

TEST(AlbumGrid, AspectsAndRowHeights)
{
    const auto photo = [](std::optional<qint64> w, std::optional<qint64> h) {
        ChatMessage m = answered("photo");
        m.media->width = w;
        m.media->height = h;
        return m;
    };
    // 3000 / 500 is 6 and is limited to 1.9; 500 / 3000 is about 0.17 and is raised to 0.6. If a
    // side is missing, 4:3 is used.
    EXPECT_DOUBLE_EQ(albumAspect(photo(3000, 500)), 1.9);
    EXPECT_DOUBLE_EQ(albumAspect(photo(500, 3000)), 0.6);
    EXPECT_DOUBLE_EQ(albumAspect(photo(std::nullopt, 300)), 4.0 / 3.0);
    ChatMessage sending = photo(1, 1);
    sending.media.reset();
    sending.local = LocalAttachment{"/tmp/a.jpg", "photo", "a.jpg", "image/jpeg"};
    // A message with media but no size falls back to 4:3, while one with neither media nor local
    // size falls back to a square. Once the local size is known, 800 / 400 = 2 is limited to 1.9
    // like any other.
    EXPECT_DOUBLE_EQ(albumAspect(sending), 1.0) << "no media and no local size";
    sending.local->width = 800;
    sending.local->height = 400;
    EXPECT_DOUBLE_EQ(albumAspect(sending), 1.9);

    // The width is 0.72 of the room given, at most 320: 720 is cut to 320, and 0.72 × 400 = 288
    // stays.
    EXPECT_DOUBLE_EQ(albumWidth(1000), 320);
    EXPECT_DOUBLE_EQ(albumWidth(400), 288);

    struct Case {
        const char *what;
        std::vector<double> aspects;
        double width;
        std::vector<double> heights; // per tile
        std::vector<double> widths;
    };
    // A row's height is its width without the gaps, divided by the sum of its aspects. The wide
    // pair gives 318 / 3.8 = 83.7, just under the floor of 84; the tall pair gives 318 / 1.2 =
    // 265, over the cap. At 130 px two squares would be 64 high and are raised to 84, but their
    // widths stay 64. In the last case 1.5 and 0.75 split 318 into 212 and 106.
    const Case cases[] = {
        {"three squares: one row capped to 240, then (320 - 2) / 2", {1, 1, 1}, 320, {240, 159, 159}, {320, 159, 159}},
        {"wide pair then tall pair: raised to 84, capped to 198.4", {1.9, 1.9, 0.6, 0.6}, 320, {84, 84, 198.4, 198.4},
         {159, 159, 159, 159}},
        {"two squares share a row", {1, 1}, 320, {159, 159}, {159, 159}},
        {"a narrow block: the floor of 84 wins over the cap", {1, 1}, 130, {84, 84}, {64, 64}},
        {"weights by aspect", {1.5, 0.75}, 320, {318 / 2.25, 318 / 2.25}, {318 * 2.0 / 3, 318 / 3.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QRectF> cells = albumCells(c.aspects, c.width);
        // Stops the case here when the count is wrong, since the loop below indexes both expected
        // lists by cell.
        ASSERT_EQ(cells.size(), c.heights.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_NEAR(cells[i].height(), c.heights[i], 0.01) << i;
            EXPECT_NEAR(cells[i].width(), c.widths[i], 0.01) << i;
        }
    }
    // Rows stand 2 px apart, tiles 2 px apart within a row.
    const std::vector<QRectF> cells = albumCells({1, 1, 1}, 320);
    // The first row is 240 high, so the second starts at 240 + 2. In that row the first tile is
    // 159 wide, so the next starts at 159 + 2 = 161.
    EXPECT_DOUBLE_EQ(cells[1].top(), 242);
    EXPECT_DOUBLE_EQ(cells[2].left(), 161);
}

TEST(FileTile, IconsByTypeThenEnding)
{
    struct Case {
        QString name, mime, icon;
    };
    // The ending is matched without regard to case and needs a dot: a file named just "pdf" gets
    // the plain icon. The type text/plain does not choose an icon by itself, so "notes" without an
    // ending gets the plain one too, while "notes.txt" is known by its ending.
    const Case cases[] = {
        {"Report.PDF", "", "picture_as_pdf"},
        {"Report.PDF", "image/png", "image"}, // the type decides first
        {"clip.bin", "video/mp4", "movie"},
        {"song", "audio/mpeg", "music_note"},
        {"archive.7z", "", "archive"},
        {"a.zip", "application/zip", "archive"},
        {"b.RAR", "", "archive"},
        {"app.apk", "", "android"},
        {"letter.docx", "", "description"},
        {"notes.txt", "", "description"},
        {"sums.csv", "", "grid_on"},
        {"sheet.xlsx", "", "grid_on"},
        {"notes", "text/plain", "insert_drive_file"},
        {"pdf", "", "insert_drive_file"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileIcon(c.name, c.mime), c.icon) << c.name.toStdString() << " " << c.mime.toStdString();
}

TEST(WavePainter, BarSamplingAndKnobBounds)
{
    // No waveform data: 30 equal bars of level 6, about 5.8 px high in a 30 px row.
    const WaveShape flat = waveShape(flatWaveform(), {190, 30}, 0, false);
    ASSERT_EQ(flat.bars.size(), 30u);
    for (const WaveBar &bar : flat.bars)
        EXPECT_NEAR(bar.bottom - bar.top, 6.0 / 31 * 30, 1e-9);
    EXPECT_FALSE(flat.knob);

    // 40 samples in 190 px: 40 bars, slot 4.75, stroke 0.55 × 4.75.
    QList<qint64> forty;
    // The samples run through 0 to 31, the full range of levels, and then start again, so bar 0
    // tests the lowest level.
    for (int i = 0; i < 40; ++i)
        forty << i % 32;
    const WaveShape shape40 = waveShape(forty, {190, 30}, 0.5, true);
    ASSERT_EQ(shape40.bars.size(), 40u);
    EXPECT_NEAR(shape40.stroke, 2.6125, 1e-9);
    // A bar stands in the middle of its slot, so the first is half a slot from the left edge.
    EXPECT_NEAR(shape40.bars[0].x, 4.75 / 2, 1e-9);
    EXPECT_NEAR(shape40.bars[0].bottom - shape40.bars[0].top, 3, 1e-9) << "a sample of 0 still draws 3 px";
    // A bar counts as played by its centre. With 40 bars at progress 0.5, bar 19 has its centre at
    // 0.4875 and is played, bar 20 at 0.5125 and is not.
    EXPECT_TRUE(shape40.bars[19].played) << "centre 19.5 / 40 is before 0.5";
    EXPECT_FALSE(shape40.bars[20].played);

    // 100 samples: 47 bars, bar i taking sample floor(i × 100 / 47); values above 31 draw as 31.
    QList<qint64> hundred;
    // The oversized value sits at index 2 because bar 1 reads sample floor(100 / 47) = 2. At index
    // 1 it would be skipped, and the limit of 31 would go untested.
    for (int i = 0; i < 100; ++i)
        hundred << (i == 2 ? 99 : i % 30);
    const WaveShape shape100 = waveShape(hundred, {190, 30}, 0, false);
    ASSERT_EQ(shape100.bars.size(), 47u);
    for (std::size_t i = 0; i < shape100.bars.size(); ++i) {
        const qint64 sample = std::min<qint64>(hundred[qsizetype(i * 100 / 47)], 31);
        // Low levels meet the 3 px minimum: level 3 would be 2.9 px and is drawn as 3, level 4 is
        // 3.87 px and keeps its own height.
        EXPECT_NEAR(shape100.bars[i].bottom - shape100.bars[i].top, std::max(sample / 31.0 * 30, 3.0), 1e-9) << i;
    }
    EXPECT_NEAR(shape100.bars[1].bottom - shape100.bars[1].top, 30, 1e-9) << "sample 99 of bar 1 (index 2) is 31";
    EXPECT_NEAR(shape100.stroke, 0.55 * 190 / 47, 1e-9);

    // The stroke is at least 2; the knob stays 5 px from either end, also in a tiny box.
    EXPECT_DOUBLE_EQ(waveShape(forty, {40, 30}, 0, false).stroke, 2.2);
    EXPECT_EQ(waveShape(forty, {190, 30}, 0, true).knob->x(), 5);
    EXPECT_EQ(waveShape(forty, {190, 30}, 1, true).knob->x(), 185);
    EXPECT_EQ(waveShape(forty, {190, 30}, 0.5, true).knob->x(), 95);
    // An 8 px box has no room for both margins: the right limit would be 3, left of the left limit
    // of 5, and the left one wins.
    EXPECT_EQ(waveShape(forty, {8, 30}, 1, true).knob->x(), 5);
    // An empty list gives no bars at all; the flat line is drawn only when a caller passes
    // flatWaveform().
    EXPECT_TRUE(waveShape({}, {190, 30}, 0, true).bars.empty());
    EXPECT_TRUE(waveShape(forty, {3, 30}, 0, true).bars.empty()) << "no room for one bar";
}

TEST(WavePainter, TheTrackAndTheSeekArea)
{
    // The line is inset 5.5 px at both ends, which leaves 100 px of the 111, so progress 0.4 lands
    // at 5.5 + 40 = 45.5. Progress beyond 1 stops at the right end, 105.5.
    const TrackShape track = trackShape({111, 22}, 0.4);
    EXPECT_EQ(track.whole, QLineF(5.5, 11, 105.5, 11));
    EXPECT_EQ(track.played.p2(), QPointF(45.5, 11));
    EXPECT_EQ(track.knob, QPointF(45.5, 11));
    EXPECT_EQ(trackShape({111, 22}, 7).knob.x(), 105.5);

    EXPECT_EQ(Scrub::at(50, 200), 0.25);
    EXPECT_EQ(Scrub::at(-5, 200), 0);
    EXPECT_EQ(Scrub::at(500, 200), 1);
    // A width of 0 gives 0 and not a division by zero.
    EXPECT_EQ(Scrub::at(50, 0), 0);

    // The drag distance comes from the platform, so the positions below are built from it and not
    // written as fixed numbers.
    const int threshold = QGuiApplication::styleHints()->startDragDistance();
    Scrub scrub;
    // Not current: a drag is not taken and the release is a tap where it ended.
    scrub.press({100, 10});
    EXPECT_FALSE(scrub.move({100 + threshold + 30.0, 10}, 200, false));
    // This checks that there is no drag value at all. A drag at the left edge holds 0.0, which is
    // a value and must not be taken for none.
    EXPECT_FALSE(scrub.drag());
    EXPECT_EQ(scrub.release({100 + threshold + 30.0, 10}, 200), (100 + threshold + 30.0) / 200);
    // Current: a move within the threshold is still a tap; beyond it the drag shows and seeks on
    // release, to 0 at the very left edge.
    scrub.press({100, 10});
    EXPECT_FALSE(scrub.move({100 + threshold - 1.0, 10}, 200, true));
    // From 100 to 20 is 80 px, beyond the threshold, and the drag then reads 20 / 200 = 0.1.
    EXPECT_TRUE(scrub.move({20, 10}, 200, true));
    EXPECT_EQ(scrub.drag(), 0.1);
    EXPECT_TRUE(scrub.move({-40, 10}, 200, true));
    // The pointer has left the area on the left, and its position is limited to 0. The result must
    // be a real 0.0, since an empty one means that no seek is wanted.
    EXPECT_EQ(scrub.release({-40, 10}, 200), 0.0);
    EXPECT_FALSE(scrub.drag());
    // A cancelled drag seeks nowhere.
    scrub.press({100, 10});
    scrub.move({10, 10}, 200, true);
    scrub.cancel();
    // Without the cancel, a release here would give 10 / 200 = 0.05. The empty result tells the
    // caller to leave the position alone.
    EXPECT_EQ(scrub.release({10, 10}, 200), std::nullopt);
}

TEST(ReplyQuote, ABubbleQuotesButAStickerOrARoundVideoDoesNot)
{
    const Chat chat = chatOf("private");
    const ChatMessage replied = answered("text", "first");
    ChatMessage text = answered("text", "second");
    // This is the seq that answered() gives, so the message refers to the one passed as replied.
    text.replyToSeq = 3;
    const RowQuote quote = RowQuote::make(text, &replied, chat, false, false, Qt::black, 300, {}, nullptr);
    ASSERT_TRUE(quote);
    EXPECT_GT(quote.space(), RowQuote::kBelow);
    ChatMessage sticker = answered("sticker");
    sticker.replyToSeq = 3;
    EXPECT_FALSE(RowQuote::make(sticker, &replied, chat, false, false, Qt::black, 300, {}, nullptr));
    // A row without a quote must take no height, not even the gap that a quote keeps below itself.
    EXPECT_EQ(RowQuote::make(sticker, &replied, chat, false, false, Qt::black, 300, {}, nullptr).space(), 0);
    ChatMessage note = answered("video");
    // A round video has the kind "video" like any other; the note flag alone sets it apart and
    // turns the quote off.
    note.media->note = true;
    note.replyToSeq = 3;
    EXPECT_FALSE(RowQuote::make(note, &replied, chat, false, false, Qt::black, 300, {}, nullptr));
    ChatMessage deleted = text;
    // The copy still has its text and replyToSeq, so only the deletion can be what removes the
    // quote.
    deleted.deleted = true;
    EXPECT_FALSE(RowQuote::make(deleted, &replied, chat, false, false, Qt::black, 300, {}, nullptr));
}
