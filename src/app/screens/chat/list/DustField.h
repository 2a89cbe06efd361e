#pragma once
// The layer over the message list that paints the dust of removed rows. It ignores the pointer;
// each new cloud gets its place relative to the layer and the layer's clock starts ticking: on
// each tick a cloud without a start gets the time as its start, clouds older than 1.15 s go (and
// their images with them), and the layer repaints. It ticks on the window's frame requests, and
// only while clouds exist.

#include "screens/chat/list/Dust.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <optional>

class QWindow;

namespace quillmar::chat {

class DustField : public QWidget {
    Q_OBJECT
public:
    DustField(DustController &controller, QWidget *parent = nullptr);
    DustController &controller() const { return m_controller; }
    // Seconds since the layer was made.
    double clock() const { return double(m_clock.nsecsElapsed()) / 1e9; }
    // Frames ticked so far.
    quint64 ticks() const { return m_ticks; }
    bool ticking() const { return m_ticking; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrived();
    void tick();
    void askFrame();

    DustController &m_controller;
    DustPainter m_painter;
    QElapsedTimer m_clock;
    QPointer<QWindow> m_window;
    quint64 m_ticks = 0;
    bool m_ticking = false;
};

} // namespace quillmar::chat
