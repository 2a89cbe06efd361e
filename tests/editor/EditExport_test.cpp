// The editor's export: the probe spots, the probe check on crafted read-backs, cutting the frame
// away, the export ratio, and the result of each kind of edit with the outbox checked afterwards
// (nothing leaked, nothing outside it deleted) and the "edit_saved" note on the fake service.
// Two toys show why the capture is what it is: a screen picture scaled up is blurrier than the
// layer drawn at the ratio, and premultiplied bytes read as straight darken a translucent stroke.
#include "editor/StageFixture.h"

#include "api/ApiClient.h"
#include "api/ClientInfo.h"
#include "media/EditExport.h"
#include "media/PhotoComposition.h"
#include "screens/media/DrawTools.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

namespace {

// A w × h straight-RGBA read-back with an intact probe frame and nothing else.
QByteArray framed(int w, int h)
{
    // Zeroed bytes are transparent pixels, which is what the check expects in the margin between
    // the spots.
    QByteArray bytes(qsizetype(w) * h * 4, '\0');
    // Each spot is filled from three pixels before its centre to two after it, so a centre of (3,
    // 3) covers 0 to 5 both ways.
    for (const ProbeSpot &spot : probeSpots(w, h))
        for (int y = int(spot.centre.y()) - 3; y < int(spot.centre.y()) + 3; ++y)
            for (int x = int(spot.centre.x()) - 3; x < int(spot.centre.x()) + 3; ++x) {
                uchar *p = reinterpret_cast<uchar *>(bytes.data()) + (qsizetype(y) * w + x) * 4;
                p[0] = uchar(qRed(spot.color));
                p[1] = uchar(qGreen(spot.color));
                p[2] = uchar(qBlue(spot.color));
                p[3] = 255;
            }
    return bytes;
}

uchar *pixel(QByteArray &bytes, int w, int x, int y)
{
    // Rows are tightly packed, so a pixel starts at (y × w + x) × 4. Taking data() detaches a
    // shared array, so writing through the pointer leaves other copies alone. The pointer is valid
    // only until the array is resized or replaced.
    return reinterpret_cast<uchar *>(bytes.data()) + (qsizetype(y) * w + x) * 4;
}

TEST(ExportProbes, SpotsSitInTheCornersAndEdgeMiddlesClockwise)
{
    struct Case {
        double w, h, s;
        std::array<QPointF, 8> centres;
    };
    // A centre sits half a spot from the edges it touches: on 100 × 60 with spots of 6 that gives
    // 3 and 97 across, 3 and 57 down, and 50 and 30 for the edge middles.
    const Case cases[] = {
        {100, 60, 6, {{{3, 3}, {50, 3}, {97, 3}, {97, 30}, {97, 57}, {50, 57}, {3, 57}, {3, 30}}}},
        {40, 20, 2, {{{1, 1}, {20, 1}, {39, 1}, {39, 10}, {39, 19}, {20, 19}, {1, 19}, {1, 10}}}},
    };
    // The colours are matched by index, so they follow the same clockwise order from the top left
    // corner as the centres.
    const QRgb colours[] = {0xFFFF00FF, 0xFF00FFFF, 0xFFFFFF00, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF, 0xFFFF8000, 0xFF8000FF};
    for (const Case &c : cases) {
        const auto spots = probeSpots(c.w, c.h, c.s);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(spots[i].centre, c.centres[i]) << c.w << " spot " << i;
            EXPECT_EQ(spots[i].color, colours[i]);
        }
    }
}

