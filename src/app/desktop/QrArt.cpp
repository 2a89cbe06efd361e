#include "desktop/QrArt.h"

#include <QPainter>
#include <QTransform>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillmar::desktop {

namespace {

constexpr int kEye = 7; // an eye square is 7 × 7 modules

// The fillet of a top-left corner at the origin, reaching into +x and +y.
QPainterPath topLeftFillet(double size)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(size, 0);
    // The disc's top point to its left point, along the quarter facing the corner.
    path.arcTo(QRectF(0, 0, 2 * size, 2 * size), 90, 90);
    path.closeSubpath();
    return path;
}

// A module's square with each corner either rounded to `radius` or left square.
void addModule(QPainterPath &path, const QRectF &r, double radius, bool topLeft, bool topRight, bool bottomRight,
               bool bottomLeft)
{
    const double d = 2 * radius;
    path.moveTo(r.left() + (topLeft ? radius : 0), r.top());
    if (topRight) {
        path.lineTo(r.right() - radius, r.top());
        path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    } else {
        path.lineTo(r.right(), r.top());
    }
    if (bottomRight) {
        path.lineTo(r.right(), r.bottom() - radius);
        path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    } else {
        path.lineTo(r.right(), r.bottom());
    }
    if (bottomLeft) {
        path.lineTo(r.left() + radius, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    } else {
        path.lineTo(r.left(), r.bottom());
    }
    if (topLeft) {
        path.lineTo(r.left(), r.top() + radius);
        path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    } else {
        path.lineTo(r.left(), r.top());
    }
    path.closeSubpath();
}

// The data modules' coverage of each device pixel, worked out exactly from the shapes instead of
// rasterising their path. The joined shape is a union of disjoint pieces, each inside its own
// module's square: a dark module's square less the rounded-off corner pieces, and a light module's
// fillets. Each pixel's coverage is the sum of its overlap with those pieces, and a corner piece's
// overlap is an integral of the circle in closed form. A code of ~2,400 modules costs a few
// million instructions this way, where the rasteriser took ten times that.
class Coverage {
public:
    Coverage(int width, int height) : m_width(width), m_height(height), m_cells(std::size_t(width) * height, 0.0) {}

    // Adds (sign +1) or removes (−1) the rectangle [x0, x1] × [y0, y1].
    void rect(double x0, double y0, double x1, double y1, double sign)
    {
        const int i0 = std::max(0, int(std::floor(x0)));
        const int i1 = std::min(m_width, int(std::ceil(x1)));
        const int j0 = std::max(0, int(std::floor(y0)));
        const int j1 = std::min(m_height, int(std::ceil(y1)));
        for (int j = j0; j < j1; ++j) {
            const double wy = std::min(y1, j + 1.0) - std::max(y0, double(j));
            if (wy <= 0)
                continue;
            double *row = &m_cells[std::size_t(j) * m_width];
            for (int i = i0; i < i1; ++i) {
                const double wx = std::min(x1, i + 1.0) - std::max(x0, double(i));
                if (wx > 0)
                    row[i] += sign * wx * wy;
            }
        }
    }

    // Adds or removes the corner piece at (cx, cy) reaching `size` into the directions sx and sy
    // (±1): the square of side `size` there minus the disc of radius `size` centred at the
    // square's opposite corner.
    void cornerPiece(double cx, double cy, int sx, int sy, double size, double sign)
    {
        const double xa = sx > 0 ? cx : cx - size, xb = xa + size;
        const double ya = sy > 0 ? cy : cy - size, yb = ya + size;
        const int i0 = std::max(0, int(std::floor(xa)));
        const int i1 = std::min(m_width, int(std::ceil(xb)));
        const int j0 = std::max(0, int(std::floor(ya)));
        const int j1 = std::min(m_height, int(std::ceil(yb)));
        for (int j = j0; j < j1; ++j) {
            const double py0 = std::max(ya, double(j)), py1 = std::min(yb, j + 1.0);
            if (py1 <= py0)
                continue;
            // Distances from the disc's centre row: v runs from the centre (0) to the corner (size).
            const double v0 = sy > 0 ? (cy + size) - py1 : py0 - (cy - size);
            const double v1 = sy > 0 ? (cy + size) - py0 : py1 - (cy - size);
            for (int i = i0; i < i1; ++i) {
                const double px0 = std::max(xa, double(i)), px1 = std::min(xb, i + 1.0);
                if (px1 <= px0)
                    continue;
                const double u0 = sx > 0 ? (cx + size) - px1 : px0 - (cx - size);
                const double u1 = sx > 0 ? (cx + size) - px0 : px1 - (cx - size);
                const double piece = (u1 - u0) * (v1 - v0) - inDisc(u0, u1, v0, v1, size);
                if (piece > 0)
                    m_cells[std::size_t(j) * m_width + i] += sign * piece;
            }
        }
    }

    // The picture: each pixel the premultiplied colour at its coverage.
    QImage image(const QColor &colour) const
    {
        QImage out(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
        const QRgb premultiplied = qPremultiply(colour.rgba());
        for (int j = 0; j < m_height; ++j) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(j));
            const double *row = &m_cells[std::size_t(j) * m_width];
            for (int i = 0; i < m_width; ++i) {
                const int alpha = int(std::clamp(row[i], 0.0, 1.0) * 255 + 0.5);
                line[i] = alpha == 0 ? 0 : alpha == 255 ? premultiplied : scaled(premultiplied, alpha);
            }
        }
        return out;
    }

private:
    // The area of [u0, u1] × [v0, v1] (inside [0, s]²) that lies in the disc u² + v² ≤ s².
    static double inDisc(double u0, double u1, double v0, double v1, double s)
    {
        const double s2 = s * s;
        if (u0 * u0 + v0 * v0 >= s2)
            return 0; // wholly outside
        if (u1 * u1 + v1 * v1 <= s2)
            return (u1 - u0) * (v1 - v0); // wholly inside
        // Below ua the circle is above v1; between ua and ub it crosses the rectangle; beyond ub it
        // is below v0.
        const double ua = std::sqrt(std::max(0.0, s2 - v1 * v1));
        const double ub = std::sqrt(std::max(0.0, s2 - v0 * v0));
        double area = (v1 - v0) * std::max(0.0, std::min(u1, ua) - u0);
        const double a = std::max(u0, ua), b = std::min(u1, ub);
        if (b > a) {
            const auto primitive = [s, s2](double u) {
                const double t = std::clamp(u / s, -1.0, 1.0);
                return 0.5 * (u * std::sqrt(std::max(0.0, s2 - u * u)) + s2 * std::asin(t));
            };
            area += primitive(b) - primitive(a) - v0 * (b - a);
        }
        return area;
    }

    static QRgb scaled(QRgb premultiplied, int alpha)
    {
        const auto channel = [alpha](int value) { return (value * alpha + 127) / 255; };
        return qRgba(channel(qRed(premultiplied)), channel(qGreen(premultiplied)), channel(qBlue(premultiplied)),
                     channel(qAlpha(premultiplied)));
    }

    int m_width, m_height;
    std::vector<double> m_cells;
};

