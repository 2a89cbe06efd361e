#pragma once
// The adapter through which the voice player drives one platform audio player. The real one is
// QtAudioPlayer (QMediaPlayer with a QAudioOutput, in the media module); tests use a fake.
//
// Every operation may fail by throwing. `play` starts or resumes and completes only once playback
// stops, so callers do not wait for it. Reports: the position as it moves, and the state as the
// pair (playing, completed), completed being true once the end of the file was reached.

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace quillmar {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioPlayer() override = default;

    // Sets the source to the local file; the file's length, or none when the player cannot tell.
    virtual QCoro::Task<std::optional<std::chrono::milliseconds>> open(QString path) = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> seek(std::chrono::milliseconds position) = 0;
    virtual QCoro::Task<> setSpeed(double speed) = 0;
    // 0 (silent) to 1; an adapter without a volume ignores it.
    virtual QCoro::Task<> setVolume(double) { co_return; }
    virtual void dispose() = 0;

Q_SIGNALS:
    void positionReported(std::chrono::milliseconds position);
    void stateReported(bool playing, bool completed);
};

} // namespace quillmar
