/*
 * Decides whether an update link is acceptable and, if so, opens the download page in the browser;
 * the installer rules below it are separate checks that install() doesn't call.
 */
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
    // The link serves only as a gate: the address opened is built from webOrigin(), never from the
    // link.
    co_return co_await urlLauncher().open(QUrl(webOrigin() + QStringLiteral("/download")));
}

QString DesktopUpdate::installerFileName(const QString &version)
{
    if (version.isEmpty())
        return QStringLiteral("Quillmar-Setup.exe");
    // Dropping all but digits and points also removes path separators: "1.4.2-beta" gives
    // "Quillmar-Setup-1.4.2.exe".
    QString kept;
    for (const QChar c : version)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept += c;
    return QStringLiteral("Quillmar-Setup-") + kept + QStringLiteral(".exe");
}

bool DesktopUpdate::acceptableInstaller(qint64 size, QByteArrayView firstBytes)
{
    // The length of the view is tested before its bytes are indexed; the first two bytes are
    // enough, as the file's size comes separately.
    return size >= kLeastInstallerSize && firstBytes.size() >= 2 && firstBytes[0] == 'M' && firstBytes[1] == 'Z';
}

} // namespace quillmar
