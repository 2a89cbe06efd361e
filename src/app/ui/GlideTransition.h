#pragma once
// The glide page transition as numbers: where a page is drawn and what lies over and behind it for
// its own animation value (primary: 0 off screen, 1 in place) and the value of the page pushed
// over it (secondary). Finger-driven motion (a back swipe) is linear; otherwise ease-out cubic.

#include <QPointF>
#include <QSizeF>

namespace quillmar::ui {

struct GlideFrame {
    QPointF offset;        // where the page's top-left corner is drawn
    double shadowOpacity;  // the edge shadow's black opacity; 0 means no shadow
    double shadeOpacity;   // black over the page while another page covers it
};

GlideFrame glideFrame(double primary, double secondary, bool fingerDriven, bool fullscreenDialog, QSizeF size);

// The edge shadow's geometry: offset (-4, 0), blur radius 18.
inline constexpr double glideShadowOffsetX = -4; // theme::GlideTransition::kShadowOffsetX
inline constexpr double glideShadowBlur = 18;

} // namespace quillmar::ui
