/*
 * Appends line drawings to painter paths inside a 100-unit design box and hands them out as
 * ordered lists or by name. A drawing routine holds only coordinates; the shared helpers turn them
 * into polylines, rounded boxes, slanted strokes and arcs. Constant records pair a name with its
 * routine, and the arrays copy those records in the order callers index. No path is kept here, so
 * each request for one runs the routine again. Angles in the drawings are clockwise radians and
 * are converted to Qt's counter-clockwise degrees in one function.
 */
#include "widgets/BackdropIcons.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstring>
#include <numbers>

namespace quillmar::backdrop {

namespace {

constexpr double kPi = std::numbers::pi;

// Takes four edges, while QRectF takes a width and a height: oval(52, 26, 92, 66) is the 40 × 40
// square whose centre is (72, 46).
QRectF oval(double left, double top, double right, double bottom) { return {left, top, right - left, bottom - top}; }

void ring(QPainterPath &p, double cx, double cy, double r) { p.addEllipse(QPointF(cx, cy), r, r); }

// Starts a new subpath, so calling it in the middle of an outline would break that outline in two.
void line(QPainterPath &p, double x0, double y0, double x1, double y1)
{
    p.moveTo(x0, y0);
    p.lineTo(x1, y1);
}

// ---- the icons

void plane(QPainterPath &p)
{
    poly(p, {6, 46, 94, 10, 62, 90, 46, 60}, true);
    line(p, 46, 60, 94, 10);
    poly(p, {46, 60, 42, 84, 56, 70});
    shade(p, 3, 60, 62, 70, 80);
}

void envelope(QPainterPath &p)
{
    box(p, 8, 24, 92, 78, 5);
    poly(p, {9, 27, 50, 56, 91, 27});
    line(p, 10, 76, 40, 50);
    line(p, 90, 76, 60, 50);
}

void bubble(QPainterPath &p)
{
    // The rounded rectangle (8, 14)–(92, 66), corner 20, with the tail in the same outline.
    p.moveTo(46, 66);
    p.lineTo(72, 66);
    // The corners run counter-clockwise on screen, hence the negative sweeps. Each arc starts
    // where the previous edge ended, so the joining line has no length: here the angle pi/2 is the
    // lowest point of the oval, (72, 66), and the arc ends at (92, 46).
    arcTo(p, oval(52, 26, 92, 66), kPi / 2, -kPi / 2);
    p.lineTo(92, 34);
    arcTo(p, oval(52, 14, 92, 54), 0, -kPi / 2);
    p.lineTo(28, 14);
    arcTo(p, oval(8, 14, 48, 54), -kPi / 2, -kPi / 2);
    p.lineTo(8, 46);
    arcTo(p, oval(8, 26, 48, 66), kPi, -kPi / 2);
    // The last corner ended at (28, 66). The tail goes from there to its tip, and closing draws
    // its other side back to (46, 66), so no bottom edge crosses the opening between x 28 and 46.
    p.lineTo(20, 88);
    p.closeSubpath();
    ring(p, 34, 40, 4.5);
    ring(p, 50, 40, 4.5);
    ring(p, 66, 40, 4.5);
}

void heart(QPainterPath &p)
{
    p.moveTo(50, 86);
    p.cubicTo(8, 56, 14, 18, 38, 20);
    p.cubicTo(46, 21, 50, 28, 50, 34);
    // The two lobes meet at (50, 34), which makes the notch; the right half mirrors the left about
    // x 50.
    p.cubicTo(50, 28, 54, 21, 62, 20);
    p.cubicTo(86, 18, 92, 56, 50, 86);
    p.closeSubpath();
    // A quarter arc inside the left lobe, from its leftmost point (22, 39) up to (33, 28).
    arc(p, oval(22, 28, 44, 50), kPi, kPi / 2);
}

void camera(QPainterPath &p)
{
    box(p, 8, 30, 92, 84, 9);
    // Left open because the top edge of the body, at y 30, already joins its two ends.
    poly(p, {30, 30, 36, 18, 64, 18, 70, 30});
    ring(p, 50, 57, 17);
    ring(p, 50, 57, 8);
    ring(p, 79, 42, 3);
    shade(p, 3, 13, 62, 24, 78);
}

void cloud(QPainterPath &p)
{
    p.moveTo(20, 74);
    p.cubicTo(6, 74, 6, 52, 22, 50);
    p.cubicTo(22, 30, 46, 22, 56, 38);
    p.cubicTo(66, 26, 88, 34, 82, 52);
    p.cubicTo(96, 56, 94, 74, 80, 74);
    p.closeSubpath(); // the flat base at y 74
}

void smile(QPainterPath &p)
{
    ring(p, 50, 50, 40);
    ring(p, 36, 40, 4);
    ring(p, 64, 40, 4);
    // With y down, pi/2 points to the bottom, so the sweep from 0.15 pi to 0.85 pi passes through
    // (50, 72) and the mouth curves upwards at both ends.
    arc(p, oval(28, 30, 72, 72), 0.15 * kPi, 0.7 * kPi);
}

void music(QPainterPath &p)
{
    p.addEllipse(oval(14, 66, 40, 86));
    p.addEllipse(oval(56, 56, 82, 76));
    // The stems stand at x 40 and x 82, the right edges of the two note heads, and start at the
    // heads' middle heights, y 76 and y 66. Moving a head means moving its stem too.
    poly(p, {40, 76, 40, 22, 82, 12, 82, 66});
    line(p, 40, 34, 82, 24);
}

void phone(QPainterPath &p)
{
    box(p, 28, 6, 72, 94, 9);
    line(p, 42, 14, 58, 14);
    ring(p, 50, 84, 3.5);
    box(p, 33, 22, 67, 74, 3);
    shade(p, 3, 36, 40, 52, 70);
}

void cup(QPainterPath &p)
{
    poly(p, {22, 44, 70, 44, 64, 86, 28, 86}, true);
    p.moveTo(69, 52);
    p.cubicTo(88, 50, 88, 76, 66, 74);
    p.moveTo(36, 36);
    p.cubicTo(30, 28, 42, 22, 36, 12);
    p.moveTo(54, 36);
    p.cubicTo(48, 28, 60, 22, 54, 12);
}

void star(QPainterPath &p)
{
    for (int k = 0; k < 10; ++k) {
        // Ten points 36 degrees apart, starting straight up: k = 0 gives (50, 10). Even points lie
        // on the outer radius 42 and odd ones on the inner radius 18, which gives five tips.
        const double angle = k * kPi / 5 - kPi / 2;
        const double r = k % 2 == 0 ? 42 : 18;
        const QPointF point(50 + r * std::cos(angle), 52 + r * std::sin(angle));
        if (k == 0)
            p.moveTo(point);
        else
            p.lineTo(point);
    }
    p.closeSubpath();
}

void lock(QPainterPath &p)
{
    box(p, 22, 46, 78, 90, 8);
    p.moveTo(32, 46);
    p.lineTo(32, 32);
    // A half turn clockwise from (32, 32) over the top at (50, 14) to (68, 32), so it meets both
    // straight legs of the shackle.
    arcTo(p, oval(32, 14, 68, 50), kPi, kPi);
    p.lineTo(68, 46);
    ring(p, 50, 64, 5);
    line(p, 50, 69, 50, 78);
}

void gift(QPainterPath &p)
{
    p.addRect(oval(15, 42, 85, 90));
    box(p, 10, 30, 90, 42, 3);
    line(p, 50, 30, 50, 90);
    // Each loop of the bow leaves the knot at (50, 28) and returns to it, so neither needs
    // closing.
    p.moveTo(50, 28);
    p.cubicTo(30, 8, 18, 26, 50, 28);
    p.moveTo(50, 28);
    p.cubicTo(70, 8, 82, 26, 50, 28);
}

void bird(QPainterPath &p)
{
    p.moveTo(20, 60);
    p.cubicTo(22, 36, 50, 28, 66, 40);
    p.lineTo(84, 38); // the beak
    p.lineTo(70, 48);
    p.cubicTo(72, 68, 50, 76, 20, 60);
    p.closeSubpath();
    ring(p, 62, 42, 2.6);
    p.moveTo(34, 52);
    p.cubicTo(44, 44, 54, 48, 58, 58);
    line(p, 42, 70, 40, 84);
    line(p, 52, 71, 52, 84);
    poly(p, {22, 58, 8, 50, 10, 62, 20, 62});
}

void headphones(QPainterPath &p)
{
    // Only the upper half of the oval: it ends at (16, 50) and (84, 50), level with the tops of
    // the two ear pads.
    arc(p, oval(16, 14, 84, 86), kPi, kPi);
    box(p, 10, 50, 28, 82, 7);
    box(p, 72, 50, 90, 82, 7);
    shade(p, 3, 13, 58, 20, 76);
}

void pin(QPainterPath &p)
{
    p.moveTo(50, 93);
    p.cubicTo(10, 50, 22, 8, 50, 8);
    p.cubicTo(78, 8, 90, 50, 50, 93);
    p.closeSubpath();
    ring(p, 50, 38, 11);
}

void bubbleLines(QPainterPath &p)
{
    // The oval (10, 12)–(90, 70), open at the lower left where the tail leaves it.
    const QRectF o = oval(10, 12, 90, 70);
    // Runs counter-clockwise over the right side, the top and the left side, and leaves 0.16 pi
    // (about 29 degrees) open. The arc goes from about (35, 68) to about (19, 59); the next two
    // steps add the tail tip and the line back to the start.
    arc(p, o, 0.62 * kPi, -1.84 * kPi);
    p.lineTo(16, 88);
    p.closeSubpath();
    line(p, 28, 34, 72, 34);
    line(p, 28, 48, 60, 48);
}

void house(QPainterPath &p)
{
    poly(p, {8, 50, 50, 14, 92, 50});
    poly(p, {18, 42, 18, 88, 82, 88, 82, 42});
    p.addRect(oval(42, 62, 58, 88));
    // The right side reaches lower than the left because the roof falls to the right: at x 66 it
    // is near y 28, at x 76 near y 36.
    poly(p, {66, 30, 66, 16, 76, 16, 76, 38});
    shade(p, 3, 24, 54, 34, 68);
}

void magnifier(QPainterPath &p)
{
    ring(p, 42, 42, 27);
    line(p, 59, 65, 84, 90);
    line(p, 65, 59, 90, 84);
    arc(p, oval(24, 24, 60, 60), 1.05 * kPi, 0.4 * kPi);
}

void bell(QPainterPath &p)
{
    p.moveTo(14, 74);
    p.cubicTo(28, 64, 18, 20, 50, 20);
    p.cubicTo(82, 20, 72, 64, 86, 74);
    p.closeSubpath();
    line(p, 50, 20, 50, 11);
    // The lower half of the oval only, hanging below the closed rim at y 74.
    arc(p, oval(41, 70, 59, 90), 0, kPi);
}

void megaphone(QPainterPath &p)
{
    poly(p, {14, 40, 62, 18, 62, 82, 14, 60}, true);
    line(p, 8, 42, 8, 58);
    poly(p, {24, 60, 28, 80, 38, 80, 36, 64});
    p.moveTo(74, 36);
    p.quadTo(84, 50, 74, 64);
    // The outer wave peaks at x 98 although its control point lies at x 106.
    p.moveTo(90, 26);
    p.quadTo(106, 50, 90, 74);
}

void people(QPainterPath &p)
{
    ring(p, 34, 34, 13);
    ring(p, 68, 36, 11);
    p.moveTo(10, 80);
    p.cubicTo(10, 56, 58, 56, 58, 80);
    p.moveTo(52, 64);
    p.cubicTo(58, 54, 90, 54, 90, 78);
}

void poll(QPainterPath &p)
{
    line(p, 10, 88, 90, 88);
    p.addRect(oval(18, 56, 34, 88));
    p.addRect(oval(42, 24, 58, 88));
    p.addRect(oval(66, 44, 82, 88));
    shade(p, 3, 44, 60, 50, 72);
}

void globe(QPainterPath &p)
{
    ring(p, 50, 50, 40);
    p.addEllipse(oval(31, 10, 69, 90));
    line(p, 10, 50, 90, 50);
    p.moveTo(18, 30);
    p.quadTo(50, 40, 82, 30);
    p.moveTo(18, 70);
    p.quadTo(50, 60, 82, 70);
}

void hash(QPainterPath &p)
{
    line(p, 40, 14, 32, 86);
    line(p, 66, 14, 58, 86);
    line(p, 18, 38, 86, 38);
    line(p, 14, 62, 82, 62);
}

void at(QPainterPath &p)
{
    ring(p, 50, 50, 15);
    p.moveTo(65, 36);
    p.lineTo(65, 58);
    p.quadTo(65, 68, 74, 68);
    p.quadTo(89, 68, 89, 50);
    // These angles are plain radians, not multiples of pi. The arc starts just above (89, 50),
    // where the tail ended, so the joining line is short. It then turns counter-clockwise by 5.1
    // of the full 6.28 radians, which leaves the lower right open.
    arcTo(p, oval(11, 11, 89, 89), -0.1, -5.1);
}

void wifi(QPainterPath &p)
{
    // The sweep goes from -0.78 pi to -0.22 pi, symmetric about straight up (-0.5 pi), around the
    // common centre (50, 80) where the dot sits.
    for (double r : {16.0, 32.0, 48.0})
        arc(p, oval(50 - r, 80 - r, 50 + r, 80 + r), -0.78 * kPi, 0.56 * kPi);
    ring(p, 50, 80, 4.5);
}

void link(QPainterPath &p)
{
    box(p, 8, 37, 56, 63, 13);
    box(p, 44, 37, 92, 63, 13);
}

void trend(QPainterPath &p)
{
    poly(p, {10, 78, 36, 52, 54, 64, 86, 26});
    poly(p, {70, 26, 86, 26, 86, 42});
    poly(p, {10, 90, 40, 72, 58, 80, 90, 58});
}

void bulb(QPainterPath &p)
{
    p.moveTo(40, 70);
    p.cubicTo(14, 52, 22, 12, 50, 12);
    p.cubicTo(78, 12, 86, 52, 60, 70);
    p.closeSubpath(); // the neck
    line(p, 40, 78, 60, 78);
    line(p, 42, 86, 58, 86);
    poly(p, {42, 60, 46, 44, 50, 54, 54, 44, 58, 60});
}

void trophy(QPainterPath &p)
{
    p.moveTo(28, 14);
    p.lineTo(72, 14);
    p.cubicTo(72, 48, 62, 58, 50, 58);
    p.cubicTo(38, 58, 28, 48, 28, 14);
    p.closeSubpath();
    p.moveTo(28, 22);
    p.cubicTo(10, 22, 12, 44, 32, 44);
    p.moveTo(72, 22);
    p.cubicTo(90, 22, 88, 44, 68, 44);
    line(p, 50, 58, 50, 76);
    poly(p, {36, 76, 64, 76, 70, 88, 30, 88}, true);
}

void rocket(QPainterPath &p)
{
    p.moveTo(36, 70);
    p.cubicTo(32, 40, 40, 20, 50, 8);
    p.cubicTo(60, 20, 68, 40, 64, 70);
    p.closeSubpath(); // the base line
    ring(p, 50, 38, 8);
    poly(p, {37, 54, 22, 70, 36, 70});
    poly(p, {63, 54, 78, 70, 64, 70});
    p.moveTo(42, 74);
    p.quadTo(50, 100, 58, 74);
}

void laptop(QPainterPath &p)
{
    box(p, 20, 18, 80, 64, 4);
    poly(p, {20, 68, 80, 68, 92, 82, 8, 82}, true);
    line(p, 42, 76, 58, 76);
    shade(p, 4, 26, 26, 56, 56);
}

void eye(QPainterPath &p)
{
    p.moveTo(6, 50);
    // A quadratic curve reaches only halfway to its control point: the lids peak at y 27 and y 73,
    // not at 4 and 96, which still leaves room for the iris of radius 15.
    p.quadTo(50, 4, 94, 50);
    p.quadTo(50, 96, 6, 50);
    p.closeSubpath();
    ring(p, 50, 50, 15);
    ring(p, 50, 50, 5);
}

void arrowLoop(QPainterPath &p)
{
    // Turns clockwise by 1.6 pi and leaves a gap at the top. The arrowhead sits at the start of
    // the arc, near (66, 18), not at its end.
    arc(p, oval(14, 14, 86, 86), -0.35 * kPi, 1.6 * kPi);
    poly(p, {60, 8, 80, 22, 58, 32});
}

// These records must stay above the lists, which copy them while the file's constants are
// initialised in order of definition.
const Icon kPlane{"plane", plane}, kEnvelope{"envelope", envelope}, kBubble{"bubble", bubble},
    kHeart{"heart", heart}, kCamera{"camera", camera}, kCloud{"cloud", cloud}, kSmile{"smile", smile},
    kMusic{"music", music}, kPhone{"phone", phone}, kCup{"cup", cup}, kStar{"star", star}, kLock{"lock", lock},
    kGift{"gift", gift}, kBird{"bird", bird}, kHeadphones{"headphones", headphones}, kPin{"pin", pin},
    kBubbleLines{"bubbleLines", bubbleLines}, kHouse{"house", house}, kMagnifier{"magnifier", magnifier},
    kBell{"bell", bell}, kMegaphone{"megaphone", megaphone}, kPeople{"people", people}, kPoll{"poll", poll},
    kGlobe{"globe", globe}, kHash{"hash", hash}, kAt{"at", at}, kWifi{"wifi", wifi}, kLink{"link", link},
    kTrend{"trend", trend}, kBulb{"bulb", bulb}, kTrophy{"trophy", trophy}, kRocket{"rocket", rocket},
    kLaptop{"laptop", laptop}, kEye{"eye", eye}, kArrowLoop{"arrowLoop", arrowLoop};

const Icon kPersonList[] = {kPlane, kEnvelope, kBubble,      kHeart, kCamera, kCloud,     kSmile,
                            kMusic, kPhone,    kCup,         kStar,  kLock,   kGift,      kBird,
                            kHeadphones, kPin, kBubbleLines, kHouse, kMagnifier, kBell};
// Seven of these drawings are also in the list above (bubble, camera, star, cloud, magnifier,
// plane and bell), so 20 and 22 entries make 35 different icons. A new icon has to go into kAll as
// well, or iconNamed won't find it.
const Icon kCrowdList[] = {kMegaphone, kPeople, kPoll,   kGlobe,  kHash,      kAt,     kWifi,   kLink,
                           kTrend,     kBulb,   kTrophy, kRocket, kLaptop,    kBubble, kEye,    kArrowLoop,
                           kCamera,    kStar,   kCloud,  kMagnifier, kPlane,  kBell};
const Icon kAll[] = {kPlane, kEnvelope, kBubble, kHeart,     kCamera, kCloud,  kSmile, kMusic,  kPhone,
                     kCup,   kStar,     kLock,   kGift,      kBird,   kHeadphones, kPin, kBubbleLines,
                     kHouse, kMagnifier, kBell,  kMegaphone, kPeople, kPoll,   kGlobe, kHash,   kAt,
                     kWifi,  kLink,     kTrend,  kBulb,      kTrophy, kRocket, kLaptop, kEye,   kArrowLoop};

} // namespace

// Builds a new path on each call; a caller that strokes the same icon many times should keep the
// result, as paintDoodles does.
QPainterPath Icon::path() const
{
    QPainterPath p;
    draw(p);
    return p;
}

std::span<const Icon> personIcons() { return kPersonList; }
std::span<const Icon> crowdIcons() { return kCrowdList; }
std::span<const Icon> allIcons() { return kAll; }

// A linear search by exact, case-sensitive name; `name` must be a null-terminated string. The
// result points into the static table, so the caller doesn't own it, and it is null when no icon
// matches.
const Icon *iconNamed(const char *name)
{
    for (const Icon &icon : kAll)
        if (std::strcmp(icon.name, name) == 0)
            return &icon;
    return nullptr;
}

// The path is in design units, so the caller sets up the painter's transform first. The pen is
// passed for this stroke alone, and the painter's current pen and brush stay as they were.
void drawIcon(QPainter &painter, const QPen &pen, const Icon &icon)
{
    painter.strokePath(icon.path(), pen);
}

void poly(QPainterPath &path, std::initializer_list<double> xy, bool close)
{
    const double *v = xy.begin();
    // Counts pairs, so an odd trailing value is dropped.
    const size_t n = xy.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        if (i == 0)
            path.moveTo(v[0], v[1]);
        else
            path.lineTo(v[2 * i], v[2 * i + 1]);
    }
    // The check on n keeps an empty list from closing whatever subpath the caller had open.
    if (close && n > 0)
        path.closeSubpath();
}

