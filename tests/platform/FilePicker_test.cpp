// The desktop's own picker through Qt's file dialog, driven as a user does: a file chosen and
// opened comes back to the one who asked, a cancelled dialog gives nothing, and no dialog is left
// behind either way.
#include "platform/FilePicker.h"

#include "support/FileDialogs.h"
#include "support/Pictures.h"
#include "support/RunTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace quillmar::test;
using namespace std::chrono_literals;

namespace {

int fileDialogs()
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
    EXPECT_TRUE(waitUntil([] { return fileDialogs() == 0; }, 2s)) << "every answered dialog is deleted";
}
