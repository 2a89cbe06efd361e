#pragma once
// Where a live's room token may go. The token is a credential: it goes only to the server the
// live record names, over an encrypted socket. A "wss" address is taken as it stands and an
// "https" one is read as "wss"; a plain "ws" or "http" address only on a loopback host (a room
// server on this machine). Anything else gets no socket at all. Neither the token nor an address
// that carries it is ever logged or stored.

#include <QString>
#include <QUrl>

#include <optional>

namespace quillmar {

// The socket address for the record's `url`, or none when the token may not go there.
std::optional<QUrl> liveSocketAddress(const QString &url);

} // namespace quillmar
