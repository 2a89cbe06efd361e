// The map every location view draws: tile maths, tiles fetched from the fake server (our
// User-Agent, never the token) and then from the disk cache, markers anchored on their point,
// the accuracy circle in metres, the camera's reports, and distances on the ellipsoid checked
// against GeographicLib.

#include "widgets/MapBase.h"
#include "widgets/MapView.h"

#include "api/ApiClient.h"
#include "media/PhotoLoader.h"
#include "util/Geodesy.h"

#include "support/FakeService.h"
#include "support/Pictures.h"
#include "location/TileServer.h"
#include "support/RunTask.h"

#include <GeographicLib/Geodesic.hpp>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeService;

namespace {

TEST(TileMaths, TheTileOfAPointOnEitherSideOfGreenwichAndTheEquator)
{
    // A zoom z has 2^z tiles a side, with x counted east from 180° W and y south from the top
    // edge. For 51.5074, -0.1278 at z 10, x is 179.8722 / 360 * 1024 = 511.6, floored to 511. At
    // longitude 180 and z 2 the sum gives 4, one past the last column, so it wraps to 0.
    const struct {
        double latitude, longitude;
        int z, x, y;
    } cases[] = {
        {51.5074, -0.1278, 10, 511, 340},     // north, just west
        {-33.8688, 151.2093, 10, 942, 614},   // south, east
        {-22.9068, -43.1729, 12, 1556, 2315}, // south, west
        {40.7128, -74.006, 15, 9647, 12320},
        {0.0001, 0.0001, 1, 1, 0},
        {-0.0001, -0.0001, 1, 0, 1},
        {35.6762, 139.6503, 19, 465524, 206462},
        {89.9, 0, 3, 4, 0},      // past the projection's edge: clamped
        {-89.9, 0, 3, 4, 7},
        {10, 180, 2, 0, 1},      // the antimeridian wraps
        {10, -540.5, 2, 3, 1},   // huge longitudes wrap too: -540.5 is 179.5
    };
    for (const auto &c : cases) {
        const mercator::TileId tile = mercator::tileOf({c.latitude, c.longitude}, c.z);
        EXPECT_EQ(tile, (mercator::TileId{c.z, c.x, c.y})) << c.latitude << "," << c.longitude << " z" << c.z;
    }
}

TEST(TileMaths, TilesWrapInXAndStopAtThePoles)
{
    // At z 2 columns run 0 to 3, so -1 becomes 3 and 9 becomes 1. Rows don't wrap: -1 and 4 yield
    // no tile. Zoom 20 is refused even for tile 0, 0, since 19 is the deepest level.
    EXPECT_EQ(mercator::wrappedTile(2, -1, 1), (mercator::TileId{2, 3, 1}));
    EXPECT_EQ(mercator::wrappedTile(2, 9, 0), (mercator::TileId{2, 1, 0}));
    EXPECT_FALSE(mercator::wrappedTile(2, 0, -1));
    EXPECT_FALSE(mercator::wrappedTile(2, 0, 4));
    EXPECT_FALSE(mercator::wrappedTile(20, 0, 0));
    EXPECT_DOUBLE_EQ(mercator::clampLatitude(1e300), mercator::kMaxLatitude);
    EXPECT_DOUBLE_EQ(mercator::clampLatitude(-91), -mercator::kMaxLatitude);
}

TEST(Distance, MatchesGeographicLibWithinAMillimetre)
{
    const GeographicLib::Geodesic &wgs84 = GeographicLib::Geodesic::WGS84();
    // The first five pairs are some 28 to 36 m apart, close to the distance at which the send page
    // stops calling a place "here", so an error there would show up as a wrong button. The rest
    // stress the poles, the date line and long arcs.
    const struct {
        geo::LatLng a, b;
    } cases[] = {
        {{20.5937, 78.9629}, {20.5937 + 29.0 / 110700, 78.9629}},
        {{51.5, -0.12}, {51.50027, -0.12}},
        {{51.5, -0.12}, {51.5, -0.1196}},
        {{-33.86, 151.2}, {-33.8602, 151.2003}},
        {{0, 0}, {0, 0.0003}},              // along the equator
        {{89.9999, 0}, {89.9999, 120}},     // round the pole
        {{10, 179.9999}, {10, -179.9999}},  // across the antimeridian
        {{52.2, 21.0}, {40.4, -3.7}},       // thousands of kilometres
        {{-45, 170}, {10, 20}},
    };
    for (const auto &c : cases) {
        double expected = 0;
        // Inverse writes the distance in metres into its last argument. Its return value is the
        // arc length in degrees, which isn't wanted here.
        wgs84.Inverse(c.a.latitude, c.a.longitude, c.b.latitude, c.b.longitude, expected);
        EXPECT_NEAR(geo::distanceMetres(c.a, c.b), expected, 0.001)
            << c.a.latitude << "," << c.a.longitude << " → " << c.b.latitude << "," << c.b.longitude;
    }
    // Coincident points need an exact 0. Vincenty's formula divides by the sine of the arc between
    // the points, which is 0 here, and a NaN from that would fail this comparison.
    EXPECT_EQ(geo::distanceMetres({1, 2}, {1, 2}), 0);
}

TEST(Distance, PointsWhereTheIterationDoesNotSettleCountAsFar)
{
    // Nearly antipodal: Vincenty's iteration does not converge here.
    EXPECT_EQ(geo::distanceMetres({0, 0}, {0.5, 179.7}), std::numeric_limits<double>::infinity());
    // An exact antipode: the latitude changes sign and 170 - 180 = -10. Infinity compares greater
    // than every finite limit, so a caller asking "is it near?" gets no, also for the NaN
    // coordinate below.
    EXPECT_EQ(geo::distanceMetres({-45, 170}, {45, -10}), std::numeric_limits<double>::infinity());
    EXPECT_EQ(geo::distanceMetres({0, 0}, {std::nan(""), 1}), std::numeric_limits<double>::infinity());
}

TEST(AccuracyCircle, TheRadiusIsClampedTo5To500Metres)
{
    const struct {
        double accuracy, radius;
    } cases[] = {{0, 5}, {4.9, 5}, {5, 5}, {120, 120}, {500, 500}, {500.1, 500}, {1e9, 500}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(accuracyRadius(c.accuracy), c.radius) << c.accuracy;
    // std::clamp would hand a NaN back, because both of its comparisons are false. Here NaN must
    // end up as the smallest circle, not as a radius the painter can't draw.
    EXPECT_DOUBLE_EQ(accuracyRadius(std::nan("")), 5);
}

// ---- painting -----------------------------------------------------------------------------

class MapPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        // Set before any test calls loader() or painted(), as both ask mapTileBase() for the
        // address of the tiles.
        qputenv("QUILLMAR_TILE_BASE", (service.baseUrl() + "/tiles").toUtf8());
        // The address of the flag is passed, not its value, so a test can break the tiles after
        // the server has been set up.
        test::serveTiles(service, &brokenTiles);
    }
    // The environment belongs to the whole process, so the address of this test's server must not
    // stay behind for the next test.
    void TearDown() override { qunsetenv("QUILLMAR_TILE_BASE"); }

