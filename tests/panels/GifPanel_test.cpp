// The GIF tab against the fake service: debounced search, stale answers, trending, imports and
// removal, and where previews come from.
#include "PanelFixture.h"

#include "media/PhotoLoader.h"
#include "screens/emoji/GifPanel.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/ScrollBars.h"
#include "support/Pictures.h"
#include "ui/Navigator.h"

#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>

using namespace quillmar;
using namespace quillmar::emoji;
using namespace quillmar::test;

namespace {

QJsonObject gifJson(const QString &id)
{
    return {{"id", id}, {"kind", "video"}, {"animated", true}};
}

QJsonObject resultJson(const QString &id, const QString &preview = {})
{
    return {{"id", id}, {"preview_url", preview.isEmpty() ? "https://gifs.example/" + id + ".gif" : preview},
            {"url", "https://gifs.example/" + id + ".mp4"}};
}

// The request path carries the query string, so it is parsed as a URL. A request without q gives
// an empty string, which the tests treat as the search for trending GIFs.
QString queryOf(const FakeRequest &request)
{
    return QUrlQuery(QUrl(request.path).query()).queryItemValue("q", QUrl::FullyDecoded);
}

// Serves two saved GIFs, one system GIF and a search that answers by its query. Picks are kept by
// id in picked.
class GifPanelTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        service.on("GET", "/v1/gifs",
                   FakeReply::json(QJsonObject{{"saved", QJsonArray{gifJson("g1"), gifJson("g2")}},
                                               {"system", QJsonArray{gifJson("q1")}}}));
        // Searches answer by their query; "slow" waits until let go.
        service.otherwise([this](const FakeRequest &request, FakeService::Answer answer) {
            if (!request.path.startsWith("/v1/gifs/search")) {
                answer(FakeReply::error(404, "not_found"));
                return;
            }
            const QString q = queryOf(request);
            if (q == u"slow") {
                // The answer callback is kept instead of called, so the request stays open until a
                // test calls held. A filled held also tells that the "slow" request has arrived.
                held = std::move(answer);
                return;
            }
            // The first result carries the query in its id, so a test can see which search is on
            // show: "cats" gives "cats1", and an empty query gives "t1".
            answer(FakeReply::json(QJsonObject{
                {"enabled", true}, {"results", QJsonArray{resultJson(q.isEmpty() ? "t1" : q + "1"), resultJson("r2")}}}));
        });
    }
    std::unique_ptr<GifPanel> makePanel(PhotoLoader *photos = nullptr)
    {
        auto panel = std::make_unique<GifPanel>(api, photos, [this](const MediaInfo &m) { picked << m.id; });
        panel->resize(360, 330);
        panel->show();
        // The panel starts two requests, one for the own GIFs and one for trending. Both must be
        // done, or a test would see a half-filled list or count a late request as its own.
        EXPECT_TRUE(waitUntil([&] { return panel->saved() && !panel->loading(); }));
        return panel;
    }
    QList<FakeRequest> searches() const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &r : service.requests()) {
            if (r.path.startsWith("/v1/gifs/search"))
                out << r;
        }
        return out;
    }
    FakeService::Answer held;
    QStringList picked;
};

} // namespace

TEST_F(GifPanelTest, StartsWithOwnGifsAndTrending)
{
    auto panel = makePanel();
    // An empty query is the request for trending; opening the panel must send it exactly once.
    ASSERT_EQ(searches().size(), 1);
    EXPECT_EQ(queryOf(searches()[0]), QString());
    EXPECT_EQ(panel->list().texts(),
              (QStringList{"Saved", "Quillmar", "Trending", GifPanel::kAttribution, GifPanel::kTip}));
    EXPECT_TRUE(panel->searchField().isVisible());
    // The tile centre is optional and is dereferenced here, so the system GIF must be laid out by
    // now.
    QTest::mouseClick(panel->list().viewport(), Qt::LeftButton, {},
                      panel->list().tileCentre(GifList::Source::System, 0)->toPoint());
    EXPECT_EQ(picked, QStringList{"q1"});
}

