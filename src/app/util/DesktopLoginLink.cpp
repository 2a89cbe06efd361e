/*
 * Checks the link's scheme and host, then pulls the token out of its query and tests it against a
 * pattern.
 */
#include "util/DesktopLoginLink.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace quillmar {

std::optional<QString> desktopLoginToken(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("quillmar") || url.host() != QLatin1String("login"))
        return std::nullopt;
    // A link without this item yields an empty string, which the pattern's minimum length turns
    // away.
    const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{16,64}$"));
    if (!pattern.match(token).hasMatch())
        return std::nullopt;
    return token;
}

} // namespace quillmar
