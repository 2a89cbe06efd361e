#include "startup/StartTrace.h"

#include "desktop/QrArt.h"
#include "screens/home/ChatListView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace quillmar::starttrace {

namespace {

double nowMs(clockid_t clock)
{
    timespec at{};
    clock_gettime(clock, &at);
    return double(at.tv_sec) * 1000.0 + double(at.tv_nsec) / 1e6;
}

// The process's start on the boot clock, from /proc/self/stat (its 22nd field, in clock ticks);
// the boot clock is what the kernel counts it on.
double processStartMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return nowMs(CLOCK_BOOTTIME);
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold spaces: count the fields after its closing one.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const qsizetype startField = 22 - 3; // the state is field 3
    if (fields.size() <= startField)
        return nowMs(CLOCK_BOOTTIME);
    return fields[startField].toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct Trace {
    bool on = false;
    double start = 0;
    bool windowPainted = false;
    bool qrPainted = false;
    bool listPainted = false;
};

Trace &trace()
{
    static Trace made = [] {
        Trace t;
        const char *value = std::getenv("QUILLMAR_TRACE_START");
        t.on = value && value[0] == '1';
        if (t.on) {
            t.start = processStartMs();
            std::fprintf(stderr, "quillmar start: %8.1f ms  process start\n", 0.0);
        }
        return t;
    }();
    return made;
}

// The processor time the process has used so far, all its threads: on a busy machine the wall
// clock also counts the time other programs had the processor.
void cpuUsed()
{
    std::fprintf(stderr, "quillmar start: cpu %.1f ms used by the process by then\n", nowMs(CLOCK_PROCESS_CPUTIME_ID));
    std::fflush(stderr);
}

void afterThisPaint(const char *name)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [name] {
        step(name);
        cpuUsed();
    });
}

class PaintWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        Trace &t = trace();
        if (!t.windowPainted) {
            t.windowPainted = true;
            step("first paint");
        }
        // The code and the list count as painted once their paint has run: the step comes from
        // the event loop's next turn.
        if (!t.qrPainted && qobject_cast<desktop::QrArt *>(watched)) {
            t.qrPainted = true;
            afterThisPaint("sign-in QR painted");
        }
        if (!t.listPainted) {
            auto *list = qobject_cast<home::ChatListView *>(watched);
            for (QObject *up = watched; !list && up; up = up->parent())
                list = qobject_cast<home::ChatListView *>(up);
            if (list && !list->mainChats().isEmpty()) {
                t.listPainted = true;
                afterThisPaint("chat list painted");
            }
        }
        if (t.qrPainted || t.listPainted)
            deleteLater(); // the start is over
        return false;
    }
};

} // namespace

bool enabled() { return trace().on; }

void step(const char *step)
{
    const Trace &t = trace();
    if (!t.on)
        return;
    std::fprintf(stderr, "quillmar start: %8.1f ms  %s\n", nowMs(CLOCK_BOOTTIME) - t.start, step);
    std::fflush(stderr);
}

void watchPaints(QCoreApplication &application)
{
    if (!trace().on)
        return;
    application.installEventFilter(new PaintWatch(&application));
}

} // namespace quillmar::starttrace
