/*
 * Writes lines through qInfo and holds back bursts. logThrottled prints at once while the window
 * has budget and nothing waits; otherwise it queues the line, and a one-second timer lets
 * drainThrottled empty the queue in order. Both work on the single Throttle instance.
 */
#include "util/Log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <deque>

namespace quillmar {

void logLine(const QString &line)
{
    // Without noquote, QDebug would wrap the line in quotation marks and escape characters in it.
    qInfo().noquote() << line;
}

namespace {

constexpr qsizetype kThrottleBudget = 12 * 1024; // characters a second
constexpr int kThrottleWindowMs = 1000;

struct Throttle {
    std::deque<QString> waiting;
    qsizetype spent = 0;
    QElapsedTimer window;
    QTimer *timer = nullptr; // child of the application
};

Throttle &throttle()
{
    static Throttle instance;
    return instance;
}

void drainThrottled(bool everything)
{
    Throttle &t = throttle();
    t.spent = 0;
    t.window.restart();
    // The budget is tested before a line, not after: with 12,000 characters spent, a 500-character
    // line still goes out whole, so even an oversized line cannot block the queue.
    while (!t.waiting.empty() && (everything || t.spent < kThrottleBudget)) {
        t.spent += t.waiting.front().size();
        logLine(t.waiting.front());
        t.waiting.pop_front();
    }
    if (t.waiting.empty() && t.timer)
        t.timer->stop();
}

} // namespace

void logThrottled(const QString &line)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        logLine(line);
        return;
    }
    Throttle &t = throttle();
    if (!t.timer) {
        t.timer = new QTimer(app);
        t.timer->setInterval(kThrottleWindowMs);
        QObject::connect(t.timer, &QTimer::timeout, t.timer, [] { drainThrottled(false); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, t.timer, [] { drainThrottled(true); });
        t.window.start();
    }
    if (t.window.elapsed() >= kThrottleWindowMs) {
        t.spent = 0;
        t.window.restart();
    }
    // While older lines wait, a new one must queue too, or it would overtake them.
    if (t.waiting.empty() && t.spent < kThrottleBudget) {
        t.spent += line.size();
        logLine(line);
        return;
    }
    t.waiting.push_back(line);
    if (!t.timer->isActive())
        t.timer->start();
}

void flushLogThrottle()
{
    drainThrottled(true);
}

void logNote(const QString &text)
{
    logLine(QStringLiteral("QUILLMAR NOTE ") + text);
}

void logWhere(const QString &text)
{
    logLine(QStringLiteral("QUILLMAR WHERE ") + text);
}

} // namespace quillmar
