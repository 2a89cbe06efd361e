#pragma once
// A horizontal drag over a widget that starts only in an allowed direction: swipe-to-reply asks for
// leftward drags (dx < 0), swipe-back for rightward ones. Only touch and stylus start it; the
// movement is summed from the pointer going down and starts again at every press; until it starts,
// events still reach the widget and what lies below (a vertical scroll, a tap).

#include "ui/HorizontalDrag.h"

#include <QObject>
#include <QWidget>

#include <functional>

namespace quillmar::widgets {

class DirectionalDrag : public QObject {
    Q_OBJECT
public:
    // `accepts` is taken once, at creation; it gets the horizontal distance dragged (negative is
    // to the left).
    DirectionalDrag(QWidget *child, std::function<bool(double dx)> accepts);

    double dx() const { return m_drag->dx(); }
    bool isDragging() const { return m_drag->isDragging(); }
    ui::HorizontalDrag *recognizer() const { return m_drag; }

signals:
    void started(double dx);
    void updated(double dx);
    void finished(double velocity);
    void cancelled();

private:
    ui::HorizontalDrag *m_drag;
};

} // namespace quillmar::widgets
