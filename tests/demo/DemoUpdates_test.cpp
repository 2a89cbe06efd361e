// The demo service's answer to the desktop version check, through the client's own request: the
// running build and nothing newer by default; with --offer-update a newer build whose installer
// lies on the service's own domain, so the client's link rule takes it.
#include "api/ApiClient.h"
#include "platform/DesktopUpdate.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::tokenOf;

TEST(DemoUpdates, TheVersionCheckOffersANewerBuildOnlyWhenAskedTo)
{
    constexpr qint64 kBuild = 15975;
    struct Row {
        const char *what;
        QStringList arguments;
        bool offers;
    };
    const QList<Row> rows{
        {"by default", {}, false},
        {"with --offer-update", {QStringLiteral("--offer-update")}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        DemoProcess demo(QStringList{QStringLiteral("--approve-after"), QStringLiteral("0.2")} + row.arguments);
        ASSERT_FALSE(demo.baseUrl.isEmpty());
        const QString token = test::signInTo(demo.baseUrl);
        ASSERT_FALSE(token.isEmpty());
        ApiClient api(true, nullptr, tokenOf(token));
        const QJsonObject answer = run(api.desktopVersionInfo(kBuild));
        if (!row.offers) {
            EXPECT_EQ(answer.value("build").toInteger(), kBuild);
            EXPECT_FALSE(answer.contains("version"));
            continue;
        }
        EXPECT_GT(answer.value("build").toInteger(), kBuild);
        EXPECT_EQ(answer.value("version").toString(), "1.60.0");
        EXPECT_FALSE(answer.value("whats_new").toArray().isEmpty());
        EXPECT_TRUE(DesktopUpdate::trusted(QUrl(answer.value("url").toString()))) << answer.value("url").toString().toStdString();
    }
}
