#pragma once
// The geometry of a round quick video, shared by the recording stage's progress ring and the
// note tile in a chat: the outline (a circle with no border filling its square box), the ring of
// 360 points along it (one a degree, clockwise from the top, inset for a 3-wide stroke), a point
// and an arc at a fraction of the way round, and the fraction at which a point lies.

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

namespace quillmar {

// The outline of a quick video in a square box.
class QuickVideoShape {
public:
    // Whether `point` lies within the outline drawn in the square box at the origin of `side`.
    bool contains(const QPointF &point, double side) const;
    // The outline filling `box` (a square), to clip to or fill.
    QPainterPath path(const QRectF &box) const;
};

QuickVideoShape quickVideoShape();

// The 360 points of the outline in a box of side 1, point i lying i degrees clockwise from the
// top; found once per process by a search along each direction, so any outline works.
const QPolygonF &quickVideoUnitRing();
// The unit ring scaled by side − 3 and shifted by 1.5 on both axes.
QPolygonF quickVideoRing(double side);
// The point at fraction `f` (clamped to 0..1) of the way round, between its two neighbouring
// ring points; 1 is the top again.
QPointF quickVideoAt(const QPolygonF &ring, double f);
// From the top clockwise to fraction `f`: empty at 0 or below, the closed ring at 1.
QPainterPath quickVideoArc(const QPolygonF &ring, double f);
// The fraction 0 ≤ f < 1 of the way round, clockwise from the top, at which `point` lies as seen
// from the centre of the square box of `side`; its distance from the centre does not matter.
double quickVideoRound(const QPointF &point, double side);

} // namespace quillmar
