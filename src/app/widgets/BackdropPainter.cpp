/*
 * Paints a chat's wallpaper as a gradient and then a grid of stroked icons with small ornaments.
 * The kind of chat selects an icon list, a scale range, a seed and a cell size; a hash of row,
 * column and seed then supplies every variation of a cell from different bits. Painting walks the
 * grid, asks for each cell afresh and strokes paths built once per call. There is no random state
 * and painting changes no member, so equal inputs give equal pictures.
 */
#include "widgets/BackdropPainter.h"

#include "widgets/BackdropIcons.h"

#include "theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <numbers>
#include <vector>

namespace quillmar {

namespace {

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// Multiplication that wraps around in two's complement instead of overflowing.
std::int64_t wrapMul(std::int64_t a, std::int64_t b)
{
    // Signed overflow is undefined in C++, so the product is formed in unsigned arithmetic.
    return std::int64_t(std::uint64_t(a) * std::uint64_t(b));
}

// The remainder in 0 .. n-1 whatever the sign of a.
std::int64_t mod(std::int64_t a, std::int64_t n)
{
    // C++ gives the remainder the sign of `a`: -1 % 20 is -1, which becomes 19 here. `n` must be
    // positive.
    const std::int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// What differs between the two patterns, apart from the cell size. The span only views the static
// icon lists, so copying a table is cheap.
struct KindTable {
    std::span<const backdrop::Icon> icons;
    int lo, hi; // scale bounds in hundredths
    std::int64_t seed;
};

KindTable tableOf(BackdropKind kind)
{
    if (kind == BackdropKind::Person)
        return {backdrop::personIcons(), 44, 60, 11};
    return {backdrop::crowdIcons(), 38, 52, 29};
}

} // namespace

// Keeps the address of `background`, not a copy; the preset must outlive this painter.
BackdropPainter::BackdropPainter(BackdropKind kind, bool dark, QColor surface, const ChatBackground &background)
    : m_kind(kind), m_dark(dark), m_surface(surface), m_background(&background)
{
}

bool BackdropPainter::shouldRepaint(const BackdropPainter &previous) const
{
    // Colours are compared as 8-bit RGBA values, so two QColors that store the same colour in
    // different ways count as equal. The preset is compared by id alone, not by its colours.
    return !(previous.m_kind == m_kind && previous.m_dark == m_dark && previous.m_surface.rgba() == m_surface.rgba()
             && previous.m_background->id == m_background->id);
}

QColor BackdropPainter::accent() const
{
    return QColor::fromRgba(m_background->accentFor(m_kind, m_dark ? Brightness::Dark : Brightness::Light));
}

std::pair<QColor, QColor> BackdropPainter::gradient() const
{
    // A dark theme starts from the surface colour mixed with black, a light one from the preset's
    // own base; the surface has no effect on the light gradient.
    const QColor base = m_dark ? theme::lerpColor(m_surface, QColor(Qt::black), 0.35) : QColor::fromRgba(m_background->base);
    const QColor a = accent();
    // The accent is stronger at the top left in the dark (0.09 against 0.04) and at the bottom
    // right in the light (0.15 against 0.05).
    return {theme::lerpColor(base, a, m_dark ? 0.09 : 0.05), theme::lerpColor(base, a, m_dark ? 0.04 : 0.15)};
}

// Any change to the constants, the shifts or their order moves every doodle in every chat.
std::int64_t BackdropPainter::hashOf(BackdropKind kind, std::int64_t row, std::int64_t column)
{
    const std::int64_t k = tableOf(kind).seed;
    std::int64_t x = wrapMul(row, 73856093) ^ wrapMul(column, 19349663) ^ wrapMul(k, 83492791);
    x ^= x >> 13; // arithmetic shift: the sign is kept
    x = wrapMul(x, 1274126177);
    // The mask keeps 31 bits, so the result is never negative and cellAt can shift it and take
    // remainders freely.
    return (x ^ (x >> 16)) & 0x7FFFFFFF;
}

BackdropPainter::Cell BackdropPainter::cellAt(BackdropKind kind, std::int64_t i, std::int64_t j)
{
    const KindTable t = tableOf(kind);
    const std::int64_t h = hashOf(kind, i, j);
    const double c = cellSize(kind);
    const double half = c / 2;
    const auto n = std::int64_t(t.icons.size());

    Cell cell;
    cell.hash = h;
    // The factors make neighbours differ along rows and columns. For a person's cell in row 2,
    // column 3 with mod(h, 3) = 1 the sum is 22 + 21 + 1 + 1000 = 1044, and 1044 mod 20 picks icon
    // 4, the camera.
    cell.icon = int(mod(i * 11 + j * 7 + mod(h, 3) + 1000, n));
    // Odd rows (row -1 among them) move right by half a cell.
    const double shift = (i & 1) ? 0.5 : 0.0;
    // The jitter is -9 to 9 pixels. In a 70-pixel grid, row 1, column 0 has its centre at x 35 +
    // 35 = 70, give or take 9.
    const double cx = (double(j) + shift) * c + double(mod(h >> 9, 19) - 9) + half;
    const double cy = double(i) * c + double(mod(h >> 14, 19) - 9) + half;
    cell.centre = {cx, cy};
    cell.angle = int(mod(h >> 19, 49) - 24);
    // The remainder stops at 99, so the upper bound is approached but not reached: 0.44 to 0.5984
    // for a person.
    cell.scale = (t.lo + (t.hi - t.lo) * double(mod(h >> 4, 100)) / 100.0) / 100.0;
    cell.ornament = int((h >> 11) & 3);
    // Half a cell right of and below the jittered centre, so the ornament moves with its icon and
    // falls between it and its neighbours.
    cell.ornamentAt = {cx + half + double(mod(h >> 3, 9) - 4), cy + half + double(mod(h >> 7, 9) - 4)};
    return cell;
}

void BackdropPainter::paint(QPainter &painter, const QSizeF &size) const
{
    paintGradient(painter, size);
    paintDoodles(painter, size);
}

bool BackdropPainter::hasDoodles() const
{
    return !m_background->plain;
}

void BackdropPainter::paintGradient(QPainter &painter, const QSizeF &size) const
{
    const QRectF area(QPointF(0, 0), size);
    const auto [start, end] = gradient();
    QLinearGradient fill(area.topLeft(), area.bottomRight());
    fill.setColorAt(0, start);
    fill.setColorAt(1, end);
    painter.fillRect(area, fill);
}

void BackdropPainter::paintDoodles(QPainter &painter, const QSizeF &size) const
{
    // Returns before touching the painter, so a plain preset or an empty area leaves no trace.
    if (!hasDoodles() || size.isEmpty())
        return;
    const QRectF area(QPointF(0, 0), size);

    painter.save();
    // Cells on the border reach outside the area and are cut off here; the matching restore at the
    // end gives the caller's clip, hints and brush back.
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    const QColor ink = theme::lerpColor(m_dark ? QColor(Qt::white) : QColor(Qt::black), accent(), m_dark ? 0.62 : 0.72);
    const QColor firm = withAlpha(ink, m_dark ? 0.13 : 0.15);
    const QColor faint = withAlpha(ink, m_dark ? 0.07 : 0.08);
    QPen pen(firm, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    const KindTable t = tableOf(m_kind);
    // The icons' paths once per paint: every cell strokes one of them.
    std::vector<QPainterPath> paths;
    paths.reserve(t.icons.size());
    for (const backdrop::Icon &icon : t.icons)
        paths.push_back(icon.path());

    const int c = cellSize(m_kind);
    const auto cols = std::int64_t(std::ceil(size.width() / c));
    const auto rows = std::int64_t(std::ceil(size.height() / c));
    constexpr double kEchoTurn = 0.022 * 180.0 / std::numbers::pi; // degrees

    // One extra row and column before the area and more after it, because shift, jitter and icon
    // size let outside cells reach in. A width of 400 with 70-pixel cells gives cols = 6, so j
    // runs from -1 to 7.
    for (std::int64_t i = -1; i <= rows + 1; ++i) {
        for (std::int64_t j = -1; j <= cols + 1; ++j) {
            const Cell cell = cellAt(m_kind, i, j);
            const QPainterPath &path = paths[size_t(cell.icon)];
            const double s = cell.scale;

            painter.save();
            painter.translate(cell.centre);
            painter.rotate(cell.angle);
            painter.scale(s, s);
            // Applied first to the path's points: it puts the middle of the design box on the
            // origin, so that scaling and turning happen about the cell's centre.
            painter.translate(-50, -50);
            pen.setColor(firm);
            // The painter's scale also applies to the pen, so dividing by it keeps the stroke 1.7
            // logical pixels wide at every icon size.
            pen.setWidthF(1.7 / s);
            painter.setPen(pen);
            painter.drawPath(path);
            // The echo is moved and turned on top of the icon's transform, so its offset is in
            // design units and shrinks with the icon.
            painter.translate(1.6, 1.2);
            painter.rotate(kEchoTurn);
            pen.setColor(faint);
            pen.setWidthF(1.3 / s);
            painter.setPen(pen);
            painter.drawPath(path);
            // The ornament's position is in area coordinates, so the icon's transform has to go
            // before it is drawn.
            painter.restore();

            const double ox = cell.ornamentAt.x(), oy = cell.ornamentAt.y();
            pen.setColor(firm);
            pen.setWidthF(1.5);
            painter.setPen(pen);
            switch (cell.ornament) {
            case 0:
                painter.drawEllipse(QPointF(ox, oy), 2.6, 2.6);
                break;
            case 1:
                painter.drawLine(QPointF(ox - 4, oy), QPointF(ox + 4, oy));
                painter.drawLine(QPointF(ox, oy - 4), QPointF(ox, oy + 4));
                break;
            case 2: {
                QPainterPath wave(QPointF(ox - 7, oy));
                wave.quadTo(ox - 3.5, oy - 5, ox, oy);
                wave.quadTo(ox + 3.5, oy + 5, ox + 7, oy);
                painter.drawPath(wave);
                break;
            }
            default: {
                const QPointF triangle[] = {{ox - 4, oy + 3}, {ox, oy - 4}, {ox + 4, oy + 3}};
                painter.drawPolygon(triangle, 3);
                break;
            }
            }
        }
    }
    painter.restore();
}

} // namespace quillmar
