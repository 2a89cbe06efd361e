// The location tile in a bubble and the location screen, over a real chat store against the
// fake service (which also serves the map's tiles), with the live locations of that store.

#include "screens/chat/parts/LocationContent.h"
#include "screens/location/LocationViewScreen.h"

#include "media/PhotoLoader.h"
#include "state/ChatRoom.h"
#include "state/LiveLocation.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Text.h"
#include "widgets/MapView.h"

#include "state/ChatStoreFixture.h"
#include "support/FakeUrlLauncher.h"
#include "location/TileServer.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

using chat::LocationContent;

namespace {

// Counts from the real clock, because the stores and screens under test read it too. A negative
// number gives a past time, which is how message 14 gets a share that ended five minutes ago.
QString inMinutes(int minutes)
{
    return Timestamp::fromMsecs(Timestamp::now().msecsSinceEpoch() + minutes * 60'000LL).toIso();
}

// A location message; `liveUntil` makes it a live one.
QJsonObject locationJson(qint64 chatId, std::optional<qint64> seq, qint64 sender, double latitude,
                         std::optional<QString> liveUntil = std::nullopt, std::optional<double> accuracy = 20)
{
    // Starts from an ordinary message with no text and turns it into a location by setting `kind`
    // and `extra`.
    QJsonObject m = messageJson(chatId, seq, sender, QString(), 1);
    m.insert("kind", "location");
    // The longitude is the same in every message, so a move in these tests is a change of latitude
    // alone.
    QJsonObject location{{"latitude", latitude}, {"longitude", -0.12}};
    if (accuracy)
        location.insert("accuracy", *accuracy);
    // The update time comes only together with the end time, so a plain place carries neither.
    if (liveUntil) {
        location.insert("live_until", *liveUntil);
        location.insert("updated_at", Timestamp::now().toIso());
    }
    m.insert("extra", QJsonObject{{"location", location}});
    return m;
}

QString shotsDir()
{
    const QString dir = QStringLiteral(QUILLMAR_SHOTS_DIR);
    QDir().mkpath(dir);
    return dir;
}

// Seeds chat 5 for user 7 with one message per situation: 11 a plain place, 12 the user's running
// share, 13 a running share of person 9, 14 the user's ended share, 15 a text, 16 a running share
// of sender 33. The tests refer to them by these numbers. Tiles and screens share one store and
// one LiveLocation, so a change made through one shows in the other.
class LocationViews : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        // Set before any map exists, so tiles come from the fake service. TearDown unsets it,
        // because the environment belongs to the whole process and would reach later tests.
        qputenv("QUILLMAR_TILE_BASE", (service.baseUrl() + "/tiles").toUtf8());
        serveTiles(service);
        // A standing answer for each of the user's own messages and for 13: the message comes back
        // as a plain place with no end time. The lambda copies `seq`, since it runs long after the
        // loop variable is gone.
        for (qint64 seq : {11, 12, 13, 14})
            service.on("POST", QStringLiteral("/v1/chats/5/messages/%1/location").arg(seq), [=](const FakeRequest &) {
                return FakeReply::json(locationJson(5, seq, 7, 51.5));
            });
        serviceChats = QJsonArray{chatJson(5, "private", 20, std::nullopt, 9)};
        seed(7, serviceChats,
             {locationJson(5, 11, 7, 51.5), locationJson(5, 12, 7, 51.5, inMinutes(30)),
              locationJson(5, 13, 9, 51.5, inMinutes(30)), locationJson(5, 14, 7, 51.5, inMinutes(-5)),
              messageJson(5, 15, 9, "hello", 2), locationJson(5, 16, 33, 51.5, inMinutes(30))});
        serveHistory(5, {11, 12, 13, 14, 15, 16});
        startOnline(7);
        room = store->room(5);
        run(room->loadMessages());
        // The tests dereference what at() returns, so SetUp waits until the seeded history can be
        // found.
        ASSERT_TRUE(waitUntil([&] { return room->findBySeq(14) != nullptr; }, 5s));
        photos = std::make_unique<PhotoLoader>(api, dir.filePath("photos"));
        live = std::make_unique<LiveLocation>(api, *store);
        // The context holds bare pointers to objects the fixture owns, so a tile must not be used
        // after TearDown has reset them.
        context.photos = photos.get();
        context.store = store.get();
        context.live = live.get();
        context.view = &pages;
        pages.resize(420, 720);
    }
    void TearDown() override
    {
        // The screens hold the store, the live locations and the photo loader by reference or
        // pointer, so they go first, before any of those is torn down.
        views.clear();
        live.reset();
        room.reset();
        qunsetenv("QUILLMAR_TILE_BASE");
        // The theme is one instance for the whole process; a test that ends in dark would
        // otherwise change the look of the next.
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        ChatStoreTest::TearDown();
    }