    // Gives the client a token, without which the check that tiles carry none would prove little.
    // It runs while api is being initialised, so it must not touch other members, and the lambda
    // captures nothing that its coroutine could outlive.
    ApiClient::TokenSource tokens()
    {
        return [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t1"); };
    }
    // Each call starts a new PhotoLoader over the same folder, so a second one knows only what the
    // first left on disk. The request setup comes before the first paint, because painting is what
    // asks for tiles.
    std::unique_ptr<PhotoLoader> loader()
    {
        auto photos = std::make_unique<PhotoLoader>(api, dir.filePath("tiles"));
        prepareTileRequests(*photos, mapTileBase());
        return photos;
    }
    // Paints until every tile is in (or the loads ended), then once more.
    QImage painted(PhotoLoader &photos, const MapCamera &camera, const MapLayers &layers = {}, QSize size = {400, 300})
    {
        // Broken tiles never complete the map: a short wait lets their loads fail.
        const auto limit = brokenTiles ? 600ms : 3000ms;
        // A new QImage has uninitialised pixels and nothing fills it here, so paintMap itself has
        // to cover the whole rectangle, including the grey where no tile is drawn.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // The painter lives only inside the lambda, so it has ended before the image is read or
        // returned. The result of paintMap tells the wait below whether the map is complete.
        const auto paintOnce = [&] {
            QPainter painter(&image);
            return paintMap(painter, QRectF(QPointF(), size), camera, photos, mapTileBase(), layers);
        };
        // The outcome is dropped on purpose: with broken tiles the condition never comes true, and
        // running into the limit is the normal way out.
        test::waitUntil([&] { return paintOnce(); }, limit);
        paintOnce();
        return image;
    }
    // Loose bounds let the blended pixels of a smooth edge count as red. The grey below is matched
    // exactly, so even a faint tint over it, such as the accuracy circle, no longer counts as
    // grey.
    static bool isPinRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 120 && qBlue(c) < 120; }
    static bool isGrey(QRgb c) { return qRed(c) == 0xE0 && qGreen(c) == 0xE0 && qBlue(c) == 0xE0; }

