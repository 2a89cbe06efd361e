// The desktop's file picker: over the windows it is given, what each pick asks of the file
// dialog and what comes back of the answer, and that nothing opens or is chosen while no windows
// are there; over Qt's own file dialog, driven as a user does, a file chosen and opened comes back
// to the one who asked, a cancelled dialog gives nothing, and no dialog is left behind either way.
#include "platform/CameraShots.h"
#include "platform/FileDialogs.h"
#include "platform/FilePicker.h"
#include "widgets/FileDialogs.h"

#include "support/FileDialogs.h"
#include "support/Pictures.h"
#include "support/RunTask.h"
#include "support/TestCameraLayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

// Answers every file dialog with `answer` and notes what it was asked.
class ScriptedDialogs final : public FileDialogs {
public:
    QStringList answer;
    QStringList asked;
    QCoro::Task<QStringList> chooseFiles(QString title, QString filter, Choose choose) override
    {
        asked << title + " | " + filter + (choose == Choose::files ? " | files" : " | one");
        co_return answer;
    }
    bool keep = true; // the recording window's answer
    QCoro::Task<bool> whileRecording() override { co_return keep; }
};

class DesktopPicker : public ::testing::Test {
protected:
    void SetUp() override { setFilePicker(nullptr); }
    void TearDown() override { setFileDialogs(&widgets::QtFileDialogs::instance()); }
};

TEST_F(DesktopPicker, EachPickAsksTheDialogForItsKindAndKeepsWhatFits)
{
    ScriptedDialogs dialogs;
    setFileDialogs(&dialogs);
    const QStringList three{"/tmp/a.jpg", "/tmp/b.png", "/tmp/c.gif"};
    struct Case {
        const char *name;
        std::function<QStringList()> pick;
        QStringList answer;
        QString asked;
        QStringList got;
    } cases[] = {
        {"photos, cut to the most asked for", [] { return test::run(filePicker().pickImages(2)); }, three,
         "Choose photos | Pictures (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.heic) | files", three.mid(0, 2)},
        {"a video, the first chosen",
         [] { return QStringList{test::run(filePicker().pickVideo()).value_or("none")}; }, three,
         "Choose a video | Videos (*.mp4 *.mov *.mkv *.webm *.3gp *.avi) | one", {"/tmp/a.jpg"}},
        {"any file, no filter", [] { return QStringList{test::run(filePicker().pickFile()).value_or("none")}; },
         {"/tmp/notes.txt"}, "Choose a file |  | one", {"/tmp/notes.txt"}},
        {"a song, cancelled", [] { return QStringList{test::run(filePicker().pickAudio()).value_or("none")}; }, {},
         "Choose a song | Audio (*.mp3 *.m4a *.aac *.ogg *.opus *.wav *.flac) | one", {"none"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.asked.clear();
        dialogs.answer = c.answer;
        EXPECT_EQ(c.pick(), c.got);
        EXPECT_EQ(dialogs.asked, QStringList{c.asked});
    }
}

TEST_F(DesktopPicker, WithoutWindowsNothingIsChosen)
{
    setFileDialogs(nullptr);
    EXPECT_TRUE(test::run(filePicker().pickImages(10)).isEmpty());
    EXPECT_EQ(test::run(filePicker().pickVideo()), std::nullopt);
    EXPECT_EQ(test::run(filePicker().pickFile()), std::nullopt);
    EXPECT_EQ(test::run(filePicker().pickAudio()), std::nullopt);
}

int openDialogs()
{
    int count = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<QFileDialog *>(window))
            ++count;
    return count;
}

// Events handled as the running app handles them after a press, deferred deletions included.
void settle()
{
    waitUntil([] { return false; }, 100ms);
}

} // namespace

TEST(DesktopFilePicker, TheFileChosenInTheDialogComesBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString png = folder.filePath("beach.png");
    QFile out(png);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(solid(Qt::blue, 40, 30));
    out.close();
    QWidget window;
    window.show();

    QCoro::Task<QStringList> images = filePicker().pickImages(10);
    ASSERT_TRUE(chooseInFileDialog(png));
    settle();
    EXPECT_EQ(run(std::move(images), 5s), QStringList{png});

    QCoro::Task<std::optional<QString>> file = filePicker().pickFile();
    ASSERT_TRUE(chooseInFileDialog(png));
    settle();
    EXPECT_EQ(run(std::move(file), 5s), std::optional<QString>(png));

    // Cancelled: nothing, and the dialog goes.
    QCoro::Task<QStringList> cancelled = filePicker().pickImages(10);
    QFileDialog *dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_TRUE(run(std::move(cancelled), 5s).isEmpty());
    EXPECT_TRUE(waitUntil([] { return openDialogs() == 0; }, 2s)) << "every answered dialog is deleted";
}

