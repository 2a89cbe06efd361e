// The message details sheet: its rows over a table of messages (deleted, edited, channel posts
// signed and not, own messages in each kind of chat, media, a story reply, a forward), the
// formatters, and copying a row's value by a click or a right click with its notice.
#include "screens/chat/menu/MessageDetails.h"

#include "state/ChatStoreFixture.h"
#include "support/RunTask.h"
#include "ui/Navigator.h"
#include "util/Detached.h"
#include "util/Duration.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using quillmar::test::ChatStoreTest;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMe = 1, kAnn = 7, kStranger = 99;

// The id 5 is the same one messageFrom puts in chatId, so a message and a chat built by these
// helpers belong together.
Chat chatOf(const char *type, const char *title = "Family")
{
    Chat chat;
    chat.id = 5;
    chat.type = QString::fromLatin1(type);
    chat.title = QString::fromUtf8(title);
    return chat;
}

ChatMessage messageFrom(qint64 sender, const QString &text = QStringLiteral("hello"))
{
    ChatMessage m;
    m.chatId = 5;
    m.clientMsgId = QStringLiteral("c1");
    m.senderId = sender;
    // Cases compare this 12 with the chat's peerLastReadSeq and peerLastDeliveredSeq to get a
    // status, and it is also the value of the "Message number" row.
    m.seq = 12;
    m.text = text;
    // A QDateTime made from just a date and a time is in local time, which is why kSent can spell
    // 9:05:07 without naming a zone.
    m.createdAt = Timestamp(QDateTime(QDate(2026, 1, 5), QTime(9, 5, 7)));
    return m;
}

MediaInfo mediaOf(const char *kind)
{
    MediaInfo media;
    media.id = QStringLiteral("m1");
    media.kind = QString::fromLatin1(kind);
    return media;
}

// Supplies the lookups that messageDetailRows needs as plain lambdas, so the row cases run without
// a store or a window.
DetailReads reads()
{
    DetailReads r;
    r.myId = kMe;
    // The return type is spelled out because the branches return a shared pointer and nullptr,
    // from which a lambda can't deduce one type.
    r.user = [](qint64 id) -> UserRef {
        auto user = std::make_shared<PublicUser>();
        user->id = id;
        if (id == kMe) {
            user->name = QStringLiteral("Me Myself");
            user->username = QStringLiteral("me");
        } else if (id == kAnn) {
            user->name = QStringLiteral("Ann Lee");
            user->username = QStringLiteral("ann");
        } else {
            return nullptr;
        }
        return user;
    };
    // Gives the same name for any id, so "From=Someone" in an expected list shows that the user
    // lookup came back null and this fallback was used.
    r.nameOf = [](qint64) { return QStringLiteral("Someone"); };
    return r;
}

// "Label=value" per row, in order.
QStringList shown(const ChatMessage &message, const Chat &chat)
{
    // The whole list is compared in order, so a missing, extra or moved row fails a case just as a
    // wrong value does.
    QStringList out;
    for (const DetailRow &row : messageDetailRows(message, chat, reads()))
        out << row.label + QLatin1Char('=') + row.value;
    return out;
}

// Each case in the table starts with this row, since each builds its message with messageFrom and
// leaves createdAt alone.
const QString kSent = QStringLiteral("Sent=Mon, 5 Jan 2026 \u00B7 9:05:07 AM");

} // namespace

