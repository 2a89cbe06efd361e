// Finding invite codes in pasted texts and links.
#include "util/InviteCode.h"

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

const QString kCode = QStringLiteral("Ab3_x-9Zq0"); // ten code characters

// One text and the code expected from it, with nullopt where none may be found.
struct InviteCase {
    const char *what;
    QString text;
    std::optional<QString> expected;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside InviteCase;
// failures then show the case's description instead of raw bytes.
void PrintTo(const InviteCase &c, std::ostream *os)
{
    *os << c.what << ": \"" << c.text.toStdString() << '"';
}

class InviteCodeFrom : public ::testing::TestWithParam<InviteCase> {};

// Forty code characters: the first 32 are the longest code, 33 are one too many.
const QString run40 = QStringLiteral("abcdefghij0123456789ABCDEFGHIJ_-_-_-_-_-");

} // namespace

TEST_P(InviteCodeFrom, FindsTheCode)
{
    EXPECT_EQ(inviteCodeFrom(GetParam().text), GetParam().expected);
}

// A code is 8 to 32 characters. After /+ or /join/ a longer run is cut to its first 32, but a bare
// text must be a code as a whole once trimmed, so 33 characters give nothing. A + without a slash
// counts only at the start or after white space. In the preference case joinjoinjoin has 12
// characters and would do as a code, yet the later /+ wins. Tests are named by index, because test
// names allow no blanks or signs such as those in `what`.
INSTANTIATE_TEST_SUITE_P(
    Texts, InviteCodeFrom,
    ::testing::Values(
        InviteCase{"link with /+", QStringLiteral("https://quillmar.example/+") + kCode, kCode},
        InviteCase{"link with /join/", QStringLiteral("https://quillmar.example/join/") + kCode, kCode},
        InviteCase{"any host, deeper path, query after", QStringLiteral("http://other.test/a/join/") + kCode +
                                                             QStringLiteral("?ref=1"), kCode},
        InviteCase{"link inside a sentence", QStringLiteral("come in: https://q.example/+") + kCode +
                                                 QStringLiteral(" see you"), kCode},
        InviteCase{"+ and code at the start", QStringLiteral("+") + kCode, kCode},
        InviteCase{"+ and code after a blank", QStringLiteral("my group is +") + kCode + QStringLiteral(" join!"),
                   kCode},
        InviteCase{"+ and code after a line break", QStringLiteral("group:\n+") + kCode, kCode},
        InviteCase{"+ and code after a no-break space", QStringLiteral("group:\u00A0+") + kCode, kCode},
        InviteCase{"bare code", kCode, kCode},
        InviteCase{"bare code with blanks around", QStringLiteral("  \t") + kCode + QStringLiteral(" \n"), kCode},
        InviteCase{"minimum length", QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh")},
        InviteCase{"maximum length", run40.left(32), run40.left(32)},
        InviteCase{"long run after /+ gives its first 32", QStringLiteral("https://q.example/+") + run40,
                   run40.left(32)},
        InviteCase{"/+ is preferred over /join/", QStringLiteral("x/join/joinjoinjoin y/+") + kCode, kCode},
        InviteCase{"bare run of 7", QStringLiteral("abcdefg"), std::nullopt},
        InviteCase{"bare run of 33", run40.left(33), std::nullopt},
        InviteCase{"+ directly after a letter", QStringLiteral("abc+") + kCode, std::nullopt},
        InviteCase{"code too short after /+", QStringLiteral("https://q.example/+abc"), std::nullopt},
        InviteCase{"patterns are case-sensitive", QStringLiteral("https://q.example/JOIN/") + kCode +
                                                      QStringLiteral("?"), std::nullopt},
        InviteCase{"bare code with other characters", kCode + QStringLiteral("!"), std::nullopt},
        InviteCase{"two words", QStringLiteral("abcdefgh ijklmnop"), std::nullopt},
        InviteCase{"empty", QString(), std::nullopt},
        InviteCase{"blank", QStringLiteral("   "), std::nullopt}),
    [](const auto &info) { return std::to_string(info.index); });