TEST_F(GifPanelTest, TypingSearchesOnceAfterTheLastChange)
{
    auto panel = makePanel();
    // Forgets the trending search sent at the start, so only what typing causes is counted.
    service.clearRequests();
    QTest::keyClicks(&panel->searchField(), "cat");
    panel->searchField().setText(panel->searchField().text() + QStringLiteral("s "));
    // Three keys and one change of the text have each started the delay again. Half a delay after
    // the last one, nothing may have been sent.
    QTest::qWait(GifPanel::kDebounceMs / 2);
    EXPECT_TRUE(searches().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 1 && !panel->loading(); }));
    // Waits longer than one more delay, to catch a second search left over from the earlier keys.
    QTest::qWait(GifPanel::kDebounceMs + 50);
    ASSERT_EQ(searches().size(), 1);
    // The typed text is "cats " and the query sent is "cats": the trailing space is cut.
    EXPECT_EQ(queryOf(searches()[0]), QStringLiteral("cats"));
    EXPECT_EQ(panel->results().first().id, QStringLiteral("cats1"));
    EXPECT_EQ(panel->list().texts(), (QStringList{"Results", GifPanel::kAttribution}));

    // Only spaces: not searching, and the search sent is the trending one.
    service.clearRequests();
    panel->searchField().setText(QStringLiteral("   "));
    // The headings switch back at once, before the delayed search is sent.
    EXPECT_EQ(panel->list().texts().first(), QStringLiteral("Saved"));
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 1 && !panel->loading(); }));
    EXPECT_EQ(queryOf(searches()[0]), QString());
}

TEST_F(GifPanelTest, AnOlderAnswerIsDroppedAfterANewerSearch)
{
    auto panel = makePanel();
    panel->searchField().setText(QStringLiteral("slow"));
    // The search must have reached the service before the text changes again. Otherwise the delay
    // would swallow "slow", and there would be no older answer to drop.
    ASSERT_TRUE(waitUntil([&] { return bool(held); }));
    panel->searchField().setText(QStringLiteral("dogs"));
    ASSERT_TRUE(waitUntil([&] { return !panel->loading() && panel->results().first().id == u"dogs1"; }));
    held(FakeReply::json(QJsonObject{{"enabled", true}, {"results", QJsonArray{resultJson("old")}}}));
    // A dropped answer gives no sign to wait for, so the late reply gets a fixed time in which it
    // could do harm.
    QTest::qWait(200);
    EXPECT_EQ(panel->results().first().id, QStringLiteral("dogs1"));
}

TEST_F(GifPanelTest, SearchSwitchedOffHidesTheFieldAndTrending)
{
    // The fixture's catch-all is removed and new replies are set before the panel is made, because
    // the panel asks as soon as it starts.
    service.otherwise({});
    service.on("GET", "/v1/gifs", FakeReply::json(QJsonObject{}));
    service.on("GET", "/v1/gifs/search", FakeReply::json(QJsonObject{{"enabled", false}}));
    auto panel = makePanel();
    EXPECT_FALSE(panel->searchOn());
    EXPECT_FALSE(panel->searchField().isVisible());
    EXPECT_EQ(panel->list().texts(), (QStringList{"No GIFs yet", GifPanel::kTip}));
}

