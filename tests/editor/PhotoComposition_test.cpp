// The photo composition and the overlay encoding: the JPEG reduction from the stored header size
// (before the orientation), the orientation itself, the blend on exact pixels, a transparent PNG
// overlay, and the failures: a non-image, a missing file, a header over the decoding limit.
#include "media/PhotoComposition.h"

#include "EditorFixtures.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QByteArray transparentOverlay(int width, int height)
{
    return QByteArray(qsizetype(width) * height * 4, '\0');
}

TEST(PhotoComposition, TheReductionComesFromTheStoredSize)
{
    struct Case {
        QSize stored, target;
        int reduction;
    };
    const Case cases[] = {
        {{4000, 3000}, {1600, 1200}, 2},
        {{4000, 3000}, {1200, 1600}, 1}, // a sideways photo: 3000 ÷ 2 is below 1600
        {{6400, 4800}, {1600, 1200}, 4},
        {{8000, 6000}, {1000, 750}, 8},
        {{16000, 12000}, {1000, 750}, 8}, // at most 8
        {{3199, 2400}, {1600, 1200}, 1},  // integer division: 1599 is below 1600
        {{1600, 1200}, {1600, 1200}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jpegReduction(c.stored, c.target), c.reduction) << c.stored.width() << "x" << c.stored.height();
}

TEST(PhotoComposition, AJpegDecodesReducedAndTurnedUpright)
{
    // 4000 × 3000 for a 1600 × 1200 overlay: half size.
    const QByteArray large = test::jpegOf(test::quadrants(4000, 3000), 80);
    EXPECT_EQ(decodePhotoFor(large, QSize(1600, 1200)).size(), QSize(2000, 1500));

    // Stored 400 × 300 and tagged to show turned clockwise (upright 300 × 400), for 120 × 160: the
    // stored height 300 ÷ 2 is below 160, so it decodes at full size and then turns.
    const QByteArray tagged = test::withOrientation(test::jpegOf(test::quadrants(400, 300)), 6);
    const QImage upright = decodePhotoFor(tagged, QSize(120, 160));
    ASSERT_EQ(upright.size(), QSize(300, 400));
    // Turned clockwise: the stored bottom left quadrant is now top left.
    EXPECT_LE(distance(upright.pixel(20, 20), test::kBottomLeft), 12);
    EXPECT_LE(distance(upright.pixel(280, 20), test::kTopLeft), 12);
    EXPECT_LE(distance(upright.pixel(280, 380), test::kTopRight), 12);
    EXPECT_LE(distance(upright.pixel(20, 380), test::kBottomRight), 12);
}

TEST(PhotoComposition, TheOverlayBlendsPixelByPixel)
{
    QImage photo(3, 1, QImage::Format_RGB888);
    photo.fill(QColor(10, 20, 30));
    const uchar overlay[] = {200, 100, 50, 0, 200, 100, 50, 255, 200, 100, 50, 128};
    composeOver(photo, QByteArray(reinterpret_cast<const char *>(overlay), sizeof overlay));
    EXPECT_EQ(photo.pixel(0, 0), qRgb(10, 20, 30)) << "alpha 0 keeps the photo";
    EXPECT_EQ(photo.pixel(1, 0), qRgb(200, 100, 50)) << "alpha 255 takes the overlay";
    // (overlay × 128 + photo × 127 + 127) ÷ 255 per channel.
    EXPECT_EQ(photo.pixel(2, 0), qRgb((200 * 128 + 10 * 127 + 127) / 255, (100 * 128 + 20 * 127 + 127) / 255,
                                      (50 * 128 + 30 * 127 + 127) / 255));
}

TEST(PhotoComposition, LayOverPhotoGivesAJpegOfTheOverlaysSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(test::writeFile(path, test::encoded(test::quadrants(80, 60))));
    QByteArray overlay = transparentOverlay(40, 30);
    for (int i = 0; i < 40 * 30; ++i) { // opaque white over the bottom eight rows
        if (i / 40 >= 22) {
            overlay[i * 4] = overlay[i * 4 + 1] = overlay[i * 4 + 2] = char(255);
            overlay[i * 4 + 3] = char(255);
        }
    }
    const QByteArray jpeg = test::run(layOverPhoto(path, overlay, 40, 30));
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    const QImage image = QImage::fromData(jpeg);
    ASSERT_EQ(image.size(), QSize(40, 30));
    EXPECT_LE(distance(image.pixel(5, 5), test::kTopLeft), 16);
    EXPECT_LE(distance(image.pixel(35, 17), test::kBottomRight), 16);
    EXPECT_LE(distance(image.pixel(20, 27), qRgb(255, 255, 255)), 16);
}

TEST(PhotoComposition, WhatCannotBeReadFailsAndTheLimitAdmitsACameraPhoto)
{
    QTemporaryDir dir;
    struct Case {
        const char *what;
        QByteArray bytes;
        bool opens;
    };
    const Case cases[] = {
        {"words", QByteArray("no picture in here"), false},
        {"a header of 20000 × 20000", test::jpegClaiming(20000, 20000), false},
        {"a 48-megapixel photo", test::jpegOf(test::quadrants(8000, 6000), 60), true},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.what));
        ASSERT_TRUE(test::writeFile(path, c.bytes));
        if (c.opens) {
            EXPECT_EQ(test::run(layOverPhoto(path, transparentOverlay(1600, 1200), 1600, 1200)).left(2), "\xFF\xD8");
            continue;
        }
        try {
            test::run(layOverPhoto(path, transparentOverlay(16, 16), 16, 16));
            ADD_FAILURE() << c.what << " was decoded";
        } catch (const PhotoUnreadable &error) {
            EXPECT_STREQ(error.what(), "The photo couldn't be read");
        }
    }
    // A file that is not there fails with the file's error, not as an unreadable photo.
    EXPECT_THROW(
        {
            try {
                test::run(layOverPhoto(dir.filePath(QStringLiteral("missing")), transparentOverlay(4, 4), 4, 4));
            } catch (const PhotoUnreadable &) {
                ADD_FAILURE() << "a missing file is a file error";
                throw std::runtime_error("wrong kind");
            }
        },
        std::runtime_error);
    // The general decoder keeps the same limit.
    EXPECT_TRUE(decodePicture(test::jpegClaiming(20000, 20000)).isNull());
}

TEST(OverlayPng, TheOverlayKeepsItsTransparency)
{
    const uchar pixels[] = {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255};
    const QByteArray png = test::run(overlayPng(QByteArray(reinterpret_cast<const char *>(pixels), sizeof pixels), 3, 1));
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(png).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(image.size(), QSize(3, 1));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 255, 0, 128));
    EXPECT_EQ(image.pixelColor(2, 0), QColor(0, 0, 255, 255));
}

} // namespace
