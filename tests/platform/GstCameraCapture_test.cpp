// The camera recorded through our own GStreamer pipeline, over GStreamer's test picture and tone:
// a preview before recording, a real MP4 whose decoded rates and codecs are the asked ones (and
// the check that tells a file that does not fit), no switching while it records, and the errors
// of a pipeline that cannot start.
#include "platform/GstCameraCapture.h"

#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

TEST(GstCameraCapture, RecordsWhatItWasAskedAndTheCheckTellsFilesThatDoNotFit)
{
    struct Case {
        const char *name;
        CaptureSettings settings;
        // (frame rate, sound) asked of the file, and whether it fits them
        std::vector<std::tuple<int, bool, bool>> checks;
    };
    CaptureSettings silent;
    silent.framesPerSecond = 15;
    silent.sound = false;
    const Case cases[] = {
        {"the quick video's settings", CaptureSettings{}, {{30, true, true}, {25, true, false}, {30, false, true}}},
        {"15 a second, no sound", silent, {{15, false, true}, {15, true, false}, {30, false, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GstCameraCapture capture(QStringLiteral("videotestsrc is-live=true"), QStringLiteral("audiotestsrc is-live=true"),
                                 QString(), c.settings);
        try {
            test::run(capture.initialise());
        } catch (const CameraError &error) {
            GTEST_SKIP() << "GStreamer's test sources are needed: " << error.what();
        }
        ASSERT_TRUE(test::waitUntil([&] { return !capture.preview().frame().isNull(); }, 5s)) << "a preview";
        EXPECT_EQ(capture.preview().frame().size(), QSize(640, 480));
        EXPECT_FALSE(capture.recording());
        test::run(capture.startRecording());
        EXPECT_TRUE(capture.recording());
        try {
            test::run(capture.switchTo(CameraDescription{"other", "other", LensDirection::front}));
            ADD_FAILURE() << "switched while recording";
        } catch (const CameraError &error) {
            EXPECT_EQ(error.code(), "CameraSwitchUnsupported");
        }
        QTest::qWait(1200);
        const QString path = test::run(capture.stopRecording());
        EXPECT_FALSE(capture.recording());
        ASSERT_TRUE(QFile::exists(path));
        for (const auto &[fps, sound, fits] : c.checks)
            EXPECT_EQ(recordingFits(path, fps, sound), fits) << fps << " a second, sound " << sound;
        capture.release();
        QFile::remove(path);
    }
    // Not a video at all.
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.mp4"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video");
    text.close();
    EXPECT_FALSE(recordingFits(text.fileName(), 30, false));
}

TEST(GstCameraCapture, APipelineThatCannotStartIsACameraErrorAndStopWithoutRecordingFails)
{
    GstCameraCapture missing(QStringLiteral("nosuchcamerasrc"), QStringLiteral("audiotestsrc"), QString(), {});
    try {
        test::run(missing.initialise());
        ADD_FAILURE() << "a missing source started";
    } catch (const CameraError &error) {
        EXPECT_EQ(error.code(), "CameraNotStarted");
    }
    EXPECT_THROW(test::run(missing.stopRecording()), std::runtime_error);
    missing.release();
    missing.release(); // a second release does nothing
    EXPECT_FALSE(missing.recording());
}
