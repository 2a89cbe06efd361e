// The quick-video recorder over the test camera layer (real MP4 files from GStreamer's test
// sources) and a clock the test moves: lengths, the front camera's stretches, a stop before the
// camera opened, the texts of each failure, the file moved into the outbox and nothing left
// behind; and the camera choice kept in "quick_video.json".

#include "media/QuickVideoRecording.h"

#include "media/MediaTools.h"
#include "media/QuickVideoCamera.h"

#include "support/RunTask.h"
#include "support/TestCameraLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

using test::TestCameraLayer;

// Gives each test its own home and recordings folder, a scripted camera layer and a clock that
// stands still until the test sets `now`. Durations are therefore exact however long the recording
// really takes.
class QuickVideoRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHome = qgetenv("QUILLMAR_HOME");
        qputenv("QUILLMAR_HOME", home.path().toUtf8());
        // The camera choice is remembered outside any one object, so a value read under another
        // home folder would carry over into this test.
        QuickVideoCamera::forget();
        layer = std::make_shared<TestCameraLayer>();
        layer->script.folder = recordings.path();
        layer->script.cameras = {TestCameraLayer::camera("front-1", LensDirection::front),
                                 TestCameraLayer::camera("back-1", LensDirection::back)};
        // Records a probe clip first, because every recording here needs the external encoder.
        // Skipping in SetUp leaves out the test body, but TearDown still runs and puts the
        // environment back.
        if (!test::recordTestClip(recordings.path(), "probe", 1))
            GTEST_SKIP() << "gst-launch-1.0 with x264enc and voaacenc is needed";
    }
    void TearDown() override
    {
        qputenv("QUILLMAR_HOME", previousHome);
        QuickVideoCamera::forget();
    }
    // The clock function reads `now` through the fixture at every call, so a recorder sees each
    // later change of it and must not outlive the fixture.
    std::unique_ptr<CameraQuickVideoRecorder> recorder(const QString &direction = "front")
    {
        return std::make_unique<CameraQuickVideoRecorder>(layer, direction, [this] { return now; });
    }
    // What the recorder left: files in the outbox and recordings still where the camera wrote them.
    QStringList outbox() const { return QDir(outboxDir()).entryList(QDir::Files); }
    // Goes through the paths the layer wrote rather than listing the folder, so the probe clip
    // from SetUp is not taken for a leftover.
    QStringList leftRecordings() const
    {
        QStringList left;
        for (const QString &path : layer->written)
            if (QFileInfo::exists(path))
                left << path;
        return left;
    }
    // A recording of `lengthMs`, with sending, the camera switched at each of `flips`.
    std::optional<LocalAttachment> record(const QString &direction, qint64 lengthMs, QList<qint64> flips = {},
                                          bool send = true)
    {
        auto made = recorder(direction);
        test::run(made->start());
        const qint64 begun = now;
        // Flip times count from the start of the recording, not from the flip before. They must
        // ascend and stay below the length, or the clock would run backwards.
        for (qint64 at : flips) {
            now = begun + at;
            test::run(made->flip());
        }
        now = begun + lengthMs;
        std::optional<LocalAttachment> result = test::run(made->stop(send));
        made->dispose();
        return result;
    }

    // The home folder, which holds the outbox, is kept apart from the camera's recordings, so a
    // moved file can be told from one left behind.
    QTemporaryDir home;
    QTemporaryDir recordings;
    QByteArray previousHome;
    std::shared_ptr<TestCameraLayer> layer;
    // Milliseconds. It does not start at 0, so a recorder that took the reading itself for the
    // length, and not the difference from the start, would be off by 1000.
    qint64 now = 1000;
};