    FakeService service;
    QTemporaryDir dir;
    ApiClient api{false, nullptr, tokens()};
    bool brokenTiles = false;
};

TEST_F(MapPaint, TilesComeFromTheServerWithOurUserAgentAndNoTokenThenFromTheDisk)
{
    const MapCamera camera{{51.5, -0.12}, 12, 0};
    {
        // The inner block destroys this loader before the second one is made, so no tile can be
        // passed on in memory.
        auto photos = loader();
        const QImage image = painted(*photos, camera);
        // The camera's centre is drawn at the middle of the 400 x 300 image, so pixel (200, 150)
        // lies in this tile. The server colours tiles by x and y, so a neighbour drawn in its
        // place would be noticed.
        const mercator::TileId middle = mercator::tileOf(camera.centre, 12);
        EXPECT_EQ(image.pixelColor(200, 150), test::tileColour(middle.x, middle.y));
    }
    const QList<test::FakeRequest> requests = service.requests();
    ASSERT_FALSE(requests.isEmpty());
    for (const test::FakeRequest &request : requests) {
        EXPECT_TRUE(request.route().startsWith("/tiles/12/")) << request.path.toStdString();
        EXPECT_EQ(request.header("User-Agent").value_or(""), mapUserAgent());
        EXPECT_FALSE(request.header("Authorization")) << "a tile never carries the token";
    }

    service.clearRequests();
    auto again = loader(); // a new start over the same folder
    const QImage image = painted(*again, camera);
    EXPECT_TRUE(service.requests().isEmpty()) << "every tile was on disk";
    EXPECT_FALSE(isGrey(image.pixel(200, 150)));
}

TEST_F(MapPaint, NoTileOutsideTheZoomsRangeIsAskedForAndPastThePolesStaysGrey)
{
    auto photos = loader();
    // At z 2 the columns are 0 to 3. A view 1200 wide around longitude 170 runs over the
    // antimeridian, so its columns must wrap, and latitude 89 lies beyond the projection's edge,
    // so rows above the map come into view.
    const QImage image = painted(*photos, MapCamera{{89.0, 170}, 2, 0}, {}, {1200, 600});
    ASSERT_FALSE(service.requests().isEmpty());
    for (const test::FakeRequest &request : service.requests()) {
        // Drops the prefix and the last four characters, the file extension, which leaves z/x/y:
        // "2/3/1" splits into "2", "3" and "1".
        const QStringList parts = request.route().mid(QStringLiteral("/tiles/").size()).chopped(4).split('/');
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0], "2");
        EXPECT_GE(parts[1].toInt(), 0);
        EXPECT_LT(parts[1].toInt(), 4);
        EXPECT_GE(parts[2].toInt(), 0);
        EXPECT_LT(parts[2].toInt(), 4);
    }
    EXPECT_TRUE(isGrey(image.pixel(600, 50))) << "north of the clamped pole";
    EXPECT_FALSE(isGrey(image.pixel(600, 400)));
}

