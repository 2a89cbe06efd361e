// The crop page on a real navigator under the notice host: Done writes the turned and mirrored
// crop as a PNG outbox file and hands back its path; no change hands back nothing; a failed write
// keeps the page with its notice; unreadable files and pictures over the decoding limit show the
// page's failure text, while a 48-megapixel photo opens.
#include "screens/media/CropScreen.h"

#include "media/MediaTools.h"
#include "ui/Navigator.h"
#include "widgets/Motion.h"
#include "widgets/TopNotice.h"

#include "EditorFixtures.h"
#include "support/FakeHaptics.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

class CropPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.resize(420, 760);
        navigator = new ui::Navigator;
        host = new widgets::TopNoticeMessenger(navigator, &window);
        host->resize(window.size());
        navigator->push(new QWidget);
        window.show();
    }

    // Opens the page on the picture in `bytes` and waits for its load.
    CropScreen *open(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("photo-%1").arg(++files));
        EXPECT_TRUE(test::writeFile(path, bytes));
        auto *page = new CropScreen(path);
        ui::PageOptions options;
        options.fullscreenDialog = true;
        result = navigator->push(page, options);
        bool loaded = false;
        QObject::connect(page, &CropScreen::loaded, [&loaded] { loaded = true; });
        EXPECT_TRUE(test::waitUntil([&] { return loaded; }, 30s));
        test::waitUntil([&] { return !navigator->topRoute()->isAnimating(); }, 2s);
        return page;
    }

    static void click(QWidget *page, const char *name)
    {
        auto *target = page->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    }

    QTemporaryDir dir;
    int files = 0;
    QWidget window;
    ui::Navigator *navigator = nullptr;
    widgets::TopNoticeMessenger *host = nullptr;
    ui::RouteResult result;
};

