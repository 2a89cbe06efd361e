// The composer's link strip over the fake service: a link is asked for only after it stayed the
// same for 600 ms (a changed link cancels the wait), a known preview shows at once, a link known
// to have none is not asked again, the fallbacks of its texts, and closing hides only that
// link's strip.
#include "screens/chat/composer/Composer.h"
#include "screens/chat/composer/LinkStrip.h"

#include "api/ApiClient.h"
#include "ui/Button.h"

#include "support/PointedService.h"
#include "support/RunTask.h"
#include "ui/Tooltip.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::PointedService;

namespace {

class LinkStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.on("GET", "/v1/link-preview", [](const FakeRequest &request) {
            if (request.path.contains("none"))
                return FakeReply::error(404, "not_found");
            if (request.path.contains("bare"))
                return FakeReply::json(QJsonObject{{"site", "Bare site"}, {"image", "https://img.example/p.png"}});
            return FakeReply::json(QJsonObject{{"title", "Title"}, {"description", "Words"}});
        });
    }
    QStringList asked() const
    {
        QStringList paths;
        for (const FakeRequest &request : service.requests())
            if (request.route() == QLatin1String("/v1/link-preview"))
                paths << QUrl::fromPercentEncoding(request.path.section('=', 1).toUtf8());
        return paths;
    }

    PointedService service;
    ApiClient api{false, nullptr, test::fixedToken()};
    LinkPreviews previews;
};

} // namespace

TEST_F(LinkStripTest, WaitsSixHundredMillisecondsAndAChangedLinkCancelsTheWait)
{
    LinkStrip strip;
    strip.setSources(&api, &previews);
    strip.resize(400, 42);
    strip.setLink(QStringLiteral("https://e.example/a"));
    EXPECT_TRUE(strip.waiting());
    test::waitUntil([] { return false; }, 400ms);
    strip.setLink(QStringLiteral("https://e.example/ab")); // typed on before the wait ended
    test::waitUntil([] { return false; }, 450ms);
    EXPECT_TRUE(asked().isEmpty()) << "nothing asked while the link changes";
    EXPECT_FALSE(strip.isVisibleTo(nullptr));
    ASSERT_TRUE(test::waitUntil([&] { return strip.info().has_value(); }, 2s));
    EXPECT_EQ(asked(), QStringList{"https://e.example/ab"});
    EXPECT_TRUE(strip.isVisibleTo(nullptr));
    EXPECT_EQ(strip.shownTitle(), "Title");
    EXPECT_EQ(strip.shownDescription(), "Words");
    // Pictures in the composer's light and dark colours.
    QDir().mkpath(QStringLiteral(QUILLMAR_COMPOSER_SHOTS_DIR));
    for (const bool dark : {false, true}) {
        strip.setColours(dark ? QColor(0xFF38BDF8) : QColor(0xFF0284C7), dark ? QColor(0xFFCAC4D0) : QColor(0xFF49454F),
                         dark ? QColor(0xFFA7B1BC) : QColor(0xFF6B7682));
        QImage shot(strip.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(dark ? QColor(0xFF2B2930) : QColor(Qt::white));
        strip.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(shot.save(QStringLiteral(QUILLMAR_COMPOSER_SHOTS_DIR) + (dark ? "/link-strip-dark.png" : "/link-strip-light.png")));
    }

    // A link the cache holds shows at once, asking nothing.
    strip.setLink(QStringLiteral("https://e.example/a"));
    strip.setLink(QStringLiteral("https://e.example/ab"));
    EXPECT_FALSE(strip.waiting());
    EXPECT_EQ(strip.shownTitle(), "Title");

    // Without a title the site; without a description the link itself.
    strip.setLink(QStringLiteral("https://e.example/bare"));
    ASSERT_TRUE(test::waitUntil([&] { return strip.info().has_value(); }, 2s));
    EXPECT_EQ(strip.shownTitle(), "Bare site");
    EXPECT_EQ(strip.shownDescription(), "https://e.example/bare");

    // No preview: no strip, and while the cache remembers it, no second request.
    strip.setLink(QStringLiteral("https://e.example/none"));
    ASSERT_TRUE(test::waitUntil([&] { return previews.has("https://e.example/none"); }, 2s));
    EXPECT_FALSE(strip.isVisibleTo(nullptr));
    strip.setLink(std::nullopt);
    strip.setLink(QStringLiteral("https://e.example/none"));
    EXPECT_FALSE(strip.waiting());
    test::waitUntil([] { return false; }, 700ms);
    EXPECT_EQ(asked().count("https://e.example/none"), 1);
}

TEST_F(LinkStripTest, ClosingHidesOnlyThatLinksStrip)
{
    Composer composer;
    composer.setLinkPreviews(&api, &previews);
    QStringList dropped;
    QObject::connect(&composer, &Composer::previewDropped, [&](const QString &link) {
        dropped << link;
        ComposerState state = composer.state();
        state.noPreviewLink = link;
        composer.setState(state);
    });
    composer.resize(480, 200);
    composer.show();
    composer.setText(QStringLiteral("see https://f.example/one"));
    LinkStrip &strip = composer.linkStripView();
    ASSERT_TRUE(test::waitUntil([&] { return strip.isVisible(); }, 3s));
    EXPECT_EQ(ui::Tooltip::textOf(strip.closeButton()), "Send without the preview");
    EXPECT_EQ(strip.closeButton()->objectName(), "link-strip-close");
    QTest::mouseClick(strip.closeButton(), Qt::LeftButton);
    EXPECT_EQ(dropped, QStringList{"https://f.example/one"});
    EXPECT_FALSE(strip.isVisible());
    EXPECT_FALSE(composer.linkStrip());
    composer.setText(QStringLiteral("see https://f.example/one and more"));
    EXPECT_FALSE(strip.isVisible()) << "still closed for that link";
    composer.setText(QStringLiteral("now https://f.example/two"));
    ASSERT_TRUE(test::waitUntil([&] { return strip.isVisible(); }, 3s));
    EXPECT_EQ(strip.link(), "https://f.example/two");
}