TEST_F(GifPanelTest, FailedSearchesSayWhy)
{
    // The panel is made while searches still succeed, so it has already learnt that search is on.
    // The last check in the loop depends on that.
    auto panel = makePanel();
    struct Case {
        FakeReply reply;
        QString expected;
    };
    const Case cases[] = {
        {FakeReply::error(503, "busy", QStringLiteral("Try later.")), "Try later."},
        {FakeReply::error(500, "boom"), "GIF search isn't answering."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // Only the next search fails. The reply must be in place before the text changes.
        service.once("GET", "/v1/gifs/search", c.reply);
        // The added letter makes the text differ in each round, "x" and then "xx"; setting the
        // same text again would start no search.
        panel->searchField().setText(panel->searchField().text() + QStringLiteral("x"));
        // A message from the service is shown as it stands; without one the panel uses its own
        // words.
        ASSERT_TRUE(waitUntil([&] { return panel->error() == c.expected; }));
        EXPECT_TRUE(panel->list().texts().contains(c.expected));
        EXPECT_TRUE(panel->searchOn()); // kept from the earlier answer
    }
}

TEST_F(GifPanelTest, OneImportAtATimeThenThePickOrANotice)
{
    auto panel = makePanel();
    service.on("POST", "/v1/gifs/import", FakeReply::json(gifJson("imported")));
    QStringList notices;
    QObject::connect(panel.get(), &GifPanel::noticed, panel.get(), [&](const QString &text) { notices << text; });

    panel->pickLibrary(panel->results()[0]);
    // The id is set before pickLibrary() returns, so the second pick below is refused without any
    // wait.
    EXPECT_EQ(panel->importing(), panel->results()[0].id);
    panel->pickLibrary(panel->results()[1]); // ignored while the first runs
    EXPECT_EQ(panel->importing(), panel->results()[0].id);
    ASSERT_TRUE(waitUntil([&] { return !panel->importing(); }));
    EXPECT_EQ(picked, QStringList{"imported"});
    int imported = 0;
    for (const FakeRequest &r : service.requests()) {
        if (r.path == u"/v1/gifs/import") {
            ++imported;
            // The import sends the result's full url, not its preview.
            EXPECT_EQ(r.json().toObject().value("url").toString(), panel->results()[0].url);
        }
    }
    EXPECT_EQ(imported, 1);

    struct Case {
        FakeReply reply;
        QString notice;
    };
    // The notice is the service's message if there is one; otherwise the error code appears in
    // brackets in the panel's own sentence.
    const Case cases[] = {
        {FakeReply::error(422, "too_big", QStringLiteral("That GIF is too big.")), "That GIF is too big."},
        {FakeReply::error(422, "too_big"), "Couldn't get that GIF (too_big)."},
    };
    for (const Case &c : cases) {
        service.once("POST", "/v1/gifs/import", c.reply);
        panel->pickLibrary(panel->results()[1]);
        ASSERT_TRUE(waitUntil([&] { return !panel->importing(); }));
        // Read right after importing() clears, so the notice must come no later than that.
        EXPECT_EQ(notices.last(), c.notice);
    }
    // Neither failed import may count as a pick; the one entry is from the first part.
    EXPECT_EQ(picked, QStringList{"imported"});
}

TEST_F(GifPanelTest, ASavedGifGoesOnlyAfterTheConfirmation)
{
    service.on("DELETE", "/v1/gifs/g1", FakeReply{.status = 204});
    ui::Navigator navigator;
    navigator.resize(360, 600);
    auto *panel = new GifPanel(api, nullptr, [](const MediaInfo &) {});
    navigator.push(panel);
    navigator.show();
    ASSERT_TRUE(waitUntil([&] { return panel->saved() && !panel->loading(); }));

    // "Cancel" goes first, while the GIF is still there. A removal it sent by mistake would add to
    // the count of requests checked at the end.
    for (const char *answer : {"Cancel", "Remove"}) {
        SCOPED_TRACE(answer);
        const int depth = navigator.depth();
        QTest::mouseClick(panel->list().viewport(), Qt::RightButton, {},
                          panel->list().tileCentre(GifList::Source::Saved, 0)->toPoint());
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == depth + 1; }));
        QWidget *button = nullptr;
        // The search is repeated because the dialog's button may not be visible yet. It is found
        // by its accessible name, and hidden widgets are passed over.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *w : navigator.findChildren<QWidget *>()) {
                if (w->isVisible() && w->accessibleName() == QLatin1String(answer))
                    button = w;
            }
            return button != nullptr;
        }));
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == depth; }));
        // Leaves time for a request that is sent only after the dialog has closed.
        QTest::qWait(100);
    }
    // The tile goes once the service has answered, so the list is waited for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return panel->saved()->size() == 1; }));
    EXPECT_EQ(panel->saved()->first().id, QStringLiteral("g2"));
    // One request for two rounds: the confirmed removal sent it and the cancelled one sent none.
    EXPECT_EQ(service.requestsTo("/v1/gifs/g1").size(), 1);
}

