// The quillmar program starts offscreen and ends cleanly when asked to.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

TEST(QuillmarProgram, StartsOffscreenAndExitsCleanlyOnTerminate)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(QUILLMAR_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_FALSE(program.waitForFinished(1500)) << program.readAllStandardError().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
