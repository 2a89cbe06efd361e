// Waiting for a signal in a coroutine: bursts of the signal, the time limit, the sender going
// away, and a coroutine that deletes the sender when it resumes.
#include "util/SignalWait.h"

#include "support/RunTask.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

class Beeper : public QObject {
    Q_OBJECT
public:
    // A burst: the signal twice in a row, as a media player reports "loading" then "loaded".
    // Whether the sender outlived its own signals (a real sender goes on after its slots: one
    // deleted in them crashes).
    bool burst(int times)
    {
        QPointer<Beeper> self(this);
        for (int i = 0; i < times && self; ++i)
            Q_EMIT beep(i);
        return !self.isNull();
    }

Q_SIGNALS:
    void beep(int n);
};

// One wait as a task of its own.
template<typename Wait>
QCoro::Task<bool> waited(Wait wait)
{
    co_return co_await std::move(wait);
}

} // namespace

TEST(SignalWait, ABurstResumesOnceAndTheNextWaitWaitsForANewSignal)
{
    Beeper beeper;
    int resumed = 0;
    const auto waits = [&]() -> QCoro::Task<std::pair<bool, bool>> {
        const bool first = co_await signalWithin(&beeper, &Beeper::beep, 2s);
        ++resumed;
        // The burst's second signal came before this wait began: it does not count for it.
        const bool second = co_await signalWithin(&beeper, &Beeper::beep, 150ms);
        ++resumed;
        co_return std::pair{first, second};
    };
    QTimer::singleShot(20ms, &beeper, [&] { beeper.burst(2); });
    const auto [first, second] = test::run(waits(), 5s);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(resumed, 2);
    QTest::qWait(50); // anything the burst queued is delivered, into nothing
    EXPECT_EQ(resumed, 2);
}

TEST(SignalWait, TheLimitAndTheSendersEndAnswerFalse)
{
    Beeper quiet;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(test::run(waited(signalWithin(&quiet, &Beeper::beep, 120ms)), 5s));
    EXPECT_GE(clock.elapsed(), 110);

    auto going = std::make_unique<Beeper>();
    QTimer::singleShot(20ms, [&] { going.reset(); });
    clock.restart();
    EXPECT_FALSE(test::run(waited(nextSignal(going.get(), &Beeper::beep)), 5s));
    EXPECT_LT(clock.elapsed(), 2000) << "the sender's end ends the wait";

    // A sender already gone is not waited for.
    QPointer<Beeper> none;
    EXPECT_FALSE(test::run(waited(nextSignal(none.data(), &Beeper::beep)), 1s));
}

TEST(SignalWait, TheWaiterMayDeleteTheSenderOnceItResumes)
{
    auto beeper = std::make_unique<Beeper>();
    Beeper *sender = beeper.get();
    const auto waits = [&]() -> QCoro::Task<bool> {
        const bool came = co_await signalWithin(sender, &Beeper::beep, 2s);
        beeper.reset(); // what a note does with its player once it ends
        co_return came;
    };
    bool survived = false;
    QTimer::singleShot(20ms, sender, [sender, &survived] { survived = sender->burst(1); });
    EXPECT_TRUE(test::run(waits(), 5s));
    EXPECT_FALSE(beeper);
    EXPECT_TRUE(survived) << "the waiter resumed inside the sender's signal";
}

TEST(SignalWait, ASignalAsTheTimeRunsOutResumesOnlyOnce)
{
    Beeper beeper;
    int resumed = 0;
    const auto waits = [&]() -> QCoro::Task<> {
        co_await signalWithin(&beeper, &Beeper::beep, 30ms);
        ++resumed;
    };
    // The signal and the limit fall due in the same turn of the event loop.
    QTimer::singleShot(30ms, &beeper, [&] { beeper.burst(3); });
    test::run(waits(), 5s);
    QTest::qWait(80);
    EXPECT_EQ(resumed, 1);
}

#include "SignalWait_test.moc"
