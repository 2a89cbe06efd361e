#include "ui/GlideTransition.h"

#include "ui/Motion.h"

namespace quillmar::ui {

GlideFrame glideFrame(double primary, double secondary, bool fingerDriven, bool fullscreenDialog, QSizeF size)
{
    static const QEasingCurve curve = motion::easeOutCubic();
    GlideFrame frame{};
    if (fullscreenDialog) {
        frame.offset.setY((1 - curve.valueForProgress(primary)) * size.height());
    } else {
        const double in = fingerDriven ? primary : curve.valueForProgress(primary);
        frame.offset.setX((1 - in) * size.width());
        if (primary > 0 && primary < 1)
            frame.shadowOpacity = (1 - primary * 0.5) * 0.28;
    }
    const double aside = fingerDriven ? secondary : curve.valueForProgress(secondary);
    frame.offset.rx() += -0.25 * aside * size.width();
    frame.shadeOpacity = 0.12 * curve.valueForProgress(secondary);
    return frame;
}

} // namespace quillmar::ui