TEST(ExportProbes, TheCheckPassesAnIntactFrameOnly)
{
    // 450 × 450 looks at exactly 100 margin points.
    const int W = 450;
    // The margin points are worked out again here, so that the cases below can spoil pixels the
    // check really reads. Each side has 26 steps of 17 between 12 and 437, which makes 104 points
    // in all.
    std::vector<QPoint> looked;
    for (int x = 12; x < W - 12; x += 17)
        for (int y : {3, W - 3})
            looked.emplace_back(x, y);
    for (int y = 12; y < W - 12; y += 17)
        for (int x : {3, W - 3})
            looked.emplace_back(x, y);
    const auto spots = probeSpots(W, W);
    // Points less than 9 from a spot's centre in both directions are left out. At each edge
    // middle, 233 is 8 from 225 and goes, while 216 is exactly 9 away and stays. That removes four
    // of the 104.
    std::erase_if(looked, [&](QPoint p) {
        return std::any_of(spots.begin(), spots.end(), [&](const ProbeSpot &s) {
            return std::abs(p.x() - s.centre.x()) < 9 && std::abs(p.y() - s.centre.y()) < 9;
        });
    });
    // With exactly 100 points, one opaque point is one percent. The cases for two and three opaque
    // points rely on it.
    ASSERT_EQ(looked.size(), 100u);

    struct Case {
        const char *what;
        int w, h;
        // The function changes the buffer in place and is given its width, which pixel() needs to
        // find a row.
        std::function<void(QByteArray &, int)> spoil;
        bool ok;
    };
    // Most cases come in pairs on both sides of a limit: a colour channel may be off by 12 but not
    // 13, a spot's alpha has to reach 240, and a margin pixel counts as opaque from 11. The 24 ×
    // 24 frame is refused because the steps from 12 to below 12 give no point to look at.
    const Case cases[] = {
        {"intact", 100, 60, [](QByteArray &, int) {}, true},
        {"top left red off by 12", 100, 60, [](QByteArray &b, int w) { pixel(b, w, 3, 3)[0] -= 12; }, true},
        {"top left red off by 13", 100, 60, [](QByteArray &b, int w) { pixel(b, w, 3, 3)[0] -= 13; }, false},
        {"bottom right alpha 239", 100, 60, [](QByteArray &b, int w) { pixel(b, w, 97, 57)[3] = 239; }, false},
        {"bottom right alpha 240", 100, 60, [](QByteArray &b, int w) { pixel(b, w, 97, 57)[3] = 240; }, true},
        {"shifted by four pixels", 100, 60,
         [](QByteArray &b, int w) {
             // An offset of 4 × (w + 1) pixels moves the picture four rows down and four columns
             // right. The pixel at (3, 3) is then empty, although all the spot colours still occur
             // somewhere in the buffer.
             QByteArray moved(b.size(), '\0');
             std::memcpy(moved.data() + 4 * 4 * (w + 1), b.constData(), size_t(b.size() - 4 * 4 * (w + 1)));
             b = moved;
         },
         false},
        {"18 wide", 18, 60, [](QByteArray &, int) {}, false},
        {"no sample points", 24, 24, [](QByteArray &, int) {}, false},
        {"two opaque of 100", W, W,
         [&](QByteArray &b, int w) {
             // Two in a hundred are tolerated. The next case adds a third point and has to fail.
             for (int i = 0; i < 2; ++i)
                 pixel(b, w, looked[i].x(), looked[i].y())[3] = 11;
         },
         true},
        {"three opaque of 100", W, W,
         [&](QByteArray &b, int w) {
             for (int i = 0; i < 3; ++i)
                 pixel(b, w, looked[i].x(), looked[i].y())[3] = 11;
         },
         false},
        {"alpha 10 is not opaque", W, W,
         [&](QByteArray &b, int w) {
             // Half of all points at alpha 10 still pass, so the limit is on each pixel's alpha
             // and not on a sum over the margin.
             for (int i = 0; i < 50; ++i)
                 pixel(b, w, looked[i].x(), looked[i].y())[3] = 10;
         },
         true},
        {"a byte short", 100, 60, [](QByteArray &b, int) { b.chop(1); }, false},
    };
    for (const Case &c : cases) {
        // Every case spoils a fresh frame, so no damage carries over to the next one.
        QByteArray bytes = framed(c.w, c.h);
        c.spoil(bytes, c.w);
        EXPECT_EQ(probesOk(bytes, c.w, c.h), c.ok) << c.what;
    }
}

