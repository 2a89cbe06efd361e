#pragma once
// One opened video file: open, initialise, play, pause, seek, speed and volume, with its
// position, duration, picture size, the error it ran into and the newest frame as a picture. The
// Qt Multimedia one is QtVideoPlayer; tests hand in toys. Playing from the end restarts at zero.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace quillmar {

class VideoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoPlayer() override = default;

    // Resolves once the file is open and its duration known; throws std::runtime_error when it
    // cannot be opened or decoded.
    virtual QCoro::Task<> initialise() = 0;
    virtual bool initialised() const = 0;
    // Starts playing; from the end it seeks to zero first.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual void setSpeed(double speed) = 0;
    virtual void setVolume(double volume) = 0;

    virtual bool playing() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual double speed() const = 0;
    virtual double volume() const = 0;
    virtual QSize size() const = 0;
    // The newest frame; null until the first arrives.
    virtual const QImage &frame() const = 0;
    // What went wrong while opening or playing, as the player describes it; empty while nothing did.
    virtual QString errorText() const { return {}; }

Q_SIGNALS:
    // Position, state, speed, volume or size changed.
    void changed();
    void frameChanged();
};

// Waits for the player to initialise, at most `limit`: true once it did, false when the limit came
// first (the caller then lets the player go). Throws what initialise throws.
QCoro::Task<bool> initialiseWithin(VideoPlayer &player, std::chrono::milliseconds limit);

using VideoPlayerFactory = std::function<std::unique_ptr<VideoPlayer>(const QString &path)>;

// The Qt Multimedia player of a local file, made by the media stack (loaded on the first).
std::unique_ptr<VideoPlayer> makeQtVideoPlayer(const QString &path);

} // namespace quillmar
