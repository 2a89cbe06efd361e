#include "util/Log.h"

#include <QDebug>

namespace quillmar {

void logLine(const QString &line)
{
    qInfo().noquote() << line;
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
