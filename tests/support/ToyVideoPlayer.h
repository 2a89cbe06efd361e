#pragma once
// A video player that plays nothing: the test moves its clock and reads what was asked. Playing
// from the end starts again at zero, as the real player does; every change is announced.

#include "media/VideoPlayer.h"

#include <QImage>
#include <QPointer>

namespace quillmar::test {

class ToyVideoPlayer : public VideoPlayer {
public:
    explicit ToyVideoPlayer(qint64 durationMs) : dur(durationMs) {}
    bool initialised() const override { return ready; }
    void play() override
    {
        if (pos >= dur)
            pos = 0;
        on = true;
        Q_EMIT changed();
    }
    void pause() override
    {
        on = false;
        Q_EMIT changed();
    }
    void seek(qint64 ms) override
    {
        pos = ms;
        Q_EMIT changed();
    }
    bool playing() const override { return on; }
    qint64 position() const override { return pos; }
    qint64 duration() const override { return dur; }
    const QImage &frame() const override { return picture; }

    bool ready = false;
    bool on = false;
    qint64 pos = 0;
    qint64 dur;
    QImage picture;
};

// A toy that is open and playing from the start, 480 × 480, its speed and volume fixed; report()
// moves it from inside its own change signal, as the real player does.
class PlayingToyVideo : public ToyVideoPlayer {
public:
    explicit PlayingToyVideo(qint64 durationMs = 8000) : ToyVideoPlayer(durationMs)
    {
        ready = true;
        on = true;
    }
    QCoro::Task<> initialise() override { co_return; }
    void setSpeed(double) override {}
    void setVolume(double) override {}
    double speed() const override { return 1; }
    double volume() const override { return 1; }
    QSize size() const override { return {480, 480}; }
    QString errorText() const override { return error; }
    // Moves to `ms`, playing or not, and says so; true when the player outlived its own signal.
    bool report(qint64 ms, bool playing)
    {
        pos = ms;
        on = playing;
        QPointer<PlayingToyVideo> self(this);
        Q_EMIT changed();
        return !self.isNull();
    }
    QString error;
};

} // namespace quillmar::test
