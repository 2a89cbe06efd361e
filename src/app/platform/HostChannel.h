#pragma once
// Named method channels to the host program's native services. The phone hosts serve them; the
// desktop host serves only the ones it registers, so a call to any other fails like a missing
// plug-in.

#include <QString>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <functional>
#include <stdexcept>

namespace quillmar {

class MissingChannel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HostChannel {
public:
    using Handler = std::function<QCoro::Task<QVariant>(QString channel, QString method, QVariantMap arguments)>;

    // Calls `method` on `channel`; throws MissingChannel when no host serves it.
    static QCoro::Task<QVariant> invoke(QString channel, QString method, QVariantMap arguments = {});

    // The host (or a test double) installs the handler that serves the calls; an empty one removes it.
    static void setHandler(Handler handler);
};

} // namespace quillmar
