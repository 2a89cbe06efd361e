// The bubble's rules and layout functions: runs, the reply rule, links, the official chat, view
// counts, sender colours, album rows, ticks, the meta row, the meta beside or below the text in
// the installed fonts, the column's width passes and the bubble's outline.
#include "screens/chat/list/BubbleBorder.h"
#include "screens/chat/list/BubbleLayout.h"
#include "screens/chat/list/MessageRules.h"
#include "theme/Theme.h"
#include "widgets/TickIcon.h"

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;

namespace {

// The offset is in microseconds from one fixed instant, so a case states only how far apart two
// messages are, and a negative offset lies before that instant. seq is set, which makes the
// message count as sent; tests reset it for one still on its way. The client id is made from the
// offset too, so two messages with the same offset share an id.
ChatMessage message(qint64 sender, qint64 micros, QString kind = "text")
{
    ChatMessage m;
    m.chatId = 1;
    m.clientMsgId = QString::number(micros);
    m.senderId = sender;
    m.seq = 7;
    m.kind = std::move(kind);
    m.createdAt = Timestamp::fromMicros(1'700'000'000'000'000 + micros);
    return m;
}

// Keeps the given sender and puts the author's name under "imported" in extra, so a case can
// change the author while the sender stays the same.
ChatMessage imported(qint64 sender, qint64 micros, const QString &author)
{
    ChatMessage m = message(sender, micros);
    m.extra = QJsonObject{{"imported", QJsonObject{{"name", author}}}};
    return m;
}

// The id matches the chatId that message() sets. The role is left unset, so a channel made here is
// one the user can't post in until a test gives a role.
Chat chatOf(const QString &type)
{
    Chat chat;
    chat.id = 1;
    chat.type = type;
    return chat;
}

} // namespace

TEST(MessageRules, TogetherJoinsOneSendersMessagesWithinFiveMinutes)
{
    const ChatMessage base = message(5, 0);
    // 300,000,000 µs are 300 s, or five minutes. The limit itself still joins and one microsecond
    // more parts, which pins the comparison to "at most".
    const ChatMessage atLimit = message(5, 300'000'000);
    const ChatMessage pastLimit = message(5, 300'000'001);
    // The same distance on the other side: the neighbour may come before or after the message.
    const ChatMessage before = message(5, -300'000'000);
    const ChatMessage other = message(6, 1'000);
    const ChatMessage service = message(5, 1'000, "service");
    // One sender and at most 20 µs between them, so nothing but the author's name can part these.
    const ChatMessage fromAnn = imported(0, 10, "Ann"), fromBob = imported(0, 20, "Bob"), fromAnn2 = imported(0, 30, "Ann");
    // The same under a real sender's id: equal senders don't join two imported messages of
    // different authors.
    const ChatMessage importedByMeAnn = imported(5, 10, "Ann"), importedByMeBob = imported(5, 20, "Bob");
    // A neighbour is a message, a day label in its place, or nothing, and the last two join
    // nothing. Service messages are tried on both sides because they break a run whether they are
    // the neighbour or the message asked about.
    struct Case {
        const char *name;
        Neighbour neighbour;
        const ChatMessage *message;
        bool joins;
    } cases[] = {
        {"300 s later", {&atLimit}, &base, true},
        {"300 s earlier", {&before}, &base, true},
        {"300 s and 1 µs", {&pastLimit}, &base, false},
        {"another sender", {&other}, &base, false},
        {"a day label", {nullptr, true}, &base, false},
        {"nothing", {}, &base, false},
        {"a service neighbour", {&service}, &base, false},
        {"a service message", {&base}, &service, false},
        {"imported, other authors", {&fromAnn}, &fromBob, false},
        {"imported, same author", {&fromAnn}, &fromAnn2, true},
        {"imported by one sender, other authors", {&importedByMeAnn}, &importedByMeBob, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(together(c.neighbour, *c.message), c.joins) << c.name;
}

TEST(MessageRules, RepliesNeedASentLiveMessageInAChatTheUserMayWriteIn)
{
    Chat privateChat = chatOf("private");
    Chat blocked = chatOf("private");
    blocked.iBlocked = true;
    Chat channel = chatOf("channel"); // a member may not post
    Chat ownChannel = chatOf("channel");
    ownChannel.myRole = "owner";
    // Copied from the channel the user owns, so the preview flag alone turns the answer to no.
    Chat preview = ownChannel;
    preview.preview = true;
    ChatMessage live = message(5, 0);
    ChatMessage unsent = live;
    // Without a seq the message has no number yet for a reply to point at.
    unsent.seq.reset();
    ChatMessage deleted = live;
    deleted.deleted = true;
    const ChatMessage service = message(5, 0, "service");
    // Each refused case differs from an accepted one in a single respect, so a failure names the
    // condition that broke. The references point at the locals above, which must outlive the
    // table.
    struct Case {
        const char *name;
        const Chat &chat;
        const ChatMessage &message;
        bool may;
    } cases[] = {
        {"private", privateChat, live, true},
        {"still sending", privateChat, unsent, false},
        {"deleted", privateChat, deleted, false},
        {"service", privateChat, service, false},
        {"blocked peer", blocked, live, false},
        {"channel without posting", channel, live, false},
        {"own channel", ownChannel, live, true},
        {"channel preview", preview, live, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(canReplyTo(c.chat, c.message), c.may) << c.name;
}

TEST(MessageRules, LinksCountsAndTheOfficialChat)
{
    const std::pair<QString, std::optional<QString>> links[] = {
        {"see https://example.org/a.", "https://example.org/a"},
        {"(WWW.Example.org/x?y=1)!", "https://WWW.Example.org/x?y=1"},
        {"HTTP://a.io <b>", "HTTP://a.io"},
        {"www.a.io", "https://www.a.io"},
        {"http://a", std::nullopt}, // shorter than 10
        {"no link here", std::nullopt},
        {"first http://one.example then http://two.example", "http://one.example"},
    };
    for (const auto &[text, link] : links)
        EXPECT_EQ(firstLink(text), link) << qPrintable(text);

    // Below 1000 the number stands as it is. From 1000 there is one decimal, from 10000 none. The
    // unit is chosen before rounding, which the edges show: 9999 is 9.999 thousand and gives
    // "10.0K", while 10000 gives "10K"; 999999 is still counted in thousands and gives "1000K",
    // not "1.0M".
    const std::pair<qint64, const char *> counts[] = {{0, "0"},         {999, "999"},       {1000, "1.0K"},
                                                      {1234, "1.2K"},   {9999, "10.0K"},    {10000, "10K"},
                                                      {12345, "12K"},   {999999, "1000K"},  {1000000, "1.0M"},
                                                      {1234567, "1.2M"}};
    for (const auto &[n, text] : counts)
        EXPECT_EQ(compact(n), QString(text)) << n;

    // The accepted chat: private, with a verified peer whose name matches in mixed case. The
    // refused ones below are copies of it with one property changed each.
    Chat official = chatOf("private");
    official.peer = Peer();
    official.peer->isVerified = true;
    official.peer->username = "QuillMar";
    EXPECT_TRUE(isOfficial(official));
    Chat unverified = official;
    unverified.peer->isVerified = false;
    Chat other = official;
    // Starts with the right name but goes on, so a comparison of the beginning alone would wrongly
    // accept it.
    other.peer->username = "quillmar_news";
    Chat noName = official;
    // A peer may have no username at all; that has to give no rather than read an empty optional.
    noName.peer->username.reset();
    Chat group = official;
    group.type = "group";
    for (const Chat *chat : {&unverified, &other, &noName, &group})
        EXPECT_FALSE(isOfficial(*chat));
}

TEST(MessageRules, SenderColoursAndAlbumRows)
{
    // These ids differ by multiples of 8 and share one colour. The negative one matters: in C++ -5
    // % 8 is -5, not 3, so a plain remainder would not find the slot that 3 and 11 use. The flag
    // picks another shade for the same slot.
    for (qint64 id : {3, 11, -5}) {
        EXPECT_EQ(senderColor(id, false), QColor(0xFF00897B)) << id;
        EXPECT_EQ(senderColor(id, true), QColor(0xFF80CBC4)) << id;
    }
    EXPECT_EQ(senderColor(0, false), QColor(0xFFD32F2F));
    EXPECT_EQ(senderColor(-1, true), QColor(0xFFA5D6A7));

    ChatMessage a = message(5, 1), b = message(5, 2), c = message(5, 3);
    b.text = "caption";
    // The array holds pointers, so clearing b's text further down is seen through it without
    // building it again. With a caption present its message stands for the album; without one the
    // first message does.
    const ChatMessage *withCaption[] = {&a, &b, &c};
    EXPECT_EQ(albumRepresentative(withCaption), &b);
    b.text.clear();
    EXPECT_EQ(albumRepresentative(withCaption), &a);
}

TEST(TickMarks, ColourInputAndTheOutlinedErrorMark)
{
    const theme::Theme light = theme::buildTheme(Brightness::Light);
    const theme::ColorScheme &scheme = light.scheme;
    const QColor row(10, 20, 30);
    // The colour passed in is used for pending, sent and delivered. Read and failed override it
    // with the scheme's own colours, so they stay visible as states, and with no colour given the
    // pending mark falls back to the outline colour. 15 is asked for throughout, but the pending
    // clock comes out at 13.
    struct Case {
        Ticks ticks;
        std::optional<QColor> colour;
        const char *icon;
        QColor expected;
        double size;
    } cases[] = {
        {Ticks::pending, row, "schedule", row, 13},
        {Ticks::pending, std::nullopt, "schedule", scheme.outline, 13},
        {Ticks::sent, row, "done", row, 15},
        {Ticks::delivered, row, "done_all", row, 15},
        {Ticks::read, row, "done_all", scheme.primary, 15},
        {Ticks::failed, row, "error_outline", scheme.error, 15},
    };
    for (const Case &c : cases) {
        const widgets::TickMark mark = widgets::tickMark(c.ticks, scheme, 15, c.colour);
        EXPECT_EQ(mark.icon, QString(c.icon));
        EXPECT_EQ(mark.colour, c.expected) << c.icon;
        EXPECT_EQ(mark.size, c.size);
    }
}

TEST(MetaRow, ItemsByChatAndMessage)
{
    // Flattens the items into one string, so a case checks their order, kind and text in a single
    // comparison. Views get an "eye" prefix to tell them from plain text, and ticks, whose look
    // belongs to another test, become a bare word.
    auto texts = [](const std::vector<MetaItem> &items) {
        QStringList out;
        for (const MetaItem &item : items)
            out << (item.kind == MetaItem::Kind::Views   ? "eye " + item.text
                    : item.kind == MetaItem::Kind::Ticks ? QString("ticks")
                                                         : item.text);
        return out.join('|');
    };
    ChatMessage post = message(5, 0);
    // A QDateTime made without a zone is in local time. 21:05 has to read "9:05 PM", without a
    // leading zero.
    post.createdAt = Timestamp(QDateTime(QDate(2026, 3, 1), QTime(21, 5)));
    post.views = 1234;
    const QString time = "9:05 PM";
    Chat channel = chatOf("channel");
    Chat hidden = channel;
    hidden.countHidden = true;
    Chat signedChannel = channel;
    signedChannel.signMessages = true;
    Chat privateChat = chatOf("private");
    ChatMessage sending = post;
    // Unsent, so the row drops the view count although views is still 1234.
    sending.seq.reset();
    ChatMessage marked = post;
    marked.editedAt = post.createdAt;
    // Carries both kinds of edit mark, since editedAt is set as well. The expected row shows just
    // "photo edited": the more exact mark replaces "edited" instead of standing next to it.
    marked.extra = QJsonObject{{"via_bot", QJsonObject{{"username", "helper"}}}, {"media_edited", true}};
    ChatMessage deletedMarked = marked;
    // Deleting hides the bot and the edit mark but keeps the time and the ticks.
    deletedMarked.deleted = true;
    ChatMessage edited = post;
    edited.editedAt = post.createdAt;
    // Own and sent, so it would have ticks were it not imported.
    const ChatMessage importedOwn = [&] {
        ChatMessage m = post;
        m.extra = QJsonObject{{"imported", QJsonObject{{"name", "Ann"}}}};
        return m;
    }();
    struct Case {
        const char *name;
        const ChatMessage &message;
        const Chat &chat;
        bool mine;
        QString expected;
    } cases[] = {
        {"channel post", post, channel, false, "eye 1.2K|" + time},
        {"channel post still sending", sending, channel, false, time},
        {"hidden count", post, hidden, false, time},
        {"signed", post, signedChannel, false, "eye 1.2K|Ann Lee  |" + time},
        {"marks", marked, privateChat, false, "via @helper  |photo edited  |" + time},
        {"deleted keeps time and ticks", deletedMarked, privateChat, true, time + "|ticks"},
        {"edited own", edited, privateChat, true, "edited  |" + time + "|ticks"},
        {"imported own: no ticks", importedOwn, privateChat, true, "imported  |" + time},
    };
    for (const Case &c : cases) {
        // The signature is passed in every case but shows up just where the channel signs its
        // messages, so the chat's setting decides and not the presence of a name. The two blanks
        // after a label in the expected texts belong to the item's text.
        const auto items = metaRowIn({.message = c.message, .chat = c.chat, .mine = c.mine, .signature = "Ann Lee"});
        EXPECT_EQ(texts(items), c.expected) << c.name;
    }

    // Digits stand in equal cells: every time of one shape has one width.
    const theme::TextStyle style = theme::ChatType::meta(Qt::black);
    // The message is the user's own in a private chat, so the row is the time and the ticks; the
    // time is the one part that changes between calls.
    auto widthAt = [&](QTime at) {
        ChatMessage m = post;
        m.createdAt = Timestamp(QDateTime(QDate(2026, 3, 1), at));
        return metaRowWidth(metaRowIn({.message = m, .chat = privateChat, .mine = true}), style);
    };
    // Both have four digits and AM. In a proportional font 11:11 would be narrower than 10:00, and
    // the row would change its width from message to message.
    EXPECT_DOUBLE_EQ(widthAt(QTime(11, 11)), widthAt(QTime(10, 00)));
    EXPECT_GT(widthAt(QTime(11, 11)), widthAt(QTime(9, 11)));
}

namespace {

// The expected end of the last visible line, from a QTextLayout of the same text and font.
double expectedEnd(const QString &text, const QFont &font, double width, int upTo)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // Has to break lines as the bubble's text does, or a wrapped text would end on another line
    // and the two ends could not be compared.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // A line's width must be set before the next line is created, because it decides where this
    // one ends and the next begins. createLine() gives an invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();
    // upTo is a position in UTF-16 units, placed after the last visible character; the x found
    // there is that character's right edge in left-to-right text.
    return layout.lineForTextPosition(upTo).cursorToX(upTo);
}

} // namespace

TEST(TrailingMeta, BesideTheLastLineWhenItFitsElseBelow)
{
    // Registered before the style makes its font, so the measurements below are taken in the
    // installed fonts.
    theme::fonts::registerAliases();
    const theme::TextStyle style = theme::ChatType::message(Qt::black);
    const QSizeF meta(50, 14);
    const double maxW = 260;

    BubbleText hi("Hi", style);
    hi.layout(maxW);
    ASSERT_TRUE(hi.lastLineEnd());
    EXPECT_NEAR(*hi.lastLineEnd(), expectedEnd("Hi", style.font(), maxW, 2), 0.01);
    // "Hi" ends far left of 260, so the meta stands beside it: 6 of gap and 50 of meta after the
    // text's end give the width. Its offset is measured from the body's top left corner and puts
    // it against the right and bottom edges.
    MetaPlacement beside = placeTrailingMeta({hi.naturalWidth(), hi.height(), hi.lastLineEnd()}, meta, maxW);
    EXPECT_TRUE(beside.beside);
    EXPECT_NEAR(beside.width, *hi.lastLineEnd() + 6 + 50, 1e-9);
    EXPECT_EQ(beside.natural, beside.width);
    EXPECT_EQ(beside.height, hi.height());
    EXPECT_EQ(beside.metaOffset, QPointF(beside.width - 50, hi.height() - 14));

    // Trailing blanks and line breaks do not make a last line; the meta stays on the body's bottom.
    BubbleText trailing("Hi  \n\n ", style);
    trailing.layout(maxW);
    ASSERT_TRUE(trailing.lastLineEnd());
    EXPECT_NEAR(*trailing.lastLineEnd(), *hi.lastLineEnd(), 0.01);
    const MetaPlacement onBottom =
        placeTrailingMeta({trailing.naturalWidth(), trailing.height(), trailing.lastLineEnd()}, meta, maxW);
    EXPECT_TRUE(onBottom.beside);
    EXPECT_EQ(onBottom.metaOffset.y() + 14, trailing.height());

    // An emoji of several code points counts as one last character.
    const QString family = QString::fromUtf8("ok \U0001F468\u200D\U0001F469\u200D\U0001F467");
    BubbleText emoji(family, style);
    emoji.layout(maxW);
    ASSERT_TRUE(emoji.lastLineEnd());
    EXPECT_NEAR(*emoji.lastLineEnd(), expectedEnd(family, style.font(), maxW, int(family.size())), 0.01);

    // Nothing to stand beside: blank texts and right-to-left last lines.
    for (const QString &text : {QString(), QString("   \n"), QString::fromUtf8("hello \u05E9\u05DC\u05D5\u05DD")}) {
        BubbleText body(text, style);
        body.layout(maxW);
        EXPECT_FALSE(body.lastLineEnd()) << qPrintable(text);
        const MetaPlacement below = placeTrailingMeta({body.naturalWidth(), body.height(), body.lastLineEnd()}, meta, maxW);
        EXPECT_FALSE(below.beside);
        EXPECT_EQ(below.height, body.height() + 2 + 14);
    }

    // The 1.5 px tolerance, by numbers: 1 over stays beside on the right edge, 2 over goes below.
    const MetaPlacement overByOne = placeTrailingMeta({200, 20, maxW - 6 - 50 + 1}, meta, maxW);
    EXPECT_TRUE(overByOne.beside);
    EXPECT_EQ(overByOne.width, maxW);
    EXPECT_EQ(overByOne.metaOffset.x(), maxW - 50);
    // At 206 the sum is 262, over 261.5. The meta drops to y = 40 + 2 = 42 and is right-aligned in
    // the body's own width: x = 255 - 50 = 205.
    const MetaPlacement overByTwo = placeTrailingMeta({255, 40, maxW - 6 - 50 + 2}, meta, maxW);
    EXPECT_FALSE(overByTwo.beside);
    EXPECT_EQ(overByTwo.width, 255);
    EXPECT_EQ(overByTwo.metaOffset, QPointF(205, 42));
    EXPECT_EQ(overByTwo.height, 40 + 2 + 14);

    // A long text whose last line is full puts the meta below, right-aligned.
    BubbleText full(QString("word ").repeated(40).trimmed(), style);
    full.layout(maxW);
    const MetaPlacement under = placeTrailingMeta({full.naturalWidth(), full.height(), full.lastLineEnd()}, meta, maxW);
    // Where the last of the forty words ends depends on the font, so the expected side is worked
    // out from the measured end with the same sum: 6 + 50 against the width and its tolerance.
    EXPECT_EQ(under.beside, *full.lastLineEnd() + 56 <= maxW + 1.5);

    // Chips on one run: beside at the wrap's width; on two runs: below. Measuring is always below.
    EXPECT_EQ(wrapLastLineEnd({4, 4.5, 4}, 180), 180.0);
    EXPECT_FALSE(wrapLastLineEnd({4, 30}, 180));
    EXPECT_FALSE(wrapLastLineEnd({}, 180));
    // The laid out "Hi" had the meta beside it, yet measuring puts it below. The width is 50
    // because the meta is wider than the text.
    EXPECT_EQ(trailingMetaDryLayout(QSizeF(hi.naturalWidth(), hi.height()), meta, maxW),
              QSizeF(50, hi.height() + 2 + 14));
}

TEST(BubbleWidth, TheColumnNarrowsToItsPartsInOneMorePassAtMost)
{
    // A part that can shrink: it asks for its intrinsic width plus the insets, and at a given
    // column width reports how wide its content really is and how much room it had. The gap
    // between the two is what the column can save.
    auto text = [](double natural, double inset, double intrinsic) {
        return ColumnPart{intrinsic + inset, [=](double width) {
                              return std::optional(ColumnPart::Natural{std::min(natural, width - inset), width - inset});
                          }};
    };
    // No function, so this part reports no content width and the column can't shrink below what it
    // asks for.
    const ColumnPart photo{300, {}};
    const ColumnPart file{220, {}};
    // In the first case the text asks for 924 and gets 300. Its longest line takes 120 of the 276
    // inside the insets, so 156 are saved and a second pass runs at 144. A saving of 0.4 is not
    // worth that pass, one of 0.6 is. When minimum and maximum are equal there is nothing to gain,
    // and a text needing 74 stops at the minimum of 100.
    struct Case {
        const char *name;
        std::vector<ColumnPart> parts;
        double minW, maxW;
        double width;
        int passes;
    } cases[] = {
        {"a wrapped text, longest line 120, 24 of insets", {text(120, 24, 900)}, 0, 300, 144, 2},
        {"a photo and a short caption", {photo, text(80, 24, 80)}, 0, 320, 300, 1},
        {"a file tile alone", {file}, 0, 320, 220, 1},
        {"tight", {text(120, 24, 900)}, 280, 280, 280, 1},
        {"a saving of 0.4", {text(299.6 - 24, 24, 900)}, 0, 300, 300, 1},
        {"a saving of 0.6", {text(299.4 - 24, 24, 900)}, 0, 300, 299.4, 2},
        {"the minimum holds", {text(50, 24, 900)}, 100, 300, 100, 2},
    };
    for (const Case &c : cases) {
        const ColumnWidth got = bubbleColumnWidth(c.parts, c.minW, c.maxW);
        EXPECT_NEAR(got.width, c.width, 1e-9) << c.name;
        EXPECT_EQ(got.passes, c.passes) << c.name;
    }
}

TEST(BubbleBorder, CornersTailAndBlending)
{
    // The radii run top left, top right, bottom left, bottom right. An incoming bubble has its
    // tail at the bottom left, where the corner becomes 0; an own bubble's joined corners are on
    // the right and become 6. A keyboard sets both lower corners to 5 and wins over the tail.
    struct Case {
        const char *name;
        BubbleBorder border;
        CornerRadii radii;
    } cases[] = {
        {"incoming alone", {.mine = false, .tail = true}, {17, 17, 0, 17}},
        {"own in the middle", {.mine = true, .tail = false, .joinedAbove = true, .joinedBelow = true}, {17, 6, 17, 6}},
        {"own starting a run", {.mine = true, .tail = false, .joinedBelow = true}, {17, 17, 17, 6}},
        {"keyboard below", {.mine = true, .tail = true, .keyboardBelow = true}, {17, 17, 5, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.border.radii(), c.radii) << c.name;

    // The edges are at x 20 and 220 and at y 10 and 70. The tip therefore reaches x 14, and the
    // probes at x 17 lie halfway out: inside the outline at y 69, outside it at y 62.
    const QRectF rect(20, 10, 200, 60);
    const BubbleBorder incoming{.mine = false, .tail = true};
    const QPainterPath outline = incoming.outerPath(rect);
    const QRectF bounds = outline.boundingRect();
    EXPECT_NEAR(bounds.left(), rect.left() - 6, 0.3) << "the tip stands 6 out";
    EXPECT_TRUE(outline.contains(QPointF(rect.left() - 3, rect.bottom() - 1)));
    EXPECT_FALSE(outline.contains(QPointF(rect.left() - 3, rect.bottom() - 8))) << "the tail curves in above its tip";
    EXPECT_TRUE(outline.contains(QPointF(rect.left() + 1, rect.bottom() - 1))) << "the square corner is filled";
    EXPECT_FALSE(outline.contains(QPointF(rect.right() - 1, rect.bottom() - 1))) << "the far corner is round";
    const BubbleBorder keyboard{.mine = true, .tail = true, .keyboardBelow = true};
    EXPECT_EQ(keyboard.outerPath(rect).boundingRect(), rect) << "no tail over a keyboard";

    // The default side paints nothing.
    QImage image(260, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting has ended before the image is
        // compared.
        QPainter painter(&image);
        incoming.paint(painter, rect);
    }
    EXPECT_EQ(image, [&] {
        QImage empty(260, 100, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());

    const BubbleBorder from{.mine = true, .tail = false, .joinedAbove = true, .radius = 9, .smallRadius = 2};
    const BubbleBorder to{.mine = true, .tail = false, .joinedAbove = false, .joinedBelow = true};
    // Blends from the argument towards the object itself: 9 + (17 - 9) × 0.25 = 11 and 2 + (6 - 2)
    // × 0.25 = 3. The joined flags can't be blended, so below one half they are taken from the
    // start and from 0.5 on from the target.
    const auto quarter = to.lerpFrom(from, 0.25);
    ASSERT_TRUE(quarter);
    EXPECT_TRUE(quarter->joinedAbove);
    EXPECT_FALSE(quarter->joinedBelow);
    EXPECT_DOUBLE_EQ(quarter->radius, 11);
    EXPECT_DOUBLE_EQ(quarter->smallRadius, 3);
    // The sides have their tails on opposite edges, so no value comes back and the caller has to
    // switch without a blend.
    EXPECT_FALSE(to.lerpFrom(BubbleBorder{.mine = false, .tail = false}, 0.25)) << "no blend across sides";
    EXPECT_FALSE(to.lerpFrom(from, 0.5)->joinedAbove);

    // Equality and hashing follow the fields; a scaled copy changes only the side.
    BubbleBorder stroked = to.copyWith(BorderSide{Qt::red, 2, false});
    EXPECT_NE(stroked, to);
    EXPECT_EQ(stroked.scaled(0.5).side.width, 1);
    // Scaling to zero turns the side off instead of leaving a line of width 0.
    EXPECT_TRUE(stroked.scaled(0).side.none);
    EXPECT_EQ(stroked.copyWith(std::nullopt), stroked);
    EXPECT_EQ(qHash(stroked), qHash(to.copyWith(BorderSide{Qt::red, 2, false})));
    EXPECT_NE(qHash(stroked), qHash(to));
}
