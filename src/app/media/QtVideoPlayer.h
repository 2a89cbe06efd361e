#pragma once
// The video player over Qt Multimedia: a QMediaPlayer whose frames a QVideoSink hands over as
// pictures (converted once per frame, so painting only draws), with an audio output only where
// the machine has a sound device (without one the picture plays alone).

#include "media/VideoPlayer.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace quillmar {

class QtVideoPlayer : public VideoPlayer {
    Q_OBJECT
public:
    explicit QtVideoPlayer(const QString &path, QObject *parent = nullptr);
    ~QtVideoPlayer() override;

    QCoro::Task<> initialise() override;
    bool initialised() const override { return m_initialised; }
    void play() override;
    void pause() override;
    void seek(qint64 positionMs) override;
    void setSpeed(double speed) override;
    void setVolume(double volume) override;

    bool playing() const override;
    qint64 position() const override;
    qint64 duration() const override;
    double speed() const override;
    double volume() const override { return m_volume; }
    QSize size() const override { return m_size; }
    const QImage &frame() const override { return m_frame; }
    QString errorText() const override;

    bool hasSound() const { return m_audio != nullptr; }
    // How long the last frame took from the sink to a picture, in microseconds.
    qint64 lastConversionMicros() const { return m_conversionMicros; }

private:
    QMediaPlayer *m_player = nullptr;
    QVideoSink *m_sink = nullptr;
    QAudioOutput *m_audio = nullptr;
    QImage m_frame;
    QSize m_size;
    double m_volume = 1.0;
    bool m_initialised = false;
    bool m_failed = false;
    QString m_error;
    qint64 m_conversionMicros = 0;
};

} // namespace quillmar
