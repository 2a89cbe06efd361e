/*
 * Holds the kit that the rest of the program gets its quick video recorders from, starting with a
 * plain one whose recorder always fails to start. useQuickVideoKit() swaps the shared pointer that
 * quickVideoKit() dereferences, so a reference obtained earlier must not be kept across a swap.
 */
#include "media/QuickVideoRecorder.h"

namespace quillmar {

namespace {

// A computer without a camera: every start says so.
class NoCameraRecorder final : public QuickVideoRecorder {
public:
    QCoro::Task<> start() override
    {
        throw QuickVideoError(QStringLiteral("This computer has no camera"));
        // Never reached, but it makes start() a coroutine, so the error travels in the task to
        // whoever awaits it.
        co_return;
    }
    std::chrono::milliseconds elapsed() const override { return std::chrono::milliseconds(0); }
    QCoro::Task<std::optional<LocalAttachment>> stop(bool) override { co_return std::nullopt; }
    void dispose() override {}
};

// Nothing to choose between: the front camera stands for whatever the recorder finds.
class PlainQuickVideoKit final : public QuickVideoKit {
public:
    QCoro::Task<std::optional<QString>> chosen() override { co_return QStringLiteral("front"); }
    QCoro::Task<std::optional<QString>> ask(QWidget *) override { co_return QStringLiteral("front"); }
    std::unique_ptr<QuickVideoRecorder> recorder(const QString &) override
    {
        return std::make_unique<NoCameraRecorder>();
    }
};

std::shared_ptr<QuickVideoKit> &installed()
{
    static std::shared_ptr<QuickVideoKit> kit = std::make_shared<PlainQuickVideoKit>();
    return kit;
}

} // namespace

QuickVideoKit &quickVideoKit() { return *installed(); }

void useQuickVideoKit(std::shared_ptr<QuickVideoKit> kit)
{
    installed() = kit ? std::move(kit) : std::make_shared<PlainQuickVideoKit>();
}

} // namespace quillmar