TEST(ExportProbes, CuttingTheFrameSkipsSixAtTheTopLeftAndLeavesWhatIsMissingTransparent)
{
    // Each source pixel carries its own coordinates.
    const int w = 20, h = 16;
    // Red holds the column and green the row. Both stay below 256 at this size, so a copied pixel
    // tells exactly where it came from.
    QByteArray source(w * h * 4, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar *p = pixel(source, w, x, y);
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[3] = 255;
        }
    struct Case {
        int cw, ch;
        int copiedW, copiedH;
    };
    // After the six skipped pixels, a 20 × 16 source has 14 × 10 left. The last case asks for 17 ×
    // 12, so three columns and two rows have no source and must stay transparent.
    for (const Case &c : {Case{8, 4, 8, 4}, Case{14, 10, 14, 10}, Case{17, 12, 14, 10}}) {
        QByteArray out = cropFrame(source, w, h, c.cw, c.ch);
        // The result has the size that was asked for even when the source cannot fill it.
        ASSERT_EQ(out.size(), c.cw * c.ch * 4);
        for (int y = 0; y < c.ch; ++y)
            for (int x = 0; x < c.cw; ++x) {
                const uchar *p = pixel(out, c.cw, x, y);
                if (x < c.copiedW && y < c.copiedH) {
                    EXPECT_EQ(p[0], x + 6);
                    EXPECT_EQ(p[1], y + 6);
                    EXPECT_EQ(p[3], 255);
                } else {
                    EXPECT_EQ(p[3], 0) << c.cw << "×" << c.ch << " at " << x << "," << y;
                }
            }
    }
}

TEST(ExportRatio, TheLongSideAimsAtSixteenHundredForPhotosAndTwelveEightyForVideos)
{
    LocalAttachment photo, video;
    photo.kind = QStringLiteral("photo");
    video.kind = QStringLiteral("video");
    EditorState photos(photo, false), videos(video, false);
    struct Case {
        const EditorState &state;
        QSizeF stage;
        double ratio;
        QSize out;
    };
    // The ratio is the target over the longer side, kept between 1 and 6. An 1800 px photo would
    // need 0.89 and stays at 1, and a 200 px one would need 8 and stops at 6. A stage without
    // width gives 1. On the last stage 250.25 × 1600 / 333 is 1202.4, which rounds to 1202.
    const Case cases[] = {
        {photos, {800, 600}, 2, {1600, 1200}},   {photos, {600, 800}, 2, {1200, 1600}},
        {photos, {1800, 900}, 1, {1800, 900}},   {photos, {200, 150}, 6, {1200, 900}},
        {videos, {640, 360}, 2, {1280, 720}},    {videos, {0, 360}, 1, {0, 360}},
        {photos, {333, 250.25}, 1600 / 333.0, {1600, 1202}},
    };
    for (const Case &c : cases) {
        const double r = c.state.ratioFor(c.stage);
        EXPECT_DOUBLE_EQ(r, c.ratio) << c.stage.width();
        EXPECT_EQ(QSize(roundOut(c.stage.width() * r), roundOut(c.stage.height() * r)), c.out) << c.stage.width();
    }
    // Halves round away from zero on both sides.
    EXPECT_EQ(roundOut(2.5), 3);
    EXPECT_EQ(roundOut(-2.5), -3);
}

// ---- results --------------------------------------------------------------------------------------

class ExportResult : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The outbox starts empty, so the file lists in the tests hold only what each test put
        // there or left behind.
        QDir(outboxDir()).removeRecursively();
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
        service.on("POST", "/v1/debug/log", FakeReply::raw(204, ""));
    }

    // The stage is 400 × 300, so photos are exported at a ratio of 4 and videos at 3.2. The client
    // is set before a test asks for a result, as the note is sent through it.
    std::unique_ptr<test::StageHost> open(LocalAttachment attachment)
    {
        auto host = std::make_unique<test::StageHost>(std::move(attachment), false, QSize(400, 300));
        host->state->setApi(&api);
        return host;
    }

    // The stroke runs from (100, 100) to (300, 200), so its middle is the stage's centre (200,
    // 150). The tests therefore look for it at the middle pixel of whatever size was exported.
    static void addStroke(EditorState &state, QRgb colour = 0xFFFF3B30)
    {
        state.setColor(colour);
        state.drawDown({100, 100}, 1);
        state.drawMove({300, 200}, 1);
        state.drawUp(1);
    }

    // The "edit_saved" notes that reached the service.
    QList<QJsonObject> notes()
    {
        // One request can carry several events, so they are flattened into a single list in the
        // order they arrived.
        QList<QJsonObject> out;
        for (const FakeRequest &request : service.requestsTo("/v1/debug/log"))
            for (const QJsonValue &event : request.json().toObject().value("events").toArray())
                out.append(event.toObject());
        return out;
    }
    QJsonObject awaitNote(qsizetype count = 1)
    {
        // If the note does not arrive in time, value() returns an empty object, and the caller's
        // comparisons fail instead of reading past the end of the list.
        test::waitUntil([&] { return notes().size() >= count; }, 5s);
        return notes().value(count - 1);
    }

    static QImage::Format formatOf(const QString &path) { return QImageReader(path).read().format(); }

    FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); }};
    QTemporaryDir elsewhere;
};

