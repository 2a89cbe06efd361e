#pragma once
// The pixel side of the editor's export: the frame of eight coloured probe squares the captured
// layer carries in its margin, the check that a read-back shows that frame intact (so an empty,
// shifted or scaled capture is never taken for the drawing), cutting the frame away, the export
// pixel ratio, and the strokes drawn on the processor when the capture cannot be trusted.

#include "media/StrokeRaster.h"

#include <QByteArray>
#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <QCoro/QCoroTask>

#include <array>
#include <utility>
#include <vector>

namespace quillmar {

// The side of a probe square in output pixels, and so the width of the margin.
inline constexpr int kProbeSize = 6;

struct ProbeSpot {
    QPointF centre;
    QRgb color;
};
// The centres of the eight squares of side `size` in the corners and edge middles of a w × h
// area, clockwise from the top left, with their colours.
std::array<ProbeSpot, 8> probeSpots(double w, double h, double size = kProbeSize);

// Whether `bytes` (straight RGBA of a w × h capture) shows the probe frame intact: the eight
// colours within 12 per channel and nearly opaque, and at most 2 % of a sparse sample of the rest
// of the margin opaque.
bool probesOk(const QByteArray &bytes, int w, int h);

// A cw × ch RGBA buffer cut from the w × h one at (6, 6); what the source lacks stays transparent.
QByteArray cropFrame(const QByteArray &bytes, int w, int h, int cw, int ch);

// The export pixel ratio of a stage of `stage` logical pixels: `longSide` ÷ its longer side,
// within 1..6; 1 for an empty stage.
double exportRatio(QSizeF stage, double longSide);
inline constexpr double kVideoLongSide = 1280, kPhotoLongSide = 1600;
// round(x), halves away from zero.
int roundOut(double x);

// The strokes drawn by the processor rasteriser at w × h, in a background worker.
QCoro::Task<QByteArray> drawStrokes(std::vector<RasterStroke> strokes, int w, int h);

} // namespace quillmar
