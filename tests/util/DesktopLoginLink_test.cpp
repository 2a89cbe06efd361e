// Which scanned or opened texts are desktop sign-in links, and the token they carry.
#include "util/DesktopLoginLink.h"

#include <gtest/gtest.h>

using namespace quillmar;

// A token is 16 to 64 letters, digits, "_" or "-"; anything else gives nullopt.
TEST(DesktopLoginLink, RecognisesOnlyTheSignInLinkWithAWellFormedToken)
{
    const QString t16 = QString(16, QLatin1Char('a'));
    // Four characters covering the mixed kinds plus 60 digits: exactly the longest token.
    const QString t64 = QStringLiteral("Ab_-") + QString(60, QLatin1Char('9'));
    struct Row {
        QString text;
        std::optional<QString> token;
    };
    // The rows ending in "!" and "." have the right length, 15 + 1, and fail on that character
    // alone. Blanks around the link are trimmed, and scheme and host match in either case.
    const QList<Row> rows{
        {"quillmar://login?token=" + t16, t16},
        {"quillmar://login?token=" + t64, t64},
        {"quillmar://login?token=" + QString(15, QLatin1Char('a')), std::nullopt},
        {"quillmar://login?token=" + QString(65, QLatin1Char('a')), std::nullopt},
        {"quillmar://login?token=" + QString(15, QLatin1Char('a')) + "!", std::nullopt},
        {"quillmar://login?token=" + QString(15, QLatin1Char('a')) + ".", std::nullopt},
        {"quillmar://other?token=" + t16, std::nullopt},
        {"https://login?token=" + t16, std::nullopt},
        {"  quillmar://login?token=" + t16 + "\n", t16},
        {"QUILLMAR://LOGIN?token=" + t16, t16},
        {"quillmar://login?other=" + t16, std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(desktopLoginToken(row.text), row.token) << row.text.toStdString();
}
