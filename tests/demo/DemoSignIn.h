#pragma once
// Signing in to the demo service at QUILLMAR_API_BASE the way the desktop does: a QR login that
// the service approves (at once with approveAfter 0), and a client's token source for the result.

#include "api/ApiClient.h"

#include "support/RunTask.h"

#include <QString>

#include <optional>

namespace quillmar::test {

// A token source that always answers `token` (nullopt: signed out).
inline ApiClient::TokenSource tokenOf(std::optional<QString> token)
{
    return [token](bool) -> QCoro::Task<std::optional<QString>> { co_return token; };
}

inline DesktopLogin signInByQr()
{
    ApiClient signedOut(true, nullptr, tokenOf(std::nullopt));
    return run(signedOut.desktopQrWait(run(signedOut.desktopQrStart("Test box")).secret));
}

// Points the client at the demo service at `baseUrl` and signs in there by QR; the login's token,
// empty when it brought none.
inline QString signInTo(const QString &baseUrl)
{
    qputenv("QUILLMAR_API_BASE", baseUrl.toUtf8());
    return signInByQr().token.value_or(QString());
}

} // namespace quillmar::test
