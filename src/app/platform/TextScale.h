#pragma once
// The app's text scale: how much larger than usual the person wants text. On the desktop it is
// the desktop's general font size against the usual 10 points, never below 1 (a desktop without
// font settings names a small default of its own; offscreen and minimal platforms have none).
// Read here alone; views that lay text out by it follow `changed`. Tests hold a scale of their own.

#include <QObject>

#include <optional>

namespace quillmar {

class TextScale : public QObject {
    Q_OBJECT
public:
    static constexpr double kUsualPointSize = 10;

    // The app's one scale, following the desktop's font from its first use.
    static TextScale &app();
    double factor() const { return m_held.value_or(m_desktop); }

    // The desktop's scale for a general font of `pointSize` (0 or less: none set).
    static double desktopFactorFor(double pointSize);
    // Holds `factor` in place of the desktop's; none follows the desktop again.
    void hold(std::optional<double> factor);

Q_SIGNALS:
    void changed(double factor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TextScale();
    void refresh();
    void apply(double before);

    double m_desktop = 1;
    std::optional<double> m_held;
};

} // namespace quillmar
