// Link previews over the fake service: the answer read into a preview, one request per link
// shared by every caller, failures remembered or not, the 400-link cap, the card's layouts, the
// cards of a message list (two bubbles with one link ask once; a tap opens the preview's link)
// and a picture from the user's own network never fetched.
#include "screens/chat/parts/LinkPreview.h"
#include "screens/chat/parts/LinkPreviewCards.h"
#include "screens/chat/list/MessageList.h"

#include "api/ApiClient.h"
#include "media/PhotoLoader.h"

#include "support/PointedService.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::chat;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;
using test::PointedService;

namespace {

// GoogleTest builds this fixture anew for each test, so a link remembered by one test can't answer
// for another and request counts start at zero. Within a single test the cache and the recorded
// requests do carry over, so looped cases need a new link each time or a call to clearRequests.
class LinkPreviewTest : public ::testing::Test {
protected:
    // Adds up comparisons, true counting as 1. It matches on the route because the path also
    // carries the query with the link, so the count covers requests for different links together,
    // and retries as well.
    int previewRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : service.requests())
            count += request.route() == QLatin1String("/v1/link-preview");
        return count;
    }
    // Runs one lookup to its end and hands back the result, so a test can read request counts
    // right after it. It suits answers the service gives by itself; a test that holds answers back
    // has to start its lookups as tasks, since this call would wait for an answer that the test
    // could no longer send.
    LinkPreviewResult get(const QString &link)
    {
        return test::run([](LinkPreviews &previews, ApiClient &api, QString link) -> QCoro::Task<LinkPreviewResult> {
            co_return co_await previews.get(api, link);
        }(previews, api, link));
    }

    QTemporaryDir home;
    PointedService service;
    ApiClient api{false, nullptr, test::fixedToken()};
    LinkPreviews previews;
};

// The sender is fixed at 9 and the id is the client's, which together give the row key the list
// tests look up: id "c1" becomes "m:9:c1". The time follows seq by one minute each, so seq 3 is
// sent at 12:03 and rising seq values also rise in time.
MessagePtr textMessage(const QString &id, const QString &text, qint64 seq)
{
    ChatMessage message;
    message.chatId = 1;
    message.clientMsgId = id;
    message.senderId = 9;
    message.seq = seq;
    message.kind = "text";
    message.text = text;
    message.createdAt = Timestamp(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(seq * 60));
    return std::make_shared<const ChatMessage>(message);
}

} // namespace

TEST(LinkPreviewInfo, ReadsTheAnswerAndClampsTheAspect)
{
    EXPECT_FALSE(LinkPreviewInfo::fromJson({{"site", "Site"}, {"url", "https://a.example"}}))
        << "neither title, description nor image: no preview";
    // The title is a number here, so the image alone has to carry the preview.
    const auto imageOnly = LinkPreviewInfo::fromJson({{"image", "/media/p.png"}, {"title", 5}});
    ASSERT_TRUE(imageOnly);
    EXPECT_TRUE(imageOnly->title.isEmpty()) << "a key of the wrong type counts as absent";
    EXPECT_TRUE(imageOnly->image->startsWith("http")) << "a path becomes an address under the service";
    EXPECT_TRUE(imageOnly->image->endsWith("/media/p.png"));

    struct Case {
        QJsonObject size;
        double aspect;
    };
    // The aspect is width over height held between 1.0 and 2.4: 100 by 400 gives 0.25 and is
    // raised to 1.0, while 5000 by 100 gives 50 and is cut to 2.4. A missing or zero height falls
    // back to 1.91. Fractions are cut off before dividing: 1200.9 by 630.7 counts as 1200 by 630,
    // about 1.9048, where the uncut sizes would give about 1.9041 and miss the 1e-9 tolerance.
    const Case cases[] = {
        {{{"image_w", 1200}, {"image_h", 630}}, 1200.0 / 630.0},
        {{{"image_w", 100}, {"image_h", 400}}, 1.0},
        {{{"image_w", 5000}, {"image_h", 100}}, 2.4},
        {{{"image_w", 1200}, {"image_h", 0}}, 1.91},
        {{{"image_w", 1200}}, 1.91},
        {{{"image_w", 1200.9}, {"image_h", 630.7}}, 1200.0 / 630.0},
    };
    for (const Case &c : cases) {
        QJsonObject json = c.size;
        // Sizes alone make no preview, so without a title fromJson would return nothing and the
        // aspect call below would read an empty result.
        json.insert("title", "T");
        EXPECT_NEAR(LinkPreviewInfo::fromJson(json)->aspect(), c.aspect, 1e-9) << QJsonDocument(json).toJson().constData();
    }
}