TEST_F(ExportResult, NothingPaintedHandsBackTheSameAttachment)
{
    const LocalAttachment photo = test::outboxPhoto();
    auto host = open(photo);
    EXPECT_EQ(test::run(host->state->result()), photo) << "no edits";
    // Cards are not painted into the picture, so adding them does not call for an export.
    host->state->putLink(StoryWidget{});
    host->state->putPoll(StoryWidget{});
    EXPECT_EQ(test::run(host->state->result()), photo) << "cards only";
    EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(photo.path)});
    // A note sent by mistake would be on its way for a moment, so the test gives it time to arrive
    // before checking that there is none.
    QTest::qWait(50);
    EXPECT_TRUE(notes().isEmpty()) << "nothing was exported";
}

TEST_F(ExportResult, StrokesOnlyWithAFailingCaptureAreDrawnOnTheProcessor)
{
    const LocalAttachment photo = test::outboxPhoto();
    auto host = open(photo);
    addStroke(*host->state);
    int captures = 0;
    // The seam stands in for the capture and returns a null image each time, so every try fails
    // and the number of tries can be counted.
    host->state->setReadBackSeam([&](QWidget *, double) { ++captures; return QImage(); });
    const std::optional<LocalAttachment> out = test::run(host->state->result());
    ASSERT_TRUE(out);
    // The capture is tried three times before the strokes are drawn another way.
    EXPECT_EQ(captures, 3);
    EXPECT_TRUE(out->path.endsWith(".jpg"));
    EXPECT_EQ(out->name, "photo.jpg");
    EXPECT_EQ(out->mime, "image/jpeg");
    // The stage of 400 × 300 at a ratio of 4.
    EXPECT_EQ(out->width, 1600);
    EXPECT_EQ(out->height, 1200);
    // The stroke is in the picture: red along its middle, the photo's quadrant colours elsewhere.
    const QImage exported(out->path);
    // (800, 600) is the stroke's middle at four times the stage. JPEG shifts colours a little, so
    // the stroke's red of 255 and green of 59 are checked with room to spare.
    const QColor onStroke = exported.pixelColor(800, 600);
    EXPECT_GT(onStroke.red(), 200);
    EXPECT_LT(onStroke.green(), 90);
    EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(out->path)}) << "the photo it replaced is gone";
    const QJsonObject note = awaitNote();
    EXPECT_EQ(note.value("ev"), "edit_saved");
    EXPECT_EQ(note.value("how"), "processor");
    EXPECT_EQ(note.value("tries"), 3);
    EXPECT_EQ(note.value("w"), 1600);
    EXPECT_EQ(note.value("h"), 1200);
    EXPECT_EQ(note.value("video"), false);
    EXPECT_EQ(note.value("items"), 0);
}

TEST_F(ExportResult, PaintedItemsWithAFailingCaptureFailAndLeaveTheOutboxAsItWas)
{
    const LocalAttachment photo = test::outboxPhoto();
    auto host = open(photo);
    addStroke(*host->state);
    host->state->addEmoji(QStringLiteral("😀"));
    // A capture that comes back but shows no frame counts as failed just the same.
    host->state->setReadBackSeam([](QWidget *, double) {
        // This is the size of a full capture, 1600 × 1200 with six pixels of frame on each side.
        // It is opaque black throughout, so what it lacks are the probe spots and the clear
        // margin.
        QImage blank(1612, 1212, QImage::Format_RGBA8888);
        blank.fill(Qt::black);
        return blank;
    });
    // The strokes alone could be drawn on the processor, but the emoji could not. The export gives
    // up instead of handing back a picture without it.
    EXPECT_FALSE(test::run(host->state->result()));
    EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(photo.path)});
    const QJsonObject note = awaitNote();
    EXPECT_EQ(note.value("how"), "failed");
    EXPECT_EQ(note.value("tries"), 3);
    // Only the emoji is counted as an item, not the stroke.
    EXPECT_EQ(note.value("items"), 1);
}

