#include "platform/MediaStack.h"

#include "media/AudioPlayer.h"
#include "platform/LoadedModule.h"
#include "platform/PeerConnection.h"
#include "platform/VoiceRecorder.h"

#include <mutex>

namespace quillmar {

namespace {

using MakeStack = MediaStack *(*)();

// Written once, inside mediaStack(), and never deleted, so references to the stack stay valid for
// the rest of the process.
MediaStack *g_stack = nullptr;

MediaStack *loadStack(QString &failure)
{
    // The entry is found by name and cast unchecked, so the module's function must take no
    // arguments and return a MediaStack pointer.
    auto make = reinterpret_cast<MakeStack>(moduleEntry(QStringLiteral("libquillmar-media.so"), "quillmarMediaStack", failure));
    return make ? make() : nullptr;
}

class DeferredMediaSource : public MediaSource {
public:
    QCoro::Task<std::shared_ptr<LocalStream>> getUserMedia(MediaRequest request) override
    {
        // If loading throws, m_inner stays null and the exception reaches whoever awaits the task.
        if (!m_inner)
            m_inner = mediaStack().systemMedia();
        co_return co_await m_inner->getUserMedia(std::move(request));
    }

private:
    std::unique_ptr<MediaSource> m_inner;
};

class DeferredAudioPlayer : public AudioPlayer {
public:
    QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path) override
    {
        AudioPlayer &player = inner();
        co_return co_await player.open(std::move(path));
    }
    // Coroutines, so that a stack that cannot be loaded fails the task, not the call.
    QCoro::Task<> play() override
    {
        AudioPlayer &player = inner();
        co_await player.play();
    }
    QCoro::Task<> pause() override
    {
        AudioPlayer &player = inner();
        co_await player.pause();
    }
    QCoro::Task<> stop() override
    {
        // Stopping must not load the module just to find nothing playing.
        if (!m_inner)
            co_return; // nothing was ever opened
        co_await m_inner->stop();
    }
    QCoro::Task<> seek(std::chrono::milliseconds position) override
    {
        AudioPlayer &player = inner();
        co_await player.seek(position);
    }
    QCoro::Task<> setSpeed(double speed) override
    {
        AudioPlayer &player = inner();
        co_await player.setSpeed(speed);
    }
    QCoro::Task<> setVolume(double volume) override
    {
        AudioPlayer &player = inner();
        co_await player.setVolume(volume);
    }
    void dispose() override
    {
        // After this, operations that go through inner() throw, so a late call can't create a new
        // player.
        m_disposed = true;
        if (m_inner)
            m_inner->dispose();
    }

private:
    AudioPlayer &inner()
    {
        if (m_disposed)
            throw std::runtime_error("the audio player was disposed");
        if (!m_inner) {
            m_inner = mediaStack().audioPlayer();
            // Connected only where the player is created, so each report is relayed once.
            connect(m_inner.get(), &AudioPlayer::positionReported, this, &AudioPlayer::positionReported);
            connect(m_inner.get(), &AudioPlayer::stateReported, this, &AudioPlayer::stateReported);
        }
        return *m_inner;
    }

    std::unique_ptr<AudioPlayer> m_inner;
    bool m_disposed = false;
};

// Remembers a failed load as text: the two queries then answer false, and start throws
// VoiceRecorderError with that text.
class DeferredVoiceRecorder : public VoiceRecorder {
public:
    QCoro::Task<bool> hasMicrophone() override
    {
        VoiceRecorder *recorder = innerOrNone();
        if (!recorder)
            co_return false;
        co_return co_await recorder->hasMicrophone();
    }
    QCoro::Task<bool> hasPermission() override
    {
        VoiceRecorder *recorder = innerOrNone();
        if (!recorder)
            co_return false;
        co_return co_await recorder->hasPermission();
    }
    QCoro::Task<> start(QString path, VoiceRecordSettings settings) override
    {
        VoiceRecorder *recorder = innerOrNone();
        if (!recorder)
            throw VoiceRecorderError(m_failure.toStdString());
        co_await recorder->start(std::move(path), settings);
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        // Goes to m_inner directly, so stopping never loads the module.
        if (!m_inner)
            co_return std::nullopt; // nothing was ever recording
        co_return co_await m_inner->stop();
    }
    void dispose() override
    {
        m_disposed = true;
        if (m_inner)
            m_inner->dispose();
    }

private:
    // The recorder of the stack, made at the first use; none when the stack cannot be loaded.
    VoiceRecorder *innerOrNone()
    {
        // A stored failure or a disposal rules out another attempt to create the recorder.
        if (!m_inner && !m_disposed && m_failure.isEmpty()) {
            try {
                m_inner = mediaStack().voiceRecorder();
                connect(m_inner.get(), &VoiceRecorder::amplitude, this, &VoiceRecorder::amplitude);
            } catch (const MediaStackMissing &missing) {
                m_failure = QString::fromUtf8(missing.what());
            }
        }
        // Once disposed, the recorder is withheld even though m_inner still holds it.
        return m_disposed ? nullptr : m_inner.get();
    }

    std::unique_ptr<VoiceRecorder> m_inner;
    QString m_failure;
    bool m_disposed = false;
};

} // namespace

MediaStack &mediaStack()
{
    static std::once_flag once;
    static QString failure;
    // Threads calling at the same time wait for the one load. A load that returns null still
    // counts as done, so later calls throw with the same stored text instead of trying again.
    std::call_once(once, [] { g_stack = loadStack(failure); });
    if (!g_stack)
        throw MediaStackMissing("the media module can't be loaded: " + failure.toStdString());
    return *g_stack;
}

// Asking doesn't trigger a load; the answer is also false after a failed one.
bool mediaStackLoaded() { return g_stack != nullptr; }

std::unique_ptr<MediaSource> deferredSystemMedia() { return std::make_unique<DeferredMediaSource>(); }

std::unique_ptr<AudioPlayer> deferredAudioPlayer() { return std::make_unique<DeferredAudioPlayer>(); }

std::unique_ptr<VoiceRecorder> deferredVoiceRecorder() { return std::make_unique<DeferredVoiceRecorder>(); }

} // namespace quillmar
