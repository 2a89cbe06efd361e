// The dust of a removed row against small toy clouds: the budget shared among clouds that start
// together, the cells and paths `seed` cuts (worked out here from the same generator and the same
// rules), `pose` at rest, in flight and done, clipping to the snapshot, the painter skipping
// finished clouds, drawing as Qt's atlas would and keeping to the clip. Pictures of one cloud at
// a few moments go to build/test/dust-shots.
#include "screens/chat/list/Dust.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace quillmar::chat;

namespace {

// A row snapshot with a colour that changes across and down, so misplaced cells show.
QImage toyImage(int width, int height, double ratio = 1)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(40 + (x * 200) / std::max(1, width), 60 + (y * 180) / std::max(1, height), 150, 255));
    image.setDevicePixelRatio(ratio);
    return image;
}

DustCloud toyCloud(QSizeF logical, double ratio = 1, QPointF at = {3, 5})
{
    DustCloud cloud;
    cloud.image = toyImage(int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio)), ratio);
    cloud.rowRect = QRectF(at, logical);
    cloud.paintRect = QRectF(QPointF(0, 0), logical);
    cloud.pixelRatio = ratio;
    cloud.part = QRectF(QPointF(0, 0), logical);
    return cloud;
}

const float *moveOf(const DustCloud &cloud, int i) { return &cloud.moves[std::size_t(i) * DustCloud::moveStride]; }
const float *rectOf(const DustCloud &cloud, int i) { return &cloud.rects[std::size_t(i) * DustCloud::rectStride]; }
const float *xformOf(const DustCloud &cloud, int i) { return &cloud.xforms[std::size_t(i) * DustCloud::xformStride]; }
int alphaOf(const DustCloud &cloud, int i) { return int(cloud.colors[std::size_t(i)] >> 24); }

QImage canvasFor(QSize size)
{
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    return canvas;
}


// Qt's own atlas drawing of a posed cloud, as the dust was once drawn: one drawPixmapFragments
// call, each cell centred on its place, turned and scaled, bilinear.
void drawAsAtlas(QPainter &painter, const DustCloud &cloud)
{
    std::vector<QPainter::PixmapFragment> fragments;
    for (int i = 0; i < cloud.count; ++i) {
        const float *rect = rectOf(cloud, i), *xform = xformOf(cloud, i);
        const double width = rect[2] - rect[0], height = rect[3] - rect[1];
        if (alphaOf(cloud, i) == 0 || width <= 0 || height <= 0)
            continue;
        const double c = xform[0], s = xform[1];
        fragments.push_back(QPainter::PixmapFragment::create(
            QPointF(xform[2] + c * width / 2 - s * height / 2, xform[3] + s * width / 2 + c * height / 2),
            QRectF(rect[0], rect[1], width, height), std::hypot(c, s), std::hypot(c, s),
            std::atan2(s, c) * 180 / std::numbers::pi, alphaOf(cloud, i) / 255.0));
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmapFragments(fragments.data(), int(fragments.size()), QPixmap::fromImage(cloud.image));
    painter.restore();
}

// A snapshot with sharp stripes over a gradient, so a cell turned or sampled wrongly shows.
QImage stripes(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x / 5 + y / 3) % 2 ? qRgba(250, 240, 60 + x % 150, 255) : qRgba(30, 90, 200, 255));
    return image;
}

struct Difference {
    double mean = 0;   // per channel, over the whole canvas
    double strong = 0; // the share of pixels off by more than 24 in some channel
};
Difference differenceOf(const QImage &a, const QImage &b)
{
    double sum = 0;
    int strong = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d[4] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                              std::abs(qAlpha(p) - qAlpha(q))};
            sum += d[0] + d[1] + d[2] + d[3];
            strong += *std::max_element(d, d + 4) > 24;
        }
    const double pixels = double(a.width()) * a.height();
    return {sum / pixels / 4, strong / pixels};
}

} // namespace

