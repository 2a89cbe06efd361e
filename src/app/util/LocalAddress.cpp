/*
 * Decides from the address text alone, without a name lookup, whether a picture may be fetched.
 * mayFetchOutsidePicture checks the scheme, then admits the service's own origin, and last asks
 * isLocalNetworkHost, which normalises the host before holding it against the literal ranges. The
 * origin test has to precede the host test, or a service running on localhost would be refused its
 * own pictures.
 */
#include "util/LocalAddress.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace quillmar {

namespace {

bool inAny(const QHostAddress &address, std::initializer_list<const char *> subnets)
{
    for (const char *subnet : subnets)
        if (address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(subnet))))
            return true;
    return false;
}

// A missing port counts as the scheme's default, so an https address without a port matches one
// that names 443.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

} // namespace

bool isLocalNetworkHost(const QString &hostText)
{
    QString host = hostText.trimmed().toLower();
    // A fully qualified name may end in a dot: "localhost." has to lose it before the comparisons
    // below.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // No host counts as local, so mayFetchOutsidePicture refuses a URL without one.
    if (host.isEmpty())
        return true;
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    QHostAddress address;
    if (!address.setAddress(host)) {
        // Shorthand numeric forms ("2130706433", "0x7f.1", "127.1") reach an address through the
        // resolver as well: taken as local, since no public site is named so.
        static const QRegularExpression numeric(QStringLiteral("^(0x[0-9a-f]*|[0-9]+)(\\.(0x[0-9a-f]*|[0-9]+))*$"));
        return numeric.match(host).hasMatch();
    }
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4); // ::ffff:a.b.c.d and the like are their IPv4 address
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return inAny(address, {"0.0.0.0/8", "10.0.0.0/8", "100.64.0.0/10", "127.0.0.0/8", "169.254.0.0/16",
                               "172.16.0.0/12", "192.168.0.0/16"});
    return inAny(address, {"::/128", "::1/128", "fc00::/7", "fe80::/10"});
}

bool mayFetchOutsidePicture(const QUrl &url, const QUrl &serviceOrigin)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (serviceOrigin.isValid() && sameOrigin(url, serviceOrigin))
        return true;
    return !isLocalNetworkHost(url.host());
}

} // namespace quillmar
