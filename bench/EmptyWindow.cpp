// The start-up benchmark's baseline: a bare Qt Widgets program that shows one empty window of the
// client's first size, reports its first paint on stderr and ends.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    struct Watch : QObject {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                std::fprintf(stderr, "empty window painted\n");
                std::fflush(stderr);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return false;
        }
    } watch;
    QWidget window;
    window.resize(1180, 760);
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