TEST(DustBudget, SharedByAreaWithAFloorAndACeiling)
{
    struct Case {
        const char *what;
        std::vector<double> areas;
        std::vector<int> budgets;
    };
    const Case cases[] = {
        {"one cloud alone", {5000}, {12000}},
        {"two of equal area", {5000, 5000}, {6000, 6000}},
        {"a tiny one beside a huge one", {1, 1000000}, {400, 12000}},
        {"one to three", {1000, 3000}, {3000, 9000}},
        {"areas adding up to nothing", {0, 0}, {12000, 12000}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dustBudgets(c.areas), c.budgets) << c.what;

    // The painter seeds new clouds with those budgets: a 400 x 300 bubble alone is cut in 3 px
    // cells (134 x 100); two of them starting together get 6,000 each, so 4 px cells (100 x 75).
    DustController controller;
    controller.scatter(toyImage(400, 300), QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 300), 1);
    DustPainter::seedNew(controller.clouds());
    EXPECT_EQ(controller.clouds()[0]->count, 134 * 100);
    controller.scatter(toyImage(400, 300), QRectF(0, 400, 400, 300), QRectF(0, 0, 400, 300), 1);
    controller.scatter(toyImage(400, 300), QRectF(0, 800, 400, 300), QRectF(0, 0, 400, 300), 1);
    DustPainter::seedNew(controller.clouds());
    EXPECT_EQ(controller.clouds()[0]->count, 134 * 100) << "a seeded cloud keeps its cells";
    // The three areas share the budget: 4,000 each, so 5 px cells (80 x 60).
    EXPECT_EQ(controller.clouds()[1]->count, 80 * 60);
    EXPECT_EQ(controller.clouds()[2]->count, 80 * 60);
}

TEST(DustSeed, CellsAndPathsFollowTheRowsPlaceAndTheGenerator)
{
    // 10 x 4 at ratio 1 with a budget of 10: 2 px cells, 5 columns and 2 rows; the generator's
    // seed is 3 x 31 + 5 x 17 + 10.
    DustCloud cloud = toyCloud({10, 4});
    cloud.seed(10);
    ASSERT_EQ(cloud.count, 10);
    ASSERT_EQ(cloud.moves.size(), 70u);
    std::mt19937 generator(3 * 31 + 5 * 17 + 10);
    const double pi = std::numbers::pi;
    for (int i = 0; i < cloud.count; ++i) {
        const int k = i % 5, j = i / 5;
        double r[8];
        for (double &each : r)
            each = double(generator()) / 4294967296.0;
        const float *rect = rectOf(cloud, i), *move = moveOf(cloud, i);
        EXPECT_EQ(QRectF(QPointF(rect[0], rect[1]), QPointF(rect[2], rect[3])), QRectF(2 * k, 2 * j, 2, 2)) << i;
        EXPECT_FLOAT_EQ(cloud.home[std::size_t(i) * 2], float(2 * k + 1)) << i;
        EXPECT_FLOAT_EQ(cloud.home[std::size_t(i) * 2 + 1], float(2 * j + 1)) << i;
        EXPECT_FLOAT_EQ(move[0], float(k / 4.0 * 0.3 + j * 0.04 + r[0] * 0.08)) << "delay sweeps left to right, " << i;
        EXPECT_FLOAT_EQ(move[1], float(r[1] * 0.3 + 0.4)) << i;
        const double direction = r[2] * 1.25 - 0.3 - pi / 2, reach = std::pow(r[3], 0.8) * 56 + 24;
        EXPECT_FLOAT_EQ(move[2], float(std::cos(direction) * reach + r[4] * 8)) << i;
        EXPECT_FLOAT_EQ(move[3], float(std::sin(direction) * reach)) << i;
        EXPECT_LT(move[3], 0) << "cells leave upwards, " << i;
        EXPECT_FLOAT_EQ(move[4], float((r[5] - 0.5) * 3)) << i;
        EXPECT_FLOAT_EQ(move[5], float(r[6] * 2 * pi)) << i;
        EXPECT_FLOAT_EQ(move[6], float(r[7] * 0.4 + 0.25)) << i;
    }

    // The same row at the same place crumbles the same way; elsewhere, otherwise.
    DustCloud again = toyCloud({10, 4});
    again.seed(10);
    EXPECT_EQ(again.moves, cloud.moves);
    DustCloud moved = toyCloud({10, 4}, 1, {3, 6});
    moved.seed(10);
    EXPECT_EQ(moved.rects, cloud.rects);
    EXPECT_NE(moved.moves, cloud.moves);
}

