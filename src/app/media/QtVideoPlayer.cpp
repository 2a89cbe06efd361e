/*
 * Plays a local video through QMediaPlayer and keeps the latest picture ready for painting. The
 * constructor connects the sink and the player before it sets the source, so no early status or
 * error is missed. The caller then awaits initialise(), which returns once the media is loaded and
 * throws on failure or timeout. Play, pause, seek and speed go straight to the player, whose own
 * signals come back as changed(). A failure recorded in m_failed is never cleared.
 */
#include "media/QtVideoPlayer.h"

#include "util/SignalWait.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace quillmar {

using namespace std::chrono_literals;

QtVideoPlayer::QtVideoPlayer(const QString &path, QObject *parent) : VideoPlayer(parent)
{
    m_player = new QMediaPlayer(this);
    m_sink = new QVideoSink(this);
    m_player->setVideoSink(m_sink);
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        QElapsedTimer clock;
        clock.start();
        QImage image = frame.toImage();
        m_conversionMicros = clock.nsecsElapsed() / 1000;
        // A frame that cannot be converted is dropped and the previous picture stays, so frame()
        // is empty only until the first good one.
        if (image.isNull())
            return;
        m_frame = std::move(image);
        // The size is updated and announced before frameChanged(), so a listener that lays out by
        // size() is ready when the picture arrives.
        if (m_frame.size() != m_size) {
            m_size = m_frame.size();
            Q_EMIT changed();
        }
        Q_EMIT frameChanged();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        m_failed = true;
        m_error = text;
        Q_EMIT changed();
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPlayer::changed);
    connect(m_player, &QMediaPlayer::durationChanged, this, &VideoPlayer::changed);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoPlayer::changed);
    connect(m_player, &QMediaPlayer::playbackRateChanged, this, &VideoPlayer::changed);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            m_failed = true;
        Q_EMIT changed();
    });
    m_player->setSource(QUrl::fromLocalFile(path));
}

// The signals are cut before stop(), because stopping can emit state changes that would otherwise
// run handlers on an object already being destroyed.
QtVideoPlayer::~QtVideoPlayer()
{
    m_player->disconnect(this);
    m_sink->disconnect(this);
    m_player->stop();
}

QCoro::Task<> QtVideoPlayer::initialise()
{
    QPointer<QtVideoPlayer> self(this);
    const auto ready = [this] {
        const auto status = m_player->mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
               status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::EndOfMedia;
    };
    QElapsedTimer clock;
    clock.start();
    // Waiting a second at a time lets the loop notice m_failed, which errorOccurred can set
    // without a status change, and test the deadline of 15 seconds.
    while (!m_failed && !ready()) {
        if (clock.elapsed() > 15000)
            throw std::runtime_error("the video did not open in time");
        QMediaPlayer *player = m_player;
        co_await signalWithin(player, &QMediaPlayer::mediaStatusChanged, 1s);
        // The player may be deleted during the wait, so self is tested before any member is
        // touched again.
        if (!self)
            throw std::runtime_error("the player went away");
    }
    if (m_failed)
        throw std::runtime_error(m_error.isEmpty() ? "the video cannot be played" : m_error.toStdString());
    m_initialised = true;
    Q_EMIT changed();
}

void QtVideoPlayer::play()
{
    // Playing at the end starts over. The test for a positive duration keeps out media whose
    // length is still unknown, where 0 >= 0 would count as the end.
    if (duration() > 0 && position() >= duration())
        m_player->setPosition(0);
    m_player->play();
}

void QtVideoPlayer::pause()
{
    m_player->pause();
}

void QtVideoPlayer::seek(qint64 positionMs)
{
    m_player->setPosition(positionMs);
}

void QtVideoPlayer::setSpeed(double speed)
{
    m_player->setPlaybackRate(speed);
}

void QtVideoPlayer::setVolume(double volume)
{
    // The value is kept even without a sound device, so volume() gives back what was set.
    m_volume = volume;
    if (m_audio)
        m_audio->setVolume(float(volume));
    Q_EMIT changed();
}

bool QtVideoPlayer::playing() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 QtVideoPlayer::position() const
{
    // At the end the last frame's time may fall short of the duration: the end is the end.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia && m_player->playbackState() != QMediaPlayer::PlayingState)
        return std::max(m_player->position(), m_player->duration());
    return m_player->position();
}

qint64 QtVideoPlayer::duration() const
{
    return m_player->duration();
}

QString QtVideoPlayer::errorText() const
{
    if (!m_failed)
        return {};
    return m_error.isEmpty() ? QStringLiteral("the video cannot be played") : m_error;
}

double QtVideoPlayer::speed() const
{
    return m_player->playbackRate();
}

} // namespace quillmar
