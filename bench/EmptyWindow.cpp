// The start-up benchmark's baselines: a bare Qt Widgets program that shows one empty window of the
// client's first size, reports its first paint on stderr, with the processor time it used by then,
// and ends. With `--label FAMILY PIXELS` the window holds one QLabel of text in that font, and the
// label's first paint is the one reported: the first text of any kind makes Qt build its font
// database and load a font, which every program that shows text pays.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool labelled = argc > 3 && std::strcmp(argv[1], "--label") == 0;
    struct Watch : QObject {
        const char *what = "empty window painted";
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                timespec used{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
                std::fprintf(stderr, "%s (cpu %.1f ms)\n", what,
                             double(used.tv_sec) * 1000.0 + double(used.tv_nsec) / 1e6);
                std::fflush(stderr);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return false;
        }
    } watch;
    QWidget window;
    window.resize(1180, 760);
    if (labelled) {
        auto *label = new QLabel(QStringLiteral("Scan with your phone"), &window);
        QFont font(QString::fromLocal8Bit(argv[2]));
        font.setPixelSize(std::max(1, QString::fromLocal8Bit(argv[3]).toInt()));
        label->setFont(font);
        label->move(540, 420);
        label->adjustSize();
        watch.what = "window with a label painted";
        label->installEventFilter(&watch);
    } else {
        window.installEventFilter(&watch);
    }
    window.show();
    return app.exec();
}
