/*
 * Puts a time limit on opening a video: initialiseWithin starts the player's initialise as a
 * detached coroutine that records its end in a shared InitialiseOutcome, then waits for that
 * object's signal or the limit, whichever comes first.
 */
#include "media/VideoPlayer.h"

#include "platform/MediaStack.h"
#include "util/Detached.h"
#include "util/SignalWait.h"

#include <exception>

namespace quillmar {

namespace {

// The outcome of one initialise, kept apart from the waiter so that either may end first.
class InitialiseOutcome : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    std::exception_ptr error;

Q_SIGNALS:
    void done();
};

} // namespace

std::unique_ptr<VideoPlayer> makeQtVideoPlayer(const QString &path)
{
    return mediaStack().videoPlayer(path);
}

QCoro::Task<bool> initialiseWithin(VideoPlayer &player, std::chrono::milliseconds limit)
{
    auto outcome = std::make_shared<InitialiseOutcome>();
    startDetached(
        [](VideoPlayer *opened, std::shared_ptr<InitialiseOutcome> into) -> QCoro::Task<> {
            try {
                co_await opened->initialise();
            } catch (...) {
                into->error = std::current_exception();
            }
            // Set before the signal, because the waiter reads the flag and the error once it
            // wakes.
            into->finished = true;
            Q_EMIT into->done();
        }(&player, outcome),
        QStringLiteral("video initialise"));
    // initialise may have ended without suspending; done was then emitted before anybody listened,
    // and there is nothing left to wait for.
    if (!outcome->finished)
        co_await signalWithin(outcome.get(), &InitialiseOutcome::done, limit);
    if (!outcome->finished)
        co_return false;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return true;
}

} // namespace quillmar

#include "VideoPlayer.moc"