TEST_F(MapPaint, AFailingServerOrABrokenTileLeavesGreySquares)
{
    brokenTiles = true;
    auto photos = loader();
    const QImage image = painted(*photos, MapCamera{{51.5, -0.12}, 12, 0});
    for (const QPoint p : {QPoint(10, 10), QPoint(200, 150), QPoint(390, 10), QPoint(10, 290)})
        EXPECT_TRUE(isGrey(image.pixel(p))) << p.x() << "," << p.y();
}

TEST_F(MapPaint, APinsTipAndADotsCentreSitOnTheirPoint)
{
    auto photos = loader();
    // Must be set before painted() runs: the limit there depends on it, and so does what the
    // server answers.
    brokenTiles = true; // on grey, the pixels say what was drawn
    const geo::LatLng point{51.5, -0.12};
    const MapCamera camera{point, 15, 0};
    const QImage pin = painted(*photos, camera, MapLayers{std::nullopt, {MapMarker{point, false, 44}}});
    // The point is the rect's centre (200, 150): red just above it, none below.
    EXPECT_TRUE(isPinRed(pin.pixel(200, 146))) << "the tip reaches the point";
    EXPECT_FALSE(isPinRed(pin.pixel(200, 153))) << "nothing of the pin hangs below its point";
    EXPECT_TRUE(isPinRed(pin.pixel(200, 150 - 8)));
    // 150 - 44 = 106 is the row one full marker size above the point, where the pin has to have
    // ended.
    EXPECT_FALSE(isPinRed(pin.pixel(200, 150 - 44))) << "the pin is about its size high";

    // The checks below look 10 pixels from the centre, a quarter of the marker's size. The grey of
    // missing tiles is 0xE0 = 224, so a value above 240 can only come from the ring.
    const QImage dot = painted(*photos, camera, MapLayers{std::nullopt, {MapMarker{point, true, 40}}});
    const QColor middle = dot.pixelColor(200, 150);
    EXPECT_EQ(middle, mapcolours::dot);
    // The white ring at the same distance on every side.
    for (const QPoint p : {QPoint(210, 150), QPoint(190, 150), QPoint(200, 160), QPoint(200, 140)})
        EXPECT_GT(qGray(dot.pixel(p)), 240) << p.x() << "," << p.y();
}

TEST_F(MapPaint, TheAccuracyCircleIsInMetresOnTheGround)
{
    brokenTiles = true;
    auto photos = loader();
    for (const double latitude : {0.0, 60.0}) {
        const geo::LatLng point{latitude, 10};
        const MapCamera camera{point, 16, 0};
        // Turns 100 m into pixels at this latitude. The int() below drops up to one pixel, and the
        // margin of 3 on either side absorbs that along with the smoothed edge.
        const double radius = 100 / mercator::metresPerPixel(latitude, 16);
        const QImage image = painted(*photos, camera, MapLayers{MapCircle{point, 100}, {}}, {400, 400});
        EXPECT_FALSE(isGrey(image.pixel(200 + int(radius) - 3, 200))) << latitude << ": inside";
        EXPECT_TRUE(isGrey(image.pixel(200 + int(radius) + 3, 200))) << latitude << ": outside";
        EXPECT_FALSE(isGrey(image.pixel(200, 200 - int(radius) + 3))) << latitude;
    }
    // Mercator stretches by 1 / cos(latitude), and cos 60° is 0.5, so a pixel covers half the
    // ground it covers on the equator.
    EXPECT_NEAR(100 / mercator::metresPerPixel(60, 16), 2 * 100 / mercator::metresPerPixel(0, 16), 0.01)
        << "at 60° a metre is twice the pixels";
}

// ---- the movable map ----------------------------------------------------------------------

class MapViewTest : public MapPaint {
protected:
    void SetUp() override
    {
        // The base comes first, since loader() needs its tile address and server. The size matters
        // too: the tests take (200, 150) as the centre of the view.
        MapPaint::SetUp();
        photos = loader();
        view = std::make_unique<MapView>(*photos, MapCamera{{48.85, 2.35}, 14, 0});
        view->resize(400, 300);
        view->show();
    }
    // Delivers the event at once, without the queue, so the camera can be read on the next line.
    // `buttons` are those still held after the event, which is why a release passes none.
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    // The view is built over *photos and so is declared after it: members are destroyed in reverse
    // order, the view first. The client and server in the base class outlive both.
    std::unique_ptr<PhotoLoader> photos;
    std::unique_ptr<MapView> view;
};

