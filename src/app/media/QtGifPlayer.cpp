/*
 * Plays a video file as a silent, endless animation by handing each decoded frame to the base
 * class as a picture. Frames and errors arrive through signals connected in the constructor, and
 * the destructor cuts them before it stops the player.
 */
#include "media/QtGifPlayer.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace quillmar {

QtGifPlayer::QtGifPlayer(const QString &path, QObject *parent) : GifPlayer(parent)
{
    m_player = new QMediaPlayer(this);
    m_sink = new QVideoSink(this);
    m_player->setVideoSink(m_sink);
    m_player->setLoops(QMediaPlayer::Infinite);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        // Converted here, once per frame, so painting only draws a picture.
        QImage image = frame.toImage();
        // A frame that gives no picture is skipped, so it never reaches showFrame.
        if (image.isNull())
            return;
        showFrame(std::move(image));
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        fail(text.isEmpty() ? QStringLiteral("the video cannot be played") : text);
    });
    // Set last, so a failure reported while the source is being set already finds its handler.
    m_player->setSource(QUrl::fromLocalFile(path));
}

QtGifPlayer::~QtGifPlayer()
{
    m_player->disconnect(this);
    m_sink->disconnect(this);
    m_player->stop();
}

void QtGifPlayer::play()
{
    m_player->play();
}

void QtGifPlayer::pause()
{
    m_player->pause();
}

bool QtGifPlayer::playing() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

bool QtGifPlayer::muted() const
{
    // The constructor attaches no audio output, and a QMediaPlayer without one makes no sound.
    return m_player->audioOutput() == nullptr;
}

bool QtGifPlayer::loops() const
{
    return m_player->loops() == QMediaPlayer::Infinite;
}

} // namespace quillmar
