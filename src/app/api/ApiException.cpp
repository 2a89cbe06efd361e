/*
 * Builds the error a service call ends with and puts it into words, once in full for what() and
 * once for the user.
 */
#include "api/ApiException.h"

namespace quillmar {

// m_what is declared after the other members, so toString() reads them already set; declared
// earlier, it would read strings not yet constructed.
ApiException::ApiException(int status_, QString code_, std::optional<QString> detail_)
    : status(status_), code(std::move(code_)), detail(std::move(detail_)), m_what(toString().toUtf8())
{
}

ApiException ApiException::network(const QString &detail)
{
    return ApiException(0, kNetworkError, detail);
}

QString ApiException::userText() const
{
    if (status == 0)
        return kCantReach;
    if (detail)
        return *detail;
    return QStringLiteral("Something went wrong (") + code + QStringLiteral(").");
}

QString ApiException::toString() const
{
    // The arg() overload with several strings fills all places at once, so a "%1" inside the
    // detail stays as text.
    return QStringLiteral("ApiException(%1, %2, %3)")
        .arg(QString::number(status), code, detail.value_or(QStringLiteral("null")));
}

} // namespace quillmar