    // Looks the message up afresh on each call, so a wait that polls at(12) sees an edit as soon
    // as the store has taken it in.
    MessagePtr at(qint64 seq) const { return room->findBySeq(seq); }
    std::unique_ptr<LocationContent> tileFor(const MessagePtr &message)
    {
        auto tile = std::make_unique<LocationContent>(context);
        tile->setMessages({message});
        return tile;
    }
    // Opens the location screen on one message and returns it ready to inspect. The fixture keeps
    // it until TearDown, and the reference stays valid when `views` grows, because the vector
    // moves only the pointers.
    LocationViewScreen &view(qint64 seq)
    {
        views.push_back(std::make_unique<LocationViewScreen>(*store, live.get(), *photos, 5, seq));
        LocationViewScreen &screen = *views.back();
        screen.resize(420, 720);
        screen.show();
        // A screen whose location is gone hides its map, and waiting for a first frame there would
        // run into the timeout. The check inside is an EXPECT because an ASSERT cannot be used in
        // a function that returns a value.
        if (screen.map()->isVisibleTo(&screen)) {
            EXPECT_TRUE(waitUntil([&] { return screen.map()->firstFrameDone(); }, 2s));
        }
        settle(50ms);
        return screen;
    }
    // A missing label and a hidden one both give an empty string, so an empty result means the
    // user sees no such text.
    static QString textOf(const QWidget &screen, const char *name)
    {
        const auto *label = screen.findChild<ui::Text *>(name);
        return label && label->isVisibleTo(&screen) ? label->text() : QString();
    }
    // Finds a button by its label and skips hidden ones; nullptr therefore means the button is not
    // on offer, and the tests use the result as a yes or no.
    static ui::Button *buttonOf(const QWidget &screen, const QString &label)
    {
        for (ui::Button *button : screen.findChildren<ui::Button *>())
            if (button->label() == label && button->isVisibleTo(&screen))
                return button;
        return nullptr;
    }
    // The tile painted on a bubble's colour, once its tiles are in.
    QImage paintedTile(LocationContent &tile, const QColor &bubble, const QColor &ink)
    {
        // The 24 extra pixels leave a 12 pixel margin of bubble colour on each side of the tile.
        const QSizeF size = tile.size(420);
        QImage image((size + QSizeF(24, 24)).toSize(), QImage::Format_ARGB32_Premultiplied);
        const auto paintOnce = [&] {
            image.fill(bubble);
            QPainter painter(&image);
            tile.paint(painter, QRectF(QPointF(12, 12), size), ink, 1);
        };
        // The first pass gives the tile cause to fetch its map pictures and is thrown away: after
        // the pause the second pass fills the image again and paints over it.
        paintOnce();
        settle(400ms);
        paintOnce();
        return image;
    }