TEST_F(LinkPreviewTest, OneRequestPerLinkSharedByEveryCaller)
{
    QList<FakeService::Answer> held;
    // Keeping the answer callback leaves the request open, so the test decides when the reply
    // comes and can look at the state in between.
    service.otherwise([&held](const FakeRequest &, FakeService::Answer answer) { held.append(std::move(answer)); });
    // Three cards ask for one link at once: each awaits the one request and all get its answer.
    std::vector<LinkPreviewResult> results(3);
    // The tasks write through references to these elements, so the vector has its full size before
    // the first task starts; growing it later could move them.
    int finished = 0;
    std::vector<QCoro::Task<>> cards;
    for (int i = 0; i < 3; ++i)
        cards.push_back([](LinkPreviews &previews, ApiClient &api, LinkPreviewResult &out, int &done) -> QCoro::Task<> {
            out = co_await previews.get(api, QStringLiteral("https://a.example/page"));
            ++done;
        }(previews, api, results[std::size_t(i)], finished));
    ASSERT_TRUE(test::waitUntil([&] { return held.size() == 1; }));
    EXPECT_TRUE(previews.asking("https://a.example/page"));
    held.takeFirst()(FakeReply::json(QJsonObject{{"title", "A page"}, {"url", "https://a.example/page"}}));
    ASSERT_TRUE(test::waitUntil([&] { return finished == 3; }));
    for (const LinkPreviewResult &result : results) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->title, "A page");
    }
    // Checked after the three callers have finished, so a second request sent late would be
    // counted too.
    EXPECT_EQ(previewRequests(), 1);
    // Colons and slashes are escaped, so the whole link travels as one query value and can't break
    // up the request's own address.
    EXPECT_TRUE(service.requests().first().path.endsWith("url=https%3A%2F%2Fa.example%2Fpage"));
    EXPECT_FALSE(previews.asking("https://a.example/page"));
    EXPECT_EQ(get("https://a.example/page")->title, "A page");
    EXPECT_EQ(previewRequests(), 1) << "a stored answer is not asked again";
}

