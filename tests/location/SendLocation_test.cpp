// The send-location page over a real chat store against the fake service (which also serves the
// map's tiles), with a fake position source.

#include "screens/location/SendLocationScreen.h"

#include "media/PhotoLoader.h"
#include "state/ChatRoom.h"
#include "state/LiveLocation.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "widgets/MapView.h"

#include "state/ChatStoreFixture.h"
#include "support/FakePositions.h"
#include "location/TileServer.h"

#include <GeographicLib/Geodesic.hpp>

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace quillmar;
using namespace quillmar::test;

namespace {

// The accuracy of 12.4 is deliberately not whole: the page shows it as 12 m but has to send 12.4.
const GeoPosition kHere{48.8584, 2.2945, 12.4, 0};

// The point `metres` north-east of the device's position, measured on the ellipsoid.
geo::LatLng awayBy(double metres)
{
    double latitude = 0, longitude = 0;
    // Direct goes `metres` along the azimuth of 45° and writes the end point into the last two
    // arguments. The point comes from a separate library, so an error in the page's own distance
    // can't cancel itself out.
    GeographicLib::Geodesic::WGS84().Direct(kHere.latitude, kHere.longitude, 45, metres, latitude, longitude);
    return {latitude, longitude};
}

class SendLocation : public ChatStoreTest {
protected:
    void SetUp() override
    {
        ChatStoreTest::SetUp();
        qputenv("QUILLMAR_TILE_BASE", (service.baseUrl() + "/tiles").toUtf8());
        serveTiles(service);
        // Reads `refuse` on every request, so a test can change the answer between two presses.
        service.on("POST", "/v1/chats/5/messages", [this](const FakeRequest &request) {
            if (refuse)
                return *refuse;
            // The reply repeats the client_msg_id of the request, which ties it to the message
            // being sent, and gives it seq 31, the number the live share is later checked against.
            QJsonObject m = messageJson(5, 31, 7, QString(), 3, request.json()["client_msg_id"].toString());
            m.insert("kind", "location");
            QJsonObject location = request.json()["location"].toObject();
            // Only a live location gets an end time: 3'600'000 ms from now, one hour, matching the
            // 3600 s that the live test asks for.
            if (location.contains("live_period"))
                location.insert("live_until", Timestamp::fromMsecs(Timestamp::now().msecsSinceEpoch() + 3'600'000).toIso());
            m.insert("extra", QJsonObject{{"location", location}});
            return FakeReply::json(m);
        });
        serviceChats = QJsonArray{chatJson(5, "private", 20, std::nullopt, 9)};
        seed(7, serviceChats);
        startOnline(7);
        photos = std::make_unique<PhotoLoader>(api, dir.filePath("photos"));
        live = std::make_unique<LiveLocation>(api, *store);
        positions.current = kHere;
        window.resize(620, 760);
        // The window owns the host through Qt's parent relation. A notice raised by the page is
        // read back from it in the refusal test.
        new ui::SnackBarHost(&window);
    }
    void TearDown() override
    {
        // The order matters: the page was given `live` and the store, and `live` was given the
        // store and the client, so each goes before what it was built on and the base class tears
        // down last. Deleting the page also takes it out of the window's children, so the window
        // won't delete it again.
        screen.reset();
        live.reset();
        qunsetenv("QUILLMAR_TILE_BASE");
        theme::CurrentTheme::instance().setBrightness(theme::Brightness::Light);
        ChatStoreTest::TearDown();
    }