// Draws the code with the module colour; the painter is given the matrix, the look, the colour
// and the hole side.
class QrPainter {
public:
    QrPainter(const QrMatrix &matrix, QrLook look, QColor colour, int hole)
        : m_matrix(matrix), m_look(look), m_colour(std::move(colour)), m_hole(hole)
    {
    }

    int n() const { return m_matrix.n; }

    void paint(QPainter &painter, double side) const
    {
        if (n() <= 0)
            return;
        const double m = side / n();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        switch (m_look) {
        case QrLook::joined:
            // Worked out per pixel wherever the painter only scales and moves; the rasteriser
            // otherwise.
            if (painter.deviceTransform().type() <= QTransform::TxScale)
                drawJoinedCoverage(painter, m);
            else
                fillJoined(painter, m);
            break;
        }
        // The eyes go over the data modules.
        const QPointF corners[] = {{0, 0}, {double(n() - kEye), 0}, {0, double(n() - kEye)}};
        for (const QPointF &corner : corners) {
            const QPointF origin = corner * m;
            painter.fillPath(qrart::eyeRing(origin, m), m_colour);
            painter.fillPath(qrart::eyeCentre(origin, m), m_colour);
        }
        painter.restore();
    }

private:
    // The data modules as a picture of their exact coverage, drawn onto whole device pixels.
    void drawJoinedCoverage(QPainter &painter, double m) const
    {
        const QTransform device = painter.deviceTransform();
        const double sx = device.m11(), sy = device.m22();
        if (sx <= 0 || sy <= 0)
            return fillJoined(painter, m);
        // The picture starts at the whole device pixel at or before the code; the fraction left
        // over moves the shapes inside it.
        const QPointF start(std::floor(device.dx()), std::floor(device.dy()));
        const QPointF shift(device.dx() - start.x(), device.dy() - start.y());
        const double mx = m * sx, my = m * sy;
        const int width = int(std::ceil(shift.x() + n() * mx)) + 1;
        const int height = int(std::ceil(shift.y() + n() * my)) + 1;
        Coverage coverage(width, height);
        // Isotropic in practice; the smaller scale keeps the round pieces inside their modules.
        const double r = 0.5 * m * std::min(sx, sy);
        const double f = 0.55 * r;
        for (int y = 0; y < n(); ++y) {
            for (int x = 0; x < n(); ++x) {
                const bool up = on(x, y - 1), down = on(x, y + 1), left = on(x - 1, y), right = on(x + 1, y);
                const double x0 = shift.x() + x * mx, x1 = shift.x() + (x + 1) * mx;
                const double y0 = shift.y() + y * my, y1 = shift.y() + (y + 1) * my;
                if (on(x, y)) {
                    // A corner stays square where a neighbour on one of its sides continues the shape.
                    coverage.rect(x0, y0, x1, y1, 1);
                    if (!(up || left))
                        coverage.cornerPiece(x0, y0, 1, 1, r, -1);
                    if (!(up || right))
                        coverage.cornerPiece(x1, y0, -1, 1, r, -1);
                    if (!(down || right))
                        coverage.cornerPiece(x1, y1, -1, -1, r, -1);
                    if (!(down || left))
                        coverage.cornerPiece(x0, y1, 1, -1, r, -1);
                    continue;
                }
                // A light module wrapped by dark ones at a corner rounds that inside corner.
                if (up && left && on(x - 1, y - 1))
                    coverage.cornerPiece(x0, y0, 1, 1, f, 1);
                if (up && right && on(x + 1, y - 1))
                    coverage.cornerPiece(x1, y0, -1, 1, f, 1);
                if (down && right && on(x + 1, y + 1))
                    coverage.cornerPiece(x1, y1, -1, -1, f, 1);
                if (down && left && on(x - 1, y + 1))
                    coverage.cornerPiece(x0, y1, 1, -1, f, 1);
            }
        }
        painter.save();
        // One picture pixel on each device pixel, whatever density scale the painter adds.
        painter.resetTransform();
        painter.setWorldTransform(painter.deviceTransform().inverted());
        painter.drawImage(start, coverage.image(m_colour));
        painter.restore();
    }