TEST_F(LinkPreviewTest, ServiceAndNetworkFailuresAreRememberedOtherFailuresAskAgain)
{
    struct Case {
        const char *name;
        FakeReply reply;
        // Whether the failure is kept as "this link has no preview". A reply that is an object
        // without usable content is kept, while one that isn't an object leaves no entry.
        bool stored;
    };
    FakeReply dropped;
    dropped.dropBeforeHead = true;
    const Case cases[] = {
        {"not found", FakeReply::error(404, "not_found"), true},
        {"a service error", FakeReply::error(500, "internal"), true},
        {"the network", dropped, true},
        {"an answer without content", FakeReply::json(QJsonObject{{"site", "S"}}), true},
        {"an answer that is no object", FakeReply::json(QJsonArray{1, 2}), false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = QStringLiteral("https://b.example/%1").arg(++n);
        service.clearRequests();
        service.on("GET", "/v1/link-preview", c.reply); // retries included
        EXPECT_FALSE(get(link));
        // The client may retry a failed request, so this can be more than 1. The second lookup is
        // measured against it and not against a fixed number.
        const int first = previewRequests();
        // From here the service would answer well, so an empty second result can only come from
        // the cache.
        service.on("GET", "/v1/link-preview", FakeReply::json(QJsonObject{{"title", "Second"}}));
        EXPECT_EQ(previews.has(link), c.stored);
        // has and known differ for a remembered failure: there is an entry, so has is true, but no
        // preview in it, so known is false.
        EXPECT_FALSE(previews.known(link));
        const LinkPreviewResult again = get(link);
        EXPECT_EQ(previewRequests(), c.stored ? first : first + 1);
        EXPECT_EQ(bool(again), !c.stored);
    }
}

TEST_F(LinkPreviewTest, The401stLinkPushesOutTheFirst)
{
    service.on("GET", "/v1/link-preview", FakeReply::json(QJsonObject{{"title", "T"}}));
    // The bound is inclusive: with maxKnown at 400 this asks for links 0 to 400, which is 401
    // links and one more than fits.
    for (int i = 0; i <= LinkPreviews::maxKnown; ++i)
        ASSERT_TRUE(get(QStringLiteral("https://c.example/%1").arg(i)));
    EXPECT_EQ(previews.size(), LinkPreviews::maxKnown);
    EXPECT_FALSE(previews.has("https://c.example/0"));
    EXPECT_TRUE(previews.has("https://c.example/1"));
    EXPECT_TRUE(previews.has("https://c.example/400"));
    EXPECT_EQ(previewRequests(), 401);
    // Storing link 0 again makes it the newest entry of a full cache, so link 1, now the oldest,
    // has to leave.
    EXPECT_TRUE(get("https://c.example/0"));
    EXPECT_EQ(previewRequests(), 402) << "asked again once pushed out";
    EXPECT_FALSE(previews.has("https://c.example/1")) << "the oldest goes next, reading refreshed nothing";
}

TEST(LinkCardLayout, LargeSmallAndTextOnlyCards)
{
    const QColor accent(0xFF0284C7), text(Qt::black);
    LinkPreviewInfo imageOnly;
    imageOnly.image = "https://img.example/p.png";
    const LinkCardLayout small = layOutLinkCard(imageOnly, 300, accent, text);
    EXPECT_FALSE(small.large);
    EXPECT_TRUE(small.lines.empty());
    ASSERT_TRUE(small.image);
    // At width 300 the left edge is 234, leaving 8 px on the right. The height below adds the 6 px
    // above and 8 px beneath: 72.
    EXPECT_EQ(*small.image, QRectF(300 - 8 - 58, 6, 58, 58)) << "58 × 58 at the right end";
    EXPECT_DOUBLE_EQ(small.height, 6 + 58 + 8);

    // A large card takes both the big flag and an image. At width 300 the picture is 283 wide and,
    // at 1200 by 630, about 148.6 high.
    imageOnly.big = true;
    imageOnly.imageW = 1200;
    imageOnly.imageH = 630;
    const LinkCardLayout large = layOutLinkCard(imageOnly, 300, accent, text);
    EXPECT_TRUE(large.large);
    ASSERT_TRUE(large.image);
    EXPECT_DOUBLE_EQ(large.image->width(), 300 - 9 - 8) << "across the full width";
    EXPECT_NEAR(large.image->height(), (300 - 17) * 630.0 / 1200.0, 1e-9);

    // Big without an image: a small card whose description takes up to 8 lines.
    LinkPreviewInfo words;
    words.big = true;
    words.site = "Site";
    words.title = "Title";
    words.description = QString("word ").repeated(400);
    const LinkCardLayout tall = layOutLinkCard(words, 300, accent, text);
    EXPECT_FALSE(tall.large);
    EXPECT_FALSE(tall.image);
    // The lines come in the order site, title, description, so index 2 below is the description.
    ASSERT_EQ(tall.lines.size(), 3u);
    EXPECT_EQ(tall.lines[2].text->lineCount(), 8);
    EXPECT_TRUE(tall.lines[2].text->isElided());
    EXPECT_EQ(tall.lines[0].colour, accent) << "the site in the accent";
    EXPECT_NEAR(tall.lines[2].rect.top(), tall.lines[1].rect.bottom() + 1, 1e-9);
    words.image = "https://img.example/p.png";
    EXPECT_EQ(layOutLinkCard(words, 300, accent, text).lines[2].text->lineCount(), 6) << "large: 6 lines";
}

TEST_F(LinkPreviewTest, TwoBubblesWithOneLinkAskOnceAndATapOpensThePreviewsLink)
{
    // Declared before the view that keeps a pointer to it, so it is destroyed after the view.
    PhotoLoader photos(api, home.filePath("photos"));
    QList<FakeService::Answer> held;
    service.otherwise([&held](const FakeRequest &request, FakeService::Answer answer) {
        if (request.route() == QLatin1String("/v1/link-preview"))
            held.append(std::move(answer));
        else
            answer(FakeReply::error(404, "not_found"));
    });
    MessageListView view;
    Chat chat;
    chat.id = 1;
    chat.type = "private";
    view.setLinkCards({.previews = &previews, .api = &api, .photos = &photos, .serviceOrigin = QUrl(service.baseUrl())});
    view.setChat(chat, {});
    view.resize(420, 600);
    // The first link ends in a full stop that belongs to the sentence. Both messages must yield
    // the same link without it, or there would be two requests.
    view.setMessages({textMessage("c1", "look https://d.example/x.", 1), textMessage("c2", "plain", 2),
                      textMessage("c3", "again https://d.example/x", 3)});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(test::waitUntil([&] { return held.size() == 1; }));
    const int first = view.rows().rowOfKey("m:9:c1"), third = view.rows().rowOfKey("m:9:c3");
    EXPECT_TRUE(view.linkCardRect(first).isEmpty()) << "no card before the answer";
    const int before = view.visualRect(first).height();
    held.takeFirst()(FakeReply::json(QJsonObject{{"title", "Page X"}, {"description", "About X"},
                                                 {"url", "https://d.example/x?canonical"}}));
    ASSERT_TRUE(test::waitUntil([&] { return !view.linkCardRect(first).isEmpty(); }));
    EXPECT_FALSE(view.linkCardRect(third).isEmpty());
    EXPECT_TRUE(view.linkCardRect(view.rows().rowOfKey("m:9:c2")).isEmpty());
    EXPECT_EQ(previewRequests(), 1);
    // The condition never holds, so this runs the event loop for the full time, which a plain
    // sleep would not do.
    test::waitUntil([] { return false; }, 300ms); // the row's growth settles
    EXPECT_GT(view.visualRect(first).height(), before + 30);

    // An answer that stores nothing (no object) is asked for again by a later list, not over and
    // over by this one as its rows are laid out again.
    service.on("GET", "/v1/link-preview", FakeReply::json(QJsonArray{1}));
    view.setMessages({textMessage("c1", "look https://d.example/x.", 1), textMessage("c2", "plain", 2),
                      textMessage("c3", "again https://d.example/x", 3), textMessage("c4", "odd https://d.example/odd", 4)});
    // Only the new link in c4 adds a request, since the shared link is already stored. The wait
    // after it leaves time for a repeat to show up in the count. The cache has no entry for the
    // odd link, so it isn't the cache that stops the repeats.
    ASSERT_TRUE(test::waitUntil([&] { return previewRequests() == 2; }));
    test::waitUntil([] { return false; }, 400ms);
    EXPECT_EQ(previewRequests(), 2);
    EXPECT_FALSE(previews.has("https://d.example/odd"));

    QStringList tapped;
    QObject::connect(&view, &MessageListView::linkTapped, [&tapped](const QString &link) { tapped << link; });
    // The row number from before setMessages still fits, because c4 was added after it. The
    // expected link is the url from the answer, not the one typed in the message.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.linkCardRect(third).center());
    EXPECT_EQ(tapped, QStringList{"https://d.example/x?canonical"});
}

TEST_F(LinkPreviewTest, PicturesFromTheUsersOwnNetworkAreNotFetched)
{
    PhotoLoader photos(api, home.filePath("photos"));
    const QByteArray png = test::solid(Qt::red, 40, 40);
    service.on("GET", "/pics/p.png", FakeReply::raw(200, png, "image/png"));
    LinkPreviewCards cards({.previews = &previews, .api = &api, .photos = &photos,
                            .serviceOrigin = QUrl(service.baseUrl())});
    LinkPreviewInfo info;
    info.title = "T";
    // A loopback address that is not the service's origin: refused before any request.
    info.image = "http://localhost:1/p.png";
    const LinkCardLayout away = layOutLinkCard(info, 300, Qt::blue, Qt::black);
    EXPECT_TRUE(cards.pictureFor(away, 1).isNull());
    // A null picture could also mean one still on its way, so this confirms that no load was
    // started.
    EXPECT_FALSE(photos.loading("http://localhost:1/p.png"));
    // The service's own origin is always fetched.
    info.image = service.baseUrl() + "/pics/p.png";
    const LinkCardLayout own = layOutLinkCard(info, 300, Qt::blue, Qt::black);
    // The first call starts the load and gives nothing yet; asking again in the loop picks up the
    // picture once it has arrived.
    ASSERT_TRUE(test::waitUntil([&] { return !cards.pictureFor(own, 1).isNull(); }));
}

TEST_F(LinkPreviewTest, PicturesOfCardsAndTheStripLightAndDark)
{
    PhotoLoader photos(api, home.filePath("photos"));
    service.on("GET", "/pics/wide.png", FakeReply::raw(200, test::solid(QColor(0xFF4F9DDE), 1200, 630), "image/png"));
    service.on("GET", "/pics/square.png", FakeReply::raw(200, test::solid(QColor(0xFFE0A040), 200, 200), "image/png"));
    service.on("GET", "/v1/link-preview", [this](const FakeRequest &request) {
        QJsonObject preview{{"site", "Example Trails"}, {"title", "Ridge loop: a half-day walk above the harbour"},
                            {"description", "Eleven kilometres, three viewpoints and a café at the top. The path is "
                                            "steep in places and muddy after rain."}};
        // The path includes the asked link, so a link containing "big" gets the wide picture with
        // its sizes and the big flag, and other links get a small card.
        if (request.path.contains("big")) {
            preview.insert("image", service.baseUrl() + "/pics/wide.png");
            preview.insert("image_w", 1200);
            preview.insert("image_h", 630);
            preview.insert("big", true);
        } else {
            preview.insert("image", service.baseUrl() + "/pics/square.png");
        }
        return FakeReply::json(preview);
    });
    const QString folder = QStringLiteral(QUILLMAR_MEDIA_SHOTS_DIR);
    QDir().mkpath(folder);
    // The cache and the photo loader outlive both passes, so the dark pass can use the previews
    // stored in the light one; the view is new each time.
    for (const bool dark : {false, true}) {
        MessageListView view;
        Chat chat;
        chat.id = 1;
        chat.type = "private";
        view.setLinkCards({.previews = &previews, .api = &api, .photos = &photos, .serviceOrigin = QUrl(service.baseUrl())});
        view.setChat(chat, {.myId = 9});
        view.setDark(dark);
        view.resize(460, 720);
        view.setMessages({textMessage("c1", "Have a look at https://trails.example/ridge-loop", 1),
                          textMessage("c2", "And the big one https://trails.example/big", 2)});
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(test::waitUntil([&] {
            return !view.linkCardRect(view.rows().rowOfKey("m:9:c1")).isEmpty()
                   && !view.linkCardRect(view.rows().rowOfKey("m:9:c2")).isEmpty();
        }));
        test::waitUntil([] { return false; }, 600ms); // pictures decode, rows settle
        QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and rendering with DrawChildren alone leaves out the
        // widget's own background, so the backdrop is painted first.
        shot.fill(dark ? QColor(0xFF111418) : QColor(0xFFEFF2F5));
        view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_TRUE(shot.save(folder + (dark ? "/link-cards-dark.png" : "/link-cards-light.png")));
        // The big card's picture is drawn: its place holds the picture's blue.
        const QRect card = view.linkCardRect(view.rows().rowOfKey("m:9:c2"));
        // The picture sits at the bottom of a large card, and 30 px up clears the padding beneath
        // it. An exact match works because the picture is one solid colour, which scaling doesn't
        // change.
        EXPECT_EQ(shot.pixelColor(card.center().x(), card.bottom() - 30), QColor(0xFF4F9DDE));
    }
}
