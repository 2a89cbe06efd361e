#include "util/Gate.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace quillmar {

void Gate::open()
{
    if (m_open)
        return;
    // Set before the signal, so a waiter resumed by it already finds the gate open.
    m_open = true;
    Q_EMIT opened();
}

QCoro::Task<> Gate::wait(std::shared_ptr<Gate> gate)
{
    // An open gate never emits again, so waiting for its signal would not end.
    if (!gate->isOpen())
        co_await qCoro(gate.get(), &Gate::opened);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace quillmar