TEST_F(ExportResult, AnEditedVideoGetsANewOverlayAndItsOldOneGoes)
{
    LocalAttachment video;
    video.path = elsewhere.filePath("clip.mp4"); // the user's own file
    // The file need not be a real video: the overlay is made from the stage alone and the clip is
    // handed on by its path.
    ASSERT_TRUE(test::writeFile(video.path, "not really a video"));
    video.kind = QStringLiteral("video");
    // The earlier overlay lies in the outbox, so it may be deleted once a new one takes its place.
    video.overlayPath = outboxPath(".png");
    ASSERT_TRUE(test::writeFile(*video.overlayPath, "old overlay"));
    auto host = open(video);
    addStroke(*host->state, 0xFF00FF00);
    const std::optional<LocalAttachment> out = test::run(host->state->result());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->path, video.path);
    ASSERT_TRUE(out->overlayPath);
    EXPECT_NE(*out->overlayPath, *video.overlayPath);
    EXPECT_EQ(host->state->attachment().overlayPath, out->overlayPath) << "the same attachment, its overlay replaced";
    EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(*out->overlayPath)});
    EXPECT_TRUE(QFile::exists(video.path)) << "the video outside the outbox stays";
    const QImage overlay(*out->overlayPath);
    // A video aims at 1280 for the long side, so 400 × 300 is enlarged by 3.2.
    ASSERT_EQ(overlay.size(), QSize(1280, 960));
    EXPECT_EQ(qAlpha(overlay.pixel(10, 900)), 0) << "transparent off the stroke";
    // PNG keeps colours exactly, so the opaque stroke can be checked for full green, unlike in the
    // JPEG case.
    EXPECT_EQ(overlay.pixelColor(640, 480).green(), 255);
    const QJsonObject note = awaitNote();
    // No seam is set here, so this is the real capture, and it succeeds at the first try.
    EXPECT_EQ(note.value("how"), "chip");
    EXPECT_EQ(note.value("tries"), 1);
    EXPECT_EQ(note.value("video"), true);
}

TEST_F(ExportResult, ACroppedPngComesBackAsAPngAndTheReplacedFilesGo)
{
    const LocalAttachment photo = test::outboxPhoto();
    auto host = open(photo);
    const QString cropped = outboxPath(".png");
    ASSERT_TRUE(test::quadrants(30, 20).save(cropped, "PNG"));
    test::run(host->state->applyCrop(cropped, false));
    EXPECT_TRUE(host->state->cropped());
    // The stage takes its shape from the crop, 30 / 20, and no longer from the photo.
    EXPECT_DOUBLE_EQ(*host->state->aspect(), 1.5);
    const std::optional<LocalAttachment> out = test::run(host->state->result());
    ASSERT_TRUE(out);
    // With nothing painted on it, the crop is handed back as it is, without being encoded again.
    // Only the name and the type change to match a PNG.
    EXPECT_EQ(out->path, cropped);
    EXPECT_EQ(out->name, "photo.png");
    EXPECT_EQ(out->mime, "image/png");
    EXPECT_EQ(out->width, 30);
    EXPECT_EQ(out->height, 20);
    // The photo that the crop replaced has been deleted from the outbox.
    EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(cropped)});

    // Cropped and then drawn on: the flattened JPEG replaces the crop as well.
    const LocalAttachment again = test::outboxPhoto();
    auto second = open(again);
    const QString crop2 = outboxPath(".png");
    ASSERT_TRUE(test::quadrants(30, 20).save(crop2, "PNG"));
    test::run(second->state->applyCrop(crop2, false));
    addStroke(*second->state);
    const std::optional<LocalAttachment> flat = test::run(second->state->result());
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->path.endsWith(".jpg"));
    // Two files are replaced this time, the crop and the photo it was cut from, and neither may
    // stay behind.
    EXPECT_FALSE(QFile::exists(crop2));
    EXPECT_FALSE(QFile::exists(again.path));
}

