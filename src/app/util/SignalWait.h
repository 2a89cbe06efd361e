#pragma once
// Waiting for a signal inside a coroutine, safe against signals that come in bursts.
//
//   if (co_await signalWithin(player, &QMediaPlayer::mediaStatusChanged, 1s)) ...
//   co_await nextSignal(animation, &QAbstractAnimation::finished);
//
// QCoro's signal wait resumes through a queued call into the awaiter itself; a second emission
// queued before the first is delivered (a media player reports two status changes in a row, a
// signal lands as the time limit runs out) then calls into an awaiter that is gone and takes the
// program down. Here every connection and the queued resume belong to one helper object owned by
// the awaiter: once the awaiter ends, nothing of it can be called any more. The coroutine resumes
// from the event loop, never inside the emitter's signal, so it may delete the emitter.
//
// The wait answers true when the signal came, false when the time ran out or the object went.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace quillmar {

template<typename T, typename Signal>
class SignalWait {
public:
    SignalWait(T *object, Signal signal, std::chrono::milliseconds limit)
        : m_object(object), m_signal(signal), m_limit(limit)
    {
    }
    // Moved only before it waits (the coroutine's promise takes it in): its connections are made
    // once it suspends, and name it where it then stays.
    SignalWait(SignalWait &&) noexcept = default;
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;

    bool await_ready() const noexcept { return m_object.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_waiting = waiting;
        m_context = std::make_unique<QObject>();
        QObject *context = m_context.get();
        QObject::connect(m_object.data(), m_signal, context, [this](auto &&...) { finish(true); },
                         Qt::DirectConnection);
        QObject::connect(m_object.data(), &QObject::destroyed, context, [this] { finish(false); },
                         Qt::DirectConnection);
        if (m_limit.count() >= 0)
            QTimer::singleShot(m_limit, context, [this] { finish(false); });
    }

    bool await_resume() const noexcept { return m_came; }

private:
    void finish(bool came)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_came = came;
        // Deleting the context drops this resume should the awaiter end first.
        QMetaObject::invokeMethod(
            m_context.get(), [waiting = m_waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }

    QPointer<T> m_object;
    Signal m_signal;
    std::chrono::milliseconds m_limit;
    std::coroutine_handle<> m_waiting;
    std::unique_ptr<QObject> m_context;
    bool m_finished = false;
    bool m_came = false;
};

// The signal's next emission, or false after `limit`.
template<typename T, typename Signal>
SignalWait<T, Signal> signalWithin(T *object, Signal signal, std::chrono::milliseconds limit)
{
    return SignalWait<T, Signal>(object, signal, limit);
}

// The signal's next emission, however long it takes (false only when the object goes).
template<typename T, typename Signal>
SignalWait<T, Signal> nextSignal(T *object, Signal signal)
{
    return SignalWait<T, Signal>(object, signal, std::chrono::milliseconds(-1));
}

} // namespace quillmar
