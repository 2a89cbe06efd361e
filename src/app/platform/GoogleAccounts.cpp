/*
 * Holds the process-wide choice of account chooser and a fallback whose prepare fails and whose
 * pick returns nothing.
 */
#include "platform/GoogleAccounts.h"

#include "platform/Auth.h"

namespace quillmar {

namespace {

// Linux has no Google account chooser: preparing it fails.
class NoGoogleAccounts : public GoogleAccounts {
public:
    QCoro::Task<> prepare() override
    {
        throw UnsupportedOperation("No Google account chooser on this computer");
        // Makes this a coroutine, so the exception is stored in the task and reaches whoever
        // awaits it.
        co_return;
    }
    QCoro::Task<std::optional<GoogleAccount>> pick() override { co_return std::nullopt; }
    QCoro::Task<> signOut() override { co_return; }
};

GoogleAccounts *g_installed = nullptr;

} // namespace

GoogleAccounts &googleAccounts()
{
    static NoGoogleAccounts none;
    return g_installed ? *g_installed : none;
}

void setGoogleAccounts(GoogleAccounts *accounts)
{
    // Stored as a bare pointer: it must outlive its use here.
    g_installed = accounts;
}

} // namespace quillmar
