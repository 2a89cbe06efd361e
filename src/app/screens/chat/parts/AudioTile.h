#pragma once
// The tile of a music or other audio file: a round play button, the file's name and, under it,
// its duration and size or, while it is the one in the player, a track to tap or drag with the
// position. Playback starts through playMessage; an audio the player refuses opens outside.

#include "screens/chat/parts/VoiceTile.h"

namespace quillmar::chat {

// The track: the whole line from 5.5 to w - 5.5 at 25 %, the played part and the knob at its
// end (radius 5.5), stroke 3 on the middle line.
struct TrackShape {
    QLineF whole;
    QLineF played;
    QPointF knob;
};
TrackShape trackShape(const QSizeF &box, double value);
void paintTrack(QPainter &painter, const QRectF &box, const TrackShape &shape, const QColor &colour);

class AudioContent : public PlayableContent {
    Q_OBJECT
public:
    explicit AudioContent(ContentTileContext context);

    QSizeF size(double screenWidth) const override;
    void paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal pixelRatio) override;
    bool press(const QRectF &box, const QPointF &at) override;
    void move(const QRectF &box, const QPointF &at) override;
    void release(const QRectF &box, const QPointF &at) override;

    QString name() const;
    std::optional<qint64> total() const;
    bool notSent() const;
    // "Sending…", "No longer available", or the duration and size.
    QString subtitle() const;
    QString timeText() const;
    bool buttonEnabled() const;

    // Parts of the box (and buttonRect).
    static QRectF lineRect(const QRectF &box);
    // The track's part of the line (the time text takes the rest).
    QRectF trackRect(const QRectF &box) const;

private:
    bool m_inTrack = false;
};

} // namespace quillmar::chat