TEST_F(CropPage, DoneWritesTheTurnedAndMirroredCropAsAnOutboxPng)
{
    test::HapticsScope haptics;
    const QImage fixture = test::quadrants(60, 40);
    CropScreen *page = open(test::encoded(fixture));
    ASSERT_FALSE(page->image().isNull());
    // The frame painter repaints only for a change of the frame: "Free" on a free frame is none.
    QTest::qWait(50);
    const int paints = page->stage()->paints();
    page->setShape(std::nullopt);
    QTest::qWait(50);
    EXPECT_EQ(page->stage()->paints(), paints);
    auto *reset = page->findChild<QWidget *>(QStringLiteral("crop-reset"));
    EXPECT_TRUE(reset->testAttribute(Qt::WA_TransparentForMouseEvents)) << "Reset waits for a change";

    click(page, "crop-turn");
    click(page, "crop-flip");
    EXPECT_EQ(page->edit().turns, 3);
    EXPECT_TRUE(page->edit().mirrored);
    EXPECT_EQ(haptics.fake->clicks, 3) << "Free, Turn and Flip each tick";
    EXPECT_FALSE(reset->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A drag from the stage's left edge inwards by a fifth of the stage's width.
    CropStage *stage = page->stage();
    const QSizeF shown = CropStage::fitted(QSizeF(40, 60), QSizeF(stage->size()));
    const QPoint origin(int((stage->width() - shown.width()) / 2), int((stage->height() - shown.height()) / 2));
    const QPoint start = origin + QPoint(2, int(shown.height() / 2));
    QTest::mousePress(stage, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(int(shown.width() / 5), 0)),
                     stage->mapToGlobal(QPointF(start + QPoint(int(shown.width() / 5), 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(stage, &move);
    QTest::mouseRelease(stage, Qt::LeftButton, {}, start + QPoint(int(shown.width() / 5), 0));
    EXPECT_NEAR(page->edit().crop.left, int(shown.width() / 5) / shown.width(), 1e-9);
    page->reset(); // the whole frame again, for the pixel check below
    click(page, "crop-turn");
    click(page, "crop-flip");

    click(page, "crop-done");
    ASSERT_TRUE(test::waitUntil([&] { return result.isDone(); }, 20s));
    ASSERT_TRUE(result.value().has_value());
    const QString path = result.value()->toString();
    EXPECT_TRUE(path.startsWith(outboxDir() + QLatin1Char('/')));
    EXPECT_TRUE(path.endsWith(QLatin1String(".png")));
    const QImage written = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const QImage expected = test::turned(fixture, 1).mirrored(true, false);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_EQ(written, expected);
    QFile::remove(path);
}

TEST_F(CropPage, DoneWithoutAChangeAndCancelHandBackNothing)
{
    CropScreen *page = open(test::encoded(test::quadrants(50, 50)));
    page->setShape(1.0); // square on a square photo
    click(page, "crop-done");
    ASSERT_TRUE(test::waitUntil([&] { return result.isDone(); }, 5s));
    EXPECT_FALSE(result.value().has_value());

    CropScreen *again = open(test::encoded(test::quadrants(50, 50)));
    again->turn();
    click(again, "crop-cancel");
    ASSERT_TRUE(test::waitUntil([&] { return result.isDone(); }, 5s));
    EXPECT_FALSE(result.value().has_value());
}

TEST_F(CropPage, AFailedWriteKeepsThePageWithItsNotice)
{
    CropScreen *page = open(test::encoded(test::quadrants()));
    // A file where the outbox folder should be: nothing can be written inside it.
    QDir(outboxDir()).removeRecursively();
    ASSERT_TRUE(test::writeFile(outboxDir(), "not a folder"));
    page->turn();
    page->done();
    ASSERT_TRUE(test::waitUntil([&] { return !page->isSaving(); }, 20s));
    QFile::remove(outboxDir());
    EXPECT_FALSE(result.isDone());
    EXPECT_EQ(host->currentText(), QStringLiteral("Couldn't crop this picture."));
    EXPECT_EQ(page->edit().turns, 1) << "the user's settings stay";
}

TEST_F(CropPage, WhatCannotBeDecodedShowsTheFailureAndAFortyEightMegapixelPhotoOpens)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        bool opens;
    };
    const Case cases[] = {
        {"not a picture", QByteArray("plain words, no picture"), false},
        {"a header of 20000 × 20000", test::jpegClaiming(20000, 20000), false},
        {"a 48-megapixel photo", test::jpegOf(test::quadrants(8000, 6000), 70), true},
    };
    for (const Case &c : cases) {
        CropScreen *page = open(c.bytes);
        EXPECT_EQ(page->hasFailed(), !c.opens) << c.what;
        auto *failure = page->findChild<QWidget *>(QStringLiteral("crop-failed"));
        EXPECT_EQ(failure->isVisible(), !c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(page->image().size(), QSize(8000, 6000));
        } else {
            page->done();
            page->turn();
            EXPECT_FALSE(page->isSaving()) << c.what;
            EXPECT_FALSE(page->edit().changed()) << c.what;
        }
        page->cancel();
        test::waitUntil([&] { return result.isDone(); }, 5s);
    }
}

TEST_F(CropPage, ThePhotoOpensTurnedUprightByItsOrientationTag)
{
    // Stored 80 × 40, tagged to show turned clockwise: the page works on the upright 40 × 80.
    CropScreen *page = open(test::withOrientation(test::jpegOf(test::quadrants(80, 40)), 6));
    ASSERT_EQ(page->image().size(), QSize(40, 80));
    const QColor topLeft = page->image().pixelColor(5, 5);
    EXPECT_GT(topLeft.blue(), 200) << "the stored bottom left quadrant is now top left";
    EXPECT_LT(topLeft.red(), 60);
}

TEST_F(CropPage, APictureOfThePage)
{
    CropScreen *page = open(test::encoded(test::quadrants(600, 400)));
    page->setShape(0.8);
    page->turn();
    QTest::qWait(200);
    const QString shots = QStringLiteral(QUILLMAR_EDITOR_SHOTS);
    QDir().mkpath(shots);
    const QImage shot = page->grab().toImage();
    EXPECT_TRUE(shot.save(QDir(shots).filePath(QStringLiteral("crop-page.png"))));

    // Around the stage's middle, inside the frame, the photo shows each of its four quadrants
    // undimmed, one in each corner around the middle, whichever way it was turned.
    const QRect stage(page->stage()->mapTo(page, QPoint(0, 0)), page->stage()->size());
    const QPoint middle = stage.center();
    const int dx = stage.width() / 10, dy = stage.height() / 10;
    const QRgb colours[] = {test::kTopLeft, test::kTopRight, test::kBottomLeft, test::kBottomRight};
    QSet<QRgb> seen;
    for (const QPoint at : {middle + QPoint(-dx, -dy), middle + QPoint(dx, -dy), middle + QPoint(-dx, dy),
                            middle + QPoint(dx, dy)}) {
        const QColor shown = shot.pixelColor(at);
        const QRgb *match = std::find_if(std::begin(colours), std::end(colours), [&](QRgb c) {
            const QColor want = QColor::fromRgb(c);
            return std::abs(want.red() - shown.red()) < 40 && std::abs(want.green() - shown.green()) < 40
                && std::abs(want.blue() - shown.blue()) < 40;
        });
        EXPECT_NE(match, std::end(colours)) << "at " << at.x() << "," << at.y() << ": " << shown.name().toStdString();
        if (match != std::end(colours))
            seen.insert(*match);
    }
    EXPECT_EQ(seen.size(), 4) << "four different quadrants";
}

} // namespace
