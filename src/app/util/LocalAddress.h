#pragma once
// Addresses that outside content must not steer requests to. A link preview's picture or a bot's
// thumbnail comes from whatever address a sender or a page names; fetching it from "localhost" or
// a literal loopback, link-local, private or unspecified address would let a message reach into
// the user's own network. The service's own origin is always allowed (in development it is a
// local address itself).

#include <QUrl>

namespace quillmar {

// "localhost" (and names under it), or a literal IPv4/IPv6 address in 0/8, 10/8, 100.64/10,
// 127/8, 169.254/16, 172.16/12, 192.168/16, ::, ::1, fc00::/7 or fe80::/10 (IPv4 inside IPv6
// checked as IPv4). Names that a resolver turns into such an address are not caught here.
bool isLocalNetworkHost(const QString &host);

// Whether a picture at `url` that outside content names may be fetched: http or https, and either
// on `serviceOrigin` (scheme, host and port) or on a host outside the user's network.
bool mayFetchOutsidePicture(const QUrl &url, const QUrl &serviceOrigin);

} // namespace quillmar
