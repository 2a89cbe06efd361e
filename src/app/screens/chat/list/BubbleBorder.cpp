/*
 * Builds a bubble's outline from a few flags and radii, strokes it and blends between two such
 * values. radii() chooses the four corners, bodyPath() turns them into a closed path, and
 * outerPath() joins the tail to it for paint(). The blending methods return changed copies and
 * leave the object as it is. qHash() takes in every field that equality compares, so a new field
 * belongs in both.
 */
#include "screens/chat/list/BubbleBorder.h"

#include <QHash>
#include <QPainter>

#include <algorithm>

namespace quillmar::chat {

BorderSide BorderSide::lerp(const BorderSide &a, const BorderSide &b, double t)
{
    BorderSide out;
    // A missing side borrows the other's colour at zero alpha, so a fade in does not pass through
    // the default black: from none to opaque red, half way is red at half alpha.
    const QColor from = a.none ? QColor(b.colour.red(), b.colour.green(), b.colour.blue(), 0) : a.colour;
    const QColor to = b.none ? QColor(a.colour.red(), a.colour.green(), a.colour.blue(), 0) : b.colour;
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    out.colour = QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                                  float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
    // A missing side counts as width 0, and the lower bound keeps a t outside 0 to 1 from giving a
    // negative width.
    out.width = std::max(0.0, mix(a.none ? 0 : a.width, b.none ? 0 : b.width));
    out.none = (a.none && b.none) || out.width <= 0;
    return out;
}

CornerRadii BubbleBorder::radii() const
{
    const double farTop = radius;
    const double farBottom = keyboardBelow ? 5 : radius;
    const double tailTop = joinedAbove ? smallRadius : radius;
    // The order matters: a keyboard below overrides the tail, and the tail overrides a join. A
    // bubble of one's own with a tail, joined above, gets 17 and 6 at the top, 17 and 0 at the
    // bottom; the square corner is where the tail attaches.
    const double tailBottom = keyboardBelow ? 5 : tail ? 0 : joinedBelow ? smallRadius : radius;
    if (mine)
        return {farTop, tailTop, farBottom, tailBottom};
    return {tailTop, farTop, tailBottom, farBottom};
}

QPainterPath BubbleBorder::bodyPath(const QRectF &r) const
{
    const CornerRadii c = radii();
    // No radius may pass half the shorter side, or neighbouring arcs would overlap: in a box 20
    // high, 17 becomes 10.
    auto clampR = [&](double v) { return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2); };
    const double tl = clampR(c.topLeft), tr = clampR(c.topRight), bl = clampR(c.bottomLeft), br = clampR(c.bottomRight);
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // arcTo() counts angles counter-clockwise from three o'clock, so each sweep of -90 goes on
    // clockwise. With a zero radius the line has already reached the corner, and it stays sharp.
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath BubbleBorder::tailPath(const QRectF &r) const
{
    const double o = mine ? 1 : -1; // out of the bubble
    const double s = mine ? r.right() : r.left();
    const double b = r.bottom();
    QPainterPath path;
    path.moveTo(s, b - 13);
    // With the right edge at 200, the tip of one's own tail lies at 206 and the path returns to
    // 191. Those 9 inside overlap the body, so that the two unite into one shape.
    path.quadTo(QPointF(s, b - 3), QPointF(s + 6 * o, b - 0.5));
    path.quadTo(QPointF(s + 3.5 * o, b + 0.4), QPointF(s - 9 * o, b));
    path.lineTo(s - 9 * o, b - 13);
    path.closeSubpath();
    return path;
}

QPainterPath BubbleBorder::outerPath(const QRectF &rect) const
{
    QPainterPath body = bodyPath(rect);
    // Uniting the shapes, rather than adding one path to the other, keeps the stroke from drawing
    // the tail's edge inside the body.
    if (tail && !keyboardBelow)
        body = body.united(tailPath(rect));
    return body;
}

void BubbleBorder::paint(QPainter &painter, const QRectF &rect) const
{
    if (side.none || side.width <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(side.colour, side.width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outerPath(rect));
    painter.restore();
}

// Only the side's width scales; the radii and flags stay as they are.
BubbleBorder BubbleBorder::scaled(double t) const
{
    BubbleBorder out = *this;
    out.side.width = std::max(0.0, side.width * t);
    if (t <= 0)
        out.side.none = true;
    return out;
}

BubbleBorder BubbleBorder::copyWith(std::optional<BorderSide> newSide) const
{
    BubbleBorder out = *this;
    if (newSide)
        out.side = *newSide;
    return out;
}

std::optional<BubbleBorder> BubbleBorder::lerpFrom(const std::optional<BubbleBorder> &a, double t) const
{
    if (!a)
        return scaled(t);
    // These flags change the shape itself, with no form in between. The joins below may differ,
    // and they switch at half way.
    if (a->mine != mine || a->tail != tail || a->keyboardBelow != keyboardBelow)
        return std::nullopt;
    BubbleBorder out = *this;
    out.joinedAbove = t < 0.5 ? a->joinedAbove : joinedAbove;
    out.joinedBelow = t < 0.5 ? a->joinedBelow : joinedBelow;
    out.radius = a->radius + (radius - a->radius) * t;
    out.smallRadius = a->smallRadius + (smallRadius - a->smallRadius) * t;
    out.side = BorderSide::lerp(a->side, side, t);
    return out;
}

size_t qHash(const BubbleBorder &border, size_t seed)
{
    return qHashMulti(seed, border.mine, border.tail, border.joinedAbove, border.joinedBelow, border.radius,
                      border.smallRadius, border.keyboardBelow, border.side.colour.rgba(), border.side.width,
                      border.side.none);
}

} // namespace quillmar::chat
