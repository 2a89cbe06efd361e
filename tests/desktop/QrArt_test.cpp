// The drawn QR code: what is asked of the encoder (read back with ZXing), the hole, which
// modules are drawn, the joined shapes and fillets, the eyes and the view's logo.
#include "desktop/QrArt.h"

#include "QrRead.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace quillmar::desktop;

namespace {

QString linkWithToken(int length)
{
    return QStringLiteral("quillmar://login?token=") + QString(length, QLatin1Char('a'));
}

// The matrix painted as plain squares with a quiet zone: what any scanner reads.
QImage plainPicture(const QrMatrix &matrix, int module = 4)
{
    const int quiet = 4 * module;
    QImage image(matrix.n * module + 2 * quiet, matrix.n * module + 2 * quiet, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.n; ++y)
        for (int x = 0; x < matrix.n; ++x)
            if (matrix.isDark(x, y))
                painter.fillRect(quiet + x * module, quiet + y * module, module, module, Qt::black);
    return image;
}

} // namespace

TEST(QrArt, EncodesTheTextInByteModeAtLevelHWithTheSmallestVersion)
{
    struct Row {
        QString text;
        int side; // 4 × version + 17
    };
    // Byte capacities at level H: version 5 holds 44 bytes, 6 holds 58, 8 holds 84, 9 holds 98.
    const QList<Row> rows{
        {linkWithToken(16), 37},                                    // 39 bytes
        {linkWithToken(21), 37},                                    // 44 bytes: version 5 exactly
        {linkWithToken(22), 41},                                    // 45 bytes
        {linkWithToken(64), 53},                                    // 87 bytes
        {QStringLiteral("quillmar://login?token=ÄÖÜ-_09azAZ"), 37}, // UTF-8 bytes, unchanged
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const std::optional<QrMatrix> matrix = QrMatrix::encode(row.text);
        ASSERT_TRUE(matrix);
        EXPECT_EQ(matrix->n, row.side);
        const quillmar::test::QrReading reading = quillmar::test::readQr(plainPicture(*matrix));
        ASSERT_TRUE(reading.found);
        EXPECT_EQ(reading.bytes, row.text.toUtf8());
        EXPECT_EQ(reading.ecLevel, "H");
    }
    EXPECT_FALSE(QrMatrix::encode(QString(4000, QLatin1Char('x')))) << "more than any version holds";
}

TEST(QrArt, TheHoleIsAbout22PercentOfTheSideAndAlwaysOdd)
{
    const QList<std::pair<int, int>> rows{{21, 5}, {25, 7}, {29, 7}, {37, 9}, {41, 9}, {53, 13}};
    for (const auto &[n, hole] : rows)
        EXPECT_EQ(qrart::holeSide(n), hole) << "n = " << n;
}

