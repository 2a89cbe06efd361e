// The main of every test executable: the offscreen platform, a temporary application-support
// folder, and one QApplication for the whole run.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
