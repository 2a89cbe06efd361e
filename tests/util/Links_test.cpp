// The service's links: every recogniser on one table of addresses, and the built links and
// share texts. The web domain comes from QUILLMAR_WEB_DOMAIN here.
#include "util/Links.h"

#include "config/AppConfig.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

// Gives each test the same web domain. The environment belongs to the whole process, so whatever a
// test sets must be undone before the next one.
class ServiceLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_WEB_DOMAIN", "chat.example");
        qunsetenv("QUILLMAR_WEB_ORIGIN");
    }
    void TearDown() override
    {
        qunsetenv("QUILLMAR_WEB_DOMAIN");
        // The last test sets this variable. Clearing it here works even when a fatal assertion
        // ends a test early.
        qunsetenv("QUILLMAR_WEB_ORIGIN");
    }
};

const std::optional<QString> none;

// One address with the expected answer of each recogniser. They judge independently, so an address
// can satisfy several: /@name/15 is both a message and a username.
struct Row {
    const char *address;
    std::optional<QString> message; // MessageLink::toString
    std::optional<QString> username;
    std::optional<QString> start;
    std::optional<QString> friendCode;
};

} // namespace

TEST_F(ServiceLinks, Recognisers)
{
    // 1 + 31 = 32 characters, the longest name accepted; the next one is a single character over.
    const QString name32 = "a" + QString(31, 'b');
    const QString name33 = "a" + QString(32, 'b');
    const QList<Row> rows{
        // the recognised forms
        {"https://chat.example/@name/15", "@name/15", "name", none, none},
        {"https://chat.example/c/123/15", "c/123/15", none, none, none},
        {"quillmar://c/123/15", "c/123/15", none, none, none},
        {"https://chat.example/user/name/15", "@name/15", none, none, none},
        {"quillmar://user/name/15", "@name/15", "name", none, none},
        {"https://chat.example/@name", none, "name", none, none},
        {"https://chat.example/u/name", none, "name", none, none},
        {"https://chat.example/users/@name", none, "name", none, none},
        {"quillmar://user/name", none, "name", none, none},
        {"https://chat.example/@helper_bot?start=abc-1_X", none, "helper_bot", "abc-1_X", none},
        {"quillmar://user/helper_bot?start=abc", none, "helper_bot", "abc", none},
        {"https://chat.example/i/AbC12", none, none, none, "abc12"},
        {"quillmar://invite/AbC12", none, none, none, "abc12"},
        {"http://www.chat.example/@name/7", "@name/7", "name", none, none},
        // wrong host
        {"https://other.example/@name/15", none, none, none, none},
        {"https://chat.example.other.test/@name/15", none, none, none, none},
        {"https://sub.chat.example/@name", none, none, none, none},
        {"https://evilchat.example/i/AbC12", none, none, none, none},
        {"quillmar://somewhere/name/15", none, none, none, none},
        {"quillmar://people/name", none, none, none, none},
        // wrong scheme
        {"ftp://chat.example/@name/15", none, none, none, none},
        {"javascript://chat.example/@name", none, none, none, none},
        {"quillmarx://c/1/2", none, none, none, none},
        {"file:///c/1/2", none, none, none, none},
        // doubled and trailing slashes
        {"https://chat.example//@name//15/", "@name/15", "name", none, none},
        {"quillmar://c//123///15", "c/123/15", none, none, none},
        {"https://chat.example//i//AbC12//", none, none, none, "abc12"},
        {"https://chat.example///u//name", none, "name", none, none},
        // capitals
        {"HTTP://WWW.CHAT.EXAMPLE/@Name/7", "@Name/7", "Name", none, none},
        {"HTTPS://Chat.Example/i/ABC12", none, none, none, "abc12"},
        {"QUILLMAR://C/1/2", "c/1/2", none, none, none},
        {"https://chat.example/C/1/2", none, none, none, none},
        {"https://chat.example/I/AbC12", none, none, none, none},
        // names, numbers and codes out of pattern
        {"https://chat.example/@ab/1", none, none, none, none},
        {"https://chat.example/@1abc/1", none, none, none, none},
        {"https://chat.example/@_abc", none, none, none, none},
        {"https://chat.example/@name%0A", none, none, none, none},
        {"https://chat.example/@name/0", none, "name", none, none},
        {"https://chat.example/@name/-3", none, "name", none, none},
        {"https://chat.example/@name/+3", none, "name", none, none},
        {"https://chat.example/@name/1x", none, "name", none, none},
        {"https://chat.example/c/0/5", none, none, none, none},
        {"https://chat.example/c/5/99999999999999999999", none, none, none, none},
        {"https://chat.example/@name/15/more", none, "name", none, none},
        {"https://chat.example/i/AbC12/x", none, none, none, none},
        {"https://chat.example/i/ab", none, none, none, none},
        {"https://chat.example/i/abcdefghijklmnopq", none, none, none, none},
        {"https://chat.example/i/ab-12", none, none, none, none},
        {"https://chat.example/@name?start=", none, "name", none, none},
        {"https://chat.example/@name?start=a%20b", none, "name", none, none},
        // the start parameter is read from any address
        {"https://other.example/x?start=abc", none, none, "abc", none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        const QUrl address(QString::fromUtf8(row.address));
        const std::optional<MessageLink> message = Links::messageIn(address);
        // Both kinds of message link are compared as text, "@name/15" or "c/123/15"; no link stays
        // empty, so a missing link and a wrong one both fail.
        EXPECT_EQ(message ? std::optional<QString>(message->toString()) : std::nullopt, row.message);
        EXPECT_EQ(Links::usernameIn(address), row.username);
        EXPECT_EQ(Links::startIn(address), row.start);
        EXPECT_EQ(Links::friendCodeIn(address), row.friendCode);
    }

    // Each limit is tested on both sides: 32 and 33 characters for a name, 64 and 65 for a start
    // parameter, 16 and 17 for a friend code. Input that is too long is refused whole, not cut to
    // fit. Codes also come back in lower case, Q as q.
    EXPECT_EQ(Links::usernameIn(QUrl("https://chat.example/@" + name32)), name32);
    EXPECT_EQ(Links::usernameIn(QUrl("https://chat.example/@" + name33)), none);
    EXPECT_EQ(Links::startIn(QUrl("quillmar://user/bot?start=" + QString(64, 'x'))), QString(64, 'x'));
    EXPECT_EQ(Links::startIn(QUrl("quillmar://user/bot?start=" + QString(65, 'x'))), none);
    EXPECT_EQ(Links::friendCodeIn(QUrl("quillmar://invite/" + QString(16, 'Q'))), QString(16, 'q'));
    EXPECT_EQ(Links::friendCodeIn(QUrl("quillmar://invite/" + QString(17, 'Q'))), none);

    // The two identities of a message link.
    const auto byName = Links::messageIn(QUrl("https://chat.example/@name/15"));
    // Has to be fatal, since the lines below dereference the link.
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->username, "name");
    // A link carries either a username or a chat id; the other stays empty, so code using it must
    // handle both.
    EXPECT_EQ(byName->chatId, std::nullopt);
    EXPECT_EQ(byName->seq, 15);
    const auto byChat = Links::messageIn(QUrl("quillmar://c/123/15"));
    ASSERT_TRUE(byChat);
    EXPECT_EQ(byChat->username, std::nullopt);
    EXPECT_EQ(byChat->chatId, 123);
}

