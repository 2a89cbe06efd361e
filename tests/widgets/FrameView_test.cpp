// A video's frames from another thread to the painted view: newest only, no backlog.
#include "platform/FrameSink.h"
#include "platform/GstFrames.h"
#include "widgets/FrameView.h"

#include "support/RunTask.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

QImage numbered(int n)
{
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(QColor(n % 256, 0, 0));
    frame.setText("n", QString::number(n));
    return frame;
}

} // namespace

TEST(FrameView, AUiThreadHeldUpPaintsTheNewestFrameNextWithoutABacklog)
{
    FrameSink sink;
    widgets::FrameView view;
    view.resize(320, 240);
    view.setSink(&sink);
    view.show();
    test::waitUntil([] { return false; }, 50ms);

    // Frames keep coming from a decoding thread while the UI thread is blocked for a second.
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread producer([&] {
        while (!stop) {
            sink.push(numbered(++sent));
            std::this_thread::sleep_for(5ms);
        }
    });
    const qint64 wakeUpsBefore = sink.wakeUps();
    QThread::msleep(1000);
    stop = true;
    producer.join();
    const int last = sent;
    ASSERT_GT(last, 50);
    EXPECT_EQ(sink.queued(), 1); // one wake-up waits, however many frames came

    const qint64 paintsBefore = view.paints();
    test::waitUntil([&] { return view.paints() > paintsBefore; }, 1s);
    EXPECT_EQ(sink.wakeUps(), wakeUpsBefore + 1);
    EXPECT_EQ(view.currentFrame().text("n").toInt(), last);
    EXPECT_EQ(sink.queued(), 0);
    test::waitUntil([] { return false; }, 100ms);
    EXPECT_LE(view.paints(), paintsBefore + 2);
}

TEST(FrameView, ACoverFitFrameFillsTheViewMirroredOnRequestAndAClearEmptiesIt)
{
    FrameSink sink;
    widgets::FrameView view;
    view.resize(200, 200);
    view.setSink(&sink);
    // A tall frame, red along its left edge: cover-fitted it fills the width, cropped above and below.
    QImage frame(50, 100, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 10; ++x)
            frame.setPixelColor(x, y, Qt::red);
    sink.push(frame);
    QCoreApplication::processEvents();
    QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 100), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(180, 100), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(100, 2), QColor(Qt::blue));
    sink.setMirrored(true);
    shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 100), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(180, 100), QColor(Qt::red));
    sink.push(QImage());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.currentFrame().isNull());
}

TEST(FrameView, ARoundedContainedFrameLeavesItsLetterboxEmpty)
{
    // A wide frame in a square view, whole and rounded: bands above and below, no second copy.
    for (const bool premasked : {false, true}) {
        widgets::FrameView view;
        view.resize(200, 200);
        view.setCover(false);
        view.setCornerRadius(12);
        view.setPremasked(premasked);
        QImage frame(100, 50, QImage::Format_RGB32);
        frame.fill(Qt::blue);
        view.setFrame(frame);
        const QImage shot = view.grab().toImage();
        EXPECT_EQ(shot.pixelColor(100, 100), QColor(Qt::blue)) << premasked;
        EXPECT_NE(shot.pixelColor(100, 20), QColor(Qt::blue)) << premasked << ": the band above";
        EXPECT_NE(shot.pixelColor(100, 180), QColor(Qt::blue)) << premasked << ": the band below";
        // The picture is rounded where it ends, not where the view does.
        EXPECT_EQ(shot.pixelColor(100, 52), QColor(Qt::blue)) << premasked;
        EXPECT_NE(shot.pixelColor(1, 51), QColor(Qt::blue)) << premasked << ": the picture's own corner";
        EXPECT_NE(shot.pixelColor(198, 148), QColor(Qt::blue)) << premasked << ": the picture's own corner";
    }
}

TEST(FrameView, APremaskedRoundViewShowsEachNewFrameInsideItsCircleOnly)
{
    // Red left, blue right, wider than the view (cover crops the sides); each frame is cut to
    // the circle in a buffer kept from frame to frame, so a stale buffer or a missed cut shows.
    widgets::FrameView view;
    view.resize(100, 100);
    view.setCornerRadius(50);
    view.setPremasked(true);
    auto halves = [](QColor left, QColor right) {
        QImage frame(160, 100, QImage::Format_RGB32);
        frame.fill(right);
        QPainter(&frame).fillRect(0, 0, 80, 100, left);
        return frame;
    };
    // The shots are in device pixels: points are given in the view's own and scaled.
    auto at = [](const QImage &shot, QPointF point) {
        return shot.pixelColor((point * shot.devicePixelRatio()).toPoint());
    };
    const QColor outside = at(view.grab().toImage(), {1, 1}); // nothing drawn there
    struct Case {
        const char *name;
        QImage frame;
        bool mirrored;
        QColor left, right;
    } cases[] = {
        {"red and blue", halves(Qt::red, Qt::blue), false, Qt::red, Qt::blue},
        {"the same mirrored", halves(Qt::red, Qt::blue), true, Qt::blue, Qt::red},
        {"a new frame, mirrored", halves(Qt::green, Qt::yellow), true, Qt::yellow, Qt::green},
        {"a new frame, straight", halves(Qt::white, Qt::black), false, Qt::white, Qt::black},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.setMirrored(c.mirrored);
        view.setFrame(c.frame);
        const QImage shot = view.grab().toImage();
        EXPECT_EQ(at(shot, {20, 50}), c.left);
        EXPECT_EQ(at(shot, {80, 50}), c.right);
        EXPECT_EQ(at(shot, {45, 4}), c.left) << "the circle's top, just left of the middle";
        // Outside the circle: what lies beneath, in every corner.
        for (const QPointF corner : {QPointF(1, 1), QPointF(98, 1), QPointF(1, 98), QPointF(98, 98)})
            EXPECT_EQ(at(shot, corner), outside) << corner.x() << "," << corner.y();
    }
    // The edge is smooth: on the circle's rim, at 45 degrees, neither the frame nor the ground.
    view.setFrame(halves(Qt::red, Qt::blue));
    const QImage shot = view.grab().toImage();
    const int r = int(50 * shot.devicePixelRatio());
    const int onRim = int(std::floor(r - r / std::sqrt(2.0))); // the device pixel the rim crosses
    const QColor rim = shot.pixelColor(onRim, onRim);
    EXPECT_NE(rim, outside);
    EXPECT_NE(rim, QColor(Qt::red));
}

TEST(FrameView, DecodedFramesArriveAsImagesAndASizeChangeMidStreamShowsAtOnce)
{
    FrameSink sink;
    VideoTestFeed feed(sink);
    feed.start(320, 240, 30);
    ASSERT_TRUE(test::waitUntil([&] { return sink.frame().size() == QSize(320, 240); }, 5s));
    feed.setSize(160, 90);
    ASSERT_TRUE(test::waitUntil([&] { return sink.frame().size() == QSize(160, 90); }, 5s));
    // The picture is the test pattern, not an empty buffer: the frame has more than one colour.
    const QImage frame = sink.frame();
    QSet<QRgb> colours;
    for (int x = 0; x < frame.width(); x += 4)
        colours.insert(frame.pixel(x, frame.height() / 2));
    EXPECT_GT(colours.size(), 1);
    feed.stop();
    EXPECT_EQ(sink.shortFrames(), 0);
}