TEST(MessageDetailRows, FollowTheMessageAndItsChat)
{
    // make builds a fresh message and chat for its case, so nothing set in one case leaks into the
    // next; what is printed when the rows differ.
    struct Case {
        const char *what;
        std::function<std::pair<ChatMessage, Chat>()> make;
        QStringList rows;
    };
    const Case cases[] = {
        {"a deleted own photo with text that was edited: no edit, medium or words",
         [] {
             ChatMessage m = messageFrom(kMe, QStringLiteral("gone now"));
             m.deleted = true;
             m.editedAt = Timestamp(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 0)));
             // The medium still decides "Type=Photo" after deletion, but its size and its 800 by
             // 600 picture give no rows, and neither do the text and the edit time.
             m.media = mediaOf("photo");
             m.media->size = 5000;
             m.media->width = 800;
             m.media->height = 600;
             Chat chat = chatOf("private");
             // Equal to the message's own seq of 12, the lowest value that counts as seen.
             chat.peerLastReadSeq = 12;
             return std::pair{m, chat};
         },
         {kSent, "From=You  \u00B7  @me", "Type=Photo", "Status=Seen", "Message number=12"}},
        {"an edited text in a group by a known member: words and characters",
         [] {
             // Characters are counted untrimmed: 2 spaces, 5 letters, 3 spaces, 6 letters, a line
             // break, 5 letters, a space, the joined family emoji as one, and a last space make
             // 25. The emoji also counts as the fourth word.
             ChatMessage m = messageFrom(kAnn, QStringLiteral("  three   little\nwords 👩‍👩‍👧 "));
             m.editedAt = Timestamp(QDateTime(QDate(2026, 2, 1), QTime(0, 0, 0)));
             return std::pair{m, chatOf("group")};
         },
         {kSent, "Edited=Sun, 1 Feb 2026 \u00B7 12:00:00 AM", "From=Ann Lee  \u00B7  @ann", "In=Family", "Type=Text",
          "Words=4  \u00B7  25 characters", "Message number=12"}},
        {"an own unsigned channel post: the channel speaks, views, no status",
         [] {
             // The sender is the user, yet "From" shows the channel's title and there is no
             // "Status" row, because in an unsigned channel the post speaks for the channel.
             ChatMessage m = messageFrom(kMe);
             m.views = 42;
             return std::pair{m, chatOf("channel", "News")};
         },
         {kSent, "From=News", "In=News", "Type=Text", "Words=1  \u00B7  5 characters", "Views=42", "Message number=12"}},
        {"a signed channel post with hidden counts: its author, no views",
         [] {
             Chat chat = chatOf("channel", "News");
             // Signing switches "From" from the channel's title to the sender's own name and
             // username.
             chat.signMessages = true;
             chat.countHidden = true;
             ChatMessage m = messageFrom(kAnn);
             // Empty text drops the "Words" row, while "Type" still reads Text because there is no
             // medium.
             m.text.clear();
             return std::pair{m, chat};
         },
         {kSent, "From=Ann Lee  \u00B7  @ann", "In=News", "Type=Text", "Message number=12"}},
        {"an own message read in a group",
         [] {
             Chat chat = chatOf("group");
             // 20 is past the message's 12, so it was read; in a group the mark only proves that
             // some member got that far, hence the longer wording.
             chat.peerLastReadSeq = 20;
             ChatMessage m = messageFrom(kMe);
             m.text.clear();
             return std::pair{m, chat};
         },
         {kSent, "From=You  \u00B7  @me", "In=Family", "Type=Text", "Status=Seen by at least one member", "Message number=12"}},
        {"an own message delivered in a private chat",
         [] {
             Chat chat = chatOf("private");
             // Delivery reaches 12 while the read mark is left unset, so the status stops at
             // delivered.
             chat.peerLastDeliveredSeq = 12;
             ChatMessage m = messageFrom(kMe);
             m.text.clear();
             return std::pair{m, chat};
         },
         {kSent, "From=You  \u00B7  @me", "Type=Text", "Status=Delivered, not seen yet", "Message number=12"}},
        {"an own failed message without a number",
         [] {
             ChatMessage m = messageFrom(kMe);
             m.text.clear();
             // Without a seq there is no "Message number" row, and the failed state alone gives
             // "Not sent".
             m.seq.reset();
             m.status = SendStatus::failed;
             return std::pair{m, chatOf("private")};
         },
         {kSent, "From=You  \u00B7  @me", "Type=Text", "Status=Not sent"}},
        {"an own pending message in the notes chat: no status",
         [] {
             Chat chat = chatOf("private");
             chat.notes = true;
             ChatMessage m = messageFrom(kMe);
             m.text.clear();
             m.seq.reset();
             m.status = SendStatus::pending;
             return std::pair{m, chat};
         },
         {kSent, "From=You  \u00B7  @me", "Type=Text"}},
        {"a file with its name, size and length, from someone the store does not know",
         [] {
             ChatMessage m = messageFrom(kStranger);
             m.text.clear();
             m.media = mediaOf("file");
             m.media->name = QStringLiteral("plan.pdf");
             // 1536 / 1024 gives "1.5 KB", and 61000 ms is 61 seconds, shown as "1:01". The
             // "Length" row follows the duration, so a plain file can have one too.
             m.media->size = 1536;
             m.media->durationMs = 61000;
             return std::pair{m, chatOf("private")};
         },
         {kSent, "From=Someone", "Type=File", "File name=plan.pdf", "Size=1.5 KB", "Length=1:01", "Message number=12"}},
        {"a video with its picture size; a nameless medium of another kind shows no file name",
         [] {
             ChatMessage m = messageFrom(kAnn);
             m.text.clear();
             m.media = mediaOf("video");
             m.media->size = 3 * 1048576;
             m.media->width = 1280;
             m.media->height = 720;
             m.media->durationMs = 3600000;
             return std::pair{m, chatOf("private")};
         },
         {kSent, "From=Ann Lee  \u00B7  @ann", "Type=Video", "Size=3.0 MB", "Picture size=1280 \u00D7 720",
          "Length=1:00:00", "Message number=12"}},
        {"a forwarded story reply with reactions",
         [] {
             ChatMessage m = messageFrom(kAnn);
             m.text.clear();
             // The forward must hold a value before the next line can set a name through it.
             m.forward = ForwardInfo{};
             m.forward->name = QStringLiteral("Bo Kim");
             // owner_id equals the myId from reads(), which turns the reply row into "Your story".
             m.extra = QJsonObject{{"story", QJsonObject{{"id", 3}, {"owner_id", kMe}, {"media_id", "s"}, {"kind", "photo"}}}};
             m.reactions = {{QStringLiteral("👍"), 3}, {QStringLiteral("❤️"), 1}};
             return std::pair{m, chatOf("private")};
         },
         {kSent, "From=Ann Lee  \u00B7  @ann", "Type=Text", "Forwarded from=Bo Kim", "Reply to=Your story",
          "Reactions=👍 3   ❤️ 1", "Message number=12"}},
    };
    for (const Case &c : cases) {
        const auto [message, chat] = c.make();
        EXPECT_EQ(shown(message, chat), c.rows) << c.what;
    }

    // Someone else's story reads "A story".
    ChatMessage other = messageFrom(kAnn);
    // Ann is both sender and owner here, but only the user's own id earns "Your story". The text
    // is kept, so just the one row is looked up rather than the full list.
    other.extra = QJsonObject{{"story", QJsonObject{{"id", 3}, {"owner_id", kAnn}, {"media_id", "s"}, {"kind", "photo"}}}};
    EXPECT_TRUE(shown(other, chatOf("private")).contains("Reply to=A story"));
}