    bool on(int x, int y) const { return qrart::on(m_matrix, m_hole, x, y); }

    // The data modules as one shape, through the rasteriser (a painter that turns or shears).
    void fillJoined(QPainter &painter, double m) const
    {
        painter.fillPath(qrart::joinedModules(m_matrix, m_hole, m), m_colour);
    }

    const QrMatrix &m_matrix;
    QrLook m_look;
    QColor m_colour;
    int m_hole;
};

} // namespace

// ---- the matrix

std::optional<QrMatrix> QrMatrix::encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the encoder choose the smallest version; the whole text goes in byte mode.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_H),
        &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    QrMatrix matrix;
    matrix.n = code->width;
    matrix.dark.resize(std::size_t(matrix.n) * std::size_t(matrix.n));
    for (std::size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0; // bit 0: dark
    return matrix;
}

QrMatrix QrMatrix::withDark(int n, const std::vector<std::pair<int, int>> &darkModules)
{
    QrMatrix matrix;
    matrix.n = n;
    matrix.dark.assign(std::size_t(n) * std::size_t(n), false);
    for (const auto &[x, y] : darkModules)
        matrix.dark[std::size_t(y) * std::size_t(n) + std::size_t(x)] = true;
    return matrix;
}

// ---- geometry

namespace qrart {

int holeSide(int n)
{
    int hole = int(std::lround(0.22 * n)); // halves away from zero
    if (hole % 2 == 0)
        hole += 1; // odd, so the hole sits centred on whole modules
    return hole;
}

bool inEye(int n, int x, int y)
{
    return (x <= kEye - 1 && y <= kEye - 1) || (x >= n - kEye && y <= kEye - 1) || (x <= kEye - 1 && y >= n - kEye);
}

bool inHole(int n, int hole, int x, int y)
{
    const int d = (n - hole) / 2;
    return x >= d && x <= d + hole - 1 && y >= d && y <= d + hole - 1;
}

bool on(const QrMatrix &matrix, int hole, int x, int y)
{
    const int n = matrix.n;
    if (x < 0 || y < 0 || x >= n || y >= n)
        return false;
    if (inEye(n, x, y) || inHole(n, hole, x, y))
        return false;
    return matrix.isDark(x, y);
}

QPainterPath fillet(QPointF corner, Qt::Corner which, double size)
{
    // Mirror the top-left fillet so that it reaches into the module from the given corner.
    const double sx = which == Qt::TopLeftCorner || which == Qt::BottomLeftCorner ? 1 : -1;
    const double sy = which == Qt::TopLeftCorner || which == Qt::TopRightCorner ? 1 : -1;
    QTransform transform;
    transform.translate(corner.x(), corner.y());
    transform.scale(sx, sy);
    // One mirror turns the outline the other way round: turned back, every piece of the shape
    // runs the same way, so that where a fillet meets a module inside one pixel the two add up
    // instead of cancelling in the rasteriser's coverage (a notch at the meeting).
    const QPainterPath mirrored = transform.map(topLeftFillet(size));
    return sx * sy < 0 ? mirrored.toReversed() : mirrored;
}

QPainterPath joinedModules(const QrMatrix &matrix, int hole, double m)
{
    return joinedModuleRows(matrix, hole, m, 0, matrix.n);
}

QPainterPath joinedModuleRows(const QrMatrix &matrix, int hole, double m, int firstRow, int endRow)
{
    const double r = 0.5 * m;
    const double f = 0.55 * r;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const int n = matrix.n;
    for (int y = std::max(0, firstRow); y < std::min(n, endRow); ++y) {
        for (int x = 0; x < n; ++x) {
            const bool up = on(matrix, hole, x, y - 1);
            const bool down = on(matrix, hole, x, y + 1);
            const bool left = on(matrix, hole, x - 1, y);
            const bool right = on(matrix, hole, x + 1, y);
            const QRectF square(x * m, y * m, m, m);
            if (on(matrix, hole, x, y)) {
                // A corner stays square where a neighbour on one of its sides continues the shape.
                addModule(path, square, r, !(up || left), !(up || right), !(down || right), !(down || left));
                continue;
            }
            // A light module wrapped by dark ones at a corner rounds that inside corner.
            if (up && left && on(matrix, hole, x - 1, y - 1))
                path.addPath(fillet(square.topLeft(), Qt::TopLeftCorner, f));
            if (up && right && on(matrix, hole, x + 1, y - 1))
                path.addPath(fillet(square.topRight(), Qt::TopRightCorner, f));
            if (down && right && on(matrix, hole, x + 1, y + 1))
                path.addPath(fillet(square.bottomRight(), Qt::BottomRightCorner, f));
            if (down && left && on(matrix, hole, x - 1, y + 1))
                path.addPath(fillet(square.bottomLeft(), Qt::BottomLeftCorner, f));
        }
    }
    return path;
}

QPainterPath eyeRing(QPointF origin, double m)
{
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(QRectF(origin, QSizeF(7 * m, 7 * m)), 2.3 * m, 2.3 * m);
    ring.addRoundedRect(QRectF(origin + QPointF(m, m), QSizeF(5 * m, 5 * m)), 1.45 * m, 1.45 * m);
    return ring;
}

QPainterPath eyeCentre(QPointF origin, double m)
{
    QPainterPath centre;
    centre.addRoundedRect(QRectF(origin + QPointF(2 * m, 2 * m), QSizeF(3 * m, 3 * m)), m, m);
    return centre;
}

void paint(QPainter &painter, const QrMatrix &matrix, QrLook look, int hole, double side, const QColor &colour)
{
    QrPainter(matrix, look, colour, hole).paint(painter, side);
}

} // namespace qrart

