// The system's camera layer over Qt Multimedia on a machine that has a camera: it lists the
// cameras with a direction, opens the first, shows its preview and records an MP4 file with
// sound. Skipped where no camera exists (as on the build machines).

#include "platform/QtCamera.h"

#include "support/RunTask.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

TEST(QtCameraLayer, RecordsAFileWithTheFirstCamera)
{
    std::shared_ptr<CameraLayer> layer = makeQtCameraLayer();
    const QList<CameraDescription> cameras = test::run(layer->cameras());
    if (cameras.isEmpty())
        GTEST_SKIP() << "this machine has no camera";
    std::unique_ptr<CameraCapture> capture = layer->open(cameras.first(), CaptureSettings());
    test::run(capture->initialise());
    ASSERT_TRUE(test::waitUntil([&] { return !capture->preview().frame().isNull(); }, 5s)) << "a preview frame";
    test::run(capture->startRecording());
    EXPECT_TRUE(capture->recording());
    QTest::qWait(1500);
    const QString file = test::run(capture->stopRecording());
    capture->release();
    capture->release(); // a second release does nothing
    EXPECT_TRUE(QFileInfo(file).size() > 0) << file.toStdString();
    QFile::remove(file);
}