TEST(DustSeed, ThinRowsAndPartsOutsideTheImageStillGiveCellsOfNoNegativeSize)
{
    // A row one pixel high: one row of 2 px cells, each one pixel high, no vertical sweep.
    DustCloud thin = toyCloud({30, 1});
    thin.seed(12000);
    ASSERT_EQ(thin.count, 15);
    for (int i = 0; i < thin.count; ++i) {
        EXPECT_EQ(rectOf(thin, i)[3] - rectOf(thin, i)[1], 1.f);
        EXPECT_LE(moveOf(thin, i)[0], float(double(i) / 14 * 0.3 + 0.08));
    }

    // A part reaching past the image (the snapshot is smaller than the row): cut to the image.
    DustCloud past = toyCloud({5, 5}, 2);
    past.part = QRectF(3, 0, 10, 5);
    past.seed(12000);
    for (int i = 0; i < past.count; ++i) {
        const float *rect = rectOf(past, i);
        EXPECT_GE(rect[0], 6.f);
        EXPECT_LE(rect[2], 10.f);
        EXPECT_GT(rect[2] - rect[0], 0.f) << i;
        EXPECT_GT(rect[3] - rect[1], 0.f) << i;
    }

    // A part wholly outside: one empty cell that draws nothing.
    DustCloud outside = toyCloud({5, 5}, 2);
    outside.part = QRectF(20, 30, 5, 5);
    outside.seed(12000);
    ASSERT_EQ(outside.count, 1);
    EXPECT_EQ(rectOf(outside, 0)[2] - rectOf(outside, 0)[0], 0.f);
    EXPECT_EQ(rectOf(outside, 0)[3] - rectOf(outside, 0)[1], 0.f);
    outside.pose(0.2);
    QImage canvas = canvasFor({10, 10});
    QPainter painter(&canvas);
    DustPainter::draw(painter, outside);
    painter.end();
    EXPECT_EQ(canvas, canvasFor({10, 10}));
}

TEST(DustPose, IntactAtTheStartMovingByTheRulesAndDoneBy112Seconds)
{
    DustCloud cloud = toyCloud({10, 4}, 2);
    cloud.seed(10); // 2 logical px, 4 image px cells: 5 x 2
    ASSERT_EQ(cloud.count, 10);

    // At t = 0 every cell sits at home, upright, at 1 / ratio, opaque: the bubble is intact.
    ASSERT_TRUE(cloud.pose(0));
    for (int i = 0; i < cloud.count; ++i) {
        const float *x = xformOf(cloud, i);
        EXPECT_FLOAT_EQ(x[0], 0.5f);
        EXPECT_FLOAT_EQ(x[1], 0.f);
        EXPECT_FLOAT_EQ(x[2], cloud.home[std::size_t(i) * 2] - 1.f) << "centred on home";
        EXPECT_FLOAT_EQ(x[3], cloud.home[std::size_t(i) * 2 + 1] - 1.f);
        EXPECT_EQ(cloud.colors[std::size_t(i)], 0xFFFFFFFFu);
    }
    DustCloud flat = toyCloud({10, 4});
    flat.seed(10);
    flat.pose(0);
    QImage canvas = canvasFor({10, 4});
    {
        QPainter painter(&canvas);
        DustPainter::draw(painter, flat);
    }
    EXPECT_EQ(canvas, flat.image) << "the cells at rest make the snapshot again";

    // In flight, a cell is where the rules put it.
    const int i = 7;
    const float *move = moveOf(cloud, i);
    const double t = move[0] + move[1] * 0.4; // p = 0.4
    cloud.pose(t);
    const double p = (t - move[0]) / move[1];
    const double eased = (0.65 * p + 0.35) * p;
    const double x = cloud.home[2 * i] + move[2] * eased + std::sin(move[5] + 7 * p) * 1.8 * p;
    const double y = cloud.home[2 * i + 1] + move[3] * eased;
    const double rotation = move[4] * p, scale = (1 - (1 - move[6]) * p) / 2;
    const double c = std::cos(rotation) * scale, s = std::sin(rotation) * scale;
    const float *xf = xformOf(cloud, i);
    EXPECT_NEAR(xf[0], c, 1e-5);
    EXPECT_NEAR(xf[1], s, 1e-5);
    EXPECT_NEAR(xf[2], x - (c * 2 - s * 2), 1e-4);
    EXPECT_NEAR(xf[3], y - (s * 2 + c * 2), 1e-4);
    EXPECT_EQ(alphaOf(cloud, i), int(std::lround(255 * (1 - p) * std::sqrt(1 - p))));

    // Every cell is done by 1.12 s: nothing visible, each back home and transparent.
    EXPECT_FALSE(cloud.pose(dust::lastCell));
    for (int each = 0; each < cloud.count; ++each)
        EXPECT_EQ(alphaOf(cloud, each), 0);
}