// ---- the view

QrArt::QrArt(QString text, QrLook look, int side, QColor moduleColour, QImage logo, QWidget *parent)
    : QWidget(parent), m_look(look), m_side(side), m_colour(std::move(moduleColour)), m_logo(std::move(logo))
{
    setFixedSize(side, side);
    setAccessibleName(kAccessibleName);
    setAttribute(Qt::WA_TranslucentBackground);
    setText(text);
}

void QrArt::setText(const QString &text)
{
    m_text = text;
    m_matrix = QrMatrix::encode(text);
    m_hole = m_matrix ? qrart::holeSide(m_matrix->n) : 0;
    update();
}

QRectF QrArt::logoRect() const
{
    if (!m_matrix)
        return {};
    const double logoSide = double(m_side) / m_matrix->n * (m_hole - 1.2);
    return QRectF((m_side - logoSide) / 2, (m_side - logoSide) / 2, logoSide, logoSide);
}

void QrArt::paintEvent(QPaintEvent *)
{
    if (!m_matrix)
        return;
    const qreal ratio = devicePixelRatioF();
    if (m_picture.isNull() || m_pictureMatrix != m_matrix || m_pictureHole != m_hole
        || m_picture.devicePixelRatio() != ratio) {
        // Only a different matrix, hole or density asks for a new picture of the code.
        m_picture = QPixmap(QSize(m_side, m_side) * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        qrart::paint(picture, *m_matrix, m_look, m_hole, m_side, m_colour);
        m_pictureMatrix = m_matrix;
        m_pictureHole = m_hole;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, m_picture);
    if (!m_logo.isNull())
        painter.drawImage(logoRect(), m_logo);
}

} // namespace quillmar::desktop