    SendLocationScreen &open()
    {
        // The fake positions must be set up before this call, as the page looks for the device
        // when it opens. On a repeated open() the new page is built before the assignment deletes
        // the old one.
        screen = std::make_unique<SendLocationScreen>(*store, live.get(), *photos, 5, positions, &window);
        screen->setGeometry(window.rect());
        window.show();
        screen->show();
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(waitUntil([&] { return screen->map()->firstFrameDone(); }, 2s));
        settle(50ms);
        return *screen;
    }
    // The name must belong to a button of the open page: findChild returns null for an unknown
    // one, and the result is dereferenced.
    ui::Button &button(const char *name) const { return *screen->findChild<ui::Button *>(name); }
    QString mainLabel() const { return button("send-location-main").label(); }
    bool shown(const char *name) const
    {
        const QWidget *widget = screen->findChild<QWidget *>(name);
        // isVisibleTo asks whether the widget would show whenever the page does, so the answer
        // doesn't depend on the window being on screen. A missing widget counts as not shown.
        return widget && widget->isVisibleTo(screen.get());
    }
    QList<FakeRequest> sends() const
    {
        QList<FakeRequest> posts;
        // The same path can also be asked with other methods, so only the POSTs count as sends.
        for (const FakeRequest &request : service.requestsTo("/v1/chats/5/messages"))
            if (request.method == "POST")
                posts.append(request);
        return posts;
    }
    QJsonObject sentLocation() const
    {
        const auto sent = sends();
        return sent.isEmpty() ? QJsonObject() : sent.last().json()["location"].toObject();
    }
    void press(const char *name)
    {
        QTest::mouseClick(&button(name), Qt::LeftButton);
        // Waits for any recorded POST, including an earlier one. A test that presses twice has to
        // clear the requests in between, or the second wait ends at once. settle() then leaves
        // time for the reply to be handled.
        waitUntil([&] { return !sends().isEmpty(); }, 2s);
        settle();
    }

    QTemporaryDir dir;
    FakePositions positions;
    std::unique_ptr<PhotoLoader> photos;
    std::unique_ptr<LiveLocation> live;
    QWidget window;
    std::unique_ptr<SendLocationScreen> screen;
    std::optional<FakeReply> refuse;
};

TEST_F(SendLocation, BeforeAnyPositionTheMapShowsTheDefaultPlaceAndOnlyTheMapCanMove)
{
    // Keeps the position from being answered, so the page stays in its searching state while it is
    // checked.
    positions.holding = true;
    open();
    EXPECT_DOUBLE_EQ(screen->map()->camera().zoom, 4);
    EXPECT_NEAR(screen->map()->camera().centre.latitude, 20.5937, 1e-9);
    EXPECT_NEAR(screen->map()->camera().centre.longitude, 78.9629, 1e-9);
    EXPECT_EQ(mainLabel(), "Finding where you are…");
    EXPECT_FALSE(button("send-location-main").isEnabled());
    EXPECT_FALSE(button("send-location-live").isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget *>("where-am-i")->isEnabled()) << "the ring shows; no second lookup";
    EXPECT_TRUE(shown("send-location-map"));
    positions.holding = false;
}

TEST_F(SendLocation, AFoundPositionCentresTheMapAndSendsTheDeviceAccuracy)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->onMe(); }, 2s));
    EXPECT_DOUBLE_EQ(screen->map()->camera().zoom, 16);
    EXPECT_NEAR(screen->map()->camera().centre.latitude, kHere.latitude, 1e-9);
    EXPECT_EQ(mainLabel(), "Send my current location");
    EXPECT_EQ(screen->findChild<ui::Text *>("send-location-accuracy")->text(),
              "Accurate to about 12 m. Move the map to send another place.");
    EXPECT_TRUE(button("send-location-live").isEnabled());
    press("send-location-main");
    const QJsonObject location = sentLocation();
    EXPECT_DOUBLE_EQ(location["accuracy"].toDouble(), 12.4);
    EXPECT_DOUBLE_EQ(location["latitude"].toDouble(), kHere.latitude);
    EXPECT_FALSE(location.contains("live_period"));
}

