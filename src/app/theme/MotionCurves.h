#pragma once
// The named curves beside Theme.h's: emphasized accelerate, the plain ease (a gentle start, a long
// settle), and a curve run over one interval of an animation's progress.

#include <QEasingCurve>

namespace quillmar::theme::motion {

QEasingCurve emphasizedAccelerate();
QEasingCurve ease();
// The interval a..b of `curve` at progress t: 0 up to a, 1 from b on, curve((t - a) / (b - a))
// in between.
double interval(const QEasingCurve &curve, double a, double b, double t);

} // namespace quillmar::theme::motion
