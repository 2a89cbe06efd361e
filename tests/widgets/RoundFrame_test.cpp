// The round picture made in one pass from a frame: every frame format gives the same picture
// (read in place or scaled by Qt first), mirrored on request, and what lies beneath is composed
// in exactly as drawing the picture over it would.
#include "widgets/RoundFrame.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillmar;
using namespace quillmar::widgets;

namespace {

// Red on the left, blue on the right, a green band at the top; 160x100, so a cover fit into a
// square crops the sides.
QImage halves()
{
    QImage frame(160, 100, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    QPainter painter(&frame);
    painter.fillRect(0, 0, 80, 100, Qt::red);
    painter.fillRect(0, 0, 160, 30, Qt::green);
    return frame;
}

bool near(QRgb a, QRgb b, int slack)
{
    return std::abs(qRed(a) - qRed(b)) <= slack && std::abs(qGreen(a) - qGreen(b)) <= slack &&
           std::abs(qBlue(a) - qBlue(b)) <= slack && std::abs(qAlpha(a) - qAlpha(b)) <= slack;
}

TEST(RoundFrame, EveryFrameFormatGivesTheSameRoundPictureMirroredOnRequest)
{
    // An RGB32 frame whose unused byte is empty, as a decoder may hand it over: still opaque.
    QImage emptyByte = halves();
    for (int y = 0; y < emptyByte.height(); ++y) {
        auto *line = reinterpret_cast<uint *>(emptyByte.scanLine(y));
        for (int x = 0; x < emptyByte.width(); ++x)
            line[x] &= 0x00ffffffu;
    }
    const struct {
        const char *name;
        QImage frame;
    } cases[] = {
        {"RGB32", halves()},
        {"RGB32, unused byte empty", emptyByte},
        {"ARGB32 premultiplied", halves().convertToFormat(QImage::Format_ARGB32_Premultiplied)},
        {"RGBA8888 premultiplied", halves().convertToFormat(QImage::Format_RGBA8888_Premultiplied)},
        {"RGBX8888", halves().convertToFormat(QImage::Format_RGBX8888)},
        {"RGB888 (scaled by Qt)", halves().convertToFormat(QImage::Format_RGB888)},
        {"ARGB32 (scaled by Qt)", halves().convertToFormat(QImage::Format_ARGB32)},
    };
    for (const auto &c : cases) {
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (mirrored ? ", mirrored" : ""));
            RoundFrame round;
            const QImage &picture = round.picture(c.frame, {QSizeF(100, 100), 1, 50, true, mirrored});
            ASSERT_EQ(picture.size(), QSize(100, 100));
            const QColor left = mirrored ? Qt::blue : Qt::red;
            const QColor right = mirrored ? Qt::red : Qt::blue;
            EXPECT_EQ(picture.pixelColor(20, 60), left);
            EXPECT_EQ(picture.pixelColor(80, 60), right);
            EXPECT_EQ(picture.pixelColor(50, 10), QColor(Qt::green)) << "the top stays on top";
            EXPECT_EQ(qAlpha(picture.pixel(50, 50)), 255);
            for (const QPoint corner : {QPoint(1, 1), QPoint(98, 1), QPoint(1, 98), QPoint(98, 98)})
                EXPECT_EQ(qAlpha(picture.pixel(corner)), 0) << corner.x() << "," << corner.y();
            const int rim = qAlpha(picture.pixel(14, 14)); // where the circle crosses at 45 degrees
            EXPECT_GT(rim, 0);
            EXPECT_LT(rim, 255);
        }
    }
}

TEST(RoundFrame, WhatLiesBeneathShowsAsIfThePictureWereDrawnOverIt)
{
    // Beneath: a shade that fades from clear to half black across the view, and another.
    auto beneath = [](int alpha) {
        QImage under(60, 60, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                under.setPixelColor(x, y, QColor(20, 40, 200, alpha * x / 59));
        return under;
    };
    QImage translucent(80, 60, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(QColor(250, 120, 0, 128));
    const struct {
        const char *name;
        QImage frame;
        double radius;
        bool cover;
    } cases[] = {
        {"an opaque frame in a circle", halves(), 30, true},
        {"a translucent frame in a circle", translucent, 30, true},
        {"a contained frame, its letterbox showing what lies beneath", halves(), 8, false},
        {"a contained frame of another format", halves().convertToFormat(QImage::Format_RGB888), 8, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RoundFrame round;
        const RoundFrame::Look look{QSizeF(60, 60), 1, c.radius, c.cover, false};
        const QImage alone = round.picture(c.frame, look).copy();
        // A new beneath with the same frame is composed again, not the kept picture.
        for (const int alpha : {128, 255}) {
            const QImage under = beneath(alpha);
            QImage expected = under.copy();
            QPainter(&expected).drawImage(0, 0, alone);
            const QImage &composed = round.picture(c.frame, look, &under);
            int off = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x)
                    off += near(composed.pixel(x, y), expected.pixel(x, y), 2) ? 0 : 1;
            EXPECT_EQ(off, 0) << "pixels unlike the picture drawn over what lies beneath, alpha " << alpha;
        }
    }
}

} // namespace