TEST_F(ExportResult, APhotoOutsideTheOutboxSurvivesItsReplacement)
{
    LocalAttachment photo;
    photo.path = elsewhere.filePath("mine.jpg");
    ASSERT_TRUE(test::writeFile(photo.path, test::jpegOf(test::quadrants(40, 30))));
    photo.kind = QStringLiteral("photo");
    // The album has no part in the drawing. It is set so that the test can see it carried over to
    // the new attachment.
    photo.album = QStringLiteral("7");
    auto host = open(photo);
    host->state->addEmoji(QStringLiteral("😀"));
    const std::optional<LocalAttachment> out = test::run(host->state->result());
    ASSERT_TRUE(out);
    // Only files inside the outbox are deleted after a replacement, and this one belongs to the
    // user.
    EXPECT_TRUE(QFile::exists(photo.path));
    EXPECT_EQ(out->album, photo.album);
    EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(out->path)});
}

TEST_F(ExportResult, APhotoThatDoesNotDecodeFailsWithItsReason)
{
    LocalAttachment photo = test::outboxPhoto();
    // The outbox file is overwritten in place, so the attachment still describes a photo whose
    // bytes are no longer a picture.
    ASSERT_TRUE(test::writeFile(photo.path, "garbage, not a picture"));
    auto host = open(photo);
    test::run(host->state->readAspect());
    EXPECT_EQ(host->state->aspect(), 0.75) << "an unreadable header";
    addStroke(*host->state);
    EXPECT_FALSE(test::run(host->state->result()));
    EXPECT_EQ(test::outboxFiles(), QStringList{test::nameOf(photo.path)});
    // The reason is on the second note to arrive, so the test waits for two. With only one, the
    // object would be empty and the prefix check would fail.
    const QJsonObject second = awaitNote(2);
    EXPECT_TRUE(second.value("how").toString().startsWith("compose failed: ")) << second.value("how").toString().toStdString();
}

// ---- toys ---------------------------------------------------------------------------------------

// The mean difference of alpha between a straight-RGBA buffer and a picture of the same size.
double alphaDistance(const QByteArray &rgba, const QImage &picture)
{
    // Both sides have to be straight RGBA with alpha as the fourth byte. The buffer must hold
    // width × height × 4 bytes of the same size as the picture, as its length is not checked.
    const QImage straight = picture.convertToFormat(QImage::Format_RGBA8888);
    double sum = 0;
    qsizetype n = 0;
    for (int y = 0; y < straight.height(); ++y) {
        const uchar *row = straight.constScanLine(y);
        for (int x = 0; x < straight.width(); ++x, ++n)
            sum += std::abs(int(row[x * 4 + 3]) - int(uchar(rgba[(qsizetype(y) * straight.width() + x) * 4 + 3])));
    }
    // The mean is on the 0 to 255 scale and includes the empty pixels, so even a clearly blurred
    // thin stroke gives a small number. An empty picture gives 0 instead of a division by zero.
    return n ? sum / double(n) : 0;
}

