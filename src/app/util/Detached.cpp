#include "util/Detached.h"

#include "util/ErrorReport.h"

namespace quillmar {

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, QString where)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportAsyncFailure(std::current_exception(), where);
    }
}

} // namespace

void startDetached(QCoro::Task<> task, QString where)
{
    // The guard runs to its end on its own; nothing is lost by dropping its handle.
    (void)guarded(std::move(task), std::move(where));
}

} // namespace quillmar
