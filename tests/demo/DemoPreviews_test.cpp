// The demo service's link previews of the sites its messages link to (with pictures of its own)
// and its bots' mini app: the launch's answer and the page it points to.
#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "screens/chat/parts/LinkPreview.h"

#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "support/RunTask.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using test::DemoProcess;
using test::run;
using test::signInTo;
using test::tokenOf;

TEST(DemoPreviews, PreviewsOfItsOwnSitesAndAMiniAppPage)
{
    DemoProcess demo({QStringLiteral("--approve-after"), QStringLiteral("0.2")});
    ASSERT_FALSE(demo.baseUrl.isEmpty()) << demo.err.toStdString();
    ApiClient api(true, nullptr, tokenOf(signInTo(demo.baseUrl)));
    QTemporaryDir folder;

    // Every site of the seed's links has a preview; at least one carries a picture of the demo's.
    int pictures = 0;
    for (const QString &link : {QStringLiteral("https://example.org/trails/ridge-loop"),
                                QStringLiteral("https://tickets.example.com/event/4412"),
                                QStringLiteral("https://news.example.com/2026/12/slow-mornings"),
                                QStringLiteral("https://quillmar.example/guide")}) {
        const std::optional<LinkPreviewInfo> info = LinkPreviewInfo::fromJson(run(api.linkPreview(link)));
        ASSERT_TRUE(info) << link.toStdString();
        EXPECT_FALSE(info->title.isEmpty());
        if (info->image) {
            ++pictures;
            const QString file = folder.filePath(QStringLiteral("p%1.jpg").arg(pictures));
            run(api.download(*info->image, file, {}, {}, true, 1 << 20));
            EXPECT_FALSE(QImage(file).isNull());
        }
    }
    EXPECT_GT(pictures, 0);
    EXPECT_THROW(run(api.linkPreview(QStringLiteral("https://elsewhere.org/x"))), ApiException);

    const WebAppLaunch launch = run(api.launchWebApp(1, QStringLiteral("https://example.org/app"), 7, 3));
    EXPECT_TRUE(launch.url.startsWith(demo.baseUrl + "/demo/app"));
    EXPECT_TRUE(launch.initData.contains("chat=7"));
    run(api.download(launch.url, folder.filePath("app.html"), {}, {}, true, 1 << 20));
    QFile page(folder.filePath("app.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("initData"));
}
