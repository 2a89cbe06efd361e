/*
 * Plays a stretch of one audio file over and over by reacting to the audio player's reports. open
 * and setStart fix the clip and seek to its start; position and completion reports then lead to
 * rewind, which seeks back and resumes only while play is still wanted. Waiting coroutines hold a
 * QPointer, because the song may be destroyed before they resume.
 */
#include "media/SongPlayer.h"

#include "platform/MediaStack.h"
#include "util/Detached.h"

#include <QPointer>

namespace quillmar {

using std::chrono::milliseconds;

namespace {

SongPlayer::Factory &factory()
{
    static SongPlayer::Factory made;
    return made;
}

// Work on the audio player nobody waits for; a song that cannot play stays silent.
QCoro::Task<> quietly(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

std::unique_ptr<SongPlayer> SongPlayer::create()
{
    if (factory())
        return factory()();
    return std::make_unique<LoopedSong>(deferredAudioPlayer()); // the stack loads at the first open
}

void SongPlayer::setFactory(Factory made)
{
    factory() = std::move(made);
}

// With start 10 s, a 60 s file gives [10 s, 25 s) and a 20 s file [10 s, 20 s). A start of 30 s in
// that 20 s file puts to below from, which heardPosition takes as no clip.
SongClip SongClip::of(milliseconds start, std::optional<milliseconds> length)
{
    milliseconds end = start + SongPlayer::kWindow;
    if (length && *length < end)
        end = *length;
    return {start, end};
}

LoopedSong::LoopedSong(std::unique_ptr<AudioPlayer> audio, QObject *parent) : SongPlayer(parent), m_audio(std::move(audio))
{
    connect(m_audio.get(), &AudioPlayer::positionReported, this, &LoopedSong::heardPosition);
    connect(m_audio.get(), &AudioPlayer::stateReported, this, &LoopedSong::heardState);
}

LoopedSong::~LoopedSong()
{
    dispose();
}

QCoro::Task<std::optional<milliseconds>> LoopedSong::open(QString path, milliseconds start)
{
    QPointer<LoopedSong> self(this);
    const std::optional<milliseconds> length = co_await m_audio->open(std::move(path));
    // Disposed while loading: the length is still returned, but the clip and the audio are left
    // alone.
    if (!self || m_disposed)
        co_return length;
    m_length = length;
    m_clip = SongClip::of(start, m_length);
    co_await m_audio->seek(m_clip.from);
    co_return length;
}

QCoro::Task<> LoopedSong::setStart(milliseconds start)
{
    if (m_disposed)
        co_return;
    m_clip = SongClip::of(start, m_length);
    co_await m_audio->seek(m_clip.from);
}

void LoopedSong::play()
{
    if (m_disposed)
        return;
    m_wanted = true;
    // The adapter's play completes only when playback stops: nobody waits for it.
    startDetached(quietly(m_audio->play()), QStringLiteral("LoopedSong::play"));
}

void LoopedSong::pause()
{
    m_wanted = false;
    if (!m_disposed)
        startDetached(quietly(m_audio->pause()), QStringLiteral("LoopedSong::pause"));
}

void LoopedSong::setVolume(double volume)
{
    if (!m_disposed)
        startDetached(quietly(m_audio->setVolume(volume)), QStringLiteral("LoopedSong::setVolume"));
}

void LoopedSong::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_wanted = false;
    m_audio->disconnect(this);
    m_audio->dispose();
}

void LoopedSong::heardPosition(milliseconds position)
{
    // Reports sent before a running seek lands may still lie past the clip's end and would start
    // another seek.
    if (m_disposed || m_rewinding || m_clip.to <= m_clip.from)
        return;
    // A clip from 10 s tolerates a report of 9.6 s but rewinds at 9.4 s.
    if (position >= m_clip.to || position < m_clip.from - milliseconds(500))
        rewind();
}

void LoopedSong::heardState(bool, bool completed)
{
    // The file ran out before the clip did: start the clip again.
    if (completed && m_wanted && !m_disposed)
        rewind();
}

void LoopedSong::rewind()
{
    m_rewinding = true;
    QPointer<LoopedSong> self(this);
    // The lambda captures nothing, since it is gone before the coroutine ends; song and seek live
    // on as parameters.
    auto again = [](QPointer<LoopedSong> song, QCoro::Task<> seek) -> QCoro::Task<> {
        try {
            co_await std::move(seek);
        } catch (...) {
        }
        if (!song)
            co_return;
        // Cleared even after a failed seek, or position reports would be ignored from then on.
        song->m_rewinding = false;
        if (song->m_wanted && !song->m_disposed)
            startDetached(quietly(song->m_audio->play()), QStringLiteral("LoopedSong::rewind"));
    };
    startDetached(again(self, m_audio->seek(m_clip.from)), QStringLiteral("LoopedSong::rewind"));
}

} // namespace quillmar