TEST(MessageDetailFormats, SizesLengthsTimesAndKinds)
{
    // The unit is picked from the byte count before rounding: 1048575 is below 1048576, so it
    // stays in KB and rounds up to "1024.0 KB". GB gets two decimals where KB and MB get one.
    const std::pair<qint64, const char *> sizes[] = {
        {1023, "1023 B"}, {1024, "1.0 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"}, {1073741824, "1.00 GB"}, {5 * 1073741824LL / 2, "2.50 GB"},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(detailSize(bytes), text) << bytes;
    // Lengths round to the nearest second, so 59500 ms becomes 60 seconds and carries into "1:00".
    // Minutes are padded only after an hour: 3725 seconds is "1:02:05".
    const std::pair<qint64, const char *> lengths[] = {{59500, "1:00"}, {61000, "1:01"}, {3600000, "1:00:00"}, {3725000, "1:02:05"}};
    for (const auto &[ms, text] : lengths)
        EXPECT_EQ(formatDuration(ms), text) << ms;
    // Midnight and noon are the edges of a 12-hour clock: hour 0 must read 12 AM and hour 12 must
    // read 12 PM.
    const std::pair<QDateTime, const char *> times[] = {
        {QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)), "Sun, 1 Mar 2026 \u00B7 12:00:00 AM"},
        {QDateTime(QDate(2026, 12, 31), QTime(12, 0, 9)), "Thu, 31 Dec 2026 \u00B7 12:00:09 PM"},
        {QDateTime(QDate(2027, 7, 4), QTime(23, 59, 59)), "Sun, 4 Jul 2027 \u00B7 11:59:59 PM"},
    };
    for (const auto &[time, text] : times)
        EXPECT_EQ(fullTime(time), QString::fromUtf8(text));
    EXPECT_EQ(wordCount(QStringLiteral("one   two\nthree")), 3);
    EXPECT_EQ(wordCount(QStringLiteral("one\u00A0two\u2003three")), 3) << "Unicode white space splits words";
    EXPECT_EQ(wordCount(QStringLiteral("   ")), 0);
    // Four emoji held together by three joiners take 11 UTF-16 units in the QString but are one
    // character to a reader.
    EXPECT_EQ(characterCount(QStringLiteral("👨‍👩‍👧‍👦")), 1);
    // The e and its combining accent count as one, then the space, o and k make 4.
    EXPECT_EQ(characterCount(QStringLiteral("e\u0301 ok")), 4);

    const auto kindOf = [](std::function<void(ChatMessage &)> shape) {
        ChatMessage m = messageFrom(kAnn);
        shape(m);
        return messageKindText(m);
    };
    // The sticker entry also carries a photo, which shows that the message's kind wins over its
    // medium. Likewise the animated and note flags win over the plain "Video" label.
    const std::pair<std::function<void(ChatMessage &)>, const char *> kinds[] = {
        {[](ChatMessage &m) { m.kind = "sticker"; m.media = mediaOf("photo"); }, "Sticker"},
        {[](ChatMessage &m) { m.kind = "poll"; }, "Poll"},
        {[](ChatMessage &m) { m.extra = QJsonObject{{"location", QJsonObject{{"lat", 1.0}, {"lng", 2.0}}}}; }, "Location"},
        {[](ChatMessage &m) { m.kind = "service"; }, "Service message"},
        {[](ChatMessage &) {}, "Text"},
        {[](ChatMessage &m) { m.media = mediaOf("video"); m.media->animated = true; }, "GIF"},
        {[](ChatMessage &m) { m.media = mediaOf("photo"); }, "Photo"},
        {[](ChatMessage &m) { m.media = mediaOf("video"); m.media->note = true; }, "Quick video"},
        {[](ChatMessage &m) { m.media = mediaOf("note"); }, "Quick video"},
        {[](ChatMessage &m) { m.media = mediaOf("video"); }, "Video"},
        {[](ChatMessage &m) { m.media = mediaOf("voice"); }, "Voice message"},
        {[](ChatMessage &m) { m.media = mediaOf("audio"); }, "Music"},
        {[](ChatMessage &m) { m.media = mediaOf("file"); }, "File"},
    };
    for (const auto &[shape, text] : kinds)
        EXPECT_EQ(kindOf(shape), text);
}