TEST_F(ServiceLinks, BuiltLinksAndShareTexts)
{
    EXPECT_EQ(webOrigin(), "https://chat.example");
    // A leading @ is accepted and not doubled.
    EXPECT_EQ(Links::profile("@ann"), "https://chat.example/@ann");
    EXPECT_EQ(Links::shortProfile("ann"), "chat.example/@ann");
    // A username takes precedence over the chat id, so 42 does not appear in the link.
    EXPECT_EQ(Links::message(42, 7, QString("news")), "https://chat.example/@news/7");
    // An empty username counts as none; otherwise the link would read /@/7.
    EXPECT_EQ(Links::message(42, 7, QString("")), "https://chat.example/c/42/7");
    EXPECT_EQ(Links::message(42, 7, std::nullopt), "https://chat.example/c/42/7");
    // The code is written as given, although friendCodeIn would read it back as "abc12".
    EXPECT_EQ(Links::friendInvite("AbC12"), "https://chat.example/i/AbC12");

    const QString line120(120, 'x');
    // Only the first line of the text is quoted. With its spaces it has 2 + 120 + 1 = 123
    // characters, yet it is kept whole, so trimming must come before the length check. The flag
    // chooses "Follow" or "Join".
    EXPECT_EQ(Links::chatMessage("  " + line120 + " \nsecond line", true, "News", "news"),
              "Follow «News» on Quillmar\n" + line120 + "\nhttps://chat.example/@news");
    // 116 + 2 + 10 = 128 characters are too many. The cut falls before the first z, and the spaces
    // left at the end are dropped, so the ellipsis directly follows the last y.
    EXPECT_EQ(Links::chatMessage(QString(116, 'y') + "  " + QString(10, 'z'), false, "Club", "club"),
              "Join «Club» on Quillmar\n" + QString(116, 'y') + "…\nhttps://chat.example/@club");
    // Without text the middle line is left out entirely, not written as a blank line.
    EXPECT_EQ(Links::chatMessage("", false, "Club", "club"), "Join «Club» on Quillmar\nhttps://chat.example/@club");

    EXPECT_EQ(Links::profileMessage("Helper", "helper_bot", true), "Helper on Quillmar\nhttps://chat.example/@helper_bot");
    // The fourth argument switches to the first person, for sharing one's own profile; the name is
    // then not used.
    EXPECT_EQ(Links::profileMessage("Ann", "ann", false, true), "I'm on Quillmar. Message me here:\nhttps://chat.example/@ann");
    EXPECT_EQ(Links::profileMessage("Ann", "ann"), "Message Ann on Quillmar:\nhttps://chat.example/@ann");

    // The invite code wins over the username. An empty code counts as none and falls back to the
    // profile link, and with neither the text points to the download page.
    EXPECT_EQ(Links::inviteMessage(QString("AbC12"), QString("ann")),
              "Let's chat on Quillmar, a fast and free messenger. Join me here:\nhttps://chat.example/i/AbC12");
    EXPECT_EQ(Links::inviteMessage(QString(""), QString("ann")),
              "Let's chat on Quillmar, a fast and free messenger. Message me here:\nhttps://chat.example/@ann");
    EXPECT_EQ(Links::inviteMessage(std::nullopt, std::nullopt),
              "Let's chat on Quillmar, a fast and free messenger:\nhttps://chat.example/download");

    // Links were already built above with the old origin, so this passes only if the variable is
    // read anew on each call. The trailing slash must go, or the link would contain "//i/".
    qputenv("QUILLMAR_WEB_ORIGIN", "https://links.example/");
    EXPECT_EQ(Links::friendInvite("x1y"), "https://links.example/i/x1y");
    // The short form follows the web domain, not the origin override.
    EXPECT_EQ(Links::shortProfile("ann"), "chat.example/@ann");
}
