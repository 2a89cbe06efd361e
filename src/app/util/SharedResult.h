#pragma once
// One result that any number of callers wait on while a single piece of work makes it: `finish`
// sets it once and wakes every waiter; a caller that comes later gets it at once.

#include <QObject>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <memory>

namespace quillmar {

class SharedResultSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

template<typename T>
struct SharedResult {
    T value{};
    bool done = false;
    SharedResultSignal signal;

    void finish(T result)
    {
        value = std::move(result);
        done = true;
        Q_EMIT signal.done();
    }
};

// The result once finished. Holds it while waiting, so the work's owner may drop it meanwhile.
template<typename T>
QCoro::Task<T> awaitResult(std::shared_ptr<SharedResult<T>> pending)
{
    if (!pending->done)
        co_await qCoro(&pending->signal, &SharedResultSignal::done);
    // A copy: QCoro 0.8 moves from an lvalue handed to co_return, which would empty the shared value.
    T copy = pending->value;
    co_return copy;
}

} // namespace quillmar
