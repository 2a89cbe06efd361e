// One result several callers wait on: every waiter, early or late, gets the whole value, and a
// waiter keeps the result alive when the work's owner lets go of it.
#include "util/SharedResult.h"

#include "support/RunTask.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmar;
using namespace quillmar::test;

TEST(SharedResult, EveryWaiterEarlyOrLateGetsTheWholeValue)
{
    auto pending = std::make_shared<SharedResult<QByteArray>>();
    QCoro::Task<QByteArray> first = awaitResult(pending);
    QCoro::Task<QByteArray> second = awaitResult(pending);
    EXPECT_FALSE(pending->done);
    QTimer::singleShot(0, [pending] { pending->finish(QByteArray("animation bytes")); });
    EXPECT_EQ(run(std::move(first)), QByteArray("animation bytes"));
    EXPECT_EQ(run(std::move(second)), QByteArray("animation bytes"));
    // One that comes after the finish gets it at once, and no waiter emptied the shared value.
    EXPECT_EQ(run(awaitResult(pending)), QByteArray("animation bytes"));
    EXPECT_TRUE(pending->done);
    EXPECT_EQ(pending->value, QByteArray("animation bytes"));
}

TEST(SharedResult, AWaiterHoldsTheResultItsOwnerDropped)
{
    auto pending = std::make_shared<SharedResult<std::optional<QString>>>();
    const std::weak_ptr<SharedResult<std::optional<QString>>> weak = pending;
    QCoro::Task<std::optional<QString>> waiting = awaitResult(pending);
    pending.reset(); // the owner's table forgets the read, as a failed or evicted one is
    ASSERT_FALSE(weak.expired());
    QTimer::singleShot(0, [weak] {
        if (const auto held = weak.lock())
            held->finish(QStringLiteral("emoji.tgs"));
    });
    EXPECT_EQ(run(std::move(waiting)), std::optional<QString>(QStringLiteral("emoji.tgs")));
    EXPECT_TRUE(weak.expired());
}

TEST(SharedResult, AnEmptyResultReachesEveryWaiterAsEmpty)
{
    auto pending = std::make_shared<SharedResult<std::optional<QByteArray>>>();
    QCoro::Task<std::optional<QByteArray>> first = awaitResult(pending);
    QCoro::Task<std::optional<QByteArray>> second = awaitResult(pending);
    QTimer::singleShot(0, [pending] { pending->finish(std::nullopt); });
    EXPECT_EQ(run(std::move(first)), std::nullopt);
    EXPECT_EQ(run(std::move(second)), std::nullopt);
    EXPECT_TRUE(pending->done);
}