void shade(QPainterPath &path, int count, double left, double top, double right, double bottom)
{
    for (int k = 0; k < count; ++k) {
        // Strokes start at the middle of equal slices: for shade(p, 3, 60, 62, 70, 80) x is about
        // 61.7, 65 and 68.3. Each rises 8.1 to the right, so the last ends near 76.4, past
        // `right`; keep that room free. A count of zero draws nothing.
        const double x = left + (k + 0.5) / count * (right - left);
        path.moveTo(x, bottom);
        path.lineTo(x + 0.45 * (bottom - top), top);
    }
}

void box(QPainterPath &path, double left, double top, double right, double bottom, double radius)
{
    path.addRoundedRect(oval(left, top, right, bottom), radius, radius);
}

double toPathDegrees(double radians)
{
    // Clockwise with y down on screen is counter-clockwise in QPainterPath's own terms.
    return -radians * 180.0 / kPi;
}

// Needs no change of sign, unlike toPathDegrees: with y growing downwards, plain cosine and sine
// already turn clockwise, so pi/2 gives the lowest point.
QPointF pointOnOval(const QRectF &o, double angle)
{
    return {o.center().x() + o.width() / 2 * std::cos(angle), o.center().y() + o.height() / 2 * std::sin(angle)};
}

// Start and sweep must both be converted; negating only one would send the arc the wrong way
// round.
void arcTo(QPainterPath &path, const QRectF &o, double start, double sweep)
{
    path.arcTo(o, toPathDegrees(start), toPathDegrees(sweep));
}

void arc(QPainterPath &path, const QRectF &o, double start, double sweep)
{
    // Moves to the start of the arc first; without this Qt would draw a line from the end of the
    // previous mark.
    path.arcMoveTo(o, toPathDegrees(start));
    path.arcTo(o, toPathDegrees(start), toPathDegrees(sweep));
}

} // namespace quillmar::backdrop
