/*
 * Drives a QMediaPlayer through coroutines and passes its position and state on as this class's
 * own signals. Calls that need the player reach it through player(), which builds and wires it on
 * first use and throws once dispose() has run. open() and play() wait on the player's signals,
 * while the other calls finish at once.
 */
#include "media/QtAudioPlayer.h"

#include "util/SignalWait.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

#include <stdexcept>

namespace quillmar {

QtAudioPlayer::QtAudioPlayer(QObject *parent) : AudioPlayer(parent) {}

QtAudioPlayer::~QtAudioPlayer() = default;

bool QtAudioPlayer::hasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

QMediaPlayer &QtAudioPlayer::player()
{
    // Thrown inside a coroutine, this reaches whoever awaits it.
    if (m_disposed)
        throw std::logic_error("the audio player was disposed");
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::positionChanged, this,
                [this](qint64 position) { Q_EMIT positionReported(std::chrono::milliseconds(position)); });
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayer::reportState);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::reportState);
    }
    return *m_player;
}

void QtAudioPlayer::reportState()
{
    // The end of the media can be reported while the playback state still says playing, so
    // completed overrides playing and the two are never sent as true together.
    const bool completed = m_player->mediaStatus() == QMediaPlayer::EndOfMedia;
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState && !completed;
    Q_EMIT stateReported(playing, completed);
}

QCoro::Task<std::optional<std::chrono::milliseconds>> QtAudioPlayer::open(QString path)
{
    QMediaPlayer &media = player();
    media.setSource(QUrl::fromLocalFile(path));
    // The status is read before each wait, since a source that has already loaded or failed might
    // send no further change to wake this up.
    while (true) {
        const QMediaPlayer::MediaStatus status = media.mediaStatus();
        if (status == QMediaPlayer::InvalidMedia || media.error() != QMediaPlayer::NoError)
            throw std::runtime_error(media.errorString().isEmpty() ? "the file cannot be played"
                                                                   : media.errorString().toStdString());
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
            || status == QMediaPlayer::BufferingMedia)
            break;
        co_await nextSignal(&media, &QMediaPlayer::mediaStatusChanged);
    }
    // A length of zero or less means the player does not know it, which is passed on as none
    // rather than as an empty recording.
    const qint64 length = media.duration();
    if (length <= 0)
        co_return std::nullopt;
    co_return std::chrono::milliseconds(length);
}

QCoro::Task<> QtAudioPlayer::play()
{
    // The player may be deleted while it plays (a story moves on): the wait then ends, and nothing
    // of the player is read after it.
    QPointer<QMediaPlayer> media = &player();
    media->play();
    // Any change away from playing ends the loop, so play() completes on a pause or a stop as well
    // as at the end of the file.
    while (media->playbackState() == QMediaPlayer::PlayingState && media->error() == QMediaPlayer::NoError) {
        // The pointer is tested after the wait and before the loop condition reads it again,
        // because the deletion can happen only while this is suspended.
        if (!co_await nextSignal(media.data(), &QMediaPlayer::playbackStateChanged) || !media)
            co_return;
    }
    if (media->error() != QMediaPlayer::NoError)
        throw std::runtime_error(media->errorString().toStdString());
}

QCoro::Task<> QtAudioPlayer::pause()
{
    player().pause();
    co_return;
}

QCoro::Task<> QtAudioPlayer::stop()
{
    // Nothing was ever opened: nothing to stop.
    if (m_player)
        m_player->stop();
    co_return;
}

QCoro::Task<> QtAudioPlayer::seek(std::chrono::milliseconds position)
{
    player().setPosition(position.count());
    co_return;
}

QCoro::Task<> QtAudioPlayer::setSpeed(double speed)
{
    player().setPlaybackRate(speed);
    co_return;
}

QCoro::Task<> QtAudioPlayer::setVolume(double volume)
{
    // Called for its effect: it creates m_output, which is null until then, and refuses a disposed
    // player.
    player();
    m_output->setVolume(float(volume));
    co_return;
}

void QtAudioPlayer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_player) {
        // Disconnected before stopping, so the stop sends no last state report. The player object
        // itself stays until its parent deletes it.
        m_player->disconnect(this);
        m_player->stop();
    }
}

} // namespace quillmar
