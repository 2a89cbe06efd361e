/*
 * Plays one item at a time through a replaceable audio player and moves on to a following item
 * when one ends. toggle pauses or resumes the current item, or hands a new one to play, which
 * stops the player, opens the file and starts it; the report that an item completed leads to
 * advance, which calls play again. m_generation rises with each of these user actions, so that
 * advance, and play after its stop step, can tell that they were overtaken.
 */
#include "media/VoicePlayer.h"

#include "media/FloatingNote.h"
#include "platform/MediaStack.h"
#include "util/Detached.h"
#include "util/TimeLimit.h"

#include <QPointer>

#include <algorithm>

namespace quillmar {

namespace {

const QString kPlace = QStringLiteral("voice player");

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

VoicePlayer::VoicePlayer(MakePlayer makePlayer, QObject *parent)
    : QObject(parent), m_makePlayer(std::move(makePlayer))
{
    if (!m_makePlayer)
        m_makePlayer = [] { return deferredAudioPlayer(); }; // the stack loads at the first open
    m_player = m_makePlayer();
    listen();
}

// Disconnected first, because m_player is destroyed only after this body, and a report from it
// would reach a half-destroyed object.
VoicePlayer::~VoicePlayer()
{
    QObject::disconnect(m_positions);
    QObject::disconnect(m_states);
}

void VoicePlayer::listen()
{
    QObject::disconnect(m_positions);
    QObject::disconnect(m_states);
    AudioPlayer *player = m_player.get();
    m_positions = connect(player, &AudioPlayer::positionReported, this, [this](std::chrono::milliseconds position) {
        m_position = position;
        Q_EMIT changed();
    });
    m_states = connect(player, &AudioPlayer::stateReported, this, [this, player](bool playing, bool completed) {
        // A completed item counts as not playing, even if the adapter still reports playing.
        m_playing = playing && !completed;
        // After stop() the id is empty, so a late completion starts nothing.
        if (completed && m_currentId) {
            // Paused at the start, so a replay begins there.
            startDetached(player->pause(), kPlace);
            startDetached(player->seek(std::chrono::milliseconds(0)), kPlace);
            m_position = std::chrono::milliseconds(0);
            // Taken out of m_next so that one continuation runs only once.
            PlayContinuation next = std::exchange(m_next, {});
            if (!next)
                m_currentId.reset();
            else
                startDetached(advance(std::move(next), m_generation), kPlace);
        }
        Q_EMIT changed();
    });
}

void VoicePlayer::replaceAdapter()
{
    std::unique_ptr<AudioPlayer> old = std::exchange(m_player, m_makePlayer());
    // Also cuts the old adapter's connections, so nothing it reports during dispose changes the
    // state here.
    listen();
    try {
        old->dispose();
    } catch (const std::exception &) {
    }
    // A step of the old adapter may still be running: it goes once the event loop is free.
    old.release()->deleteLater();
}

QCoro::Task<std::optional<QString>> VoicePlayer::toggle(QString id, QString path, PlayOptions options)
{
    if (m_currentId == id) {
        // Makes an advance that is still looking for the next item drop its result.
        ++m_generation;
        if (m_playing)
            co_await m_player->pause();
        else
            startDetached(watchPlayback(m_player.get()), kPlace);
        co_return std::nullopt;
    }
    PlayItem item;
    item.id = std::move(id);
    item.path = std::move(path);
    item.title = options.title;
    item.label = options.label;
    item.voice = options.voice;
    item.next = options.next;
    co_return co_await play(std::move(item), options.startAt);
}

// Returns a text only when opening, setting the speed or seeking failed; success, being overtaken
// and being destroyed all return none. Errors during playback itself come later and go to m_trail.
QCoro::Task<std::optional<QString>> VoicePlayer::play(PlayItem item, double startAt)
{
    QPointer<VoicePlayer> self(this);
    const int load = ++m_generation;
    FloatingNote::instance().close();
    m_title = item.title;
    m_label = item.label;
    m_voice = item.voice;
    // Cleared before the stop, so that the old item ending now cannot pull in its follower.
    m_next = {};
    m_trail = QStringLiteral("stop");

    try {
        co_await withTimeLimit(m_player->stop(), kStopLimit);
    } catch (const std::exception &) {
        // Not fatal: the open is tried even when the stop failed or took too long.
        if (self)
            m_trail = QStringLiteral("stop_timeout");
    }
    if (!self || m_generation != load)
        co_return std::nullopt;

    m_currentId = item.id;
    m_position = std::chrono::milliseconds(0);
    m_duration.reset();
    Q_EMIT changed();

    m_trail += QStringLiteral(">open");
    AudioPlayer *player = m_player.get();
    std::optional<QString> failure;
    try {
        const std::optional<std::chrono::milliseconds> length = co_await withTimeLimit(player->open(item.path), kOpenLimit);
        if (!self)
            co_return std::nullopt;
        m_duration = length;
        co_await player->setSpeed(item.voice ? m_speed : 1.0);
        if (!self)
            co_return std::nullopt;
        if (startAt > 0 && m_duration) {
            // Held to 0.99 so that playback does not begin at the very end: startAt 1 in a 10 s
            // item seeks to 9900 ms.
            const auto at = std::chrono::milliseconds(qint64(double(m_duration->count()) * std::clamp(startAt, 0.0, 0.99)));
            co_await player->seek(at);
        }
    } catch (const std::exception &error) {
        failure = textOf(error);
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        // A failed item never continues: `next` stays cleared.
        m_currentId.reset();
        m_playing = false;
        Q_EMIT changed();
        // The failed or timed-out open may still occupy this adapter, so the next item gets a
        // fresh one.
        replaceAdapter();
        co_return failure;
    }

    // Set only now, so a continuation belongs to an item that really opened.
    m_next = item.next;
    m_trail += QStringLiteral(">play");
    startDetached(watchPlayback(player), kPlace);
    co_return std::nullopt;
}

// Callers start this detached, since play completes only when playback stops. By then the adapter
// may have been replaced, and an error from the old one must not enter the trail of the new.
QCoro::Task<> VoicePlayer::watchPlayback(AudioPlayer *player)
{
    QPointer<VoicePlayer> self(this);
    QPointer<AudioPlayer> guard(player);
    try {
        co_await player->play();
    } catch (const std::exception &error) {
        if (self && guard && guard == m_player.get())
            m_trail += QStringLiteral(">play_error ") + textOf(error);
    }
}

void VoicePlayer::pause()
{
    if (m_currentId && m_playing)
        startDetached(m_player->pause(), kPlace);
}

void VoicePlayer::togglePlay()
{
    if (!m_currentId)
        return;
    ++m_generation;
    if (m_playing)
        startDetached(m_player->pause(), kPlace);
    else
        startDetached(watchPlayback(m_player.get()), kPlace);
}

QCoro::Task<> VoicePlayer::stop()
{
    // The state is cleared before the wait below, so listeners see the stop at once and a pending
    // advance is dropped.
    ++m_generation;
    m_next = {};
    m_currentId.reset();
    m_playing = false;
    m_position = std::chrono::milliseconds(0);
    Q_EMIT changed();
    try {
        co_await m_player->stop();
    } catch (const std::exception &) {
    }
}

QCoro::Task<> VoicePlayer::seek(double fraction)
{
    if (!m_duration || !m_currentId)
        co_return;
    // Set before the player gets there, so listeners see the new place at once: 0.25 of 10 s gives
    // 2500 ms.
    m_position = std::chrono::milliseconds(qint64(double(m_duration->count()) * std::clamp(fraction, 0.0, 1.0)));
    Q_EMIT changed();
    co_await m_player->seek(m_position);
}

QCoro::Task<> VoicePlayer::cycleSpeed()
{
    const auto *found = std::find(std::begin(kSpeeds), std::end(kSpeeds), m_speed);
    // The last speed wraps round to the first, and a speed that is not in the list also leads to
    // the first.
    m_speed = found == std::end(kSpeeds) || found + 1 == std::end(kSpeeds) ? kSpeeds[0] : *(found + 1);
    Q_EMIT changed();
    // An audio file keeps 1.0; the speed applies from the next voice message on.
    if (!m_currentId || !m_voice)
        co_return;
    try {
        co_await m_player->setSpeed(m_speed);
    } catch (const std::exception &) {
    }
}

QString VoicePlayer::speedLabel() const
{
    // 1.0 reads 1× and 1.5 reads 1.5×.
    const bool whole = m_speed == double(qint64(m_speed));
    return (whole ? QString::number(qint64(m_speed)) : QString::number(m_speed)) + QStringLiteral("×");
}

void VoicePlayer::dispose()
{
    QObject::disconnect(m_positions);
    QObject::disconnect(m_states);
    try {
        m_player->dispose();
    } catch (const std::exception &) {
    }
}

// number is the generation at completion: if it was 5 and the user started something else while
// next ran, it is now 6 and the found item is dropped. A continuation that throws counts as having
// no follower.
QCoro::Task<> VoicePlayer::advance(PlayContinuation next, int number)
{
    QPointer<VoicePlayer> self(this);
    std::optional<PlayItem> found;
    try {
        found = co_await next();
    } catch (const std::exception &) {
        found.reset();
    }
    if (!self || m_generation != number)
        co_return;
    if (!found) {
        m_currentId.reset();
        m_playing = false;
        Q_EMIT changed();
        co_return;
    }
    co_await play(std::move(*found));
}

} // namespace quillmar