TEST_F(SendLocation, TwentyNineMetresAwayIsStillHereThirtyIsAnotherPlace)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->onMe(); }, 2s));
    const struct {
        double metres;
        // A plain "less than 30" would still accept 29.6. The limit lies between 29.4 and 29.6, as
        // it does when the distance is rounded to whole metres first: 29 is here, 30 is not. The
        // last case comes back to 12 m to show that the page returns to "here".
        bool here;
    } cases[] = {{29.4, true}, {29.6, false}, {30.2, false}, {12, true}};
    for (const auto &c : cases) {
        screen->map()->moveTo(awayBy(c.metres));
        EXPECT_EQ(screen->onMe(), c.here) << c.metres << " m";
        EXPECT_EQ(mainLabel(), c.here ? "Send my current location" : "Send this place") << c.metres;
        EXPECT_EQ(shown("send-location-accuracy"), c.here) << c.metres;
    }
    // The loop ended at 12 m, so the map has to leave again. The picked point is read before the
    // press, to compare what was sent with what was shown at that moment.
    screen->map()->moveTo(awayBy(30.2));
    const geo::LatLng picked = screen->picked();
    press("send-location-main");
    const QJsonObject location = sentLocation();
    EXPECT_FALSE(location.contains("accuracy")) << "a picked place has no accuracy";
    EXPECT_DOUBLE_EQ(location["latitude"].toDouble(), picked.latitude);
    EXPECT_DOUBLE_EQ(location["longitude"].toDouble(), picked.longitude);
}

TEST_F(SendLocation, ALiveLocationSendsTheDevicePositionAndStartsItsShare)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->onMe(); }, 2s));
    // Far from the device, so that the coordinates sent tell which of the two places was used.
    screen->map()->moveTo({10, 10});
    int asked = 0;
    // Replaces the question for the period with an immediate answer of 3600 seconds, and counts
    // how often it is asked.
    screen->setPeriodAsk([&](QWidget *) -> QCoro::Task<std::optional<qint64>> {
        ++asked;
        co_return 3600;
    });
    QSignalSpy sent(screen.get(), &SendLocationScreen::sent);
    press("send-location-live");
    EXPECT_EQ(asked, 1);
    const QJsonObject location = sentLocation();
    EXPECT_EQ(location["live_period"].toInteger(), 3600);
    EXPECT_DOUBLE_EQ(location["latitude"].toDouble(), kHere.latitude) << "the device, not the map";
    EXPECT_DOUBLE_EQ(location["accuracy"].toDouble(), 12.4);
    // The share starts only once the reply has come in, hence the wait. Its seq is the 31 from the
    // fake reply, so it belongs to the message the server confirmed.
    ASSERT_TRUE(waitUntil([&] { return live->inChat(5).has_value(); }, 2s));
    EXPECT_EQ(live->inChat(5)->seq, 31);
    EXPECT_EQ(sent.size(), 1);

    // A dismissed sheet sends nothing.
    service.clearRequests();
    screen->setPeriodAsk([](QWidget *) -> QCoro::Task<std::optional<qint64>> { co_return std::nullopt; });
    // Runs the coroutine to its end, so an empty list really means nothing was sent. press() would
    // instead spend its full 2 s waiting for a POST that must not come.
    run(screen->shareLive());
    EXPECT_TRUE(sends().isEmpty());
}