    // Declared before `photos`, which keeps its files here: members are destroyed in reverse
    // order, so the folder outlasts the loader.
    QTemporaryDir dir;
    std::shared_ptr<ChatRoom> room;
    std::unique_ptr<PhotoLoader> photos;
    std::unique_ptr<LiveLocation> live;
    ui::Navigator pages;
    chat::ContentTileContext context;
    std::vector<std::unique_ptr<LocationViewScreen>> views;
};

TEST_F(LocationViews, StopSharingIsOfferedOnlyForTheUsersOwnRunningShare)
{
    // Only message 12 is registered as a share running here. Message 13 is live too, which shows
    // that being live is not enough to offer the stop.
    live->start(at(12));
    const struct {
        qint64 seq;
        bool offered;
        const char *what;
    } cases[] = {{11, false, "a plain location"},
                 {12, true, "the user's running share"},
                 {13, false, "someone else's live location"},
                 {14, false, "an ended live location"}};
    for (const auto &c : cases) {
        auto tile = tileFor(at(c.seq));
        EXPECT_EQ(bool(tile->stopRect(260)), c.offered) << c.what;
        LocationViewScreen &screen = view(c.seq);
        EXPECT_EQ(bool(buttonOf(screen, "Stop sharing")), c.offered) << c.what;
    }
    // The same message seen where no share runs (another device): no stop.
    run(live->stop(*live->inChat(5)));
    EXPECT_FALSE(tileFor(at(12))->stopRect(260));
}

TEST_F(LocationViews, ARefusedStopKeepsStopSharingWithItsNoticeUntilARetrySucceeds)
{
    // The share has to be started first, or neither the tile nor the screen would have a stop
    // control to press.
    live->start(at(12));
    auto tile = tileFor(at(12));
    LocationViewScreen &screen = view(12);
    const double before = tile->size(420).height();
    // Refuses one request only; the retry further down meets the standing answer from SetUp and
    // succeeds.
    service.once("POST", "/v1/chats/5/messages/12/location", FakeReply::error(503, "unavailable"));

    const QRectF box(QPointF(), tile->size(420));
    // The tap is given in the tile's own box, at the middle of its stop control. The screen is
    // never touched here, yet its button must vanish as well, since both follow the same
    // LiveLocation.
    tile->release(box, tile->stopRect(box.width())->center());
    EXPECT_FALSE(buttonOf(screen, "Stop sharing")) << "gone at once while the stop is on its way";
    ASSERT_TRUE(waitUntil([&] { return live->stopRefused(5, 12); }, 3s));
    settle(50ms);
    // After the refusal the control is back in both places, now with the notice, so the user can
    // try again from either.
    ASSERT_TRUE(buttonOf(screen, "Stop sharing"));
    EXPECT_EQ(textOf(screen, "location-stop-notice"), "Couldn't stop sharing. Try again.");
    EXPECT_EQ(tile->size(420).height(), before) << "the row keeps its height: the notice sits beside the control";
    EXPECT_TRUE(tile->stopRect(box.width()));

    // The retry comes from the screen this time, and the tile must lose its control too.
    QTest::mouseClick(buttonOf(screen, "Stop sharing"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !live->stoppable(5, 12); }, 3s));
    settle(50ms);
    EXPECT_FALSE(buttonOf(screen, "Stop sharing"));
    EXPECT_TRUE(textOf(screen, "location-stop-notice").isEmpty());
    EXPECT_FALSE(tile->stopRect(260));
}

TEST_F(LocationViews, ATapOpensTheLocationScreenOnlyWithASeq)
{
    auto *first = new QWidget;
    pages.push(first);
    pages.show();
    // Built straight from JSON with no seq, as a message still being sent would be; the screen
    // finds its message by seq, so there is nothing to open yet.
    auto unsent = tileFor(std::make_shared<const ChatMessage>(ChatMessage::fromJson(locationJson(5, std::nullopt, 7, 51.5))));
    const QRectF box(QPointF(), unsent->size(420));
    unsent->release(box, box.center());
    EXPECT_EQ(pages.depth(), 1);
    auto sent = tileFor(at(11));
    sent->release(box, box.center());
    ASSERT_EQ(pages.depth(), 2);
    EXPECT_TRUE(pages.findChild<LocationViewScreen *>());
}

