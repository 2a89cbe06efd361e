// The desktop's file picker over the windows it is given: what each pick asks of the file dialog,
// what comes back of the answer, and that nothing opens or is chosen while no windows are there.
#include "platform/FileDialogs.h"
#include "platform/FilePicker.h"

#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace quillmar;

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
    QCoro::Task<bool> whileRecording() override { co_return true; }
};

class DesktopPicker : public ::testing::Test {
protected:
    void SetUp() override { setFilePicker(nullptr); }
    void TearDown() override { setFileDialogs(nullptr); }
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

} // namespace
