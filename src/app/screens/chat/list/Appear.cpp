/*
 * Combines up to three transition progresses into one set of height, opacity, scale and shift.
 * Enter sets the factors first, then leave multiplies onto them, so a row that leaves while still
 * arriving goes on from its partial look. A wipe counts only when there is no leave.
 */
#include "screens/chat/list/Appear.h"

#include "theme/MotionCurves.h"
#include "theme/Theme.h"

namespace quillmar::chat {

AppearLook appearLook(std::optional<double> enter, std::optional<double> leave, bool leaveDust,
                      std::optional<double> wipe, bool wipeDust)
{
    namespace motion = theme::motion;
    static const QEasingCurve easeOut = motion::easeOut();
    static const QEasingCurve easeOutCubic = motion::easeOutCubic();
    static const QEasingCurve easeOutBack = motion::easeOutBack();
    static const QEasingCurve easeInOutCubic = motion::easeInOutCubic();
    AppearLook look;
    if (enter && *enter < 1) {
        const double e = *enter;
        look.height = motion::interval(easeOutCubic, 0, 0.7, e);
        look.opacity = motion::interval(easeOut, 0, 0.5, e);
        look.scale = 0.86 + 0.14 * easeOutBack.valueForProgress(e);
        // The shift shrinks as the height grows: at height 0.6 the row sits 0.35 × 0.4 = 0.14 of
        // its own height low.
        look.shift = 0.35 * (1 - look.height);
    }
    if (leave) {
        const double l = *leave;
        // With dust the room stays whole until l reaches 0.3.
        const double k = leaveDust ? motion::interval(easeInOutCubic, 0.3, 1.0, l) : easeInOutCubic.valueForProgress(l);
        look.opacity *= leaveDust ? 0 : 1 - motion::interval(easeOut, 0, 0.6, l);
        if (!leaveDust)
            look.scale *= 1 - 0.08 * easeOut.valueForProgress(l);
        look.height *= 1 - k;
    } else if (wipe && *wipe < 1) {
        const double f = wipeDust ? motion::interval(easeOut, 0.4, 1.0, *wipe) : easeOut.valueForProgress(*wipe);
        look.scale *= 0.92 + 0.08 * f;
        look.opacity *= f;
    }
    return look;
}

} // namespace quillmar::chat
