#pragma once
// A horizontal slider over [minimum, maximum] with an optional step. Drag the handle or click the
// track; Left/Right (and Down/Up) move one step, Page keys ten, Home/End jump to the ends.

#include <QWidget>

namespace quillmar::ui {

class Slider : public QWidget {
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);
    void setRange(double minimum, double maximum);
    void setStep(double step); // 0: continuous (keys move 1/100 of the range)
    double value() const { return m_value; }
    bool dragging() const { return m_dragging; } // the user holds the thumb
    void setValue(double value);
    QSize sizeHint() const override { return {200, 44}; }

signals:
    void valueChanged(double value);
    void released(double value); // the user let go after a drag

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    double valueAt(double x) const;
    double snapped(double value) const;
    QRectF track() const;
    double keyStep() const;

    double m_min = 0, m_max = 1, m_step = 0, m_value = 0;
    bool m_dragging = false;
};

} // namespace quillmar::ui
