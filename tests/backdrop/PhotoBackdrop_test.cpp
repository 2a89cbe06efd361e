// The photo backdrop: blur steps and cache keys, the veil and the cover crop, decoding at the
// reduced width, the shared three-entry cache, overlapping loads and files that cannot be read.
#include "widgets/PhotoBackdrop.h"

#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace quillmar;

namespace {

// Counts the decodes and can hold back the ones of one path until released.
struct DecoderSpy {
    // Empties the cache first, so that no image from an earlier test can answer a load and upset
    // the read counts. The replacement decoder captures this object, which must therefore outlive
    // the loads it serves.
    DecoderSpy()
    {
        PhotoBackdrop::clearCache();
        PhotoBackdrop::decoder() = [this](const QString &path, int step) {
            ++reads;
            // Blocks the decode while the test goes on, which works because decoding runs off the
            // main thread. heldPath must be set before the first load, since the decoding threads
            // read it without a lock.
            if (path == heldPath)
                gate.acquire();
            QImage image = PhotoBackdrop::decode(path, step);
            ++finished;
            return image;
        };
    }
    ~DecoderSpy()
    {
        // The order matters: held decodes are let go, then the wait lets started ones finish with
        // the spy still alive, and after that the real decoder returns and the cache is emptied.
        gate.release(100);
        (void)QTest::qWaitFor([&] { return finished.load() == reads.load(); });
        PhotoBackdrop::decoder() = &PhotoBackdrop::decode;
        PhotoBackdrop::clearCache();
    }
    // Atomic because decoding threads raise them while the test thread reads them. reads goes up
    // on entry and finished on exit, so equal values mean that no decode is under way.
    std::atomic<int> reads{0}, finished{0};
    QString heldPath;
    QSemaphore gate;
};

// Saves a picture of one colour in the format given by the name's ending. The tests use PNG, which
// is lossless, so pixels can be compared exactly.
QString picture(const QTemporaryDir &dir, const QString &name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// Waits until this backdrop has no load under way. That covers failed loads too, so callers still
// check the image itself.
bool settled(const PhotoBackdrop &photo, const DecoderSpy &)
{
    return QTest::qWaitFor([&] { return photo.loadsInFlight() == 0; }, 20000);
}

} // namespace

TEST(PhotoBackdrop, StepsKeysAndWidths)
{
    struct Case {
        double blur;
        int step, width;
    };
    // The step is blur times 12, rounded and held within 0 to 12: 0.04 gives 0.48 and stays sharp,
    // 0.05 gives 0.6 and becomes step 1, and 3 is cut to 12. More blur needs less detail, so the
    // decoded width shrinks as the step grows.
    const Case cases[] = {{0, 0, 1080}, {0.04, 0, 1080}, {0.05, 1, 690}, {0.5, 6, 540}, {1, 12, 360},
                          {-0.3, 0, 1080}, {3, 12, 360}};
    for (const Case &c : cases) {
        EXPECT_EQ(PhotoBackdrop::stepOf(c.blur), c.step) << c.blur;
        EXPECT_EQ(PhotoBackdrop::decodeWidthOf(c.step), c.width) << c.blur;
    }
    // A blur too weak to reach step 1 shares the key of the sharp picture, so both use one cache
    // entry.
    EXPECT_EQ(PhotoBackdrop::keyOf("/p/bg-1.jpg", PhotoBackdrop::stepOf(0.04)), "/p/bg-1.jpg|0");
    EXPECT_DOUBLE_EQ(PhotoBackdrop::sigmaOf(12, 360), 9.6);
}

TEST(PhotoBackdrop, VeilAndCoverCrop)
{
    struct Case {
        double light;
        std::optional<QColor> veil;
    };
    auto at = [](Qt::GlobalColor c, double alpha) {
        QColor colour(c);
        colour.setAlphaF(float(alpha));
        return colour;
    };
    // Values very close to zero draw no veil. Otherwise the opacity is the light times 0.75 for
    // white or 0.8 for black: 0.3 gives 0.225 and -0.3 gives 0.24.
    const Case cases[] = {{0, std::nullopt},           {0.005, std::nullopt},       {-0.009, std::nullopt},
                          {1, at(Qt::white, 0.75)},    {-1, at(Qt::black, 0.8)},    {0.3, at(Qt::white, 0.225)},
                          {-0.3, at(Qt::black, 0.24)}};
    for (const Case &c : cases) {
        const auto veil = PhotoBackdrop::veilOf(c.light);
        ASSERT_EQ(veil.has_value(), c.veil.has_value()) << c.light;
        if (veil) {
            EXPECT_EQ(veil->rgb(), c.veil->rgb()) << c.light;
            // The tolerance is a little more than one step of an 8-bit alpha, 1/255 or about
            // 0.004.
            EXPECT_NEAR(veil->alphaF(), c.veil->alphaF(), 0.005) << c.light;
        }
    }
    // The crop takes the largest centred part with the shape of the area. At equal height, 1080
    // leaves 540 spare columns, half on each side, so x starts at 270; the tall photo below loses
    // 200 rows at the top and at the bottom.
    EXPECT_EQ(PhotoBackdrop::sourceOf(QSizeF(1080, 540), QSizeF(540, 540)), QRectF(270, 0, 540, 540));
    EXPECT_EQ(PhotoBackdrop::sourceOf(QSizeF(400, 800), QSizeF(800, 800)), QRectF(0, 200, 400, 400));

    // Painted: the middle of the photo fills the area, under the veil.
    QImage photo(300, 100, QImage::Format_RGB32);
    // Blue outside the middle third and green under the area make mistakes visible: a shifted crop
    // would show blue, an uncovered corner green. The square crop of 300 by 100 is exactly the red
    // columns 100 to 199.
    photo.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            photo.setPixel(x, y, qRgb(200, 0, 0));
    QImage area(50, 50, QImage::Format_ARGB32_Premultiplied);
    area.fill(Qt::green);
    {
        // The painter lives in its own block so that it has ended before the pixels are read.
        QPainter p(&area);
        PhotoBackdrop::paint(p, area.size(), photo, -0.5);
    }
    EXPECT_EQ(area.pixelColor(0, 0), QColor(120, 0, 0)); // red 200 under black at 0.4
    EXPECT_EQ(area.pixelColor(49, 49), QColor(120, 0, 0));
}

TEST(PhotoBackdrop, DecodesScaledAndBlursWithClampedEdges)
{
    QTemporaryDir dir;
    const QString path = picture(dir, "wide.png", QSize(2000, 1000), QColor(30, 160, 90));
    const QImage sharp = PhotoBackdrop::decode(path, 0);
    EXPECT_EQ(sharp.size(), QSize(1080, 540));
    const QImage soft = PhotoBackdrop::decode(path, 12);
    ASSERT_EQ(soft.size(), QSize(360, 180));
    // One colour stays that colour to the very edge: nothing dark or clear leaks in.
    for (QPoint p : {QPoint(0, 0), QPoint(359, 179), QPoint(180, 90), QPoint(0, 179)})
        EXPECT_EQ(soft.pixelColor(p), QColor(30, 160, 90)) << p.x() << "," << p.y();

    // A bright column spreads evenly to both sides and keeps its light.
    QImage line(41, 3, QImage::Format_ARGB32_Premultiplied);
    // The white column stands in the centre of 41, far enough from both edges for its light to
    // stay inside. All three rows are alike, so blurring vertically changes nothing and one row is
    // enough to check.
    line.fill(Qt::black);
    for (int y = 0; y < 3; ++y)
        line.setPixel(20, y, qRgb(255, 255, 255));
    const QImage spread = gaussianBlur(line, 2);
    EXPECT_EQ(spread.pixel(17, 1), spread.pixel(23, 1));
    EXPECT_LT(qRed(spread.pixel(20, 1)), 255);
    int sum = 0;
    for (int x = 0; x < 41; ++x)
        sum += qRed(spread.pixel(x, 1));
    // The brightness of the single white column, 255, is spread over its neighbours; the margin
    // allows for rounding in each pixel.
    EXPECT_NEAR(sum, 255, 6);
}

TEST(PhotoBackdrop, CacheKeepsTheThreeLatest)
{
    DecoderSpy spy;
    QTemporaryDir dir;
    const QString a = picture(dir, "a.png", QSize(40, 20), Qt::red);
    const QString b = picture(dir, "b.png", QSize(40, 20), Qt::green);
    PhotoBackdrop photo;
    photo.set(a, 0, 0);
    ASSERT_TRUE(settled(photo, spy));
    ASSERT_FALSE(photo.image().isNull());
    EXPECT_EQ(spy.reads.load(), 1);

    // Only the light: no read, one repaint.
    int changes = 0;
    // Connected after the first load, so the count covers just the change of light that follows.
    QObject::connect(&photo, &PhotoBackdrop::changed, [&] { ++changes; });
    // A blur of 0.02 still gives step 0, so the key is the same and the image in hand can be kept.
    photo.set(a, -0.3, 0.02);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(photo.light(), -0.3);
    ASSERT_TRUE(settled(photo, spy));
    EXPECT_EQ(spy.reads.load(), 1);

    photo.set(a, 0, 0.5); // step 6
    ASSERT_TRUE(settled(photo, spy));
    photo.set(b, 0, 0);
    ASSERT_TRUE(settled(photo, spy));
    // The keys are listed from oldest to newest.
    EXPECT_EQ(PhotoBackdrop::cachedKeys(), QStringList({a + "|0", a + "|6", b + "|0"}));
    EXPECT_EQ(spy.reads.load(), 3);

    // A hit is stored again as the newest: a|0 now outlives a|6.
    photo.set(a, 0, 0);
    // Checked without waiting: a cache hit is applied within set() itself.
    EXPECT_EQ(spy.reads.load(), 3);
    EXPECT_EQ(photo.image().pixelColor(0, 0), QColor(Qt::red));
    photo.set(b, 0, 1); // a fourth key: the oldest, a|6, goes
    ASSERT_TRUE(settled(photo, spy));
    // After the hit the order was a|6, b|0, a|0; adding b|12 pushes out the first of them.
    EXPECT_EQ(PhotoBackdrop::cachedKeys(), QStringList({b + "|0", a + "|0", b + "|12"}));
    photo.set(a, 0, 0.5);
    ASSERT_TRUE(settled(photo, spy));
    // The evicted a|6 had to be decoded again, which makes the fifth read after a|0, a|6, b|0 and
    // b|12.
    EXPECT_EQ(spy.reads.load(), 5);
}

TEST(PhotoBackdrop, OnlyTheLatestLoadApplies)
{
    DecoderSpy spy;
    QTemporaryDir dir;
    const QString first = picture(dir, "first.png", QSize(40, 20), Qt::red);
    const QString last = picture(dir, "last.png", QSize(40, 20), Qt::blue);
    spy.heldPath = first;
    PhotoBackdrop photo;
    photo.set(first, 0, 0); // held back
    photo.set(last, 0, 0);
    // The first load is still blocked here, so an image can only come from the second one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !photo.image().isNull(); }));
    EXPECT_EQ(photo.image().pixelColor(0, 0), QColor(Qt::blue));
    spy.gate.release();
    ASSERT_TRUE(settled(photo, spy));
    // The late picture was decoded to the end, so it was its result that was discarded, not the
    // work that was cancelled.
    EXPECT_EQ(spy.finished.load(), 2);
    // The first result came late and was dropped, cache included.
    EXPECT_EQ(photo.image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(PhotoBackdrop::cachedKeys(), QStringList({last + "|0"}));
    EXPECT_EQ(photo.generation(), 2);
}

TEST(PhotoBackdrop, UnreadableFilesShowNothing)
{
    DecoderSpy spy;
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture at all");
    junk.close();
    // A header that claims 30000 × 30000 pixels.
    QFile huge(dir.filePath("huge.ppm"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The header promises 2.7 billion bytes of pixel data while 3000 follow, so neither the
    // claimed size nor the content can be relied on.
    huge.write("P6\n30000 30000\n255\n");
    huge.write(QByteArray(3000, '\x7f'));
    huge.close();
    const QString good = picture(dir, "good.png", QSize(40, 20), Qt::red);

    for (const QString &bad : {dir.filePath("missing.jpg"), junk.fileName(), huge.fileName()}) {
        PhotoBackdrop photo;
        // A good picture is shown first, so the empty image afterwards proves that it was removed
        // and not just that nothing had been loaded yet.
        photo.set(good, 0, 0);
        ASSERT_TRUE(settled(photo, spy));
        ASSERT_FALSE(photo.image().isNull());
        photo.set(bad, 0, 0);
        ASSERT_TRUE(settled(photo, spy));
        EXPECT_TRUE(photo.image().isNull()) << bad.toStdString();
        // A failure leaves no cache entry, so setting the same path later leads to a new read.
        EXPECT_FALSE(PhotoBackdrop::cachedKeys().contains(bad + "|0"));
    }
}