TEST_F(LocationViews, TheTitleNamesWhoseLiveLocationItIs)
{
    // The title depends on who sent the location and whether it was shared live, not on whether
    // the share still runs: 12 and 14 read the same.
    const struct {
        qint64 seq;
        const char *title;
    } cases[] = {{11, "Location"},
                 {12, "Your live location"},
                 {14, "Your live location"}, // ended
                 {13, "Person 9's live location"},
                 {16, "Someone's live location"}}; // a sender whose name is not loaded
    for (const auto &c : cases)
        EXPECT_EQ(view(c.seq).title().toStdString(), c.title) << c.seq;
}

TEST_F(LocationViews, AMoveRecentresTheTileAndTheScreenFollowsKeepingTheUsersZoom)
{
    LocationViewScreen &screen = view(12);
    screen.map()->setZoom(12.5);
    // The move arrives as an edit of the same message, through the store's event queue, so the
    // open screen has to notice it by itself.
    ChatStoreTestAccess::queueEvent(*store, QJsonObject{{"type", "message_edited"},
                                                        {"message", locationJson(5, 12, 7, 51.6, inMinutes(30))}});
    ASSERT_TRUE(waitUntil([&] { return at(12)->location()->latitude == 51.6; }, 3s));
    ASSERT_TRUE(waitUntil([&] { return std::abs(screen.map()->camera().centre.latitude - 51.6) < 1e-9; }, 2s));
    EXPECT_DOUBLE_EQ(screen.map()->camera().zoom, 12.5) << "the user's zoom stays";

    // The screen rebuilds on every change; a rebuild with the same point leaves the user's pan.
    screen.map()->moveTo({51.0, 0.5});
    screen.rebuild();
    settle(50ms);
    EXPECT_DOUBLE_EQ(screen.map()->camera().centre.latitude, 51.0);

    auto tile = tileFor(at(12));
    // The tile starts 12 pixels in and its map box is 260 by 150, so the middle tested below is
    // pixel (142, 87).
    const QImage image = paintedTile(*tile, Qt::white, Qt::black);
    // The live dot is drawn where the map's centre is: the middle of the map box.
    EXPECT_EQ(image.pixelColor(12 + 130, 12 + 75), mapcolours::dot);
}

TEST_F(LocationViews, AShareEndingWhileTheScreenIsOpenReadsEndedAtTheNextRefresh)
{
    // Gives the share 800 ms to live: long enough to open the screen while it runs, short enough
    // to outwait.
    ChatStoreTestAccess::queueEvent(*store, QJsonObject{{"type", "message_edited"},
                                                        {"message", locationJson(5, 12, 7, 51.5, Timestamp::fromMsecs(Timestamp::now().msecsSinceEpoch() + 800).toIso())}});
    ASSERT_TRUE(waitUntil([&] { return at(12)->location()->liveNow(); }, 3s));
    LocationViewScreen &screen = view(12);
    EXPECT_TRUE(textOf(screen, "location-line").startsWith("Live until "));
    auto *refresh = screen.findChild<QTimer *>("location-refresh");
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->interval(), 20'000);
    EXPECT_TRUE(refresh->isActive());
    // Outlasts the 800 ms, so the end time has passed although no new event has come in.
    settle(900ms);
    // Fires the timer's signal by hand instead of waiting 20 seconds; the line must change from
    // the clock alone.
    QMetaObject::invokeMethod(refresh, "timeout");
    EXPECT_TRUE(textOf(screen, "location-line").startsWith("Live location ended · last seen ")) << textOf(screen, "location-line").toStdString();
    // A hidden screen has nothing to keep current, so its timer must stop with it.
    screen.hide();
    EXPECT_FALSE(refresh->isActive());
}

