/*
 * Names the application, opens its one window in the middle of the primary screen and runs the
 * event loop, whose exit code it returns.
 */
#include "startup/AppMain.h"

#include "platform/QuitSignals.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace quillmar {

int appMain(int argc, char **argv)
{
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAR_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmar"));
    QApplication app(argc, argv);
    quitOnTerminationSignals();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillmar"));
    window.setMinimumSize(720, 520);
    window.resize(1180, 760);
    // Null when there is no screen; the window is then left unplaced.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - window.rect().center());
    }
    window.show();
    return app.exec();
}

} // namespace quillmar
