#include "ui/GlideTransition.h"

#include "theme/Theme.h"

namespace quillmar::ui {

GlideFrame glideFrame(double primary, double secondary, bool fingerDriven, bool fullscreenDialog, QSizeF size)
{
    using theme::GlideTransition;
    const QPointF in = GlideTransition::incomingOffset(primary, fullscreenDialog, fingerDriven);
    const QPointF aside = GlideTransition::coveredOffset(secondary, fingerDriven);
    GlideFrame frame{};
    frame.offset = QPointF((in.x() + aside.x()) * size.width(), (in.y() + aside.y()) * size.height());
    const auto shadow = GlideTransition::edgeShadow(primary, fullscreenDialog);
    // The colour carries the opacity only as a float; the exact value is (1 - v/2) x 0.28.
    frame.shadowOpacity = shadow ? (1 - primary * 0.5) * GlideTransition::kShadowOpacity : 0;
    frame.shadeOpacity = GlideTransition::shadeOpacity(secondary);
    return frame;
}

} // namespace quillmar::ui