TEST_F(ChatStoreTest, TheDetailsSheetCopiesARowByClickOrRightClick)
{
    QWidget window;
    window.resize(480, 760);
    auto *navigator = new ui::Navigator(&window);
    // No layout manages the navigator, so it has to be sized to the window by hand.
    navigator->setGeometry(window.rect());
    auto *page = new QWidget;
    navigator->push(page);
    window.show();
    QStringList notices;
    auto message = std::make_shared<const ChatMessage>(messageFrom(kAnn, QStringLiteral("hi there")));
    auto chat = std::make_shared<const Chat>(chatOf("group"));
    startDetached(showMessageDetails(page, makeStore(), message, chat, [&](const QString &text) { notices << text; }),
                  QStringLiteral("test.details"));
    QWidget *sent = nullptr, *words = nullptr;
    // The sheet is started detached, so its rows are looked up again on each poll until they exist
    // and the slide has ended. ASSERT stops the test on a timeout, before the clicks could use
    // null pointers.
    ASSERT_TRUE(test::waitUntil([&] {
        sent = window.findChild<QWidget *>("md-Sent");
        words = window.findChild<QWidget *>("md-Words");
        return sent && words && sent->isVisible() && !navigator->isTransitioning();
    }, 3s));
    // Only the value is copied: the clipboard gets kSent's text without its "Sent=" label.
    QTest::mouseClick(sent, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Mon, 5 Jan 2026 \u00B7 9:05:07 AM");
    QTest::mouseClick(words, Qt::RightButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2  \u00B7  8 characters");
    // One notice per click, in click order, each built from the row's label. The parentheses keep
    // the macro from splitting the list at its comma.
    EXPECT_EQ(notices, (QStringList{"Sent copied", "Words copied"}));
}