TEST_F(GifPanelTest, OnlyWebPreviewsAreFetchedAndWithoutTheToken)
{
    struct Case {
        const char *address;
        bool fetched;
    };
    for (const Case c : {Case{"https://gifs.example/a.gif", true}, Case{"http://gifs.example/a.gif", true},
                         Case{"file:///etc/passwd", false}, Case{"data:image/gif;base64,R0lG", false},
                         Case{"quillmar://x", false}, Case{"https:///nohost", false}}) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(GifPanel::fetchable(QString::fromLatin1(c.address)), c.fetched);
    }

    // An outside preview is fetched without the service's token (the client's transfer rule).
    EXPECT_EQ(ApiClient::tokenUseFor(QUrl("https://gifs.example/a.gif")), ApiClient::TokenUse::omit);

    // Through the photo loader: a picture within its limits shows; an oversized one and a file
    // address leave the plain box, and the file address is never asked for.
    service.otherwise({});
    service.on("GET", "/small.png", FakeReply::raw(200, solid(Qt::red, 40, 30), "image/png"));
    // At 4096 bytes this is over the limit of 1024 set below, so it is refused by size; its
    // content is no picture either.
    service.on("GET", "/huge.png", FakeReply::raw(200, QByteArray(4096, 'x'), "image/png"));
    const QString small = service.baseUrl() + "/small.png";
    const QString huge = service.baseUrl() + "/huge.png";
    service.on("GET", "/v1/gifs/search",
               FakeReply::json(QJsonObject{{"enabled", true},
                                           {"results", QJsonArray{resultJson("a", small), resultJson("b", huge),
                                                                  resultJson("c", "file:///etc/hostname")}}}));
    PhotoLoader::Limits limits;
    limits.maxBytes = 1024;
    // Declared before the panel, so it is destroyed after it; the panel holds a plain pointer to
    // the loader.
    PhotoLoader photos(api, home.filePath("photos"), limits);
    auto panel = makePanel(&photos);
    panel->resize(360, 900); // every tile in view
    // loading() is also false before a fetch begins. Seeing both requests first makes sure that
    // the next wait means finished and not yet to start.
    ASSERT_TRUE(waitUntil([&] { return !service.requestsTo("/small.png").isEmpty() && !service.requestsTo("/huge.png").isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return !photos.loading(small) && !photos.loading(huge); }));
    const QImage shot = panel->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Waited for rather than checked once, as the picture may become available a little after its
    // bytes have arrived.
    EXPECT_TRUE(waitUntil([&] { return !photos.photo(small, QSize(40, 30)).isNull(); }));
    EXPECT_TRUE(photos.photo(huge, QSize(40, 30)).isNull());
    // Looks through every request the service has seen, so the file address is caught whichever
    // path it might be sent under.
    for (const FakeRequest &r : service.requests())
        EXPECT_FALSE(r.path.contains("hostname")) << r.path.toStdString();
}

// The list's scroll bar is the kit's in both themes: no light groove of the platform's over the
// dark panel, a handle in the theme's muted colour.
TEST_F(GifPanelTest, TheScrollBarTakesTheThemesColoursLightAndDark)
{
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        theme::CurrentTheme::instance().setBrightness(brightness);
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }));
        SCOPED_TRACE(brightness == theme::Brightness::Light ? "light" : "dark");
        auto panel = makePanel();
        panel->resize(360, 200); // shorter than its tiles
        // The scroll range is updated by the layout after the resize, so it is waited for before
        // the bar is used.
        ASSERT_TRUE(waitUntil([&] { return panel->list().verticalScrollBar()->maximum() > 0; }));
        QScrollBar *bar = panel->list().verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const theme::ColorScheme scheme = ui::schemeOf(panel.get());
        QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
        // The background is the theme's surface, and only the children are drawn over it, so a
        // groove painted by the bar would show up in the image.
        image.fill(scheme.surface);
        {
            QPainter painter(&image);
            panel->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const QRect box(bar->mapTo(panel.get(), QPoint()), bar->size());
        // Six pixels above the bar's lower end, in the middle of its width: with the list at the
        // top, the handle is at the other end.
        const QPoint below = box.topLeft() + QPoint(box.width() / 2, box.height() - 6);
        // Checked in the dark theme only: in the light one the page is light as well, and
        // lightness could not tell a groove from it.
        if (brightness == theme::Brightness::Dark) {
            EXPECT_LT(image.pixelColor(below).lightness(), 100) << "no light groove: " << image.pixelColor(below).name().toStdString();
        }
        EXPECT_EQ(bar->width(), ui::kScrollBarWidth);
    }
    // Puts the process-wide brightness back for the tests that follow.
    theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
}
