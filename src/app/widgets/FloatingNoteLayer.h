#pragma once
// The layer that floats a round video note above every page while it plays outside its chat: its
// child (the navigator) fills it, and while FloatingNote holds a note a round player 132 across
// floats over the child, 12 from the right and 118 from the top to begin with, kept 6 inside the
// window (below the top padding, above the bottom one). It can be dragged anywhere within that
// band; a tap pauses or plays the note, its close button closes it.

#include "ui/Accessible.h"
#include "widgets/RoundFrame.h"

#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace quillmar {

class FloatingNote;
class FloatingNoteLayer;

// The round player itself: the circle with its shadow, the video, the pause veil and the
// progress line, and the close disc at its top-right corner. It paints all of them itself, so a
// new frame repaints this one widget over what lies beneath it.
class FloatingPlayer : public QWidget, public ui::AccessibleItems {
    Q_OBJECT
public:
    static constexpr int side = 132;
    static constexpr int margin = 10; // room round the circle for its shadow and the close button

    FloatingPlayer(FloatingNote &note, FloatingNoteLayer &layer);
    // The circle inside the widget.
    QRect circle() const { return QRect(margin, margin, side, side); }
    // The close disc: a press there closes the note (as Escape does).
    QRect closeRect() const { return QRect(margin + side - 22, margin - 6, 26, 26); }
    // The frame of the held player shown now, and how many times the circle has been painted.
    const QImage &currentFrame() const { return m_frame; }
    qint64 paints() const { return m_paints; }
    // The frame of the held player shown now.
    void takeFrame();

    std::vector<ui::AccessibleItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void noteChanged();
    // The shadow and the dark circle, and the part of them beneath the video, for `ratio`.
    void makeBody(qreal ratio);
    const QPixmap &closeDisc(qreal ratio);
    const QPixmap &trackLine(qreal ratio);
    // The progress line near the circle's bottom, across its chord there (empty when it has no
    // room).
    QRectF track() const;
    void setCloseHovered(bool hovered);

    FloatingNote &m_note;
    FloatingNoteLayer &m_layer;
    widgets::RoundFrame m_round;
    QImage m_frame;
    qint64 m_paints = 0;
    bool m_paused = false;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_closePressed = false;
    bool m_closeHovered = false;
    QPointF m_pressAt;
    QPointF m_last;
    QPixmap m_body;  // the shadow and the dark circle
    QImage m_under;  // the body within the circle's square, in device pixels
    QPixmap m_close; // the close disc for m_closeShade
    double m_closeShade = -1;
    QPixmap m_track; // the progress line's dark track, at m_trackAt
    QRect m_trackAt;
};

class FloatingNoteLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr double edge = 6;

    // `note` none: the process-wide one.
    explicit FloatingNoteLayer(QWidget *child, QWidget *parent = nullptr, FloatingNote *note = nullptr);
    QWidget *child() const { return m_child; }
    // Takes the floating player away (the note itself is closed by FloatingNote).
    void closeNote();

    // The stored offset: (distance from the right edge, distance from the top).
    QPointF offset() const { return m_offset; }
    // The system's paddings of the window (none on a desktop).
    void setSystemPadding(QMargins padding);
    // The player's circle in the layer's coordinates, placed by the clamped offset.
    QRect circleRect() const;
    // The floating player; null while nothing floats.
    FloatingPlayer *player() const { return m_player; }

    // The player was dragged by `delta`: the offset moves from its clamped value.
    void dragBy(QPointF delta);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // (r, t): the offset clamped into the band the window allows.
    QPointF clamped() const;
    void refresh();
    void place();

    QWidget *m_child;
    FloatingNote &m_note;
    QPointer<FloatingPlayer> m_player;
    QPointF m_offset{12, 118};
    QMargins m_padding;
};

} // namespace quillmar
