#pragma once
// The GIF player over Qt Multimedia: one QMediaPlayer without an audio output (so it is muted
// and mixes with whatever else plays), looping for ever, its frames taken from a QVideoSink.

#include "media/GifPlayer.h"

class QMediaPlayer;
class QVideoSink;

namespace quillmar {

class QtGifPlayer : public GifPlayer {
    Q_OBJECT
public:
    explicit QtGifPlayer(const QString &path, QObject *parent = nullptr);
    ~QtGifPlayer() override;

    void play() override;
    void pause() override;
    bool playing() const override;
    bool muted() const override;
    bool loops() const override;

private:
    QMediaPlayer *m_player = nullptr;
    QVideoSink *m_sink = nullptr;
};

} // namespace quillmar
