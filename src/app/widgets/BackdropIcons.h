#pragma once
// The small line drawings the doodle backdrop scatters over a chat's background, and the two
// ordered lists it picks them from (one for one-to-one chats, one for groups and channels).
//
// An icon draws inside a design box of 100 × 100 units (x to the right, y downwards, origin at
// the top-left corner) by appending its marks to a path; the caller strokes that path with its
// own pen and never fills it. The lists' order is part of every backdrop's look: a cell picks
// its icon by index, so reordering a list reshuffles every wallpaper.

#include <QPainterPath>

#include <initializer_list>
#include <span>

class QPainter;
class QPen;

namespace quillmar::backdrop {

using IconRoutine = void (*)(QPainterPath &path);

struct Icon {
    const char *name; // "plane", "heart", ...
    IconRoutine draw;

    // The icon's marks as one path, to be stroked.
    QPainterPath path() const;
};

// The twenty icons of one-to-one chats and the twenty-two of groups and channels, in order.
std::span<const Icon> personIcons();
std::span<const Icon> crowdIcons();
// Every icon once (thirty-five), for checks over all of them.
std::span<const Icon> allIcons();
const Icon *iconNamed(const char *name);

// Strokes the icon's path with `pen` (no fill).
void drawIcon(QPainter &painter, const QPen &pen, const Icon &icon);

// ---- shared drawing routines

// A move to the first of the points x0, y0, x1, y1, ..., a straight line to each following
// one, closed when asked.
void poly(QPainterPath &path, std::initializer_list<double> xy, bool close = false);
// `count` parallel slanted strokes inside the box: for k = 0 .. count-1, from
// (left + (k + 0.5) / count × (right - left), bottom) rising 0.45 × (bottom - top) to the right
// up to `top`. Shading or a glint.
void shade(QPainterPath &path, int count, double left, double top, double right, double bottom);
// A rounded rectangle with one circular radius at all four corners.
void box(QPainterPath &path, double left, double top, double right, double bottom, double radius);

// Arcs as the drawings give them: the oval's bounding rectangle, a start angle and a sweep in
// radians measured clockwise from the positive x axis, y growing downwards. `arcTo` joins the
// arc to the current point with a straight line; `arc` starts a subpath of its own.
void arcTo(QPainterPath &path, const QRectF &oval, double start, double sweep);
void arc(QPainterPath &path, const QRectF &oval, double start, double sweep);
// The point at `angle` (radians, clockwise, y down) on the oval, and the conversion to the
// degrees QPainterPath takes (counter-clockwise on screen): the one place it happens.
QPointF pointOnOval(const QRectF &oval, double angle);
double toPathDegrees(double radians);

} // namespace quillmar::backdrop
