#pragma once
// Work of the call controller that nobody waits for: detach() reports a failure to the error
// handler, detachQuietly() drops it (sends whose result does not matter: candidates, pings,
// notes, the report).

#include "util/Detached.h"

#include <QCoro/QCoroTask>

namespace quillmar::calls {

inline void detach(QCoro::Task<> task)
{
    startDetached(std::move(task), QStringLiteral("calls"));
}

template<typename T>
void detachQuietly(QCoro::Task<T> task)
{
    startDetached(
        [](QCoro::Task<T> inner) -> QCoro::Task<> {
            try {
                co_await std::move(inner);
            } catch (...) {
            }
        }(std::move(task)),
        QStringLiteral("calls"));
}

} // namespace quillmar::calls
