// The search inside a chat: which texts match the typed words, and the page beside the chat.
#include "search/SearchFixture.h"

#include "screens/chat/ChatScreen.h"
#include "screens/home/ChatListView.h"
#include "screens/search/ChatSearchScreen.h"
#include "startup/ChatOpener.h"
#include "ui/ListView.h"
#include "util/Detached.h"
#include "util/WordStarts.h"

#include "state/ChatRoom.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "util/ListTime.h"

#include <QDir>
#include <QTest>

#include <cstring>
#include <random>

using namespace quillmar;
using namespace quillmar::test;

// Every table row goes through both matchers, one reading a decoded string and one reading raw
// UTF-8, with the same word list. The random rounds then look for disagreements the table does not
// foresee, and the long words and the marked ranges come last. A change to how either matcher
// splits or folds words has to be made in the other too.
TEST(MessageWords, EveryQueryWordMustBeginAWordOfTheText)
{
    struct Case {
        const char *query;
        const char *text;
        bool matches;
    };
    // The literals with \xff are split in two because a hex escape takes in every hex digit after
    // it: "\xffcd" would be one escape too large for a char, while "\xff" "cd" is the byte and
    // then two letters. A row whose query has no words expects false, so an empty word list must
    // not count as a match.
    const Case cases[] = {
        {"hello", "Hello World", true},            // capitals
        {"WORLD hel", "hello world", true},        // any order
        {"cafe", "Un café noir", true},           // folded accents, both ways
        {"CAFÉ", "cafe au lait", true},
        {"orld", "hello world", false},            // inside a longer word
        {"photo", "photos, photographs", true},
        {"end", "the end.", true},                 // punctuation beside a word
        {"don't", "I don't know", true},
        {"\"quoted\"", "a quoted word", true},    // search syntax is text
        {"a* AND b", "a and b", true},
        {"NEAR(x", "near x", true},
        {"col:umn ^x", "col umn x", true},
        {"[x]", "x marks", true},
        {"hello", "", false},
        {"  @ ", "anything", false},               // no words: nothing
        {"\"", "a \" b", false},
        {"مرحبا", "قال مرحبا بكم", true},           // right to left
        {"🙂 hi", "hi there", true},                // an emoji is no word
        {"STRAßE", "die straße hier", true},
        {"𝐀bc", "𝐀bcd", true},                     // a letter outside the basic plane
        {"unicode", "ÜNÏCÖDÉ rules", true},         // capitals with accents
        {"ete", "L'ÉTÉ", true},
        {"ete", "e\u0301te", false},                // a combining mark stays in its word
        {"stanbul", "İstanbul", false},             // the dotted capital I folds to i and a mark
        {"i", "İstanbul", true},
        {"cd", "ab\xff" "cd", true},                // a malformed byte separates words
        {"abcd", "ab\xff" "cd", false},
        {"hi", "\xe2\x82 hi", true},               // a cut sequence, then a word
        {"x", "x\xf0\x9f\x98", true},             // a sequence cut by the end
        {"a", "\xc0\xa1 a", true},                 // an overlong form is no letter
        {"ok", "\xed\xa0\x80ok", true},           // nor is an encoded surrogate
        {"naïve caf", "NAÏVE, le café", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // The query is split once and both matchers get that list, so a difference between them
        // can only come from how they read the text.
        const QStringList words = messageQueryWords(QString::fromUtf8(c.query));
        EXPECT_EQ(wordsBegin(QString::fromUtf8(c.text), words), c.matches) << c.text;
        // The scan's reading of the bytes in place agrees.
        EXPECT_EQ(wordsBeginUtf8(c.text, qsizetype(std::strlen(c.text)), words), c.matches) << c.text << " (bytes)";
    }
    // A word of 5000 letters begins with the 4000 typed ones, so neither side may be cut to a
    // shorter fixed length.
    EXPECT_TRUE(wordsBegin(QString(5000, QLatin1Char('a')) + " end", messageQueryWords(QString(4000, QLatin1Char('a')))));
    // Texts made of the awkward pieces agree both ways for queries made of them too.
    const char *pieces[] = {"a", "B", "é", "É", "ß", "İ", "-", " ", "\xff", "😀", "ж", "Ж", "1", "\u0301", "𝐀", "\u212a", "ab", "\xe2\x82"};
    // The fixed seed makes the same texts on every run, and plain remainders avoid the library's
    // distributions, whose results differ between implementations. A failing round can therefore
    // be repeated.
    std::mt19937 random(64);
    const auto made = [&](int count) {
        QByteArray bytes;
        for (int k = 0; k < count; ++k)
            bytes += pieces[random() % std::size(pieces)];
        return bytes;
    };
    // No expected answer is known here; the decoded reading is the measure for the one in place. A
    // query such as "-" may give no words, and then too both must answer alike.
    for (int round = 0; round < 3000; ++round) {
        const QByteArray text = made(1 + int(random() % 12));
        const QStringList words = messageQueryWords(QString::fromUtf8(made(1 + int(random() % 3))));
        ASSERT_EQ(wordsBeginUtf8(text.constData(), text.size(), words), wordsBegin(QString::fromUtf8(text), words))
            << text.toHex().toStdString() << " for " << words.join('|').toStdString();
    }
    // The same long word read as bytes: 4000 letters begin it, but 5001 are one more than it has,
    // so the comparison must stop at the end of the word and not run on into " end".
    const QByteArray longText = QByteArray(5000, 'a') + " end";
    EXPECT_TRUE(wordsBeginUtf8(longText.constData(), longText.size(), messageQueryWords(QString(4000, QLatin1Char('a')))));
    EXPECT_FALSE(wordsBeginUtf8(longText.constData(), longText.size(), messageQueryWords(QString(5001, QLatin1Char('a')))));
    // Each pair is a start and a length, and the length covers the whole word, not the typed part:
    // "photographer" starts at 14 and has 12 letters, though only 5 were typed.
    const QList<std::pair<int, int>> marks = begunWords("Photos of the photographer", messageQueryWords("photo"));
    EXPECT_EQ(marks, (QList<std::pair<int, int>>{{0, 6}, {14, 12}}));
}

namespace {

// The client id is made from seq, so message 9 is the same message in the chat's page and in the
// search answer. Callers here leave the time at its default, so the order expected of the results
// cannot come from the dates.
QJsonObject message(qint64 seq, qint64 sender, const QString &text, const QString &at = "2026-01-02T09:00:00Z")
{
    return QJsonObject{{"chat_id", 3},   {"client_msg_id", QStringLiteral("m-%1").arg(seq)},
                       {"sender_id", sender}, {"seq", seq},
                       {"kind", "text"}, {"text", text},
                       {"created_at", at}};
}

} // namespace

TEST_F(SearchTest, TheInChatSearchOpensBesideTheChatAndFindsAsYouType)
{
    service.on("GET", "/v1/chats/3/messages", FakeReply::json(QJsonArray{
                                                   message(7, 103, "The first photos are up"),
                                                   message(8, 7, "nothing here"),
                                                   message(9, 103, "More photos tomorrow"),
                                               }));
    // The service finds an older one as well, and one the store already lists.
    service.on("GET", "/v1/chats/3/search",
               FakeReply::json(QJsonArray{message(9, 103, "More photos tomorrow"), message(2, 7, "photos from May")}));
    open();
    tree->services->chats().openChat(shell(), 3);
    // The store's own hits come from these messages. Message 7 is not in the service's search
    // answer, so a search opened before they arrive could miss it.
    ASSERT_TRUE(waitUntil([&] { return store().room(3)->messages().size() >= 3; }, 5s));

    // The lambda captures nothing and takes what it needs as parameters: those are kept in the
    // coroutine's frame, while captures would live in the temporary lambda object, gone before the
    // coroutine ends.
    startDetached([](QWidget *context, Services &services) -> QCoro::Task<> {
        co_await ChatSearchScreen::open(context, services, 3);
    }(shell(), *tree->services),
                  "test");
    ChatSearchScreen *search = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (search = window->findChild<ChatSearchScreen *>()) && search->isVisible(); }, 3s));
    EXPECT_TRUE(shell()->chatList() && shell()->chatList()->isVisible()) << "the chat list stays";
    EXPECT_EQ(shell()->pane().chatId(), std::optional<qint64>(3)) << "and so does the chat";

    // keyClicks delivers to the widget it is given whether or not that has the focus, so the focus
    // needs this check of its own.
    ASSERT_TRUE(waitUntil([&] { return search->line().hasFocus(); }, 2s)) << "the keys go to the search line";
    QTest::keyClicks(&search->line(), "photo");
    // The store gives 9 and 7, the service 9 again and 2. Dropping the repeated 9 leaves three.
    ASSERT_TRUE(waitUntil([&] { return search->results().size() == 3; }, 3s)) << "no Enter needed";
    QStringList seqs;
    for (const ChatMessage &found : search->results())
        seqs.append(QString::number(*found.seq));
    EXPECT_EQ(seqs, (QStringList{"9", "7", "2"})) << "the store's hits newest first, then the service's, each once";
    // Five keys were typed, yet one request went out: the search waits for a pause in the typing.
    EXPECT_EQ(service.requestsTo("/v1/chats/3/search").size(), 1);
    // Row 2 is message 2, sent by user 7, the signed-in one, so it is spoken as "You"; row 0 is
    // message 9 from user 103 and is spoken by name.
    const QString spoken = search->list().model()->index(2, 0).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(spoken.startsWith("You, ")) << spoken.toStdString();
    EXPECT_TRUE(spoken.contains(listTime(search->results()[2].createdAt.dateTime()))) << spoken.toStdString();
    EXPECT_TRUE(search->list().model()->index(0, 0).data(Qt::AccessibleTextRole).toString().startsWith("Ann Lee, "));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUILLMAR_SEARCH_SHOTS)));
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A picture taken during the change of theme would show colours between light and dark.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 3s));
        settle(100ms);
        EXPECT_TRUE(window->grab().save(QDir(QStringLiteral(QUILLMAR_SEARCH_SHOTS))
                                            .filePath(brightness == theme::Brightness::Dark ? "in-chat-dark.png" : "in-chat-light.png")));
    }

    search->choose(1);
    ASSERT_TRUE(waitUntil([&] { return window->findChild<ChatSearchScreen *>() == nullptr; }, 3s));
}
