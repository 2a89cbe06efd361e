#pragma once
// Two motion pieces shared by many screens:
// - `RiseIn`: its child fades in and slides from an offset (fractions of its size) to its place,
//   growing from a start scale when one is given; once, on creation, after an optional delay
//   (and only if still shown then).
// - `Pressable`: a tap target whose child shrinks to `scale` while held (90 ms, ease-out) and
//   springs back (220 ms, ease-out back); without an action it is inert.
// Both draw the child through a graphics effect from a picture of it while they move.

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;

namespace quillmar::widgets {

struct RiseInOptions {
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds duration{320};
    QPointF offset{0, 0.25};
    double scale = 1;
};

class RiseIn : public QWidget {
    Q_OBJECT
public:
    explicit RiseIn(QWidget *child, RiseInOptions options = {}, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    double progress() const { return m_t; } // the eased value, 0 .. 1
    bool hasStarted() const { return m_started; }

private:
    void start();
    QWidget *m_child;
    RiseInOptions m_options;
    QVariantAnimation *m_animation;
    double m_t = 0;
    bool m_started = false;
};

class Pressable : public QWidget {
    Q_OBJECT
public:
    Pressable(QWidget *child, std::function<void()> onTap, double scale = 0.95, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    bool isPressed() const { return m_pressed; }
    double currentScale() const { return m_current; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setPressed(bool pressed);
    QWidget *m_child;
    std::function<void()> m_onTap;
    double m_scale;
    double m_current = 1;
    bool m_pressed = false;
    QVariantAnimation *m_animation;
};

} // namespace quillmar::widgets