// The picker's "Camera" and "Record video" over the camera layer: the back camera where there is
// one, the file where it was asked for, nothing left behind when cancelled or failed, and the
// camera let go every time.
TEST(CameraShots, APhotoAndAVideoComeFromTheBackCameraAndTheCameraIsLetGoEveryTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    if (!test::recordTestClip(dir.path(), QStringLiteral("probe")))
        GTEST_SKIP() << "GStreamer's gst-launch-1.0 with x264enc and voaacenc is needed";
    const CameraDescription front = TestCameraLayer::camera(QStringLiteral("front-1"), LensDirection::front);
    const CameraDescription back = TestCameraLayer::camera(QStringLiteral("back-1"), LensDirection::back);
    const CameraDescription usb = TestCameraLayer::camera(QStringLiteral("usb-1"), LensDirection::external);
    enum class Shot { photo, video };
    struct Case {
        const char *name;
        Shot shot;
        QList<CameraDescription> cameras;
        bool keep = true;
        bool windows = true;
        bool noFile = false;
        std::optional<CameraError> openFailure;
        QStringList log;
        bool fileAtTarget = false;
        bool throws = false;
    };
    const CameraError refused(QStringLiteral("CameraAccessDenied"), QStringLiteral("no"));
    const Case cases[] = {
        {"a photo, the back camera", Shot::photo, {front, back}, true, true, false, {}, {"open back-1", "release"}, true},
        {"a photo, no back camera: the first", Shot::photo, {usb, front}, true, true, false, {}, {"open usb-1", "release"}, true},
        {"a photo, the camera refused", Shot::photo, {back}, true, true, false, refused, {"open back-1", "release"}, false, true},
        {"a photo, no camera", Shot::photo, {}, true, true, false, {}, {}, false, true},
        {"a video kept", Shot::video, {front, back}, true, true, false, {}, {"open back-1", "start", "stop", "release"}, true},
        {"a video cancelled", Shot::video, {back}, false, true, false, {}, {"open back-1", "start", "stop", "release"}},
        {"a video with no window to stop it", Shot::video, {back}, true, false, false, {}, {"open back-1", "start", "stop", "release"}},
        {"a video that wrote nothing", Shot::video, {back}, true, true, true, {}, {"open back-1", "start", "stop", "release"}, false, true},
        {"a video, the camera refused", Shot::video, {back}, true, true, false, refused, {"open back-1", "release"}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = std::make_shared<TestCameraLayer>();
        layer->script.cameras = c.cameras;
        layer->script.folder = dir.path();
        layer->script.noFile = c.noFile;
        layer->script.openFailure = c.openFailure;
        ScriptedDialogs dialogs;
        dialogs.keep = c.keep;
        const QString target = QDir(dir.path()).filePath(c.shot == Shot::photo ? "shot.jpg" : "shot.mp4");
        QFile::remove(target);
        std::optional<QString> got;
        bool threw = false;
        try {
            got = c.shot == Shot::photo ? test::run(takePhotoWith(layer, target))
                                        : test::run(recordVideoWith(layer, target, c.windows ? &dialogs : nullptr));
        } catch (const std::exception &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(layer->log, c.log);
        EXPECT_EQ(QFile::exists(target), c.fileAtTarget);
        EXPECT_EQ(got.has_value(), c.fileAtTarget);
        if (c.fileAtTarget) {
            EXPECT_EQ(*got, target);
            EXPECT_GT(QFileInfo(target).size(), 0);
            if (c.shot == Shot::photo) {
                EXPECT_EQ(QImage(target).size(), QSize(640, 480)) << "the preview's picture";
                EXPECT_FALSE(layer->lastSettings.sound);
                EXPECT_TRUE(layer->lastSettings.photo);
            }
        }
        // The recordings the camera wrote are moved or deleted, never left where it wrote them.
        for (const QString &written : layer->written)
            EXPECT_FALSE(QFile::exists(written)) << written.toStdString();
    }
}
