#pragma once
// A time limit around any task. withTimeLimit gives the task's result when it finishes in time
// and throws TimeLimitExceeded when it does not. A task that overran is not cancelled (there is
// no general way to do that): it runs on by itself and its late result or error is dropped, so
// whatever it uses must outlive it on its own (take it by value or in a shared pointer).

#include <QObject>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace quillmar {

class TimeLimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bare "it is done" signal to await with qCoro, for work that reports its end by a callback.
class DoneSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

namespace detail {

template<typename T>
struct TimeLimitState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    std::exception_ptr error;
    bool done = false;
    DoneSignal signal;
};

template<typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<TimeLimitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->result.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    Q_EMIT state->signal.done();
}

} // namespace detail

template<typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto state = std::make_shared<detail::TimeLimitState<T>>();
    // The runner keeps its own frame (and the state) alive until the task ends, in time or not.
    (void)detail::runInto<T>(std::move(task), state);
    // A precise timer, and another round for what is left should it wake a little early: a
    // coarse one may end the wait up to 5 % too soon. The task's end cuts the wait short.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!state->done) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw TimeLimitExceeded("no answer within " + std::to_string(limit.count()) + " ms");
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&state->signal, &DoneSignal::done, &timer, [&timer] { timer.start(0); });
        timer.start(left);
        co_await timer;
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*state->result);
}

} // namespace quillmar
