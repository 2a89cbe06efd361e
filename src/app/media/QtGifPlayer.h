#pragma once
// The player of a GIF in a bubble (a silent looping video): one QMediaPlayer without an audio
// output (so it is muted and mixes with whatever else plays), looping for ever, its frames taken
// from a QVideoSink as pictures for the row to paint.

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

class QMediaPlayer;
class QVideoSink;

namespace quillmar {

class QtGifPlayer : public QObject {
    Q_OBJECT
public:
    explicit QtGifPlayer(const QString &path, QObject *parent = nullptr);
    ~QtGifPlayer() override;

    void play();
    void pause();
    bool playing() const;
    bool muted() const;
    bool loops() const;
    // The latest frame; null until the first arrives.
    const QImage &frame() const { return m_frame; }
    // How many frames arrived; a loop keeps it growing.
    qint64 frames() const { return m_frames; }
    const std::optional<QString> &error() const { return m_error; }

Q_SIGNALS:
    void frameChanged();
    void failed(const QString &error);

private:
    QMediaPlayer *m_player = nullptr;
    QVideoSink *m_sink = nullptr;
    QImage m_frame;
    qint64 m_frames = 0;
    std::optional<QString> m_error;
};

} // namespace quillmar