TEST_F(MapViewTest, PanZoomAndRotateReportTheNewCentre)
{
    QSignalSpy changes(view.get(), &MapView::cameraChanged);
    const QRectF area(view->rect());
    const geo::LatLng before = view->camera().centre;

    // The drag takes a detour through (260, 170) but ends 100 pixels right of its start at the
    // same height, so only the net movement may count.
    send(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
    send(QEvent::MouseMove, {260, 170}, Qt::LeftButton);
    send(QEvent::MouseMove, {300, 150}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {300, 150}, Qt::NoButton);
    ASSERT_GE(changes.size(), 2);
    const MapCamera panned = changes.last().first().value<MapCamera>();
    EXPECT_EQ(panned.centre, view->camera().centre);
    const QPointF old = screenPoint(area, panned, before);
    EXPECT_NEAR(old.x(), 300, 0.01) << "the old centre moved with the pointer";
    EXPECT_NEAR(old.y(), 150, 0.01);

    // Away from the middle on purpose: zooming about the centre of the view would shift this
    // point. The place under it is read before the wheel turns.
    const QPointF anchor(100, 80);
    const geo::LatLng under = pointAt(area, view->camera(), anchor);
    // An angle delta of 120 is one notch of an ordinary wheel, and one notch is half a zoom level:
    // 14 becomes 14.5.
    QWheelEvent wheel(anchor, view->mapToGlobal(anchor), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_DOUBLE_EQ(view->camera().zoom, 14.5);
    const QPointF stays = screenPoint(area, view->camera(), under);
    EXPECT_NEAR(stays.x(), anchor.x(), 0.01) << "the point under the wheel stays";
    EXPECT_NEAR(stays.y(), anchor.y(), 0.01);

    const int seen = changes.size();
    view->setRotation(90);
    EXPECT_EQ(changes.size(), seen + 1);
    const geo::LatLng centre = view->camera().centre;
    const QPointF east = screenPoint(area, view->camera(), {centre.latitude, centre.longitude + 0.01});
    EXPECT_NEAR(east.x(), 200, 0.01) << "turned a quarter clockwise, east points down";
    EXPECT_GT(east.y(), 150);
    // The way back from pixel to place has to undo the rotation and the fractional zoom together,
    // to within a billionth of a degree.
    const geo::LatLng back = pointAt(area, view->camera(), east);
    EXPECT_NEAR(back.longitude, centre.longitude + 0.01, 1e-9);
}

TEST_F(MapViewTest, ZoomStaysWithin0To19AndAMapWithoutGesturesLetsPointerEventsThrough)
{
    view->setZoom(40);
    EXPECT_EQ(view->camera().zoom, 19);
    view->setZoom(-3);
    EXPECT_EQ(view->camera().zoom, 0);
    view->setInteractive(false);
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Created after the zoom calls, so it counts only what the wheel causes. The event goes
    // straight to the view, past Qt's search for the widget under the pointer, so the attribute
    // alone isn't what is tested.
    QSignalSpy changes(view.get(), &MapView::cameraChanged);
    QWheelEvent wheel({100, 80}, view->mapToGlobal(QPointF(100, 80)), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(MapViewTest, TheFirstFrameIsReportedOnce)
{
    QSignalSpy frames(view.get(), &MapView::firstFrameDrawn);
    view->repaint();
    view->repaint();
    // QSignalSpy::wait succeeds only if the signal arrives while it waits. The report therefore
    // has to come from the event loop after the paint, not from inside repaint().
    EXPECT_TRUE(frames.wait(1000));
    // The condition is never true, so this simply lets 50 ms pass in which a second report could
    // arrive.
    test::waitUntil([] { return false; }, 50ms);
    EXPECT_EQ(frames.size(), 1);
    EXPECT_TRUE(view->firstFrameDone());
}

} // namespace