TEST_F(LocationViews, AVanishedOrUnreadableLocationLeavesOnlyItsNotice)
{
    LocationViewScreen &screen = view(11);
    EXPECT_TRUE(textOf(screen, "location-gone").isEmpty());
    // The deletion still carries its coordinates, so the `deleted` mark alone has to take the map
    // away.
    QJsonObject deleted = locationJson(5, 11, 7, 51.5);
    deleted.insert("deleted", true);
    ChatStoreTestAccess::queueEvent(*store, QJsonObject{{"type", "message_edited"}, {"message", deleted}});
    ASSERT_TRUE(waitUntil([&] { return !textOf(screen, "location-gone").isEmpty(); }, 3s));
    EXPECT_EQ(textOf(screen, "location-gone"), "This location is no longer here");
    EXPECT_FALSE(screen.map()->isVisibleTo(&screen));
    EXPECT_EQ(screen.title(), "Location");

    // A non-number accuracy: the message gives no location; no map, nothing breaks.
    QJsonObject broken = locationJson(5, 12, 7, 51.5);
    // insert() replaces the whole `extra` value, so nothing of the readable location is left
    // beside the text "near".
    broken.insert("extra", QJsonObject{{"location", QJsonObject{{"latitude", 1}, {"longitude", 2}, {"accuracy", "near"}}}});
    ChatStoreTestAccess::queueEvent(*store, QJsonObject{{"type", "message_edited"}, {"message", broken}});
    // Waits on the raw JSON, where the accuracy turns from the number 20 into text, because an
    // unreadable location cannot be asked for its fields.
    ASSERT_TRUE(waitUntil([&] { return at(12) && !at(12)->extra->value("location").toObject().value("accuracy").isDouble(); }, 3s));
    EXPECT_EQ(textOf(view(12), "location-gone"), "This location is no longer here");
    auto tile = tileFor(at(12));
    // A tile lower than the map's own height cannot contain one; only the notice is left.
    EXPECT_LT(tile->size(420).height(), LocationContent::kMapHeight) << "no map";
}

TEST_F(LocationViews, OpenInMapsHandsAGeoAddressToTheLauncher)
{
    // Has to exist before the click; it records the address, so the test can read it without a
    // maps program opening.
    FakeUrlLauncher launcher;
    LocationViewScreen &screen = view(11);
    QTest::mouseClick(buttonOf(screen, "Open in Maps"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !launcher.opened.isEmpty(); }, 2s));
    // Latitude comes before longitude, and the point is repeated in `q`, which map programs
    // commonly read as the place to mark.
    EXPECT_EQ(launcher.opened.first().toString(), "geo:51.5,-0.12?q=51.5,-0.12");
}

// Nothing compares the pictures with earlier ones; they are there to be looked at, and a picture
// that cannot be saved fails the test.
TEST_F(LocationViews, ShotsOfTheTilesAndTheScreenLightAndDark)
{
    live->start(at(12));
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A change of brightness is animated, so the colours are read only after it has finished;
        // sooner, the pictures could show a mix of both themes.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        const theme::ColorScheme scheme = ui::schemeOf(&pages);
        for (const auto &[seq, name] : {std::pair{11, "place"}, std::pair{12, "live"}, std::pair{14, "ended"}}) {
            auto tile = tileFor(at(seq));
            // Uses a container colour with its matching ink, so each picture shows the tile as a
            // tinted bubble would.
            const QImage image = paintedTile(*tile, scheme.primaryContainer, scheme.onPrimaryContainer);
            EXPECT_TRUE(image.save(QDir(shotsDir()).filePath(QStringLiteral("tile-%1-%2.png").arg(name, look))));
        }
        LocationViewScreen &screen = view(12);
        settle(500ms);
        EXPECT_TRUE(screen.grab().save(QDir(shotsDir()).filePath(QStringLiteral("view-live-%1.png").arg(look))));
    }
}

} // namespace
