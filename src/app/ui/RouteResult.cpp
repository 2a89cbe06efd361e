#include "ui/RouteResult.h"

#include "ui/Route.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quillmar::ui {

namespace detail {
void RouteResultState::complete(std::optional<QVariant> result)
{
    if (done)
        return;
    done = true;
    value = std::move(result);
    auto toResume = std::move(waiters);
    waiters.clear();
    auto toCall = std::move(listeners);
    listeners.clear();
    auto *app = QCoreApplication::instance();
    for (auto &listener : toCall) {
        if (app)
            QMetaObject::invokeMethod(app, [listener, v = value] { listener(v); }, Qt::QueuedConnection);
        else
            listener(value);
    }
    for (auto waiter : toResume) {
        if (app)
            QMetaObject::invokeMethod(app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        else
            waiter.resume();
    }
}
} // namespace detail

RouteResult::RouteResult(std::shared_ptr<detail::RouteResultState> state, Route *route)
    : m_state(std::move(state)), m_route(route)
{
}

void RouteResult::onDone(std::function<void(const std::optional<QVariant> &)> then) const
{
    if (!m_state) {
        then(std::nullopt);
        return;
    }
    if (m_state->done) {
        then(m_state->value);
        return;
    }
    m_state->listeners.push_back(std::move(then));
}

QCoro::Task<std::optional<QVariant>> RouteResult::task() const
{
    RouteResult copy = *this;
    co_return co_await copy;
}

} // namespace quillmar::ui
