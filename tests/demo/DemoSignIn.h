#pragma once
// Signing in to the demo service at QUILLMAR_API_BASE the way the desktop does: a QR login that
// the service approves (at once with approveAfter 0).

#include "api/ApiClient.h"

#include "support/RunTask.h"

#include <QString>

#include <optional>

namespace quillmar::test {

inline DesktopLogin signInByQr()
{
    ApiClient signedOut(true, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    return run(signedOut.desktopQrWait(run(signedOut.desktopQrStart("Test box")).secret));
}

} // namespace quillmar::test
