/*
 * Funnels the public report functions into report(), which logs the error, counts it and passes a
 * shortened JSON event to the sink. The sink and the count live in one process-wide Reporter.
 */
#include "util/ErrorReport.h"

#include "util/Log.h"

#include <QStringList>

namespace quillmar {

namespace {

constexpr int kReportsSent = 30;

struct Reporter {
    std::function<void(QJsonObject)> sink;
    int count = 0;
};

Reporter &reporter()
{
    static Reporter instance;
    return instance;
}

// Lines of a stack text that belong to our own code, at most three.
QString appLines(const QString &stack)
{
    // Kept in stack order and matched by the project's name in lower case; an empty stack gives an
    // empty text.
    QStringList kept;
    for (const QString &line : stack.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("quillmar")))
            kept.append(line.trimmed());
        if (kept.size() == 3)
            break;
    }
    return kept.join(QLatin1String(" | "));
}

// `task` names, in the printed line only, the work that failed when `where` alone does not.
void report(const QString &error, const QString &stack, const std::optional<QString> &where, const QString &task)
{
    Reporter &r = reporter();
    const QString named = task.isEmpty() ? error : task + QStringLiteral(": ") + error;
    logThrottled(QStringLiteral("QUILLMAR ERROR [") + where.value_or(QStringLiteral("null")) + QStringLiteral("] ") + named
            + QLatin1Char('\n') + stack);
    // Counted even without a sink, so reports made before one is installed use up part of the 30.
    // Counting before the sink runs also means that a sink which itself reports an error reaches
    // the limit instead of nesting without end.
    const int n = r.count++;
    if (n >= kReportsSent || !r.sink)
        return;
    QJsonObject event{
        {QStringLiteral("ev"), QStringLiteral("error")},
        {QStringLiteral("where"), where ? QJsonValue(*where) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("err"), error.left(160)},
        {QStringLiteral("at_code"), appLines(stack).left(170)},
    };
    try {
        r.sink(std::move(event));
    } catch (...) {
        // A report that cannot be sent is dropped.
    }
}

// Rethrowing is the way to look inside an exception_ptr; it must hold an exception, not null.
QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

void reportError(const QString &error, const QString &stack, const std::optional<QString> &where)
{
    report(error, stack, where, {});
}

void reportException(std::exception_ptr error, const std::optional<QString> &where)
{
    report(describe(error), {}, where, {});
}

void reportAsyncFailure(std::exception_ptr error, const QString &task)
{
    report(describe(error), {}, QStringLiteral("async"), task);
}

void setErrorReportSink(std::function<void(QJsonObject)> sink)
{
    reporter().sink = std::move(sink);
}

int errorReportCount()
{
    return reporter().count;
}

void resetErrorReportsForTesting()
{
    // The count starts over, but an installed sink stays in place.
    flushLogThrottle();
    reporter().count = 0;
}

} // namespace quillmar
