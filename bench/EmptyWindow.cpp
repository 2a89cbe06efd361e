// The start-up benchmark's baseline: a bare Qt Widgets program that shows one empty window of the
// client's first size, reports its first paint on stderr, with the processor time it used by then, and ends.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    struct Watch : QObject {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                timespec used{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
                std::fprintf(stderr, "empty window painted (cpu %.1f ms)\n",
                             double(used.tv_sec) * 1000.0 + double(used.tv_nsec) / 1e6);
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
