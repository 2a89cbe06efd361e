// The main of every test executable: the offscreen platform, a temporary application-support
// folder (with a Downloads folder in it), and one QApplication for the whole run.
#include <QApplication>
#include <QTemporaryDir>

#include <ctime>

#include <gtest/gtest.h>

// NAME=value entries of the test folder's ENVIRONMENT file, ending with nullptr.
extern const char *const quillmarTestEnvironment[];

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *const *entry = quillmarTestEnvironment; *entry; ++entry) {
        const QByteArray line(*entry);
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
    }
    tzset(); // a TZ from the file applies to the C library's local time too
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("QUILLMAR_HOME", home.path().toUtf8());
    // Saved media go here, never into the real Downloads folder.
    qputenv("QUILLMAR_DOWNLOADS", (home.path() + QStringLiteral("/Downloads")).toUtf8());
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
