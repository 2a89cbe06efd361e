#include "platform/DesktopUpdate.h"

#include "config/AppConfig.h"
#include "platform/UrlLauncher.h"

namespace quillmar {

bool DesktopUpdate::trusted(const QUrl &link)
{
    if (!link.isValid() || link.scheme() != QLatin1String("https"))
        return false;
    const QString host = link.host().toLower();
    const QString domain = webDomain().toLower();
    if (host.isEmpty() || domain.isEmpty())
        return false;
    // The domain itself or a subdomain: "evil-quillmar.example" only ends in its letters.
    if (host != domain && !host.endsWith(QLatin1Char('.') + domain))
        return false;
    return link.path().endsWith(QLatin1String(".exe"));
}

QCoro::Task<bool> DesktopUpdate::install(QUrl link, QString version)
{
    (void)version;
    if (!trusted(link))
        co_return false;
    co_return co_await urlLauncher().open(QUrl(webOrigin() + QStringLiteral("/download")));
}

} // namespace quillmar