TEST(DustPainter, DrawsCloudsInFlightAndSkipsFinishedOnes)
{
    DustController controller;
    double now = 10;
    DustPainter painter(&controller, [&] { return now; });
    const QImage empty = canvasFor({120, 60});

    // Before its first tick a cloud shows the intact bubble.
    controller.scatter(toyImage(40, 20), QRectF(0, 0, 40, 20), QRectF(0, 0, 40, 20), 1);
    controller.clouds()[0]->paintRect = QRectF(20, 30, 40, 20);
    QImage canvas = canvasFor({120, 60});
    {
        QPainter p(&canvas);
        painter.paint(p, canvas.size());
    }
    EXPECT_EQ(canvas.copy(20, 30, 40, 20), toyImage(40, 20));

    // Once every cell has finished, nothing is drawn though the field still holds the cloud.
    controller.clouds()[0]->start = 10;
    now = 10 + dust::lastCell + 0.01;
    canvas = canvasFor({120, 60});
    {
        QPainter p(&canvas);
        painter.paint(p, canvas.size());
    }
    EXPECT_EQ(canvas, empty);
    EXPECT_EQ(controller.clouds().size(), 1u);
    controller.removeOld(10 + dust::lifetime + 0.01);
    EXPECT_TRUE(controller.isEmpty());

    // A part smaller than one pixel, or no pixel ratio, makes no cloud.
    controller.scatter(toyImage(40, 20), QRectF(0, 0, 40, 20), QRectF(39.5, 0, 10, 20), 1);
    controller.scatter(toyImage(40, 20), QRectF(0, 0, 40, 20), QRectF(0, 0, 40, 20), 0);
    EXPECT_TRUE(controller.isEmpty());
}

