/*
 * Builds the sentences for failed operations, with codedFailureText() as the fallback of
 * failureText().
 */
#include "api/FailureText.h"

namespace quillmar {

QString codedFailureText(const QString &verb, const QString &code, const QString &after)
{
    return QStringLiteral("Couldn't ") + verb + QStringLiteral(" (") + code + QLatin1Char(')') + after;
}

QString failureText(const ApiException &error, const QString &verb, const QString &after)
{
    // An empty detail counts as none; a usable one is returned unchanged, without `verb`, the code
    // or `after`.
    if (error.detail && !error.detail->isEmpty())
        return *error.detail;
    return codedFailureText(verb, error.code, after);
}

QString unreachedFailureText(const QString &verb)
{
    return QStringLiteral("Couldn't ") + verb + QStringLiteral(". Check your connection.");
}

} // namespace quillmar
