#pragma once
// The layer that floats a round video note above every page while it plays outside its chat: its
// child (the navigator) fills it, and while FloatingNote holds a note a round player 132 across
// floats over the child, 12 from the right and 118 from the top to begin with, kept 6 inside the
// window (below the top padding, above the bottom one). It can be dragged anywhere within that
// band; a tap pauses or plays the note, its close button closes it.

#include <QMargins>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace quillmar {

class FloatingNote;

namespace widgets {
class FrameView;
}

class FloatingNoteLayer;

// The round player itself: the circle with its shadow, the video (a FrameView), the pause veil and
// the progress line, and the close button at its top-right corner.
class FloatingPlayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 132;
    static constexpr int margin = 10; // room round the circle for its shadow and the close button

    FloatingPlayer(FloatingNote &note, FloatingNoteLayer &layer);
    // The circle inside the widget.
    QRect circle() const { return QRect(margin, margin, side, side); }
    widgets::FrameView *video() const { return m_video; }
    QWidget *closeButton() const { return m_close; }
    // The frame of the held player shown now.
    void takeFrame();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FloatingNote &m_note;
    FloatingNoteLayer &m_layer;
    widgets::FrameView *m_video;
    QWidget *m_veil;
    QWidget *m_close;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointF m_last;
    QPixmap m_body; // the shadow and the dark circle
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
