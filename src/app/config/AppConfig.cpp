/*
 * Each service setting is read from the environment on every call and falls back to its build
 * setting when the variable is empty, so nothing is cached here. webOrigin can build on webDomain,
 * and absoluteUrl builds on apiBase.
 */
#include "config/AppConfig.h"

#include <QDir>
#include <QStandardPaths>

namespace quillmar {

QString apiBase()
{
    QString base = qEnvironmentVariable("QUILLMAR_API_BASE");
    if (base.isEmpty())
        base = QStringLiteral(QUILLMAR_DEFAULT_API_BASE);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString webDomain()
{
    QString domain = qEnvironmentVariable("QUILLMAR_WEB_DOMAIN").trimmed();
    if (domain.isEmpty())
        domain = QStringLiteral(QUILLMAR_DEFAULT_WEB_DOMAIN);
    return domain.toLower();
}

QString shortLinkDomain()
{
    QString domain = qEnvironmentVariable("QUILLMAR_SHORT_LINK_DOMAIN").trimmed();
    if (domain.isEmpty())
        domain = QStringLiteral(QUILLMAR_DEFAULT_SHORT_LINK_DOMAIN);
    return domain.toLower();
}

QString webOrigin()
{
    QString origin = qEnvironmentVariable("QUILLMAR_WEB_ORIGIN").trimmed();
    if (origin.isEmpty())
        origin = QStringLiteral(QUILLMAR_DEFAULT_WEB_ORIGIN);
    // Reached only when the build setting is empty too; the host then follows webDomain, its
    // override included.
    if (origin.isEmpty())
        origin = QStringLiteral("https://") + webDomain();
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

QString appSupportDir()
{
    QString dir = qEnvironmentVariable("QUILLMAR_HOME");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

std::optional<QString> absoluteUrl(const std::optional<QString> &pathOrUrl)
{
    if (!pathOrUrl || pathOrUrl->isEmpty())
        return std::nullopt;
    if (pathOrUrl->startsWith(QLatin1String("http://")) || pathOrUrl->startsWith(QLatin1String("https://")))
        return pathOrUrl;
    // The path is joined as it stands and so has to bring its own leading slash, since apiBase
    // ends without one.
    return apiBase() + *pathOrUrl;
}

} // namespace quillmar
