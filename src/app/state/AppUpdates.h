#pragma once
// Looking for newer versions of the app. This class is the inert service: it never finds one;
// the update subsystem replaces it.

#include <QObject>
#include <QCoro/QCoroTask>

namespace quillmar {

class AppUpdates : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Without `force`, at most once in a while; failures are swallowed.
    virtual QCoro::Task<> check(bool force = false)
    {
        (void)force;
        co_return;
    }

Q_SIGNALS:
    void changed();
};

} // namespace quillmar
