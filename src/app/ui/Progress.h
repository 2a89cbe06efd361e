#pragma once
// Linear and circular progress: determinate (a value in [0, 1]) or indeterminate (a moving
// segment, animated while shown).

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace quillmar::ui {

class Progress : public QWidget {
    Q_OBJECT
public:
    enum class Shape { Linear, Circular };
    explicit Progress(Shape shape, QWidget *parent = nullptr);
    std::optional<double> value() const { return m_value; }
    void setValue(std::optional<double> value); // none: indeterminate
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Shape m_shape;
    std::optional<double> m_value;
    double m_phase = 0;
    QVariantAnimation *m_spin;
};

} // namespace quillmar::ui
