#pragma once
// The base of the kit's pressable controls: hover, press and keyboard focus states with the
// theme's 140 ms state animation, the ink ripple from the press point, activation by click, Space
// or Enter, and a repaint on every frame of a theme change.

#include <QElapsedTimer>
#include <QPointF>
#include <QWidget>

class QVariantAnimation;

namespace quillmar::ui {

// The ripple of a press: a circle growing from the press point, fading once released.
class Ink : public QObject {
    Q_OBJECT
public:
    explicit Ink(QWidget *widget);
    void press(QPointF at);
    void release();
    // Paints the ripple clipped to `shape` in `colour` at up to `opacity`.
    void paint(QPainter &painter, const QPainterPath &shape, const QColor &colour, double opacity) const;
    bool isActive() const;

private:
    QWidget *m_widget;
    QPointF m_centre;
    QVariantAnimation *m_grow;
    QVariantAnimation *m_fade;
    double m_radius = 0;   // 0..1 of the largest radius
    double m_opacity = 0;  // 0..1
};

class Control : public QWidget {
    Q_OBJECT
public:
    explicit Control(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    bool hasVisibleFocus() const { return hasFocus() && m_keyboardFocus; }

    // The state overlay's opacity now, animated toward pressed 0.14, focused 0.12, hovered 0.06
    // (or the values given).
    double overlayOpacity() const { return m_overlay; }
    void setOverlayLevels(double pressed, double focused, double hovered);

    void click(); // as if pressed and released

signals:
    void clicked();

protected:
    // Called on activation before clicked(); a checkable control toggles here.
    virtual void activate() {}
    const Ink &ink() const { return *m_ink; }

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateOverlay();

    Ink *m_ink;
    QVariantAnimation *m_overlayAnimation;
    double m_overlay = 0;
    double m_pressedLevel = 0.14, m_focusedLevel = 0.12, m_hoveredLevel = 0.06;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
    bool m_keyPressed = false;
};

} // namespace quillmar::ui
