/*
 * Turns a live's address into a WebSocket address, or refuses it.
 */
#include "platform/LiveAddress.h"

#include <QHostAddress>

namespace quillmar {

namespace {

bool loopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

std::optional<QUrl> liveSocketAddress(const QString &url)
{
    QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        address.setScheme(QStringLiteral("wss"));
    else if (scheme == QLatin1String("http"))
        address.setScheme(QStringLiteral("ws"));
    else if (scheme != QLatin1String("wss") && scheme != QLatin1String("ws"))
        return std::nullopt;
    if (address.scheme() == QLatin1String("ws") && !loopbackHost(address.host()))
        return std::nullopt;
    // WebSocket addresses may not carry a fragment.
    address.setFragment(QString());
    return address;
}

} // namespace quillmar
