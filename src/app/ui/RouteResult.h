#pragma once
// What a pushed route hands back to whoever pushed it. `co_await navigator.push(page)` inside a
// QCoro::Task yields the value the route was popped with, or nothing when it was popped without
// one, removed, or its navigator went away. A result nobody awaits is simply dropped.

#include <QPointer>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmar::ui {

class Route;

namespace detail {
struct RouteResultState {
    bool done = false;
    std::optional<QVariant> value;
    std::vector<std::coroutine_handle<>> waiters;
    std::vector<std::function<void(const std::optional<QVariant> &)>> listeners;

    // Completes once; later calls do nothing. Waiting coroutines resume from the event loop, never
    // from inside the navigator operation that finished the route.
    void complete(std::optional<QVariant> result);
};
} // namespace detail

class RouteResult {
public:
    RouteResult() = default;
    RouteResult(std::shared_ptr<detail::RouteResultState> state, Route *route);

    Route *route() const { return m_route.data(); }
    bool isDone() const { return m_state && m_state->done; }
    std::optional<QVariant> value() const { return m_state ? m_state->value : std::nullopt; }

    // Calls `then` with the result once it is known (at once when it already is).
    void onDone(std::function<void(const std::optional<QVariant> &)> then) const;

    // The same result as a task, for code that wants a QCoro::Task.
    QCoro::Task<std::optional<QVariant>> task() const;

    bool await_ready() const noexcept { return !m_state || m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) { m_state->waiters.push_back(waiter); }
    std::optional<QVariant> await_resume() const { return value(); }

private:
    std::shared_ptr<detail::RouteResultState> m_state;
    QPointer<Route> m_route;
};

} // namespace quillmar::ui