TEST_F(SendLocation, AProblemSaysWhyAndOffersSettingsOnlyWhereTheDesktopHasThem)
{
    // The Settings button needs both conditions: location services off and a settings program
    // present. The last case has the program but lacks the permission, and still gets no button.
    const struct {
        const char *what;
        bool servicesOn;
        LocationPermission answer;
        bool deviceSettings;
        const char *text;
        bool settings;
    } cases[] = {
        {"services off", false, LocationPermission::granted, true,
         "Location is turned off on this computer. Turn it on and try again.", true},
        {"services off, no settings program", false, LocationPermission::granted, false,
         "Location is turned off on this computer. Turn it on and try again.", false},
        {"permission refused", true, LocationPermission::denied, true,
         "Quillmar needs the location permission to share where you are.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        positions.on = c.servicesOn;
        positions.state = c.answer;
        positions.answer = c.answer;
        positions.deviceSettings = c.deviceSettings;
        open();
        ASSERT_TRUE(waitUntil([&] { return shown("location-problem"); }, 2s));
        EXPECT_EQ(screen->findChild<ui::Text *>("location-problem-text")->text(), c.text);
        ui::Button *settings = nullptr;
        // Finds the button by its label and counts it only if it is visible, so a hidden one is
        // treated like none.
        for (ui::Button *b : screen->findChildren<ui::Button *>())
            if (b->label() == "Settings" && b->isVisibleTo(screen.get()))
                settings = b;
        EXPECT_EQ(bool(settings), c.settings);
        if (settings) {
            QTest::mouseClick(settings, Qt::LeftButton);
            EXPECT_EQ(positions.opened.value(0), LocationSettings::device);
        }
        EXPECT_EQ(mainLabel(), "Send this place");
        EXPECT_TRUE(button("send-location-main").isEnabled()) << "the map's centre can still be sent";
        // Emptied after each case, so that entry 0 always belongs to the case being checked.
        positions.opened.clear();
    }
    // The loop left the permission denied. With services and permission restored, the failing
    // lookup is the only problem left, and it has its own text.
    positions.on = true;
    positions.state = positions.answer = LocationPermission::granted;
    positions.fails = true;
    open();
    ASSERT_TRUE(waitUntil([&] { return shown("location-problem"); }, 2s));
    EXPECT_EQ(screen->findChild<ui::Text *>("location-problem-text")->text(),
              "Couldn't find where you are. You can still pick a place on the map.");
}

TEST_F(SendLocation, ARefusedSendSaysWhyAndEnablesTheButtonsAgain)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->onMe(); }, 2s));
    // If the server gives a message, the notice repeats it word for word. Without one, the page
    // builds its own sentence around the error code, here "forbidden".
    const struct {
        FakeReply reply;
        const char *notice;
    } cases[] = {{FakeReply::error(403, "forbidden", QStringLiteral("Locations are off in this chat.")),
                  "Locations are off in this chat."},
                 {FakeReply::error(403, "forbidden"), "Couldn't send the location (forbidden)."}};
    for (const auto &c : cases) {
        refuse = c.reply;
        // Without this, the second round would find the POST of the first and not wait for its
        // own.
        service.clearRequests();
        QSignalSpy sent(screen.get(), &SendLocationScreen::sent);
        press("send-location-main");
        ASSERT_TRUE(waitUntil([&] { return button("send-location-main").isEnabled(); }, 2s));
        EXPECT_EQ(ui::SnackBarHost::of(screen.get())->currentText().toStdString(), c.notice);
        // The page reports `sent` only for an accepted location. After a refusal it stays open,
        // and the same page is used for the second case.
        EXPECT_TRUE(sent.isEmpty());
    }
}

TEST_F(SendLocation, ShotsLightAndDark)
{
    for (const theme::Brightness brightness : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const QString look = brightness == theme::Brightness::Dark ? "dark" : "light";
        theme::CurrentTheme::instance().setBrightness(brightness);
        // A change of brightness is animated, and a picture taken before it ends would show
        // colours between the two themes.
        ASSERT_TRUE(waitUntil([] { return !ui::ThemeAnimator::instance().isAnimating(); }, 2s));
        // The previous round ended with services off, so they have to be on again before the page
        // opens.
        positions.on = true;
        open();
        ASSERT_TRUE(waitUntil([&] { return screen->onMe(); }, 2s));
        settle(600ms);
        const QDir shots(QStringLiteral(QUILLMAR_SHOTS_DIR));
        QDir().mkpath(shots.path());
        EXPECT_TRUE(screen->grab().save(shots.filePath("send-here-" + look + ".png")));
        // 400 m is far beyond the limit for "here", so this picture shows the page with another
        // place picked.
        screen->map()->moveTo(awayBy(400));
        settle(300ms);
        EXPECT_TRUE(screen->grab().save(shots.filePath("send-place-" + look + ".png")));
        // Takes effect only with a newly opened page, which then runs into the problem while
        // looking for the device.
        positions.on = false;
        open();
        ASSERT_TRUE(waitUntil([&] { return shown("location-problem"); }, 2s));
        settle(300ms);
        EXPECT_TRUE(screen->grab().save(shots.filePath("send-problem-" + look + ".png")));
    }
}

} // namespace