TEST_F(QuickVideoRecorderTest, ASentRecordingMovesIntoTheOutboxAndAShortOrCancelledOneLeavesNothing)
{
    struct Case {
        const char *name;
        qint64 length;
        bool send;
        // Empty where no attachment is expected.
        std::optional<qint64> duration;
    };
    // One second is the shortest length kept: 900 ms gives nothing, 1000 ms gives a note. The
    // upper limit is one minute, so 60,200 ms is reported as 60,000. Cancelling drops even a
    // recording of a good length.
    const Case cases[] = {
        {"let go after 0.9 s", 900, true, std::nullopt},
        {"a second", 1000, true, 1000},
        {"stopped by the composer at 60.2 s", 60200, true, 60000},
        {"slid away to cancel", 5000, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LocalAttachment> note = record("front", c.length, {}, c.send);
        EXPECT_TRUE(leftRecordings().isEmpty()) << "the camera's file is moved or deleted";
        ASSERT_EQ(note.has_value(), c.duration.has_value());
        if (!note) {
            EXPECT_TRUE(outbox().isEmpty());
            continue;
        }
        EXPECT_EQ(note->durationMs, c.duration);
        EXPECT_EQ(note->kind, "note");
        EXPECT_EQ(note->name, "quick-video.mp4");
        EXPECT_EQ(note->mime, "video/mp4");
        EXPECT_EQ(note->width, 480);
        EXPECT_EQ(note->height, 480);
        EXPECT_EQ(QFileInfo(note->path).absolutePath(), QFileInfo(outboxDir()).absoluteFilePath());
        EXPECT_TRUE(note->path.endsWith(".mp4"));
        EXPECT_GT(QFileInfo(note->path).size(), 1000) << "a real recording";
        // Clears the outbox for the next case, since the cancelled one expects to find it empty.
        QFile::remove(note->path);
    }
    // These are the settings of the last recording started, the cancelled one: whether to send is
    // decided only at the stop, so they do not depend on it.
    EXPECT_EQ(layer->lastSettings.framesPerSecond, 30);
    EXPECT_EQ(layer->lastSettings.videoBitRate, 1'500'000);
    EXPECT_EQ(layer->lastSettings.audioBitRate, 64'000);
    EXPECT_TRUE(layer->lastSettings.sound);
}

TEST_F(QuickVideoRecorderTest, TheFrontCamerasStretchesBecomeTheMirroringHint)
{
    struct Case {
        const char *name;
        QString direction;
        QList<qint64> flips;
        std::optional<QString> mirror;
        QString lastCamera;
    };
    // Stretches are in milliseconds from the start. One that a flip ends stops at the flip; one
    // still open at the stop runs to the length plus 500. With flips at 1000 and 3000 in 5000 ms,
    // the front camera has 0 to 1000 and 3000 to 5500. Without any front stretch there is no hint
    // at all.
    const Case cases[] = {
        {"front, then back at 2,000 ms", "front", {2000}, "0-2000", "switch back-1"},
        {"back, then front at 2,000 ms: the last stretch runs 500 ms past the end", "back", {2000}, "2000-5500",
         "switch front-1"},
        {"back throughout", "back", {}, std::nullopt, "open back-1"},
        {"front, back, front", "front", {1000, 3000}, "0-1000,3000-5500", "switch front-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The layer is shared by the cases, so an entry logged by an earlier one would otherwise
        // satisfy the check below.
        layer->log.clear();
        const std::optional<LocalAttachment> note = record(c.direction, 5000, c.flips);
        ASSERT_TRUE(note);
        EXPECT_EQ(note->mirror, c.mirror);
        EXPECT_TRUE(layer->log.contains(c.lastCamera)) << layer->log.join(", ").toStdString();
        QFile::remove(note->path);
    }
    // A stretch that starts where the next begins is left out.
    EXPECT_EQ(CameraQuickVideoRecorder::frontSpans({{0, true}, {0, false}, {800, true}}, 1000), "800-1500");
}

TEST_F(QuickVideoRecorderTest, TheWantedCameraOrTheFirstAndWhetherItCanSwitch)
{
    struct Case {
        const char *name;
        QList<CameraDescription> cameras;
        QString wanted;
        QString opened, direction;
        bool canFlip;
    };
    // When no camera has the wanted direction, the first in the list is opened and its own
    // direction is reported. Switching goes by direction and not by number: two front cameras
    // cannot be switched.
    const Case cases[] = {
        {"front and back", {TestCameraLayer::camera("front-1", LensDirection::front), TestCameraLayer::camera("back-1", LensDirection::back)},
         "back", "open back-1", "back", true},
        {"two front cameras", {TestCameraLayer::camera("front-1", LensDirection::front), TestCameraLayer::camera("front-2", LensDirection::front)},
         "back", "open front-1", "front", false},
        {"a webcam", {TestCameraLayer::camera("usb-1", LensDirection::external)}, "front", "open usb-1", "external", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layer->script.cameras = c.cameras;
        layer->log.clear();
        auto made = recorder(c.wanted);
        EXPECT_FALSE(made->canFlip()) << "not before recording";
        test::run(made->start());
        EXPECT_EQ(layer->log.value(0), c.opened);
        EXPECT_EQ(made->direction(), c.direction);
        EXPECT_EQ(made->canFlip(), c.canFlip);
        ASSERT_TRUE(made->camera());
        EXPECT_EQ(made->camera()->previewSize(), QSize(640, 480));
        // Called in every case, also where switching is impossible; there it has to return without
        // an error and leave the direction as it was.
        test::run(made->flip());
        if (!c.canFlip) {
            EXPECT_EQ(made->direction(), c.direction) << "no switch without another direction";
        }
        // Ends the recording without a file, after which the recorder must have let go of its
        // camera.
        test::run(made->stop(false));
        EXPECT_FALSE(made->canFlip());
        EXPECT_FALSE(made->camera());
    }
}

TEST_F(QuickVideoRecorderTest, AStopBeforeTheCameraOpenedClosesItQuietlyAndMakesNothing)
{
    // Keeps start() waiting in the open, so that the stop below surely comes first.
    layer->script.openDelay = 150ms;
    auto made = recorder();
    // The task begins running at the call and stays suspended in the open; it is held here so that
    // its end can be awaited after the stop.
    QCoro::Task<> starting = made->start();
    EXPECT_EQ(test::run(made->stop(true)), std::nullopt);
    // The start finds out that it was stopped in the meantime; that is a normal end for it and
    // must not surface as an error.
    EXPECT_NO_THROW(test::run(std::move(starting)));
    EXPECT_EQ(layer->log, (QStringList{"open front-1", "release"})) << "it never started recording";
    EXPECT_EQ(layer->recordings, 0);
    EXPECT_EQ(made->elapsed(), 0ms);
    EXPECT_FALSE(made->camera());
    // The camera was already released when the late open finished, so disposing must not release
    // it again.
    made->dispose();
    EXPECT_EQ(layer->log.count("release"), 1) << "released once";
}

TEST_F(QuickVideoRecorderTest, EachFailureSaysWhyAndLeavesNoFileBehind)
{
    struct Case {
        const char *name;
        // Changes a fresh script, just before the recorder is made.
        std::function<void(TestCameraLayer::Script &)> script;
        // The call that is expected to throw; those before it must succeed.
        enum Step { start, flip, stop } step;
        QString text;
    };
    // Refused access gets a text saying what to allow, whichever variant of the code arrives. Any
    // other start failure shows the description with the code in brackets, and the code stands in
    // for an empty description, hence "ResourceError (ResourceError)". A failed switch shows the
    // description, or the code if there is none, without brackets.
    const Case cases[] = {
        {"no camera", [](auto &s) { s.cameras.clear(); }, Case::start, "This computer has no camera"},
        {"the camera refused", [](auto &s) { s.openFailure = CameraError("CameraAccessDenied", "Permission denied"); },
         Case::start, "Allow the camera (in the system's settings for Quillmar) to record quick videos"},
        {"the camera restricted", [](auto &s) { s.openFailure = CameraError("CameraAccessRestricted", ""); },
         Case::start, "Allow the camera (in the system's settings for Quillmar) to record quick videos"},
        {"the microphone refused",
         [](auto &s) { s.startFailure = CameraError("AudioAccessDeniedWithoutPrompt", "No microphone access"); },
         Case::start, "Allow the microphone (in the system's settings for Quillmar) to record quick videos"},
        {"another camera error", [](auto &s) { s.openFailure = CameraError("CameraNotReadable", "Device busy"); },
         Case::start, "The camera couldn't start: Device busy (CameraNotReadable)"},
        {"another camera error without a description", [](auto &s) { s.startFailure = CameraError("ResourceError", ""); },
         Case::start, "The camera couldn't start: ResourceError (ResourceError)"},
        {"switching failed", [](auto &s) { s.switchFailure = CameraError("CameraSwitchFailed", "Lost the device"); },
         Case::flip, "Couldn't switch the camera: Lost the device"},
        {"switching failed without a description", [](auto &s) { s.switchFailure = CameraError("CameraSwitchFailed", ""); },
         Case::flip, "Couldn't switch the camera: CameraSwitchFailed"},
        {"no file after stopping", [](auto &s) { s.noFile = true; }, Case::stop,
         "The video couldn't be saved: the muxer had no data"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new script drops the failure set by the case before, and with it the folder and the
        // cameras, which must be filled in again.
        layer->script = TestCameraLayer::Script();
        layer->script.folder = recordings.path();
        layer->script.cameras = {TestCameraLayer::camera("front-1", LensDirection::front),
                                 TestCameraLayer::camera("back-1", LensDirection::back)};
        c.script(layer->script);
        layer->log.clear();
        auto made = recorder();
        // Stays empty when nothing is thrown, so a failure that goes unreported fails the
        // comparison.
        QString text;
        try {
            test::run(made->start());
            // Well over the one-second minimum, so the stop really tries to save and does not drop
            // the recording as too short.
            now += 3000;
            if (c.step == Case::flip)
                test::run(made->flip());
            if (c.step == Case::stop)
                test::run(made->stop(true));
        } catch (const QuickVideoError &error) {
            text = error.text();
        }
        EXPECT_EQ(text, c.text);
        if (c.step == Case::start) {
            // Compares counts instead of expecting one release, because with no camera there may
            // be nothing to open and so nothing to release.
            EXPECT_EQ(layer->log.count("release"), layer->log.filter("open").size()) << "an opened camera is released";
        }
        if (c.step == Case::flip) {
            // A failed switch does not end the recording: the front camera stays in use and the
            // switching state is cleared. The recording still has to be stopped here.
            EXPECT_FALSE(made->flipping());
            EXPECT_EQ(made->direction(), "front");
            test::run(made->stop(false));
        }
        made->dispose();
        EXPECT_TRUE(outbox().isEmpty());
        EXPECT_TRUE(leftRecordings().isEmpty());
    }
    // No file, stopped without sending: nothing to say.
    layer->script.noFile = true;
    EXPECT_EQ(record("front", 3000, {}, false), std::nullopt);
}

TEST_F(QuickVideoRecorderTest, TheCameraChoiceIsReadOnceFromItsFile)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> file;
        std::optional<QString> chosen;
        QString label;
    };
    // Only the texts "front" and "back" count as a choice. Whatever else the file holds, from
    // broken JSON to a number, is treated like a missing file and raises no error.
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt, "Not chosen yet"},
        {"damaged", QByteArray("{\"camera\": \"ba"), std::nullopt, "Not chosen yet"},
        {"not an object", QByteArray("[\"back\"]"), std::nullopt, "Not chosen yet"},
        {"another value", QByteArray("{\"camera\": \"external\"}"), std::nullopt, "Not chosen yet"},
        {"not a text", QByteArray("{\"camera\": 1}"), std::nullopt, "Not chosen yet"},
        {"back", QByteArray("{\"camera\": \"back\"}"), "back", "Back camera"},
        {"front", QByteArray("{\"camera\": \"front\"}"), "front", "Front camera"},
    };
    const QString path = QDir(home.path()).filePath("quick_video.json");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the next chosen() read the file again; without it every case would see the first
        // one's result.
        QuickVideoCamera::forget();
        QFile::remove(path);
        if (c.file) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.file);
        }
        EXPECT_EQ(QuickVideoCamera::chosen(), c.chosen);
        EXPECT_EQ(QuickVideoCamera::label(), c.label);
        // Read once: a later change of the file is not seen.
        QFile::remove(path);
        EXPECT_EQ(QuickVideoCamera::chosen(), c.chosen);
    }
    // The loop removed the file, so choose() has to create it. Forgetting drops the remembered
    // value, so the answer that follows can only come from disk.
    QuickVideoCamera::choose("back");
    EXPECT_EQ(QuickVideoCamera::chosen(), "back");
    QuickVideoCamera::forget();
    EXPECT_EQ(QuickVideoCamera::chosen(), "back") << "written to the file";
    QuickVideoCamera::choose("front");
    QuickVideoCamera::forget();
    EXPECT_EQ(QuickVideoCamera::label(), "Front camera");
}

} // namespace
