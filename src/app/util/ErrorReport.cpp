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
    QStringList kept;
    for (const QString &line : stack.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("quillmar")))
            kept.append(line.trimmed());
        if (kept.size() == 3)
            break;
    }
    return kept.join(QLatin1String(" | "));
}

} // namespace

void reportError(const QString &error, const QString &stack, const std::optional<QString> &where)
{
    Reporter &r = reporter();
    logThrottled(QStringLiteral("QUILLMAR ERROR [") + where.value_or(QStringLiteral("null")) + QStringLiteral("] ") + error
            + QLatin1Char('\n') + stack);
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

void reportException(std::exception_ptr error, const std::optional<QString> &where)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()), {}, where);
    } catch (...) {
        reportError(QStringLiteral("unknown exception"), {}, where);
    }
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
    flushLogThrottle();
    reporter().count = 0;
}

} // namespace quillmar
