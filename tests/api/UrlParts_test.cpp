// Outside text put into a request URL: one path segment stays one segment, one query value stays
// one value, whatever the text holds.
#include "OperationTable.h"

#include "util/UrlParts.h"

using namespace quillmar;
using namespace quillmar::test;

namespace {

// Checks the two encoders against a table, then passes one awkward text through real client calls
// and inspects what the fake service received. The raw request must hold no separator that came
// from the text, and decoding it must give the text back unchanged. Together these show that
// nothing leaked out of its place and nothing was lost. The table needs no service and is a plain
// TEST; the tests that send requests use this fixture.
class HostileText : public OperationTable {};

// Besides separators it holds characters of two, three and four UTF-8 bytes, a plus that form
// decoding could take for a space, and "%41", which would turn into "A" if it were decoded once
// too often.
const QString kHostile = QStringLiteral("a/b?c=d&e#f .. \u00fc\u20ac \U0001F600 %41+x\\y");

// The service's reading of a form-encoded value.
QString formDecoded(QString value)
{
    // Plus signs go first. In "%2B1+555" the other order would turn the decoded %2B into a space
    // as well, giving " 1 555" instead of "+1 555".
    value.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(value.toUtf8());
}

} // namespace

TEST(UrlParts, EncodesAsOneSegmentAndOneFormValue)
{
    struct Case {
        QString text, segment, form;
    };
    // The two encodings differ in the space, %20 against "+", and in "!*'()", which a segment
    // keeps. "..x" passes because only the exact dot segments are refused.
    const QList<Case> cases{
        {"plain-Text_1.2~", "plain-Text_1.2~", "plain-Text_1.2~"},
        {"a b", "a%20b", "a+b"},
        {"+1 555", "%2B1%20555", "%2B1+555"},
        {"a/b?c#d&e=f", "a%2Fb%3Fc%23d%26e%3Df", "a%2Fb%3Fc%23d%26e%3Df"},
        {"100%", "100%25", "100%25"},
        {"\u00e9", "%C3%A9", "%C3%A9"},
        {"!*'()", "!*'()", "%21%2A%27%28%29"},
        {"..x", "..x", "..x"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text(url::segment(c.text)), text(c.segment)) << text(c.text);
        EXPECT_EQ(text(url::formValue(c.text)), text(c.form)) << text(c.text);
    }
    // A value that cannot be one segment: URL parsers drop or resolve it, even as "%2E%2E".
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")})
        EXPECT_THROW(url::segment(bad), url::SegmentError) << text(bad);
    // An empty form value is allowed, unlike an empty segment.
    EXPECT_EQ(url::formValue(QString()), QString());
}

TEST_F(HostileText, NeverChangesThePathOfARequest)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<>(ApiClient &, QString)> call;
        QString before; // the path up to the free text
        QString after;  // what follows it
    };
    const QList<Case> cases{
        {"desktopQrInfo", [](ApiClient &api, QString t) -> QCoro::Task<> { co_await api.desktopQrInfo(t); },
         "/v1/desktop/qr/", ""},
        {"approveDesktopQr", [](ApiClient &api, QString t) -> QCoro::Task<> { co_await api.approveDesktopQr(t); },
         "/v1/desktop/qr/", "/approve"},
        {"endSession", [](ApiClient &api, QString t) -> QCoro::Task<> { co_await api.endSession(t); },
         "/v1/me/sessions/", ""},
        {"callAction", [](ApiClient &api, QString t) -> QCoro::Task<> { co_await api.callAction(9, t); },
         "/v1/calls/9/", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        EXPECT_THROW(run(c.call(api, kHostile)), ApiException); // the fake service knows no such route
        ASSERT_EQ(service.requests().size(), 1);
        const QString path = service.requests().first().path;
        // Stops here on a mismatch, since the cut below relies on both lengths. For
        // approveDesktopQr it removes 15 characters in front and 8 behind.
        ASSERT_TRUE(path.startsWith(c.before) && path.endsWith(c.after)) << text(path);
        const QString segment = path.mid(c.before.size(), path.size() - c.before.size() - c.after.size());
        EXPECT_FALSE(segment.contains(QLatin1Char('/')) || segment.contains(QLatin1Char('?'))
                     || segment.contains(QLatin1Char('#')) || segment.contains(QLatin1Char(' ')))
            << text(segment);
        // Decoded exactly once: "%41" travels as "%2541" and must come back as "%41".
        EXPECT_EQ(text(QUrl::fromPercentEncoding(segment.toUtf8())), text(kHostile));

        // Texts that cannot be one segment are refused before anything is sent.
        service.clearRequests();
        for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")})
            EXPECT_THROW(run(c.call(api, bad)), url::SegmentError) << text(bad);
        EXPECT_TRUE(service.requests().isEmpty());
    }
}

TEST_F(HostileText, NeverChangesTheQueryOfARequest)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<>(ApiClient &, QString)> call;
        QString route;
        QString key;
    };
    const QList<Case> cases{
        {"adminFindUsers", [](ApiClient &api, QString t) -> QCoro::Task<> { co_await api.adminFindUsers(t); },
         "/v1/admin/users", "q"},
        {"adminReports", [](ApiClient &api, QString t) -> QCoro::Task<> { co_await api.adminReports(t); },
         "/v1/admin/reports", "status"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        // Unlike the path test, these calls should succeed, so the route gets a reply; an empty
        // list is enough because only the request matters.
        service.once("GET", c.route, answer(QJsonArray{}));
        run(c.call(api, kHostile));
        ASSERT_EQ(service.requests().size(), 1);
        const FakeRequest &request = service.requests().first();
        EXPECT_EQ(text(request.route()), text(c.route));
        // The extra 1 skips the question mark: "/v1/admin/users" has 15 characters, so the query
        // starts at index 16.
        const QString query = request.path.mid(c.route.size() + 1);
        EXPECT_FALSE(query.contains(QLatin1Char('&')) || query.contains(QLatin1Char('#'))
                     || query.contains(QLatin1Char(' ')) || query.contains(QLatin1Char('?')))
            << text(query);
        ASSERT_TRUE(query.startsWith(c.key + QLatin1Char('='))) << text(query);
        EXPECT_EQ(text(formDecoded(query.mid(c.key.size() + 1))), text(kHostile));
    }
}
