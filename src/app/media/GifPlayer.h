#pragma once
// The player of a GIF in a bubble (a silent looping video): muted, looping for ever, its frames
// handed over as pictures for the row to paint. The real one is QtGifPlayer, in the media module
// (made through mediaStack()); tests may hand in their own.

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace quillmar {

class GifPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GifPlayer() override = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool playing() const = 0;
    virtual bool muted() const = 0;
    virtual bool loops() const = 0;
    // The latest frame; null until the first arrives.
    const QImage &frame() const { return m_frame; }
    // How many frames arrived; a loop keeps it growing.
    qint64 frames() const { return m_frames; }
    const std::optional<QString> &error() const { return m_error; }

Q_SIGNALS:
    void frameChanged();
    void failed(const QString &error);

protected:
    // For the player: a new frame arrived, or playing failed.
    void showFrame(QImage frame)
    {
        m_frame = std::move(frame);
        ++m_frames;
        Q_EMIT frameChanged();
    }
    void fail(QString error)
    {
        m_error = std::move(error);
        Q_EMIT failed(*m_error);
    }

private:
    QImage m_frame;
    qint64 m_frames = 0;
    std::optional<QString> m_error;
};

} // namespace quillmar