TEST(QrArt, NoDataModuleIsDrawnInsideAnEyeOrTheHole)
{
    const int n = 25;
    const int hole = qrart::holeSide(n); // 7: columns and rows 9 to 15
    std::vector<std::pair<int, int>> all;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            all.emplace_back(x, y);
    const QrMatrix dark = QrMatrix::withDark(n, all);
    const double m = 10;
    const QPainterPath path = qrart::joinedModules(dark, hole, m);
    const auto drawnAt = [&](int x, int y) { return path.contains(QPointF((x + 0.5) * m, (y + 0.5) * m)); };

    struct Row {
        const char *what;
        int x, y;
        bool drawn;
    };
    const QList<Row> rows{
        {"top-left eye", 0, 0, false},       {"top-left eye's last module", 6, 6, false},
        {"top-right eye", n - 7, 0, false},  {"top-right eye's corner", n - 1, 6, false},
        {"bottom-left eye", 0, n - 7, false}, {"bottom-left eye's corner", 6, n - 1, false},
        {"hole's first module", 9, 9, false}, {"hole's centre", 12, 12, false},
        {"hole's last module", 15, 15, false},
        {"separator beside an eye", 7, 0, true}, {"separator below an eye", 0, 7, true},
        {"just before the hole", 8, 12, true}, {"just after the hole", 16, 12, true},
        {"bottom-right corner (no eye)", n - 1, n - 1, true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(qrart::on(dark, hole, row.x, row.y), row.drawn) << row.what;
        EXPECT_EQ(drawnAt(row.x, row.y), row.drawn) << row.what;
    }
    EXPECT_FALSE(qrart::on(dark, hole, -1, 10));
    EXPECT_FALSE(qrart::on(dark, hole, n, 10));
}

TEST(QrArt, JoinedModulesRoundTheirFreeCornersAndFilletInsideCorners)
{
    const double m = 20;
    const double r = 0.5 * m;
    const int n = 25;
    const int hole = qrart::holeSide(n);
    const auto near = [&](int x, int y, double dx, double dy) { return QPointF(x * m + dx, y * m + dy); };

    // An isolated module is a circle of one module's diameter.
    {
        const QPainterPath path = qrart::joinedModules(QrMatrix::withDark(n, {{8, 20}}), hole, m);
        EXPECT_TRUE(path.contains(near(8, 20, r, r)));
        for (const QPointF corner : {near(8, 20, 1, 1), near(8, 20, m - 1, 1), near(8, 20, m - 1, m - 1),
                                     near(8, 20, 1, m - 1)})
            EXPECT_FALSE(path.contains(corner)) << corner.x() << "," << corner.y();
        for (const QPointF edge : {near(8, 20, r, 0.5), near(8, 20, m - 0.5, r), near(8, 20, r, m - 0.5),
                                   near(8, 20, 0.5, r)})
            EXPECT_TRUE(path.contains(edge)) << edge.x() << "," << edge.y();
        EXPECT_NEAR(path.boundingRect().width(), m, 0.01);
    }
    // A run of three is one bar: square where the modules meet, rounded at both ends.
    {
        const QPainterPath path = qrart::joinedModules(QrMatrix::withDark(n, {{8, 20}, {9, 20}, {10, 20}}), hole, m);
        EXPECT_TRUE(path.contains(near(9, 20, 0.5, 0.5))) << "the middle module keeps its corners";
        EXPECT_TRUE(path.contains(near(9, 20, m - 0.5, m - 0.5)));
        EXPECT_TRUE(path.contains(near(8, 20, m - 0.5, 0.5))) << "where the first meets the second";
        EXPECT_FALSE(path.contains(near(8, 20, 1, 1))) << "the bar's left end is rounded";
        EXPECT_FALSE(path.contains(near(10, 20, m - 1, m - 1))) << "the bar's right end is rounded";
    }
    // A light module with dark modules to its right, below and below-right: a fillet only at its
    // bottom-right corner.
    {
        const QPainterPath path = qrart::joinedModules(QrMatrix::withDark(n, {{9, 20}, {8, 21}, {9, 21}}), hole, m);
        const double f = 0.55 * r;
        EXPECT_TRUE(path.contains(near(8, 20, m - 0.5, m - 0.5))) << "inside the fillet";
        EXPECT_FALSE(path.contains(near(8, 20, m - f + 0.5, m - f + 0.5))) << "the fillet is hollowed by its disc";
        for (const QPointF corner : {near(8, 20, 0.5, 0.5), near(8, 20, m - 0.5, 0.5), near(8, 20, 0.5, m - 0.5)})
            EXPECT_FALSE(path.contains(corner)) << corner.x() << "," << corner.y();
        EXPECT_TRUE(path.contains(near(9, 21, 0.5, 0.5))) << "the diagonal module is square where it meets the others";
    }
    // Two dark neighbours without the diagonal one give no fillet.
    {
        const QPainterPath path = qrart::joinedModules(QrMatrix::withDark(n, {{9, 20}, {8, 21}}), hole, m);
        EXPECT_FALSE(path.contains(near(8, 20, m - 0.5, m - 0.5)));
    }
}

TEST(QrArt, EachPixelIsCoveredAsMuchAsTheShapeCoversIt)
{
    // The painter works out each pixel's coverage from the modules' pieces. The reference counts
    // the samples of a fine grid in each pixel that the whole shape holds (filled without
    // antialiasing, so with no rasteriser rounding): they agree to within the grid's step at every
    // module size and pixel density, with no seam, gap, notch or doubled edge where modules,
    // fillets or eyes meet.
    const auto matrix = QrMatrix::encode(linkWithToken(43));
    ASSERT_TRUE(matrix);
    const int hole = qrart::holeSide(matrix->n);
    constexpr int kGrid = 8; // samples a pixel, each way
    for (const int side : {200, 232, 281})
        for (const double ratio : {1.0, 1.25, 2.0}) {
            QImage painted(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(ratio);
            painted.fill(Qt::transparent);
            {
                QPainter painter(&painted);
                qrart::paint(painter, *matrix, QrLook::joined, hole, side, QColor(0x17, 0x21, 0x2B));
            }
            QImage samples(painted.size() * kGrid, QImage::Format_Grayscale8);
            samples.fill(0);
            {
                QPainter painter(&samples);
                painter.scale(ratio * kGrid, ratio * kGrid);
                const double m = double(side) / matrix->n;
                painter.fillPath(qrart::joinedModules(*matrix, hole, m), Qt::white);
                for (const QPointF corner : {QPointF(0, 0), QPointF(matrix->n - 7, 0), QPointF(0, matrix->n - 7)}) {
                    painter.fillPath(qrart::eyeRing(corner * m, m), Qt::white);
                    painter.fillPath(qrart::eyeCentre(corner * m, m), Qt::white);
                }
            }
            // The eyes are filled by the rasteriser, whose curves are its own to round: the
            // comparison covers the data modules, which reach no pixel of an eye's square.
            const double eye = 7.0 * side / matrix->n * ratio;
            const int far = painted.width() - int(std::ceil(eye));
            const auto inEyeSquare = [&](int x, int y) {
                const bool left = x <= eye, top = y <= eye;
                return (left && top) || (x >= far && top) || (left && y >= far);
            };
            int worst = 0;
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x) {
                    if (inEyeSquare(x, y))
                        continue;
                    int held = 0;
                    for (int j = 0; j < kGrid; ++j) {
                        const uchar *row = samples.constScanLine(y * kGrid + j) + x * kGrid;
                        for (int i = 0; i < kGrid; ++i)
                            held += row[i] > 127;
                    }
                    const int expected = (held * 255 + kGrid * kGrid / 2) / (kGrid * kGrid);
                    worst = std::max(worst, std::abs(qAlpha(painted.pixel(x, y)) - expected));
                }
            // Half a row of samples off, at most: 255 / (2 × 8), rounded up.
            EXPECT_LE(worst, 16) << "side " << side << " at " << ratio;
        }
}

TEST(QrArt, EyesAreRoundedRingsWithRoundedCentres)
{
    const double m = 10;
    const QPainterPath ring = qrart::eyeRing(QPointF(0, 0), m);
    const QPainterPath centre = qrart::eyeCentre(QPointF(0, 0), m);
    struct Row {
        const char *what;
        QPointF at;
        bool inRing, inCentre;
    };
    const QList<Row> rows{
        {"ring's top edge", {35, 5}, true, false},       {"ring's left edge", {5, 35}, true, false},
        {"the light gap", {15, 35}, false, false},       {"the centre", {35, 35}, false, true},
        {"centre's edge", {21, 35}, false, true},         {"outer corner, rounded away", {1, 1}, false, false},
        {"centre's corner, rounded away", {20.5, 20.5}, false, false}, {"beside the eye", {75, 35}, false, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(ring.contains(row.at), row.inRing) << row.what;
        EXPECT_EQ(centre.contains(row.at), row.inCentre) << row.what;
    }
    EXPECT_EQ(ring.boundingRect(), QRectF(0, 0, 70, 70));
}

TEST(QrArt, TheViewDrawsTheCodeAndCentresTheLogoInTheHole)
{
    const QString link = linkWithToken(43);
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    QrArt art(link, QrLook::joined, 232, QColor(0x17, 0x21, 0x2B), logo);
    ASSERT_TRUE(art.matrix());
    const int n = art.matrix()->n;
    EXPECT_EQ(art.size(), QSize(232, 232));
    EXPECT_EQ(art.accessibleName(), "QR code to scan with the Quillmar phone app");
    EXPECT_EQ(art.holeSide(), qrart::holeSide(n));
    const double logoSide = 232.0 / n * (art.holeSide() - 1.2);
    EXPECT_NEAR(art.logoRect().width(), logoSide, 1e-9);
    EXPECT_NEAR(art.logoRect().center().x(), 116, 1e-9);
    EXPECT_NEAR(art.logoRect().center().y(), 116, 1e-9);

    QImage picture(232, 232, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    art.render(&picture);
    EXPECT_EQ(picture.pixelColor(116, 116), QColor(Qt::red)) << "the logo sits in the middle";
    EXPECT_EQ(picture.pixelColor(int(3.5 * 232 / n), int(3.5 * 232 / n)), QColor(0x17, 0x21, 0x2B)) << "an eye's centre";

    art.setText(linkWithToken(64));
    EXPECT_EQ(art.matrix()->n, 53) << "a new text is encoded again";
}