TEST_F(ExportResult, TheCaptureDrawsAtTheRatioWhereAScaledScreenPictureBlurs)
{
    const LocalAttachment photo = test::outboxPhoto();
    auto host = open(photo);
    EditorState &state = *host->state;
    state.setWidth(0); // the thinnest stroke: 0.006 of the width, 2.4 px on screen
    addStroke(state);
    const double r = state.ratioFor(state.stageSize());
    const int pw = roundOut(400 * r), ph = roundOut(300 * r);
    // The real capture is taken before the seam is set, because from then on readBack gets its
    // picture from the toy.
    const QByteArray capture = state.readBack(pw, ph, r);
    ASSERT_FALSE(capture.isEmpty());

    // The toy: the layer as the screen shows it, scaled up to the same size.
    state.setReadBackSeam([](QWidget *layer, double ratio) {
        // The layer is drawn at its screen size first and enlarged afterwards, so the stroke's
        // edges are stretched instead of being drawn anew.
        const QImage screen = EditorState::renderLayer(layer, 1);
        QImage scaled = screen.scaled(screen.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Its frame survives the scaling only where it is painted again, at exact colours.
        QPainter painter(&scaled);
        for (const ProbeSpot &spot : probeSpots(scaled.width(), scaled.height()))
            painter.fillRect(QRectF(spot.centre - QPointF(3, 3), QSizeF(6, 6)), QColor::fromRgba(spot.color));
        painter.end();
        // Smooth scaling also spreads the spots' colours into the margin, where the probe check
        // wants transparent pixels. The picture is therefore rebuilt on an empty one.
        QImage clean(scaled.size(), QImage::Format_ARGB32_Premultiplied);
        clean.fill(Qt::transparent);
        QPainter copy(&clean);
        // Only the part inside the six-pixel frame is copied, from and to the same rectangle, so
        // this step blurs nothing further.
        copy.drawImage(QRect(6, 6, scaled.width() - 12, scaled.height() - 12), scaled,
                       QRect(6, 6, scaled.width() - 12, scaled.height() - 12));
        // The spots are painted last, on the clean margin, so the toy passes the probe check and
        // what is compared is its sharpness.
        for (const ProbeSpot &spot : probeSpots(clean.width(), clean.height()))
            copy.fillRect(QRectF(spot.centre - QPointF(3, 3), QSizeF(6, 6)), QColor::fromRgba(spot.color));
        return clean;
    });
    const QByteArray toy = state.readBack(pw, ph, r);
    ASSERT_FALSE(toy.isEmpty());
    // The strokes drawn straight at the ratio are what the capture must hold.
    const QImage sharp = paintStrokesLayer(state.strokes(), QSizeF(400, 300), r);
    ASSERT_EQ(sharp.size(), QSize(pw, ph));
    // Both captures are measured against the same reference, which does not pass through the
    // capture at all.
    const double ours = alphaDistance(capture, sharp), scaled = alphaDistance(toy, sharp);
    EXPECT_LT(ours, 0.05) << ours;
    // The floor of 0.01 keeps the comparison meaningful when the capture matches perfectly: ten
    // times zero would let any difference pass, whereas now the toy has to be off by more than
    // 0.1.
    EXPECT_GT(scaled, 10 * std::max(ours, 0.01)) << scaled;
}

TEST_F(ExportResult, AHalfTransparentStrokeKeepsItsColourInTheOverlayPng)
{
    LocalAttachment video;
    video.path = elsewhere.filePath("clip.mp4");
    video.kind = QStringLiteral("video");
    auto host = open(video);
    EditorState &state = *host->state;
    // The widest stroke is 0.046 × 400 = 18.4 px on the stage and about 59 px in the export, so
    // the middle pixel lies far from its soft edges.
    state.setWidth(1);
    addStroke(state, 0x80FFFFFF);
    const double r = state.ratioFor(state.stageSize());
    const int pw = roundOut(400 * r), ph = roundOut(300 * r);
    const QByteArray straight = state.readBack(pw, ph, r);
    ASSERT_FALSE(straight.isEmpty());
    // The toy: the same pixels left premultiplied.
    const QImage premultiplied = EditorState::renderLayer(state.overlay(), r).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // The picture from renderLayer still has its six-pixel frame, while readBack has cut it away.
    // The offset makes both reads land on the same spot of the stroke.
    const int cx = pw / 2 + 6, cy = ph / 2 + 6;
    const uchar *mid = reinterpret_cast<const uchar *>(straight.constData()) + (qsizetype(ph / 2) * pw + pw / 2) * 4;
    EXPECT_NEAR(mid[3], 128, 3);
    EXPECT_GE(mid[0], 250) << "straight alpha: white stays white";
    const QByteArray png = overlayPngNow(straight, pw, ph);
    // ARGB32 holds straight colour, so red is read as stored and not multiplied by alpha.
    QImage decoded = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    const QColor inPng = decoded.pixelColor(pw / 2, ph / 2);
    EXPECT_GE(inPng.red(), 250);
    EXPECT_NEAR(inPng.alpha(), 128, 3);
    // A QImage row may be longer than its pixels, so bytesPerLine() is used here, whereas the
    // read-back buffer is packed at pw × 4 bytes per row.
    const uchar *raw = premultiplied.constBits() + (qsizetype(cy) * premultiplied.bytesPerLine()) + cx * 4;
    // White at an alpha of 128 is stored as about 128 in each colour byte once it is
    // premultiplied, against 250 or more in the straight buffer.
    EXPECT_LT(raw[0], 140) << "read as straight, premultiplied bytes would darken it to grey";
}

} // namespace
