#pragma once
// A video player that plays nothing: the test moves its clock and reads what was asked. Playing
// from the end starts again at zero, as the real player does; every change is announced.

#include "media/VideoPlayer.h"

#include <QImage>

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

} // namespace quillmar::test
