/*
 * Checks the sentences built for a failed API call. failureText uses the service's own detail when
 * there is one with text in it, and otherwise joins the verb and the error code. The other two
 * functions cover a bare code and a service that was not reached.
 */
#include "api/FailureText.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

struct FailureCase {
    const char *name;
    ApiException error;
    QString verb;
    // Added after the bracketed code, as in "(bad_code).", and dropped when a detail is used, so
    // "Nope." does not end in two full stops.
    QString after;
    QString expected;
};

TEST(FailureText, ReadsTheServiceWordsElseTheVerbWithItsCode)
{
    const FailureCase cases[] = {
        {"detail wins", ApiException(403, QStringLiteral("forbidden"), QStringLiteral("Only admins can pin.")),
         QStringLiteral("pin"), QString(), QStringLiteral("Only admins can pin.")},
        {"no detail", ApiException(500, QStringLiteral("server_error")), QStringLiteral("send"), QString(),
         QStringLiteral("Couldn't send (server_error)")},
        {"empty detail reads as none", ApiException(409, QStringLiteral("conflict"), QString()),
         QStringLiteral("save"), QString(), QStringLiteral("Couldn't save (conflict)")},
        {"ending follows the code", ApiException(400, QStringLiteral("bad_code")), QStringLiteral("sign in"),
         QStringLiteral("."), QStringLiteral("Couldn't sign in (bad_code).")},
        {"ending never follows a detail", ApiException(400, QStringLiteral("bad"), QStringLiteral("Nope.")),
         QStringLiteral("sign in"), QStringLiteral("."), QStringLiteral("Nope.")},
    };
    // The label is printed on failure, since the loop gives each row the same source line.
    for (const FailureCase &c : cases)
        EXPECT_EQ(failureText(c.error, c.verb, c.after), c.expected) << c.name;
}

TEST(FailureText, CodedAndUnreachedTextsKeepTheirWording)
{
    EXPECT_EQ(codedFailureText(QStringLiteral("get a QR code"), QStringLiteral("rate"), QStringLiteral(". Trying again…")),
              QStringLiteral("Couldn't get a QR code (rate). Trying again…"));
    EXPECT_EQ(unreachedFailureText(QStringLiteral("join")), QStringLiteral("Couldn't join. Check your connection."));
}

} // namespace
} // namespace quillmar
