/*
 * Gives the round outline of a quick video and the geometry of a progress line along it. The ring
 * is found by probing contains(), so its points follow whatever that test accepts. Positions are
 * fractions from 0 to 1, starting at the top and running clockwise; quickVideoAt() turns a
 * fraction into a point and quickVideoRound() turns a point back into one.
 */
#include "media/QuickVideoShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar {

namespace {

constexpr int ringPoints = 360;
constexpr double pi = std::numbers::pi;

} // namespace

bool QuickVideoShape::contains(const QPointF &point, double side) const
{
    const double r = side / 2;
    const double dx = point.x() - r, dy = point.y() - r;
    return dx * dx + dy * dy <= r * r;
}

QPainterPath QuickVideoShape::path(const QRectF &box) const
{
    QPainterPath path;
    path.addEllipse(box);
    return path;
}

QuickVideoShape quickVideoShape()
{
    return {};
}

const QPolygonF &quickVideoUnitRing()
{
    static const QPolygonF ring = [] {
        const QuickVideoShape shape = quickVideoShape();
        constexpr double side = 1000, centre = side / 2;
        QPolygonF points;
        points.reserve(ringPoints);
        for (int i = 0; i < ringPoints; ++i) {
            // The quarter turn taken off puts point 0 at the top; y grows downwards, so point 90
            // is at the right.
            const double a = i * 2 * pi / ringPoints - pi / 2;
            double inside = 0, outside = side;
            // Twenty halvings narrow the edge from 1000 to about 0.001 units.
            for (int step = 0; step < 20; ++step) {
                const double m = (inside + outside) / 2;
                if (shape.contains(QPointF(centre + std::cos(a) * m, centre + std::sin(a) * m), side))
                    inside = m;
                else
                    outside = m;
            }
            points.append(QPointF((centre + std::cos(a) * inside) / side, (centre + std::sin(a) * inside) / side));
        }
        return points;
    }();
    return ring;
}

QPolygonF quickVideoRing(double side)
{
    // Insets the ring by 1.5 on every side: with a side of 103 it runs from 1.5 to 101.5.
    QPolygonF ring = quickVideoUnitRing();
    for (QPointF &p : ring)
        p = p * (side - 3) + QPointF(1.5, 1.5);
    return ring;
}

QPointF quickVideoAt(const QPolygonF &ring, double f)
{
    const int n = int(ring.size());
    if (n == 0)
        return {};
    f = std::clamp(f, 0.0, 1.0);
    // A full turn wraps to the start: with 360 points, 1.0 gives index 0, and 0.251 gives 90.36, a
    // blend of points 90 and 91.
    double m = std::fmod(f * n, double(n));
    if (m < 0)
        m += n;
    const int i = std::min(int(m), n - 1);
    const QPointF &a = ring[i];
    const QPointF &b = ring[(i + 1) % n];
    return a + (b - a) * (m - i);
}

QPainterPath quickVideoArc(const QPolygonF &ring, double f)
{
    QPainterPath path;
    const int n = int(ring.size());
    if (f <= 0 || n == 0)
        return path;
    f = std::min(f, 1.0);
    const int k = int(f * n);
    path.moveTo(ring[0]);
    for (int i = 1; i <= k; ++i)
        path.lineTo(ring[i % n]);
    // Adds the part beyond the last whole point, so the line grows smoothly; a full turn is closed
    // instead.
    if (f < 1)
        path.lineTo(quickVideoAt(ring, f));
    else
        path.closeSubpath();
    return path;
}

double quickVideoRound(const QPointF &point, double side)
{
    const QPointF v = point - QPointF(side / 2, side / 2);
    double a = std::atan2(v.y(), v.x()) + pi / 2;
    // Only the upper left quarter is negative here; its middle, -pi/4, becomes 7pi/4 and so 0.875.
    if (a < 0)
        a += 2 * pi;
    const double f = std::fmod(a / (2 * pi), 1.0);
    return f >= 1 ? 0 : f;
}

} // namespace quillmar