TEST(DustPainter, DrawsAsQtsAtlasWouldAtEveryRatioAndKeepsToTheClip)
{
    // The same posed cloud through the painter and through Qt's atlas, at a few moments and pixel
    // ratios: at rest the very snapshot (at whole ratios), in flight the same dust but for a few
    // edge pixels that one takes and the other leaves.
    for (double ratio : {1.0, 1.5, 2.0}) {
        const QSizeF logical(200, 40);
        DustController controller;
        double now = 0;
        DustPainter painter(&controller, [&] { return now; });
        controller.scatter(stripes((logical * ratio).toSize()), QRectF(QPointF(30, 60), logical),
                           QRectF(QPointF(0, 0), logical), ratio);
        DustCloud &cloud = *controller.clouds()[0];
        cloud.paintRect = QRectF(QPointF(30, 60), logical);
        cloud.start = 0;
        for (double t : {0.0, 0.2, 0.45, 0.8}) {
            now = t;
            QImage ours(QSize(300, 160) * ratio, QImage::Format_ARGB32_Premultiplied);
            ours.setDevicePixelRatio(ratio);
            ours.fill(Qt::transparent);
            QImage atlas = ours;
            {
                QPainter p(&ours);
                painter.paint(p, QSizeF(300, 160));
            }
            {
                QPainter p(&atlas);
                cloud.pose(t);
                p.translate(cloud.paintRect.topLeft());
                drawAsAtlas(p, cloud);
            }
            if (t == 0 && ratio != 1.5) {
                EXPECT_EQ(ours, atlas) << "at rest, ratio " << ratio;
                QImage snapshot = ours.copy(QRect(QPoint(30, 60) * ratio, cloud.image.size()));
                snapshot.setDevicePixelRatio(cloud.image.devicePixelRatio());
                EXPECT_EQ(snapshot, cloud.image) << ratio;
                continue;
            }
            const Difference difference = differenceOf(ours, atlas);
            EXPECT_LT(difference.mean, 0.6) << "ratio " << ratio << ", t " << t;
            EXPECT_LT(difference.strong, 0.01) << "ratio " << ratio << ", t " << t;
        }
    }

    // Clipped, only the clip changes, and as it would unclipped.
    DustController controller;
    DustPainter painter(&controller, [] { return 0.3; });
    controller.scatter(stripes({200, 40}), QRectF(30, 60, 200, 40), QRectF(0, 0, 200, 40), 1);
    controller.clouds()[0]->paintRect = QRectF(30, 60, 200, 40);
    controller.clouds()[0]->start = 0;
    const QImage empty = canvasFor({300, 160});
    QImage whole = empty, clipped = empty;
    {
        QPainter p(&whole);
        painter.paint(p, whole.size());
    }
    const QRect clip(100, 40, 60, 50);
    {
        QPainter p(&clipped);
        p.setClipRect(clip);
        painter.paint(p, clipped.size());
    }
    ASSERT_NE(whole.copy(clip), empty.copy(clip)) << "dust flies through the clip";
    EXPECT_EQ(clipped.copy(clip), whole.copy(clip));
    QImage outside = clipped;
    {
        QPainter p(&outside);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(clip, Qt::transparent);
    }
    EXPECT_EQ(outside, empty);
}

TEST(DustPictures, OneCloudAtAFewMoments)
{
    const QString folder = QStringLiteral(QUILLMAR_DUST_SHOTS_DIR);
    QDir().mkpath(folder);
    DustController controller;
    double now = 0;
    DustPainter painter(&controller, [&] { return now; });
    // A bubble-like snapshot at ratio 2.
    QImage row(QSize(320, 64) * 2, QImage::Format_ARGB32_Premultiplied);
    row.setDevicePixelRatio(2);
    row.fill(Qt::transparent);
    {
        QPainter p(&row);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3B, 0x82, 0xF6));
        p.drawRoundedRect(QRectF(100, 6, 210, 52), 16, 16);
        p.setPen(Qt::white);
        p.drawText(QRectF(114, 6, 190, 52), Qt::AlignVCenter, QStringLiteral("This message crumbles"));
    }
    controller.scatter(row, QRectF(0, 120, 320, 64), QRectF(100, 6, 210, 52), 2);
    controller.clouds()[0]->paintRect = QRectF(0, 120, 320, 64);
    controller.clouds()[0]->start = 0;
    for (double t : {0.0, 0.15, 0.35, 0.6, 0.9}) {
        now = t;
        QImage canvas(QSize(320, 200) * 2, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(2);
        canvas.fill(QColor(0xEE, 0xF1, 0xF5));
        {
            QPainter p(&canvas);
            painter.paint(p, QSizeF(320, 200));
        }
        EXPECT_TRUE(canvas.save(folder + QStringLiteral("/cloud-%1ms.png").arg(int(t * 1000), 4, 10, QLatin1Char('0'))));
    }
}
