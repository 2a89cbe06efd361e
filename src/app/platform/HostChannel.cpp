/*
 * Forwards each call to one process-wide handler, which setHandler() replaces.
 */
#include "platform/HostChannel.h"

namespace quillmar {

namespace {
HostChannel::Handler &handler()
{
    static HostChannel::Handler instance;
    return instance;
}
} // namespace

QCoro::Task<QVariant> HostChannel::invoke(QString channel, QString method, QVariantMap arguments)
{
    // A copy, so that the callable outlives the co_await even if setHandler() replaces it
    // meanwhile.
    Handler current = handler();
    if (!current)
        throw MissingChannel(QStringLiteral("no host serves %1.%2").arg(channel, method).toStdString());
    co_return co_await current(std::move(channel), std::move(method), std::move(arguments));
}

void HostChannel::setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace quillmar
