#pragma once
// The app's easing curves and standard durations. Every curve is a cubic Bezier easing given by
// its two control points; page transitions and theme changes take 320 ms with ease-out cubic.

#include <QEasingCurve>

#include <chrono>

namespace quillmar::ui::motion {

QEasingCurve bezier(double x1, double y1, double x2, double y2);

QEasingCurve easeOut();              // (0, 0, 0.58, 1)
QEasingCurve easeIn();               // (0.42, 0, 1, 1)
QEasingCurve easeOutCubic();         // (0.215, 0.61, 0.355, 1)
QEasingCurve easeInCubic();          // (0.55, 0.055, 0.675, 0.19)
QEasingCurve easeInOutCubic();       // (0.645, 0.045, 0.355, 1)
QEasingCurve easeOutBack();          // (0.175, 0.885, 0.32, 1.275)
QEasingCurve standard();             // (0.2, 0, 0, 1)
QEasingCurve emphasizedDecelerate(); // (0.05, 0.7, 0.1, 1)

inline constexpr std::chrono::milliseconds pageTransition{320};
inline constexpr std::chrono::milliseconds themeChange{320};
inline constexpr std::chrono::milliseconds stateChange{140};

// Linear interpolation helpers used by painters.
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace quillmar::ui::motion
