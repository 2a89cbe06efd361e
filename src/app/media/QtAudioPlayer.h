#pragma once
// The audio player of this build: one QMediaPlayer with its QAudioOutput, made at the first open
// (so a voice player that never plays costs no media pipeline).

#include "media/AudioPlayer.h"

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace quillmar {

class QtAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);
    ~QtAudioPlayer() override;

    // Whether the system offers an audio output at all.
    static bool hasAudioOutput();

    QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> seek(std::chrono::milliseconds position) override;
    QCoro::Task<> setSpeed(double speed) override;
    QCoro::Task<> setVolume(double volume) override;
    void dispose() override;

private:
    QMediaPlayer &player();
    void reportState();

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    bool m_disposed = false;
};

} // namespace quillmar
