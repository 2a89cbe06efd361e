/*
 * Builds the motion namespace's easing curves as cubic Béziers from two control points each.
 */
#include "ui/Motion.h"

#include <QPointF>

namespace quillmar::ui::motion {

QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Qt starts the spline at (0, 0); an easing curve has to end at (1, 1).
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve easeOut() { return bezier(0, 0, 0.58, 1); }
QEasingCurve easeIn() { return bezier(0.42, 0, 1, 1); }
QEasingCurve easeOutCubic() { return bezier(0.215, 0.61, 0.355, 1); }
QEasingCurve easeInCubic() { return bezier(0.55, 0.055, 0.675, 0.19); }
QEasingCurve easeInOutCubic() { return bezier(0.645, 0.045, 0.355, 1); }
// The second control point's y of 1.275 carries the value past 1 before it returns.
QEasingCurve easeOutBack() { return bezier(0.175, 0.885, 0.32, 1.275); }
QEasingCurve standard() { return bezier(0.2, 0, 0, 1); }
QEasingCurve emphasizedDecelerate() { return bezier(0.05, 0.7, 0.1, 1); }

} // namespace quillmar::ui::motion
